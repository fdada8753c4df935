#pragma once

#include "epg/ChannelPreview.h"

#include "ui/TextView.h"

class TDVBVChannel;
class TMemIniFile;
struct TConnection;

// The main window's right-hand pane: what the server holds for the selected channel, always as
// plain text, so whatever markup a reply carries is shown as written and never loads anything.
// Requests run on the user-interface thread under a busy cursor.
class TPreviewPane : public TTextView {
    Q_OBJECT
public:
    explicit TPreviewPane(const TMemIniFile& EnglishGenres, QWidget* parent = nullptr);

    // Shows the channel as chosen; no channel leaves the text. A failed request or parse is
    // raised and the pane keeps the text it had.
    void ShowChannel(const TDVBVChannel* channel, const TPreviewChoice& choice, const TConnection& connection);
    // Replaces the text by the channel's EPG status; no channel changes nothing. After an error
    // (raised) the lines so far stay.
    void ShowEpgStatus(const TDVBVChannel* channel, const TConnection& connection);

private:
    TPreviewReaders FReaders;
};
