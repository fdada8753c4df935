#include "server/EpgRequest.h"

#include "server/RequestNumber.h"
#include "server/RequestPaths.h"

QString EpgRequestURL(const QString& baseURL, std::int64_t epgChannelId, TDMSGetEPG kind,
                      const std::optional<QDateTime>& start, const QLocale& locale, const std::optional<QDateTime>& end)
{
    QString url = baseURL + EpgRequestPathPrefix + QString::number(EPGRequestChannelNumber(epgChannelId, kind));
    if (start)
        url += EpgStartParameter + DayNumberText(*start, locale);
    if (start && end)
        url += EpgEndParameter + DayNumberText(*end, locale);
    return url;
}

QString DayNumberText(const QDateTime& time, const QLocale& locale)
{
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(time.date()))
        + static_cast<double>(time.time().msecsSinceStartOfDay()) / 86'400'000.0;
    QString text = QString::number(days, 'g', 15);
    text.replace(u'.', locale.decimalPoint());
    return text;
}
