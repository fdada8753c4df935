#pragma once

#include "support/KodiInstance.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <map>
#include <set>
#include <utility>

// Programme times as Kodi and our guides give them, brought to one form for comparing: a
// programme's start and stop in UTC, "yyyy-MM-dd HH:mm:ss".
using TProgrammeTimes = std::pair<QString, QString>;
using TGuideTimes = std::map<QString, std::set<TProgrammeTimes>>;

inline const QString KodiTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// "20261214013000 +0100" in UTC.
inline QString UtcOfXmltvTime(const QString& stamp)
{
    QDateTime local = QDateTime::fromString(stamp.left(14), QStringLiteral("yyyyMMddHHmmss"));
    const QString offset = stamp.section(u' ', 1);
    const int sign = offset.startsWith(u'-') ? -1 : 1;
    local.setTimeZone(QTimeZone(sign * (offset.mid(1, 2).toInt() * 3600 + offset.mid(3, 2).toInt() * 60)));
    return local.toUTC().toString(KodiTimeFormat);
}

// Start and stop of every programme of an XMLTV file, per channel id.
inline TGuideTimes XmltvTimes(const QString& fileName)
{
    QFile file(fileName);
    TGuideTimes times;
    if (!file.open(QIODevice::ReadOnly))
        return times;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("programme"))
            continue;
        const auto attributes = xml.attributes();
        times[attributes.value(QLatin1String("channel")).toString()].insert(
            {UtcOfXmltvTime(attributes.value(QLatin1String("start")).toString()),
             UtcOfXmltvTime(attributes.value(QLatin1String("stop")).toString())});
    }
    return times;
}

// Kodi's guide of one of its channels once it has one (empty when none came within the time). Its
// JSON-RPC gives a programme's times in UTC, as Kodi stores them, whatever zone Kodi runs in.
inline std::set<TProgrammeTimes> KodiGuideTimes(const TKodiInstance& kodi, int channelId, int timeoutMs)
{
    std::set<TProgrammeTimes> times;
    const QDeadlineTimer deadline(timeoutMs);
    while (times.empty() && !deadline.hasExpired()) {
        const QJsonValue reply = kodi.Call(QStringLiteral("PVR.GetBroadcasts"),
                                           {{QStringLiteral("channelid"), channelId},
                                            {QStringLiteral("properties"), QJsonArray{QStringLiteral("starttime"), QStringLiteral("endtime")}}});
        for (const QJsonValue& broadcast : reply[QLatin1String("broadcasts")].toArray())
            times.insert({broadcast[QLatin1String("starttime")].toString(), broadcast[QLatin1String("endtime")].toString()});
        if (times.empty())
            QThread::msleep(500);
    }
    return times;
}

inline QString Listed(const std::set<TProgrammeTimes>& times)
{
    QString text;
    for (const auto& [start, stop] : times)
        text += start + QStringLiteral(" - ") + stop + u'\n';
    return text;
}
