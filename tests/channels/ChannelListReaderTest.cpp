/*
 * Feeds channel-list XML straight into TDMSChannelReader together with a fixed favourites reply,
 * then checks how channels are filed, converted and marked. The reader takes the manager and the
 * favourites bytes when it is built and reads the favourites first. ParseUTF8String then walks the
 * list and adds each finished channel to the manager. A dropped channel leaves a line in Warnings,
 * while a fault throws an Exception whose message FailureOf returns. The tests cover attribute
 * parsing, root and group inheritance, favourite matching, unreadable IDs, faults that end the
 * read, and broken nesting.
 */
#include "base/Exceptions.h"
#include "channels/ChannelListReader.h"
#include "channels/ChannelManager.h"

#include <gtest/gtest.h>

namespace {

// Favourite entries are "ID|Name". The Header entry, the repeated 4711 line, the space after Arte,
// the leading zero of 013 and the unnamed -5 entry each try one case of matching.
const QByteArray favourites = R"(<?xml version="1.0" encoding="utf-8"?>
<settings>
  <section name="0">
    <entry name="Header">News &amp; Info</entry>
    <entry name="0">4711|sport 1</entry>
    <entry name="1">4711|sport 1</entry>
    <entry name="2">12|Arte </entry>
    <entry name="3">013|Zero</entry>
    <entry>-5|R&amp;B</entry>
  </section>
</settings>)";

QStringList Summary(const TChannelManager& manager)
{
    QStringList lines;
    for (const TDVBVChannel* c : manager.GetAllChannels())
        lines.append(QStringLiteral("%1/%2/%3 id=%4 epg=%5 nr=%6 flags=%7 fav=%8 tuner=%9")
                         .arg(c->Root, c->Category, c->Name)
                         .arg(c->ID)
                         .arg(c->rEPGChannelID.ID)
                         .arg(c->ChannelNo)
                         .arg(c->Flags)
                         .arg(c->IsFavorite ? 1 : 0)
                         .arg(c->Tuner.join(u',')));
    return lines;
}

// EvaluateEnteties makes &amp; come out as &, which the expected names and tuner text in these
// tests rely on.
void Read(TChannelManager& manager, const QByteArray& channelList, const QByteArray& favouritesReply = favourites)
{
    TDMSChannelReader reader(manager, favouritesReply);
    reader.EvaluateEnteties = true;
    reader.ParseUTF8String(channelList);
}

QString FailureOf(TChannelManager& manager, const QByteArray& channelList,
                  const QByteArray& favouritesReply = favourites)
{
    try {
        Read(manager, channelList, favouritesReply);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no failure");
}

TEST(ChannelListReader, FilesChannelsAsTheDocumentOrdersThem)
{
    const QByteArray list = R"(<?xml version="1.0"?>
<channels>
  <tuner type="9"/>
  <channel name="Loose" EPGID="1" ID="1" flags="0" nr="1"/>
  <root name="Sat &amp; Co">
    <group>
      <channel name="R&amp;B" EPGID="-7" ID="-5" flags="9" nr="-1"/>
      <tuner type="2"/>
    </group>
    <group name="Sport">
      <channel name="Sport 1" epgid="$10" Id="4711" FLAGS="265" nr="+2">
        <tuner type="1" Freq="11720" pol="h&amp;v"/>
      </channel>
      <Channel name="Ignored" EPGID="9" ID="9" flags="0" nr="9"/>
      <channel name="Arte" EPGID="-0x10" ID="12" flags="-1" nr="x1F"/>
    </group>
  </root>
  <root name="Cable">
    <channel name="Zero" EPGID="3" ID="13" flags="16" nr="4"/>
  </root>
  <root name="SAT &amp; CO"><group name="SPORT"><channel name="sport 1" EPGID="5" ID="4711" flags="8" nr="5"/></group></root>
</channels>)";
    TChannelManager manager;
    // With the favourites above, Sport 1 and sport 1 match "4711|sport 1" and R&B matches
    // "-5|R&B", while "12|Arte " and "013|Zero" leave Arte and Zero unmarked.
    Read(manager, list);
    // Roots keep their first appearance and first spelling. The channel before any root goes under
    // the empty root, and "SAT & CO" joins "Sat & Co".
    EXPECT_EQ(manager.GetRoots(), QStringList({"", "Sat & Co", "Cable"}));
    // The unnamed group gives the empty category, and "SPORT" merges into "Sport".
    EXPECT_EQ(manager.GetCategories("sat & co"), QStringList({"", "Sport"}));
    EXPECT_EQ(manager.GetCategories("Cable"), QStringList({"Sport"})); // a root keeps the last group name
    // Attribute names match in any letter case but element names do not, so <Channel> is skipped.
    // A tuner element goes to the channel read last, even one that already closed, while one
    // before any channel is lost. Numbers accept a sign, $ or 0x hex, and x-prefixed hex, and
    // flags keep only their low byte: 265 gives 9 and -1 gives 255.
    EXPECT_EQ(Summary(manager), QStringList({
        "//Loose id=1 epg=1 nr=1 flags=0 fav=0 tuner=",
        // IDs are unsigned; the favourites' "-5" is the same ID.
        "Sat & Co//R&B id=18446744073709551611 epg=-7 nr=-1 flags=9 fav=1 tuner=type=2",
        "Sat & Co/Sport/Sport 1 id=4711 epg=16 nr=2 flags=9 fav=1 tuner=type=1,Freq=11720,pol=h&v",
        "Sat & Co/Sport/Arte id=12 epg=-16 nr=31 flags=255 fav=0 tuner=",
        "SAT & CO/SPORT/sport 1 id=4711 epg=5 nr=5 flags=8 fav=1 tuner=",
        "Cable/Sport/Zero id=13 epg=3 nr=4 flags=16 fav=0 tuner=",
    }));
}

// A channel whose ID or EPGID is no number is left out with a warning; the channels around it load.
TEST(ChannelListReader, ChannelWithAnUnreadableIdIsLeftOut)
{
    // Each case puts one bad channel between two good ones. An EPGID must fit a signed 64-bit
    // value, so 2^63 fails and so does a missing EPGID, read as empty text. An ID may reach
    // 2^64-1, the last channel's ID, but not 2^64.
    const struct {
        const char* Channel;
        const char* Warning;
    } cases[] = {
        {R"(<channel name="x" ID="3" flags="0" nr="3"/>)", "Channel \"x\" left out: its EPGID \"\" is no number."},
        {R"(<channel name="x" EPGID="9223372036854775808" ID="3" flags="0" nr="3"/>)",
         "Channel \"x\" left out: its EPGID \"9223372036854775808\" is no number."},
        {R"(<channel name="x" EPGID="3" ID="3a" flags="0" nr="3"/>)", "Channel \"x\" left out: its ID \"3a\" is no number."},
        {R"(<channel name="x" EPGID="3" ID="18446744073709551616" flags="0" nr="3"/>)",
         "Channel \"x\" left out: its ID \"18446744073709551616\" is no number."},
    };
    for (const auto& c : cases) {
        TChannelManager manager;
        TDMSChannelReader reader(manager, favourites);
        // EvaluateEnteties stays at its default here, since these lists hold no entities.
        reader.ParseUTF8String(QByteArray(R"(<c><root name="R"><channel name="ok" EPGID="1" ID="1" flags="0" nr="1"/>)")
                               + c.Channel + R"(<channel name="after" EPGID="2" ID="18446744073709551615" flags="0" nr="2"/></root></c>)");
        EXPECT_EQ(reader.Warnings(), QStringList{c.Warning});
        const auto channels = manager.GetAllChannels();
        ASSERT_EQ(channels.size(), 2u) << c.Channel;
        EXPECT_EQ(channels[1]->ID, 18446744073709551615u);
    }
}

TEST(ChannelListReader, FaultyChannelEndsTheReadKeepingEarlierOnes)
{
    // Unlike an unreadable ID, these end the whole read with an exception: flags of 2^31 (where
    // 265 was cut to a byte above), an nr with a leading space, and no nr at all.
    const char* const faulty[] = {
        R"(<channel name="x" EPGID="3" ID="3" flags="2147483648" nr="3"/>)",
        R"(<channel name="x" EPGID="3" ID="3" flags="0" nr=" 3"/>)",
        R"(<channel name="x" EPGID="3" ID="3" flags="0"/>)",
    };
    for (const char* channel : faulty) {
        TChannelManager manager;
        const QByteArray list = QByteArray(R"(<c><root name="R"><channel name="ok" EPGID="1" ID="1" flags="0" nr="1"/>)")
            + channel + R"(<channel name="after" EPGID="2" ID="2" flags="0" nr="2"/></root></c>)";
        EXPECT_EQ(FailureOf(manager, list), "XML Error:Error reading Channel list") << channel;
        const auto channels = manager.GetAllChannels();
        // Only the channel before the fault reaches the manager; the one after it is never read.
        ASSERT_EQ(channels.size(), 1u) << channel;
        EXPECT_EQ(channels[0]->Name, "ok");
    }
}

TEST(ChannelListReader, BrokenNestingNeverAddsAChannelTwice)
{
    TChannelManager manager;
    // "a" never ends on its own; the second end tag finds nothing pending; "tail" never ends.
    Read(manager, R"(<c><channel name="a" EPGID="1" ID="1" flags="0" nr="1"><channel name="b" EPGID="2" ID="2" flags="0" nr="2"/></channel><tuner t="late"/><x><channel name="tail" EPGID="3" ID="3" flags="0" nr="3"></x></c>)");
    // Only b, which closed, is added, and the late tuner still attaches to b as the last channel
    // read.
    ASSERT_EQ(manager.GetAllChannels().size(), 1u);
    EXPECT_EQ(manager.GetAllChannels()[0]->Name, "b");
    EXPECT_EQ(manager.GetAllChannels()[0]->Tuner, QStringList{"t=late"});
}

TEST(ChannelListReader, FavouritesMustLoadFirst)
{
    TChannelManager manager;
    const QByteArray list = R"(<c><channel name="a" EPGID="1" ID="1" flags="0" nr="1"/></c>)";
    // A favourites reply that breaks off throws before any channel is filed; the same manager,
    // still empty, is reused below.
    EXPECT_TRUE(FailureOf(manager, list, "<settings><entry>1|a</entry").startsWith("XML Error:"));
    EXPECT_TRUE(manager.GetAllChannels().empty());
    // An empty favourites file is a server without favourites.
    EXPECT_EQ(FailureOf(manager, list, " \r\n"), "no failure");
    ASSERT_EQ(manager.GetAllChannels().size(), 1u);
    EXPECT_FALSE(manager.GetAllChannels()[0]->IsFavorite);
    manager.Clear();

    // NUL characters, as some servers write them, neither break nor hide the favourites.
    Read(manager, list, QByteArray("<settings>\0<entry>1|\0a</entry></settings>\0\0", 43));
    ASSERT_EQ(manager.GetAllChannels().size(), 1u);
    EXPECT_TRUE(manager.GetAllChannels()[0]->IsFavorite);
}

} // namespace
