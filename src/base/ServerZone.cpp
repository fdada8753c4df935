#include "base/ServerZone.h"

#include <QTimeZone>

namespace {

QTimeZone NamedZone(const QString& zoneName) { return QTimeZone(zoneName.toUtf8()); }

} // namespace

bool IsKnownServerZone(const QString& zoneName) { return zoneName.isEmpty() || NamedZone(zoneName).isValid(); }

// The machine's zone goes through the C library's, as TZ may hold a rule that no IANA name has.
QDateTime InServerZone(const QDateTime& instant, const QString& zoneName)
{
    return zoneName.isEmpty() ? instant.toLocalTime() : instant.toTimeZone(NamedZone(zoneName));
}

QDateTime ServerWallClockTime(QDate date, QTime time, const QString& zoneName)
{
    return zoneName.isEmpty() ? QDateTime(date, time) : QDateTime(date, time, NamedZone(zoneName));
}

QDate ServerToday(const QString& zoneName) { return InServerZone(QDateTime::currentDateTimeUtc(), zoneName).date(); }
