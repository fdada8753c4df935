/*
 * Converts between calendar dates and one count of seconds since 1970-01-01 that has no time zone,
 * so EPG stamps, client day numbers and the local clock can be compared directly. ParseStamp and
 * LocalNow reach that count through DaysFromCivil. FormatStamp splits off the time of day and goes
 * back through CivilFromDays.
 */
#include "CivilTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counting years from March puts any leap day at the end of a year, so January and February
    // belong to the year before: for 2024-02-29, y becomes 2023.
    y -= m <= 2;
    // Floors the division for negative years, where plain integer division would round toward
    // zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct TCivilDate {
    std::int64_t Year;
    unsigned Month;
    unsigned Day;
};

TCivilDate CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// The day number of 1970-01-01.
constexpr std::int64_t UnixEpochDayNumber = 25569;

} // namespace

std::optional<CivilSeconds> ParseStamp(std::string_view stamp)
{
    // The stamp must be exactly fourteen characters, and each field must be wholly consumed.
    // from_chars stops at a non-digit and an unsigned parse takes no sign, so "2013102701300x"
    // fails at its last field.
    if (stamp.size() != 14)
        return std::nullopt;
    unsigned parts[6]{};
    const std::size_t widths[6]{4, 2, 2, 2, 2, 2};
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        const char* first = stamp.data() + pos;
        const char* last = first + widths[i];
        const auto [end, ec] = std::from_chars(first, last, parts[i]);
        if (ec != std::errc() || end != last)
            return std::nullopt;
        pos += widths[i];
    }
    // Example: "20131027013000" gives the days to 2013-10-27 times 86400, plus 1·3600 + 30·60 =
    // 5400.
    return DaysFromCivil(parts[0], parts[1], parts[2]) * SecondsPerDay + parts[3] * 3600 + parts[4] * 60 + parts[5];
}

std::string FormatStamp(CivilSeconds t)
{
    // Splitting at the floored day keeps the time of day within 0..86399 for negative times too.
    // For t = -1 the day floors to -86400, which gives 1969-12-31 with 86399 seconds, formatted as
    // 19691231235959.
    const CivilSeconds day = FloorTo(t, SecondsPerDay);
    const auto date = CivilFromDays(day / SecondsPerDay);
    const auto second = static_cast<unsigned>(t - day);
    char text[48]; // room for any field values, so the compiler can prove nothing is cut
    std::snprintf(text, sizeof text, "%04lld%02u%02u%02u%02u%02u", static_cast<long long>(date.Year), date.Month,
                  date.Day, second / 3600, second / 60 % 60, second % 60);
    return text;
}

std::optional<CivilSeconds> ParseDayNumber(std::string_view text)
{
    // A comma becomes a point because from_chars reads only the point as the decimal separator.
    std::string normal(text);
    for (char& c : normal)
        if (c == ',')
            c = '.';
    double days = 0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), days);
    // Trailing text, infinities, NaN and magnitudes beyond ten million days are rejected, so the
    // rounded seconds fit the 64-bit result.
    if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(days) || std::fabs(days) > 1e7)
        return std::nullopt;
    // Example: "25569,5" becomes 25569.5, half a day after the epoch's day number, so 43200
    // seconds, which is 1970-01-01 12:00.
    return static_cast<CivilSeconds>(std::llround((days - UnixEpochDayNumber) * SecondsPerDay));
}

CivilSeconds LocalNow()
{
    // localtime_r applies the host's time zone, so the result is the wall-clock time on the same
    // zone-free scale as the stamps.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday)) * SecondsPerDay
        + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}
