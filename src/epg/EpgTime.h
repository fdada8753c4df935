#pragma once

#include <QString>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A date and time as days since 30 December 1899, the fraction being the time of day. Before that
// day the whole days count down while the fraction still counts up: -1.25 is 29 December 1899, 06:00.
using TDateTime = double;

// Raises EConvertError "Invalid argument to date encode" or "... time encode" for a date or time
// that does not exist on the calendar or the clock.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute);

// The server's time zone (base/ServerZone.h: the machine's, TZ honoured and read when the value is
// made, or a named one) with the offsets of the wall-clock times asked for so far: a reply asks for
// the same few hundred hours thousands of times, and each answer costs the tz database several
// look-ups. Whoever converts holds one, made for the job; offsets are looked up when first asked
// for, so a value of the machine's zone must not outlive a change of TZ.
class TLocalZone {
public:
    TLocalZone();
    // A zone name the machine does not know reads as UTC; settings are checked when read.
    explicit TLocalZone(const QString& serverZone);

    // The offset local minus UTC in seconds of a wall-clock time given as seconds since 1970 read as
    // if it were UTC, by the zone's true switch points. A wall-clock time skipped or repeated by a
    // switch takes the offset that was in force before the switch, so a repeated hour keeps the
    // daylight offset.
    long Offset(std::int64_t wallClock);

    // The UTC offset text remembered for a server time's first twelve characters, all digits, or
    // nothing: a programme mostly starts when the one before it stops, so the last one is kept.
    std::optional<std::string_view> RememberedOffsetText(std::string_view digits) const;
    void RememberOffsetText(std::string_view digits, std::string_view offsetText);

private:
    long OffsetAt(std::int64_t instant) const;
    long WallClockOffset(std::int64_t wallClock) const;

    // None for the machine's zone.
    std::optional<QTimeZone> FNamed;
    struct THour {
        std::int64_t Hour;
        long Offset;
        bool Uniform;
    };
    std::array<THour, 512> FHours;
    std::string FLastDigits;
    std::string FLastOffsetText;
};

// The UTC instant of a local wall-clock time of the zone.
TDateTime LocalTimeToUTC(TDateTime localTime, TLocalZone& zone);

// "+hhmm" or "-hhmm" for a difference local minus UTC, in days.
std::string UTCOffsetText(double localMinusUTC);

// 0 to 99 as two digits.
std::string TwoDigits(int value);

// Appends the XMLTV time stamp of a server time text: the text without surrounding characters up to
// U+0020, a blank, and the UTC offset of its wall-clock time (year, month, day, hour and minute from
// the first twelve characters; anything after them is carried along unread). Raises EConvertError
// "''x'' is not a valid integer value" for a field that is not a number and the encode errors above.
void AppendDMSTimeToXmltv(std::string& out, std::string_view serverTime, TLocalZone& zone);

// The wall-clock time of a server time text as seconds since 1970-01-01 00:00 read as UTC, seconds
// included when the text has them, so that times compare and subtract as the server wrote them.
// Raises the errors of AppendDMSTimeToXmltv.
std::int64_t DMSWallClockSeconds(std::string_view serverTime);

// The same for midnight of a calendar date.
std::int64_t WallClockMidnight(int year, int month, int day);
