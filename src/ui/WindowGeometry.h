#pragma once

class QWidget;
class TMemIniFile;

// Where a window stands: left and top edges of its frame, size of its client area (pixels).
struct TWindowPlace {
    int Left = 0;
    int Top = 0;
    int ClientHeight = 0;
    int ClientWidth = 0;
};

// The windows' places the settings file remembers from one session to the next.
struct TWindowPlaces {
    TWindowPlace Main{50, 50, 664, 720};
    int ChannelTreeWidth = 300;
    TWindowPlace CheckCategories{200, 100, 565, 417};
    // The check-by-category window was open when the last session ended: it opens again.
    bool CheckCategoriesVisible = false;
    TWindowPlace TaskDialog{200, 100, 310, 616};
};

// The places a settings file's document holds; a key it lacks keeps its default.
TWindowPlaces ReadWindowPlaces(const TMemIniFile& file);
// Writes them into the document, after the settings both faces share.
void WriteWindowPlaces(TMemIniFile& file, const TWindowPlaces& places);

// Puts the window where the place says, before it is shown.
void ApplyWindowGeometry(QWidget& window, const TWindowPlace& place);
// Copies the window's place and size back, as it is hidden.
void KeepWindowGeometry(const QWidget& window, TWindowPlace& place);
