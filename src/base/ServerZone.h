#pragma once

#include <QDateTime>
#include <QString>

// The server writes its times without an offset, as wall-clock times of the zone its clock runs in,
// which need not be the machine's (a server in a container often runs in UTC). A zone is named as
// the settings key ServerTimeZone names it: an IANA name such as "Europe/Berlin", or empty for the
// machine's own zone (TZ honoured).

// The key's name, in the settings file's [Globals] and the grabber configuration's [Server].
inline const QString ServerTimeZoneKey = QStringLiteral("ServerTimeZone");

// Whether the name is empty or a zone the machine's time zone data knows.
bool IsKnownServerZone(const QString& zoneName);

// The instant as the server's clock shows it.
QDateTime InServerZone(const QDateTime& instant, const QString& zoneName);

// The instant of a date and time on the server's clock.
QDateTime ServerWallClockTime(QDate date, QTime time, const QString& zoneName);

// Today on the server's clock.
QDate ServerToday(const QString& zoneName);
