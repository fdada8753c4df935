/*
 * Checks the packed 64-bit EPG channel id and the channel helpers built on it. The local Id packs
 * SID, TID, NID, tuner type and source into 16, 16, 16, 8 and 8 bits from the bottom, so the
 * expectations do not depend on the accessors under test. The tests read the fields back, print
 * the id, and build request numbers per EPG kind. They also check the AllInfo text and the flag
 * bit helpers.
 */
#include "channels/Channel.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The id's layout, written out independently of the views under test.
constexpr TEPGChannelID Id(std::uint64_t sid, std::uint64_t tid, std::uint64_t nid, std::uint64_t tunerType,
                           std::uint64_t source)
{
    // Example: Id(28106, 1101, 1, 1, 0) is 28106 + 1101·2^16 + 2^32 + 2^48 = 281479343861194. A
    // source of 0x80 or more sets the sign bit and makes the value negative.
    return TEPGChannelID{static_cast<std::int64_t>(sid | tid << 16 | nid << 32 | tunerType << 48 | source << 56)};
}

TEST(ChannelId, ViewsAndTextsOfOneValue)
{
    const TEPGChannelID id = Id(28106, 1101, 1, 1, 0);
    EXPECT_EQ(id.ID, 281479343861194);
    EXPECT_EQ(id.SID(), 28106);
    EXPECT_EQ(id.TID(), 1101);
    EXPECT_EQ(id.NID(), 1);
    EXPECT_EQ(id.TunerType(), 1);
    EXPECT_EQ(id.Source(), 0);
    // Lo and Hi are the 32-bit halves: SID and TID below, NID and tuner type above.
    EXPECT_EQ(id.Lo(), 28106u + 1101u * 65536u);
    EXPECT_EQ(id.Hi(), 1u + 65536u);
    EXPECT_EQ(id.StoredIdText(), "281479343861194");
    EXPECT_EQ(XmltvChannelId(id.StoredIdText()), "281479343861194.DMS");
    // The three request numbers differ from the id only in the top byte, by 6, 5 and 3 times 2^56
    // for DVB, MHW and extern.
    EXPECT_EQ(id.RequestChannelNumber(deDVB), 432627043571428810);
    EXPECT_EQ(id.RequestChannelNumber(deMHW), 360569449533500874);
    EXPECT_EQ(id.RequestChannelNumber(deExtern), 216454261457645002);
}

TEST(ChannelId, NegativeIdsAndSourceAlreadySet)
{
    const TEPGChannelID negative = Id(1, 2, 3, 4, 0xF0);
    // Source 0xF0 fills the top byte, so the packed value is negative and its text starts with a
    // minus sign.
    ASSERT_LT(negative.ID, 0);
    EXPECT_TRUE(negative.StoredIdText().startsWith(u'-'));
    EXPECT_EQ(negative.Source(), 0xF0);
    // Each request number replaces the top byte with EPGSource[kind] and keeps the low 56 bits,
    // which here also makes it positive.
    for (const TDMSGetEPG kind : {deDVB, deMHW, deExtern}) {
        const std::int64_t number = negative.RequestChannelNumber(kind);
        EXPECT_GT(number, 0);
        EXPECT_EQ(TEPGChannelID{number}.Source(), EPGSource[kind]);
        EXPECT_EQ(number & 0x00FFFFFFFFFFFFFF, negative.ID & 0x00FFFFFFFFFFFFFF);
    }
    // StoredIdText copes with the most negative int64, which has no positive counterpart.
    const TEPGChannelID minimum{std::numeric_limits<std::int64_t>::min()};
    EXPECT_EQ(minimum.StoredIdText(), "-9223372036854775808");

    const TEPGChannelID mhw = Id(28106, 1101, 1, 1, EPGSource[deMHW]);
    // An id that already carries the kind's source comes back unchanged.
    EXPECT_EQ(mhw.RequestChannelNumber(deMHW), mhw.ID);
}

TEST(Channel, AllInfoText)
{
    TDVBVChannel channel;
    channel.ID = 4711;
    channel.Name = "Sport 1";
    channel.Root = "Astra";
    channel.Category = "Sky & Co";
    channel.Flags = 9;
    channel.IsFavorite = true;
    channel.rEPGChannelID = Id(28106, 1101, 1, 2, 0);
    channel.Tuner = QStringList{"type=1", "freq=11720"};
    // Stored tuner type 2 shows as Tunertype=1 here, and the bare channel below shows stored 0 as
    // 255. Flags print in decimal and as eight binary digits.
    EXPECT_EQ(channel.AllInfo().toStdString(),
              "4711|Sport 1\r\nRoot=Astra\r\nCategory=Sky & Co\r\nTunertype=1\r\n"
              "EPGChannelID=562954320571850\r\nIsFavourite=1\r\nFlags=9=00001001b\r\n\r\n"
              "TUNER:\r\ntype=1\r\nfreq=11720\r\n");

    TDVBVChannel bare; // stored tuner type 0, no tuner lines, a negative EPG id, an ID above 2^63
    bare.ID = 18446744073709551604u;
    bare.rEPGChannelID = Id(1, 0, 0, 0, 0x80);
    // Id(1, 0, 0, 0, 0x80) has bit 63 and bit 0 set, which as a signed value is
    // -9223372036854775807.
    EXPECT_EQ(bare.AllInfo().toStdString(),
              "18446744073709551604|\r\nRoot=\r\nCategory=\r\nTunertype=255\r\nEPGChannelID=-9223372036854775807\r\nIsFavourite=0\r\n"
              "Flags=0=00000000b\r\n\r\nTUNER:\r\n");
}

TEST(Channel, FlagsAndBits)
{
    const struct {
        std::uint8_t flags;
        const char* text;
        bool encrypted;
        bool video;
    } cases[] = {
        {0, "00000000b", false, false},   {9, "00001001b", true, true},    {255, "11111111b", true, true},
        {0xF7, "11110111b", true, false}, {0x08, "00001000b", false, true}, {0x80, "10000000b", false, false},
    };
    // The cases show IsEncrypted following bit 0 and IsVideo following bit 3: 0xF7 lacks bit 3,
    // 0x08 has only bit 3, and 0x80 has neither.
    for (const auto& c : cases) {
        TDVBVChannel channel;
        channel.Flags = c.flags;
        EXPECT_EQ(ByteToBinStr(c.flags), c.text);
        EXPECT_EQ(channel.IsEncrypted(), c.encrypted) << int{c.flags};
        EXPECT_EQ(channel.IsVideo(), c.video) << int{c.flags};
        EXPECT_EQ(channel.IsRadio(), !c.video) << int{c.flags};
    }

    // Bits 0, 3 and 7 give 1 + 8 + 128 = 0x89, and setting bit 3 a second time changes nothing.
    std::uint8_t value = 0;
    for (const int bit : {0, 3, 7})
        SetBit(value, bit);
    EXPECT_EQ(value, 0x89);
    SetBit(value, 3);
    EXPECT_EQ(value, 0x89);
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(IsBitSet(value, bit), bit == 0 || bit == 3 || bit == 7) << bit;
}

} // namespace
