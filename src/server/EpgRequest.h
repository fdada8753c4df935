#pragma once

#include "server/EpgKind.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// The URL that asks the server for one channel's EPG of one kind; with a start, only the
// programmes that end after it, and with an end too, only those that start before that. The grab,
// the previews and the EPG status all ask through here. The server reads start and end on its own
// clock, in serverZone (base/ServerZone.h).
QString EpgRequestURL(const QString& baseURL, std::int64_t epgChannelId, TDMSGetEPG kind,
                      const std::optional<QDateTime>& start, const QString& serverZone,
                      const QLocale& locale = QLocale::system(), const std::optional<QDateTime>& end = std::nullopt);

// The instant as the server's clock in serverZone shows it, as days since 30 December 1899 with the
// time of day as fraction, in general number format (at most 15 significant digits) with the
// locale's decimal separator: the server's "start=" and "end=" values.
QString DayNumberText(const QDateTime& time, const QString& serverZone, const QLocale& locale);
