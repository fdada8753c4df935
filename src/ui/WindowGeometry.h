#pragma once

#include <QList>
#include <QRect>
#include <QString>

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
    // The folder of the file last chosen in a file dialog; empty until one was.
    QString FileDialogFolder;
};

// The places a settings file's document holds; a key it lacks keeps its default. Values beyond
// any screen are taken as the nearest sane one.
TWindowPlaces ReadWindowPlaces(const TMemIniFile& file);
// Writes them into the document, after the settings both faces share.
void WriteWindowPlaces(TMemIniFile& file, const TWindowPlaces& places);

// Where a window's frame goes: the saved frame shrunk to fit into the available area of the screen
// it overlaps most (the first area when it overlaps none) and moved into it.
QRect PlaceFrame(const QRect& savedFrame, const QList<QRect>& availableAreas);

// Puts the window's frame where the place says and gives its client area that size, both fitted
// into the available area of a screen. Call it before the window is shown: only then does the
// window system place the frame, not the client area, at the given point. Once the window manager
// has told the frame's size, the window is fitted again with it.
void ApplyWindowGeometry(QWidget& window, const TWindowPlace& place);
// False on Wayland, where a window neither chooses nor learns where it stands: positions are then
// neither applied nor kept, sizes are.
bool PlatformPlacesWindows();
// Copies the window's place (frame) and size (client area) back, as it is hidden.
void KeepWindowGeometry(const QWidget& window, TWindowPlace& place);
