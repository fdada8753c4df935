/*
 * Builds the preview pane's text for a channel: its information, or an EPG reply fetched over HTTP
 * and either re-indented or converted to XMLTV, then cut to a size limit with a note of how much
 * is shown. For the XMLTV views TPreviewOutput hooks into the converter's output, keeping only the
 * start of a large output while the guide reads whole programme elements as pieces arrive. The
 * status report counts programmes per EPG kind with two requests each, and StatusTimeText formats
 * the time it shows.
 */
#include "epg/ChannelPreview.h"

#include "base/TextFormat.h"
#include "channels/Channel.h"
#include "server/EpgRequest.h"
#include "server/HttpGet.h"
#include "xml/EntityReferences.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The converter's output as it comes, a megabyte at a time, for an XMLTV view: only as much of
// its start as the pane shows is kept, and the guide reads its programmes a whole number of
// elements at a time, as a title of "&" makes five times the reply.
class TPreviewOutput {
public:
    // The taker is set here and removed in the destructor, so the converter never calls into a
    // destroyed object; the object must live until the parse ends.
    TPreviewOutput(TDMSEpgToXmltv& converter, std::vector<TGuideProgramme>* guide) : FConverter(converter), FGuide(guide)
    {
        FConverter.SetOutputTaker([this](const QByteArray& piece) { Take(piece); });
        // The guide shows the start of each text only.
        FConverter.SetTextLimit(guide ? GuideTextLimit : std::string_view::npos);
    }
    ~TPreviewOutput() { FConverter.SetOutputTaker({}); }
    TPreviewOutput(const TPreviewOutput&) = delete;
    TPreviewOutput& operator=(const TPreviewOutput&) = delete;

    // What the pane shows, once the parse took what was left.
    QString Finish()
    {
        // The converter hands output over only in pieces of a megabyte or more, so the rest it
        // still holds after the parse is taken here.
        Take(FConverter.Output());
        // FPending now holds only what followed the last complete programme.
        if (FGuide)
            ReadGuideProgrammes(FPending, *FGuide);
        return PreviewTextOfStart(FStart, FSize);
    }

private:
    void Take(const QByteArray& piece)
    {
        FSize += piece.size();
        // Keeps at most limit + 1 bytes, enough for PreviewTextOfStart to see the text is longer
        // than the limit: with FStart at limit - 10 bytes and a 100-byte piece, min(100, 11) = 11
        // bytes are added, making limit + 1, after which later pieces add nothing.
        if (FStart.size() <= PreviewTextLimit)
            FStart.append(piece.first(std::min(piece.size(), PreviewTextLimit + 1 - FStart.size())));
        if (!FGuide)
            return;
        FPending.append(piece);
        static constexpr QByteArrayView endTag = "</programme>";
        // Only complete programme elements are read; the tail after the last end tag waits in
        // FPending, so a programme split across two pieces is read once, whole.
        if (const qsizetype last = FPending.lastIndexOf(endTag); last >= 0) {
            ReadGuideProgrammes(QByteArrayView(FPending).first(last + endTag.size()), *FGuide);
            FPending.remove(0, last + endTag.size());
        }
    }

    TDMSEpgToXmltv& FConverter;
    std::vector<TGuideProgramme>* FGuide;
    QByteArray FStart;
    qsizetype FSize = 0;
    QByteArray FPending;
};

} // namespace

QString ChannelPreviewText(const TDVBVChannel& channel, const TPreviewChoice& choice, TPreviewReaders& readers,
                           const QString& baseURL, const QString& serverZone, const THttpOptions& http, const QDateTime& now, const QLocale& locale,
                           const std::atomic<bool>* stop, std::vector<TGuideProgramme>* guide)
{
    if (choice.View == TPreviewView::ChannelInfo)
        return channel.AllInfo();
    // FromNow sends now as the start of the request; All sends no start.
    const std::optional<QDateTime> start =
        choice.Range == TPreviewRange::FromNow ? std::optional<QDateTime>(now) : std::nullopt;
    const QByteArray reply =
        HttpGet(EpgRequestURL(baseURL, channel.rEPGChannelID.ID, choice.Kind, start, serverZone, locale), http, stop);
    if (choice.View == TPreviewView::ServerEpg) {
        readers.FormatDMSEPG.Clear();
        readers.FormatDMSEPG.ParseUTF8String(reply);
        return PreviewText(readers.FormatDMSEPG.Output());
    }
    // The zone is set and the output hooked before Clear and the parse; the guide vector is passed
    // on only for the Guide view.
    readers.DMSEpgToXmltv.SetServerZone(serverZone);
    TPreviewOutput output(readers.DMSEpgToXmltv, choice.View == TPreviewView::Guide ? guide : nullptr);
    readers.DMSEpgToXmltv.Clear();
    readers.DMSEpgToXmltv.ParseUTF8String(reply);
    return output.Finish();
}

QString PreviewText(const QByteArray& utf8, qsizetype limit) { return PreviewTextOfStart(utf8, utf8.size(), limit); }

QString PreviewTextOfStart(QByteArrayView start, qsizetype size, qsizetype limit)
{
    if (size <= limit)
        return QString::fromUtf8(start);
    // The cut falls after the last line break within the first limit bytes: with limit 10 and
    // "abc\ndefghijklmn", cut is 4 and "abc\n" is kept; with no line break there, lastIndexOf
    // gives -1 and cut is 0.
    qsizetype cut = start.first(limit).lastIndexOf('\n') + 1;
    QString lineEnd;
    if (cut == 0) {
        // One line longer than the limit: cut before a character, not inside it.
        cut = static_cast<qsizetype>(Utf8Start(std::string_view(start.data(), static_cast<std::size_t>(start.size())),
                                                static_cast<std::size_t>(limit)).size());
        // The cut line does not end in a line break, so one is added before the note.
        lineEnd = CrLf;
    }
    // One decimal place: 1572864 bytes give "1.5".
    const auto megabytes = [](qsizetype bytes) { return QString::number(static_cast<double>(bytes) / (1024 * 1024), 'f', 1); };
    return QString::fromUtf8(start.first(cut)) + lineEnd
        + QStringLiteral("(Only the first %1 MB of %2 MB are shown.)").arg(megabytes(cut), megabytes(size)) + CrLf;
}

void EpgStatusReport(const TDVBVChannel& channel, const QString& baseURL, const QString& serverZone,
                     const THttpOptions& http, const QDateTime& now,
                     const QLocale& locale, const std::function<void(const QString&)>& addLine,
                     const std::atomic<bool>* stop)
{
    addLine(QStringLiteral("EPG STATUS for ") + channel.Name);
    addLine(QString());
    // The counter is reused for every request and cleared before each parse.
    TDMSCountProgrammeItems counter;
    addLine(QStringLiteral("Time (Now) = ") + StatusTimeText(now, locale));
    addLine(QString());
    const auto count = [&](TDMSGetEPG kind, const std::optional<QDateTime>& start) {
        const QByteArray reply =
            HttpGet(EpgRequestURL(baseURL, channel.rEPGChannelID.ID, kind, start, serverZone, locale), http, stop);
        counter.Clear();
        counter.ParseUTF8String(reply);
        return counter.Count();
    };
    for (const TDMSGetEPG kind : std::array{deExtern, deMHW, deDVB}) {
        addLine(QString());
        // Each kind is asked for all programmes and then for those from now on; the difference is
        // shown as outdated.
        const int all = count(kind, std::nullopt);
        const int forward = count(kind, now);
        addLine(EPGTypeNames[kind]);
        addLine(QStringLiteral("EPG Items from Time (Now) and forward: ") + QString::number(forward));
        // Negative when programmes arrived between the two requests; shown as it is.
        addLine(QStringLiteral("Outdated EPG Items: ") + QString::number(all - forward));
    }
}

QString StatusTimeText(const QDateTime& time, const QLocale& locale)
{
    const QString date = locale.toString(time.date(), QLocale::ShortFormat);
    // At exactly midnight the time is left out.
    if (time.time() == QTime(0, 0))
        return date;
    // Qt's long time form names the zone; the status shows the wall-clock time alone.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(zone);
    return date + u' ' + locale.toString(time.time(), format.trimmed());
}
