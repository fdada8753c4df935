#include "server/RequestNumber.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestNumber, RequestChannelNumberReplacesTheSourceByte)
{
    EXPECT_EQ(EPGRequestChannelNumber(100, deDVB), 432345564227567716);
    EXPECT_EQ(EPGRequestChannelNumber(100, deMHW), 360287970189639780);
    EXPECT_EQ(EPGRequestChannelNumber(100, deExtern), 216172782113783908);
    // Whatever the top byte held, negative ids included, only it changes.
    EXPECT_EQ(EPGRequestChannelNumber(-1, deDVB), 0x06FF'FFFF'FFFF'FFFF);
    EXPECT_EQ(EPGRequestChannelNumber(0x0900'0000'0000'0064, deMHW), 360287970189639780);
}

} // namespace

// A reply's channel attribute names the channel asked for as its EPG id, as the request number, or
// as either with another kind's byte; anything else names another channel.
TEST(RequestNumber, AChannelNumberNamesAnEpgIdWhateverItsTopByte)
{
    const struct {
        const char* number;
        std::int64_t epgId;
        bool names;
    } cases[] = {
        {"562954315180093", 562954315180093, true},
        {"432908518542747709", 562954315180093, true}, // the DVB request number
        {"937311676808243261", 562954315180093, true}, // another top byte
        {"562954315180094", 562954315180093, false},
        {"432345564227567716", 100, true},
        {"+100", 100, true},
        {"0100", 100, true},
        {"-1", -1, true},
        {"504403158265495551", -1, true}, // 0x06FF...: the request number of -1
        {"18446744073709551615", -1, true},
        {"999", 100, false},
        {"", 100, false},
        {"100.DMS", 100, false},
        {"1e2", 100, false},
        {"99999999999999999999", 100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesEpgChannel(c.number, c.epgId), c.names) << c.number;
}
