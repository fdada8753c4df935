#include "epg/EpgTime.h"
#include "epg/XmltvText.h"

#include "base/Exceptions.h"
#include "epg/TimeZone.h"

#include <gtest/gtest.h>

namespace {

QByteArray Stamp(std::string_view serverTime)
{
    std::string out;
    TLocalZone zone;
    AppendDMSTimeToXmltv(out, serverTime, zone);
    return QByteArray::fromStdString(out);
}

QString ConversionError(std::string_view serverTime)
{
    try {
        Stamp(serverTime);
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

struct TStampCase {
    const char* Zone;
    const char* ServerTime;
    const char* Expected;
};

// Consecutive rows change the zone, so each row also shows that a new TZ counts at once.
const TStampCase StampCases[] = {
    {"Europe/Berlin", "20130417200000", "20130417200000 +0200"},
    {"America/New_York", "20130704120000", "20130704120000 -0400"},
    {"Europe/Berlin", " 20131224183000 \t", "20131224183000 +0100"},
    {"America/New_York", "20131224120000", "20131224120000 -0500"},
    // Seconds ride along unread; twelve digits are enough; a minute cut to one digit is that digit.
    {"Europe/Berlin", "20130417200030", "20130417200030 +0200"},
    {"Europe/Berlin", "201304172000", "201304172000 +0200"},
    {"Europe/Berlin", "20130417201", "20130417201 +0200"},
    // The switch nights of 2013: the gap keeps the offset before it, the repeated hour the daylight one.
    {"Europe/Berlin", "20130331015900", "20130331015900 +0100"},
    {"Europe/Berlin", "20130331023000", "20130331023000 +0100"},
    {"Europe/Berlin", "20130331030000", "20130331030000 +0200"},
    {"Europe/Berlin", "20131027015900", "20131027015900 +0200"},
    {"Europe/Berlin", "20131027023000", "20131027023000 +0200"},
    {"Europe/Berlin", "20131027030000", "20131027030000 +0100"},
    {"Europe/Berlin", "20131027040000", "20131027040000 +0100"},
    {"Europe/Berlin", "20131027050000", "20131027050000 +0100"},
    {"Asia/Kolkata", "20130417200000", "20130417200000 +0530"},
    {"UTC", "20130417200000", "20130417200000 +0000"},
    // Summer time across the new year, and the southern switch nights.
    {"Australia/Sydney", "20131231200000", "20131231200000 +1100"},
    {"Australia/Sydney", "20140101030000", "20140101030000 +1100"},
    {"Australia/Sydney", "20130701120000", "20130701120000 +1000"},
    {"Australia/Sydney", "20130407023000", "20130407023000 +1100"},
    {"Australia/Sydney", "20131006023000", "20131006023000 +1000"},
    // A zone that switches at half past: the two halves of one hour differ.
    {"Australia/Lord_Howe", "20131006021500", "20131006021500 +1030"},
    {"Australia/Lord_Howe", "20131006024500", "20131006024500 +1100"},
    // Before 1900 the day count runs down while the time of day runs up.
    {"Etc/GMT-5", "18991229060000", "18991229060000 +0500"},
};

TEST(EpgTime, TimeStampCarriesTheZoneOffsetOfThatMoment)
{
    TTimeZoneScope restore("UTC");
    for (const TStampCase& c : StampCases) {
        TTimeZoneScope::Set(c.Zone);
        EXPECT_EQ(Stamp(c.ServerTime), QByteArray(c.Expected)) << c.Zone << " " << c.ServerTime;
    }
}

// A named server zone gives the stamps the machine's zone would give if it were that zone, switch
// nights included, whatever zone the machine is in.
TEST(EpgTime, NamedServerZoneStampsAsThatZoneWhateverTheMachinesZone)
{
    TTimeZoneScope machine("Pacific/Chatham");
    for (const TStampCase& c : StampCases) {
        std::string out;
        TLocalZone zone{QString::fromLatin1(c.Zone)};
        AppendDMSTimeToXmltv(out, c.ServerTime, zone);
        EXPECT_EQ(QByteArray::fromStdString(out), QByteArray(c.Expected)) << c.Zone << " " << c.ServerTime;
    }
    std::string out;
    TLocalZone machineZone{QString()};
    AppendDMSTimeToXmltv(out, "20131224183000", machineZone);
    EXPECT_EQ(out, "20131224183000 +1345");
}

// A zone remembers the offset of the last stamp's twelve digits: stamps in a row, repeated, with
// other tails, other hours, too few digits or a failure in between, come out as each does alone.
TEST(EpgTime, StampsInARowComeOutAsEachAlone)
{
    TTimeZoneScope zone("Europe/Berlin");
    TLocalZone shared;
    for (const char* serverTime : {"20130331015900", "20130331015900", "20130331015959", "201303310159", "20130331015900 x",
                                   "20130331035900", "20130331035", "20130229120000", "20130331035900", "20131027023000",
                                   " 20131027023000\t"}) {
        SCOPED_TRACE(serverTime);
        std::string out;
        try {
            AppendDMSTimeToXmltv(out, serverTime, shared);
            EXPECT_EQ(QByteArray::fromStdString(out), Stamp(serverTime));
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), ConversionError(serverTime));
            EXPECT_EQ(out, "");
        }
    }
}

TEST(EpgTime, BadServerTimesRaiseConversionErrors)
{
    TTimeZoneScope zone("Europe/Berlin");
    const struct {
        const char* ServerTime;
        const char* Message;
    } cases[] = {
        {"", "'''' is not a valid integer value"},
        {"   ", "'''' is not a valid integer value"},
        {"2013041720", "'''' is not a valid integer value"},
        {"2013x417200000", "''x4'' is not a valid integer value"},
        {"2013-417200000", "Invalid argument to date encode"},
        {"2013\xC3\xA4" "417200000", "''\xC3\xA4" "4'' is not a valid integer value"},
        {"20131317200000", "Invalid argument to date encode"},
        {"20130229120000", "Invalid argument to date encode"},
        {"00000101120000", "Invalid argument to date encode"},
        {"20130417240000", "Invalid argument to time encode"},
        {"20130417206000", "Invalid argument to time encode"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConversionError(c.ServerTime).toStdString(), c.Message) << c.ServerTime;
        EXPECT_THROW(DMSWallClockSeconds(c.ServerTime), EConvertError) << c.ServerTime;
    }
}

// Wall-clock seconds order server times as written, whatever the zone does at that moment.
TEST(EpgTime, WallClockSecondsCountAsTheServerWrites)
{
    TTimeZoneScope zone("Europe/Berlin");
    const std::int64_t midnight = WallClockMidnight(2013, 10, 27);
    EXPECT_EQ(midnight, 1382832000);
    const struct {
        const char* ServerTime;
        std::int64_t AfterMidnight;
    } cases[] = {
        {"20131027000000", 0},
        {" 20131027023000\t", 2 * 3600 + 30 * 60},
        {"20131027023059", 2 * 3600 + 30 * 60 + 59},
        {"201310270230", 2 * 3600 + 30 * 60},
        {"20131027023x", -1},
        {"20131026235900", -60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ServerTime);
        if (c.AfterMidnight == -1)
            EXPECT_THROW(DMSWallClockSeconds(c.ServerTime), EConvertError);
        else
            EXPECT_EQ(DMSWallClockSeconds(c.ServerTime) - midnight, c.AfterMidnight);
    }
}

TEST(EpgTime, LocalTimeToUTCAndOffsetText)
{
    TTimeZoneScope scope("Europe/Berlin");
    TLocalZone zone;
    EXPECT_NEAR(LocalTimeToUTC(EncodeDateTime(2013, 4, 17, 20, 0), zone), EncodeDateTime(2013, 4, 17, 18, 0), 1e-9);
    EXPECT_NEAR(LocalTimeToUTC(EncodeDateTime(2013, 12, 24, 0, 30), zone), EncodeDateTime(2013, 12, 23, 23, 30), 1e-9);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0), -1.25);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2013, 4, 17, 0, 0), 41381.0);

    EXPECT_EQ(UTCOffsetText(2.0 / 24), "+0200");
    EXPECT_EQ(UTCOffsetText(-5.5 / 24), "-0530");
    EXPECT_EQ(UTCOffsetText(0), "+0000");
    EXPECT_EQ(TwoDigits(7), "07");
    EXPECT_EQ(TwoDigits(45), "45");
}

TEST(EpgTime, ProgrammeAttributes)
{
    TTimeZoneScope scope("Europe/Berlin");
    TLocalZone zone;
    std::string out;
    AppendProgrammeAttributes(out, "20130417200000", "20130417211500", "1234", zone);
    EXPECT_EQ(out, R"( start="20130417200000 +0200" stop="20130417211500 +0200" channel="1234.DMS")");

    out.clear();
    AppendProgrammeAttributes(out, "20130417200000", "20130417211500", "", zone);
    EXPECT_TRUE(out.ends_with(R"( channel=".DMS")"));

    EXPECT_THROW(AppendProgrammeAttributes(out, "20130417200000", "", "1", zone), EConvertError);
}

TEST(EpgTime, IndentIsTwoBlanksPerDepthUpToFourteen)
{
    EXPECT_EQ(Indent(0), "");
    EXPECT_EQ(Indent(1), "  ");
    EXPECT_EQ(Indent(3), "      ");
    EXPECT_EQ(Indent(7), std::string(14, ' '));
    EXPECT_EQ(Indent(9), std::string(14, ' '));
}

} // namespace
