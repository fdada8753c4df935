/*
 * Turns server time texts, whose first twelve characters are year, month, day, hour and minute,
 * into XMLTV time stamps with a UTC offset and into wall-clock seconds. Fields are read at fixed
 * positions: a fast byte path for plain digits, and a QString path that accepts signs and reports
 * errors by character. EncodeDateTime checks the values and builds a TDateTime. LocalTimeToUTC
 * then asks the caller's TLocalZone for the offset, which it caches per hour, while the zone also
 * remembers the last offset text it produced. Arithmetic on TDateTime values before 1899 goes
 * through the linear form.
 */
#include "epg/EpgTime.h"

#include "base/Exceptions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <limits>
#include <time.h>

namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr double MillisecondsPerDay = 86400000.0;
constexpr std::int64_t UnixEpochDay = 25569; // 1 January 1970 as a TDateTime

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(int year, int month, int day)
{
    // March becomes the first month so the leap day falls at the end of the year. For 1970-01-01:
    // year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 × 146097 + 135080 −
    // 719468 = 0.
    year -= month <= 2;
    // Rounds the era down for negative years, since integer division truncates toward zero.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t{era} * 146097 + dayOfEra - 719468;
}

constexpr bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// TDateTime values before 1899 are not linear (whole days down, fraction up); arithmetic on
// instants goes through this linear form.
double ToLinearDays(TDateTime value)
{
    if (value >= 0)
        return value;
    const double days = std::trunc(value);
    // -1.25 (29 December 06:00) becomes 2 × (−1) + 1.25 = −0.75, which is a quarter day before the
    // epoch day read linearly.
    return 2 * days - value;
}

TDateTime FromLinearDays(double days)
{
    if (days >= 0)
        return days;
    // The inverse: −0.75 has floor −1 and becomes −1 − 0.25 = −1.25.
    const double whole = std::floor(days);
    return whole - (days - whole);
}

// Rounds toward minus infinity. For example, −1 / 3600 gives −1 rather than 0, so a second before
// 1970 falls in the hour before it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }


std::string_view Trimmed(std::string_view text)
{
    // Bytes are compared unsigned, so UTF-8 bytes of 0x80 and above are kept and only spaces and
    // control characters are stripped.
    const auto isBlankOrControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isBlankOrControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}

struct TField {
    qsizetype Position;
    qsizetype Length;
};
// Year, month, day, hour, minute.
constexpr std::array<TField, 5> ServerTimeFields = {{{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}}};
using TFieldValues = std::array<int, 5>;

bool ReadDigitFields(std::string_view text, TFieldValues& values)
{
    for (std::size_t i = 0; i < ServerTimeFields.size(); ++i) {
        const auto position = static_cast<std::size_t>(ServerTimeFields[i].Position);
        // A text too short to reach a field fails here and falls through to the character path.
        if (position >= text.size())
            return false;
        const std::string_view field = text.substr(position, static_cast<std::size_t>(ServerTimeFields[i].Length));
        int value = 0;
        for (char c : field) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        values[i] = value;
    }
    return true;
}

TFieldValues ReadFields(std::string_view text)
{
    TFieldValues values{};
    if (ReadDigitFields(text, values))
        return values;
    // Anything but plain digits: a signed decimal still reads, and positions count characters, so a
    // failure names the field as the user would count it.
    static const QRegularExpression signedDecimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString characters = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < ServerTimeFields.size(); ++i) {
        const QString field = characters.mid(ServerTimeFields[i].Position, ServerTimeFields[i].Length);
        if (!signedDecimal.match(field).hasMatch())
            throw EConvertError(InvalidIntegerMessage(field));
        // The match has already admitted only an optional sign and digits, so toInt reads it ("+5"
        // gives 5).
        values[i] = field.toInt();
    }
    return values;
}

} // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute)
{
    // The month is checked before DaysInMonth uses it as an array index; the || short-circuits.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    const auto days = static_cast<double>(DaysFromCivil(year, month, day) + UnixEpochDay);
    const double time = (hour * 60 + minute) / 1440.0;
    // Before the epoch the fraction is subtracted to match TDateTime's form: day −1 at 06:00 gives
    // −1 − 0.25 = −1.25.
    return days >= 0 ? days + time : days - time;
}

TLocalZone::TLocalZone()
{
    // Makes localtime_r see TZ as it is when the zone is made.
    tzset();
    // No real hour equals the minimum int64, so every slot misses until it is filled.
    FHours.fill(THour{std::numeric_limits<std::int64_t>::min(), 0, false});
}

TLocalZone::TLocalZone(const QString& serverZone) : TLocalZone()
{
    if (!serverZone.isEmpty())
        FNamed = QTimeZone(serverZone.toUtf8());
}

long TLocalZone::OffsetAt(std::int64_t instant) const
{
    if (FNamed)
        return FNamed->isValid() ? FNamed->offsetFromUtc(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC)) : 0;
    const time_t t = static_cast<time_t>(instant);
    tm parts{};
    // tm_gmtoff is local minus UTC in seconds; a failed conversion counts as UTC.
    return localtime_r(&t, &parts) ? parts.tm_gmtoff : 0;
}

// Offset of a wall-clock time given as seconds since 1970 read as if it were UTC. The instant lies
// within a day of it, and zones do not switch twice within two days.
long TLocalZone::WallClockOffset(std::int64_t wallClock) const
{
    // 26 hours is more than any zone's offset, so the two samples bracket the instant whatever the
    // offset.
    constexpr std::int64_t margin = 26 * 3600;
    const long before = OffsetAt(wallClock - margin);
    const long after = OffsetAt(wallClock + margin);
    if (before == after)
        return before;
    const bool existsBefore = OffsetAt(wallClock - before) == before;
    const bool existsAfter = OffsetAt(wallClock - after) == after;
    // A wall time is consistent with an offset when subtracting it gives an instant that has that
    // offset. A repeated time fits both offsets and a skipped time fits neither, and both cases
    // take before. For example, Berlin at 02:30 on the spring switch fits neither 3600 nor 7200
    // and gets 3600. Only a time past the switch, which fits only after, takes after.
    return existsAfter && !existsBefore ? after : before;
}

long TLocalZone::Offset(std::int64_t wallClock)
{
    const std::int64_t hour = FloorDiv(wallClock, 3600);
    // Negative hours wrap through the unsigned cast; the stored Hour tells colliding hours apart.
    THour& slot = FHours[static_cast<std::uint64_t>(hour) % FHours.size()];
    if (slot.Hour != hour) {
        const long first = WallClockOffset(hour * 3600);
        // Uniform holds when the first and last second of the hour share an offset, and then the
        // whole hour is answered from the slot.
        slot = THour{hour, first, WallClockOffset(hour * 3600 + 3599) == first};
    }
    // Zones that switch at half past (Lord Howe Island) need the minute.
    return slot.Uniform ? slot.Offset : WallClockOffset(wallClock);
}

std::optional<std::string_view> TLocalZone::RememberedOffsetText(std::string_view digits) const
{
    if (digits != FLastDigits)
        return std::nullopt;
    return FLastOffsetText;
}

void TLocalZone::RememberOffsetText(std::string_view digits, std::string_view offsetText)
{
    FLastDigits.assign(digits);
    FLastOffsetText.assign(offsetText);
}

TDateTime LocalTimeToUTC(TDateTime localTime, TLocalZone& zone)
{
    const double linear = ToLinearDays(localTime);
    // Rounding to milliseconds first keeps a value a hair below 12:00 from flooring to 11:59:59.
    const auto milliseconds = std::llround(linear * MillisecondsPerDay);
    const std::int64_t wallClock = FloorDiv(milliseconds, 1000) - UnixEpochDay * SecondsPerDay;
    const long offset = zone.Offset(wallClock);
    return FromLinearDays(linear - static_cast<double>(offset) / SecondsPerDay);
}

std::string UTCOffsetText(double localMinusUTC)
{
    // The modulo keeps the hours under 24. For example, 0.0625 days is 5,400,000 ms, giving
    // "+0130"; a zero difference gives "+0000".
    const auto milliseconds = std::llround(std::fabs(localMinusUTC) * MillisecondsPerDay) % std::llround(MillisecondsPerDay);
    const auto hours = static_cast<int>(milliseconds / 3600000);
    const auto minutes = static_cast<int>(milliseconds / 60000 % 60);
    return (localMinusUTC >= 0 ? "+" : "-") + TwoDigits(hours) + TwoDigits(minutes);
}

std::string TwoDigits(int value) { return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)}; }

void AppendDMSTimeToXmltv(std::string& out, std::string_view serverTime, TLocalZone& zone)
{
    const std::string_view text = Trimmed(serverTime);
    // Twelve digits are all the fields read; they decide the offset, and that they are a time.
    const std::string_view digits = text.substr(0, 12);
    const bool allDigits = digits.size() == 12 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (allDigits) {
        // Digits are remembered only after a successful encode, so a hit skips a validation that
        // has already passed.
        if (const auto offsetText = zone.RememberedOffsetText(digits)) {
            out.append(text).append(1, ' ').append(*offsetText);
            return;
        }
    }
    const TFieldValues fields = ReadFields(text);
    const TDateTime local = EncodeDateTime(fields[0], fields[1], fields[2], fields[3], fields[4]);
    const TDateTime utc = LocalTimeToUTC(local, zone);
    const std::string offsetText = UTCOffsetText(ToLinearDays(local) - ToLinearDays(utc));
    if (allDigits)
        zone.RememberOffsetText(digits, offsetText);
    // The whole trimmed text is appended, including any characters after the twelve read.
    out.append(text);
    out += ' ';
    out.append(offsetText);
}

std::int64_t DMSWallClockSeconds(std::string_view serverTime)
{
    const std::string_view text = Trimmed(serverTime);
    const TFieldValues fields = ReadFields(text);
    // Called only for its range checks; the value is discarded.
    EncodeDateTime(fields[0], fields[1], fields[2], fields[3], fields[4]);
    int seconds = 0;
    // Seconds come from characters 12 and 13 only when both are digits; otherwise they count as 0.
    if (text.size() >= 14 && std::isdigit(static_cast<unsigned char>(text[12])) && std::isdigit(static_cast<unsigned char>(text[13])))
        seconds = (text[12] - '0') * 10 + (text[13] - '0');
    return WallClockMidnight(fields[0], fields[1], fields[2]) + fields[3] * 3600 + fields[4] * 60 + seconds;
}

// Does no range check; callers pass dates that have already been validated.
std::int64_t WallClockMidnight(int year, int month, int day) { return DaysFromCivil(year, month, day) * SecondsPerDay; }
