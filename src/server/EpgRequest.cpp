/*
 * Builds the server's EPG request URL and the day numbers that go into its start and end
 * parameters.
 */
#include "server/EpgRequest.h"

#include "base/ServerZone.h"
#include "server/RequestNumber.h"
#include "server/RequestPaths.h"

QString EpgRequestURL(const QString& baseURL, std::int64_t epgChannelId, TDMSGetEPG kind,
                      const std::optional<QDateTime>& start, const QString& serverZone, const QLocale& locale,
                      const std::optional<QDateTime>& end)
{
    QString url = baseURL + EpgRequestPathPrefix + QString::number(EPGRequestChannelNumber(epgChannelId, kind));
    if (start)
        url += EpgStartParameter + DayNumberText(*start, serverZone, locale);
    // An end without a start is dropped: the end parameter only ever follows a start.
    if (start && end)
        url += EpgEndParameter + DayNumberText(*end, serverZone, locale);
    return url;
}

QString DayNumberText(const QDateTime& instant, const QString& serverZone, const QLocale& locale)
{
    const QDateTime time = InServerZone(instant, serverZone);
    // Whole days since the epoch plus the fraction of the day: noon on 31 December 1899 gives 1 +
    // 43200000/86400000 = 1.5.
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(time.date()))
        + static_cast<double>(time.time().msecsSinceStartOfDay()) / 86'400'000.0;
    QString text = QString::number(days, 'g', 15);
    // With a German locale, 1.5 becomes "1,5".
    text.replace(u'.', locale.decimalPoint());
    return text;
}
