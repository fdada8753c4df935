#include "epg/ChannelPreview.h"

#include "base/TextFormat.h"
#include "channels/Channel.h"
#include "server/EpgRequest.h"
#include "server/HttpGet.h"

#include <QRegularExpression>

#include <array>
#include <optional>

QString ChannelPreviewText(const TDVBVChannel& channel, const TPreviewChoice& choice, TPreviewReaders& readers,
                           const QString& baseURL, const QString& serverZone, const THttpOptions& http, const QDateTime& now, const QLocale& locale,
                           const std::atomic<bool>* stop, std::vector<TGuideProgramme>* guide)
{
    if (choice.View == TPreviewView::ChannelInfo)
        return channel.AllInfo();
    const std::optional<QDateTime> start =
        choice.Range == TPreviewRange::FromNow ? std::optional<QDateTime>(now) : std::nullopt;
    const QByteArray reply =
        HttpGet(EpgRequestURL(baseURL, channel.rEPGChannelID.ID, choice.Kind, start, serverZone, locale), http, stop);
    readers.DMSEpgToXmltv.SetServerZone(serverZone);
    TFormatDMSEPG& reader = choice.View == TPreviewView::ServerEpg ? readers.FormatDMSEPG : readers.DMSEpgToXmltv;
    reader.Clear();
    reader.ParseUTF8String(reply);
    if (guide && choice.View == TPreviewView::Guide)
        *guide = ReadGuideProgrammes(reader.Output());
    return PreviewText(reader.Output());
}

QString PreviewText(const QByteArray& utf8, qsizetype limit)
{
    if (utf8.size() <= limit)
        return QString::fromUtf8(utf8);
    qsizetype cut = utf8.lastIndexOf('\n', limit - 1) + 1;
    QString lineEnd;
    if (cut == 0) {
        // One line longer than the limit: cut before a character, not inside it.
        cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        lineEnd = CrLf;
    }
    const auto megabytes = [](qsizetype bytes) { return QString::number(static_cast<double>(bytes) / (1024 * 1024), 'f', 1); };
    return QString::fromUtf8(utf8.first(cut)) + lineEnd
        + QStringLiteral("(Only the first %1 MB of %2 MB are shown.)").arg(megabytes(cut), megabytes(utf8.size())) + CrLf;
}

void EpgStatusReport(const TDVBVChannel& channel, const QString& baseURL, const QString& serverZone,
                     const THttpOptions& http, const QDateTime& now,
                     const QLocale& locale, const std::function<void(const QString&)>& addLine,
                     const std::atomic<bool>* stop)
{
    addLine(QStringLiteral("EPG STATUS for ") + channel.Name);
    addLine(QString());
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
    if (time.time() == QTime(0, 0))
        return date;
    // Qt's long time form names the zone; the status shows the wall-clock time alone.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(zone);
    return date + u' ' + locale.toString(time.time(), format.trimmed());
}
