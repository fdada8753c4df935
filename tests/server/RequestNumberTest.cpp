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
