/*
 * Fills the preview pane with the selected channel's information, an EPG view or its EPG status.
 * Channel information is set at once. The other two copy the channel and the connection facts, run
 * on the request runner's thread, and send results back through Deliver; the runner drops those
 * results if a newer request or Abandon has replaced this one. A finished view sets the text and
 * the guide programmes, then emits RequestSucceeded, and any exception the work raises reaches
 * RequestFailed through Run. The runner's busy signal drives the application's wait cursor.
 */
#include "ui/PreviewPane.h"

#include "base/Connection.h"
#include "channels/Channel.h"

#include <QApplication>
#include <QFontDatabase>

namespace {

// What a request takes along from the window's thread, so that the request thread reads nothing the
// window may change meanwhile; the channel goes along as a copy too.
struct TRequestFacts {
    // Runs when the lambda capture is built, which is on the window's thread, before the work is
    // queued.
    explicit TRequestFacts(const TConnection& connection)
        : BaseUrl(connection.BaseURL()), ServerZone(connection.ServerTimeZone)
    {
    }
    QString BaseUrl;
    QString ServerZone;
    // Taken once per request, so every line of one report uses the same moment.
    QDateTime Now = QDateTime::currentDateTime();
    QLocale Locale;
};

} // namespace

TPreviewPane::TPreviewPane(const TMemIniFile& EnglishGenres, const THttpOptions& http, QWidget* parent)
    : TTextView(parent), FReaders(EnglishGenres), FHttp(http)
{
    setObjectName(QStringLiteral("reInfo"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The wait cursor while a request runs, so a slow server does not look like a hung program.
    connect(&FRunner, &TRequestRunner::BusyChanged, this, [](bool busy) {
        // Override cursors stack. The runner emits true only when it goes from idle to busy and
        // false only when it becomes idle, so each set is matched by one restore.
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

void TPreviewPane::ShowChannel(const TDVBVChannel* channel, const TPreviewChoice& choice, const TConnection& connection)
{
    if (!channel)
        return;
    if (choice.View == TPreviewView::ChannelInfo) {
        // Without this, a slower EPG reply for an earlier choice would still arrive and overwrite
        // the information shown now.
        FRunner.Abandon();
        SetText(channel->AllInfo());
        return;
    }
    // The copy of the channel means the request thread never reads the window's channel object,
    // which may change or go away meanwhile.
    Run([this, shown = *channel, choice, facts = TRequestFacts(connection)](const TRequestRunner::TRequest& request) {
        std::vector<TGuideProgramme> guide;
        QString text = ChannelPreviewText(shown, choice, FReaders, facts.BaseUrl, facts.ServerZone, FHttp, facts.Now, facts.Locale,
                                          request.StopFlag(), &guide);
        // Runs on the window's thread, and only if this request is still the wanted one then.
        request.Deliver([this, text = std::move(text), guide = std::move(guide)]() mutable {
            SetText(text);
            FGuideProgrammes = std::move(guide);
            emit RequestSucceeded();
        });
    });
}

void TPreviewPane::ShowEpgStatus(const TDVBVChannel* channel, const TConnection& connection)
{
    if (!channel)
        return;
    // The status lines are appended, so the pane starts empty.
    Clear();
    Run([this, shown = *channel, facts = TRequestFacts(connection)](const TRequestRunner::TRequest& request) {
        EpgStatusReport(
            shown, facts.BaseUrl, facts.ServerZone, FHttp, facts.Now, facts.Locale,
            [this, &request](const QString& line) { request.Deliver([this, line] { AppendLine(line); }); },
            request.StopFlag());
        // Queued after the lines, and queued calls run in order, so the signal comes once every
        // line is shown.
        request.Deliver([this] { emit RequestSucceeded(); });
    });
}

void TPreviewPane::Run(TRequestRunner::TWork work)
{
    FRunner.Run(std::move(work), [this](const std::exception& error) { emit RequestFailed(error); });
}
