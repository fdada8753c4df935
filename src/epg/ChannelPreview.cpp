#include "epg/ChannelPreview.h"

#include "channels/Channel.h"
#include "server/EpgRequest.h"
#include "server/HttpGet.h"

#include <QRegularExpression>

#include <array>
#include <optional>

QString ChannelPreviewText(const TDVBVChannel& channel, const TPreviewChoice& choice, TPreviewReaders& readers,
                           const QString& baseURL, const QDateTime& now, const QLocale& locale,
                           const std::atomic<bool>* stop)
{
    if (choice.View == TPreviewView::ChannelInfo)
        return channel.AllInfo();
    const std::optional<QDateTime> start =
        choice.Range == TPreviewRange::FromNow ? std::optional<QDateTime>(now) : std::nullopt;
    const QByteArray reply = HttpGet(EpgRequestURL(baseURL, channel.rEPGChannelID.ID, choice.Kind, start, locale), stop);
    TFormatDMSEPG& reader = choice.View == TPreviewView::ServerEpg ? readers.FormatDMSEPG : readers.DMSEpgToXmltv;
    reader.Clear();
    reader.ParseUTF8String(reply);
    return QString::fromUtf8(reader.Output());
}

void EpgStatusReport(const TDVBVChannel& channel, const QString& baseURL, const QDateTime& now,
                     const QLocale& locale, const std::function<void(const QString&)>& addLine,
                     const std::atomic<bool>* stop)
{
    addLine(QStringLiteral("EPG STATUS for ") + channel.Name);
    addLine(QString());
    TDMSCountProgrammeItems counter;
    addLine(QStringLiteral("Time (Now) = ") + StatusTimeText(now, locale));
    addLine(QString());
    const auto count = [&](TDMSGetEPG kind, const std::optional<QDateTime>& start) {
        const QByteArray reply = HttpGet(EpgRequestURL(baseURL, channel.rEPGChannelID.ID, kind, start, locale), stop);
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
