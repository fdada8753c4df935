#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The server's clock has no time zone: programme stamps and the client's start= day numbers are
// both wall-clock times, so they are compared as plain seconds of a proleptic calendar.
using CivilSeconds = std::int64_t;

inline constexpr CivilSeconds SecondsPerDay = 86400;

// "YYYYMMDDhhmmss" as the EPG reply writes it.
std::optional<CivilSeconds> ParseStamp(std::string_view stamp);
std::string FormatStamp(CivilSeconds t);

// Days since 30 December 1899 with the time of day as fraction; '.' or ',' as decimal separator.
std::optional<CivilSeconds> ParseDayNumber(std::string_view text);

// The local wall-clock time now.
CivilSeconds LocalNow();

inline CivilSeconds FloorTo(CivilSeconds t, CivilSeconds unit)
{
    const CivilSeconds r = t % unit;
    return r < 0 ? t - r - unit : t - r;
}
