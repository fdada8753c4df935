#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

// A data folder for the stand-in server whose every channel has hourly programmes across the next
// daylight-saving switch of the zone, stamped in that zone's wall-clock time as a server running
// there writes them: the night before the switch until the morning after. Returns the folder.
inline QString WriteZoneSwitchGuide(const QString& folder, const QByteArray& zoneName)
{
    const QTimeZone zone(zoneName);
    const QDateTime switchAt = zone.nextTransition(QDateTime::currentDateTimeUtc()).atUtc;
    const QDate day = switchAt.toTimeZone(zone).date();
    QByteArray reply = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<epg Ver=\"1\">\r\n";
    QDateTime wallClock(day.addDays(-1), QTime(22, 0), Qt::UTC);
    for (int hour = 0; hour < 10; ++hour, wallClock = wallClock.addSecs(3600)) {
        const QByteArray start = wallClock.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
        const QByteArray stop = wallClock.addSecs(3600).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
        reply += " <programme start=\"" + start + "\" stop=\"" + stop + "\" channel=\"1\">\r\n  <titles><title>Hour "
            + QByteArray::number(hour) + "</title></titles>\r\n </programme>\r\n";
    }
    reply += "</epg>\r\n";
    QDir().mkpath(folder);
    const auto write = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    write(QStringLiteral("epg.map"), "*=epg.xml\n");
    write(QStringLiteral("epg.xml"), reply);
    return folder;
}
