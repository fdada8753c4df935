#pragma once

#include "epg/ChannelPreview.h"

#include "ui/RequestRunner.h"
#include "ui/TextView.h"

#include <exception>
#include <utility>
#include <vector>

class TDVBVChannel;
class TMemIniFile;
struct TConnection;
struct THttpOptions;

// The main window's right-hand pane: what the server holds for the selected channel, always as
// plain text, so whatever markup a reply carries is shown as written and never loads anything.
// Requests run off the window's thread under a busy cursor; only the latest one is shown.
class TPreviewPane : public TTextView {
    Q_OBJECT
public:
    // Both outlive the pane; http bounds and proxies its requests.
    TPreviewPane(const TMemIniFile& EnglishGenres, const THttpOptions& http, QWidget* parent = nullptr);

    // Shows the channel as chosen: its information at once, an EPG view once the reply has come.
    // No channel leaves the text. A request still running for an earlier choice is dropped.
    void ShowChannel(const TDVBVChannel* channel, const TPreviewChoice& choice, const TConnection& connection);
    // Replaces the text by the channel's EPG status, line by line as the replies come; no channel
    // changes nothing.
    void ShowEpgStatus(const TDVBVChannel* channel, const TConnection& connection);
    // Abandons the request in flight; the pane keeps what it shows.
    void StopRequest() { FRunner.Abandon(); }
    bool Busy() const { return FRunner.Busy(); }
    // Hands over the programmes of the guide just shown, every one of the reply.
    std::vector<TGuideProgramme> TakeGuideProgrammes() { return std::exchange(FGuideProgrammes, {}); }

signals:
    // A request came back whole and is shown.
    void RequestSucceeded();
    // A request failed: an EPG view keeps the text it had, the status the lines so far.
    void RequestFailed(const std::exception& error);

private:
    void Run(TRequestRunner::TWork work);

    TPreviewReaders FReaders;
    const THttpOptions& FHttp;
    std::vector<TGuideProgramme> FGuideProgrammes;
    // After the readers: it waits for the request thread, which uses them, before they go.
    TRequestRunner FRunner;
};
