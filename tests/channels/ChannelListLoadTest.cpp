/*
 * Drives LoadChannelList against a simulated DMS web server and checks what lands in a
 * TChannelManager. Each test starts a TSimServer, sometimes with options that change the
 * favourites file, inject a fault, generate a list or serve an edited copy of the data folder. It
 * then passes the server's BaseURL to LoadChannelList and inspects roots, categories, channel
 * fields and the returned warnings. The loader fetches the favourites file before the channel
 * list, so a broken favourites file stops the load before any channel is requested.
 */
#include "base/Exceptions.h"
#include "channels/ChannelListLoad.h"
#include "channels/ChannelManager.h"
#include "server/HttpGet.h"

#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

// One line per channel in GetAllChannels order, as root/category/[channel number] name, with " *"
// appended for a favourite, so a whole loaded list compares as one QStringList.
QStringList Summary(const TChannelManager& manager)
{
    QStringList lines;
    for (const TDVBVChannel* c : manager.GetAllChannels())
        lines.append(QStringLiteral("%1/%2/[%3] %4%5").arg(c->Root, c->Category).arg(c->ChannelNo).arg(c->Name,
                                                                                             c->IsFavorite ? " *" : ""));
    return lines;
}

// Runs a load and returns the message of the Exception it throws, or "no failure" when the load
// finishes.
QString FailureOf(TChannelManager& manager, const TSimServer& server)
{
    try {
        LoadChannelList(manager, server.BaseURL(), {});
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no failure");
}

TEST(ChannelListLoad, SampleServerListWithFavourites)
{
    const TSimServer server;
    TChannelManager manager;
    LoadChannelList(manager, server.BaseURL(), {});

    // The request log shows favourites.xml asked for before the channel list of tuner 1, so
    // favourite marks are known by the time each channel is filed.
    EXPECT_EQ(server.RequestLines(), QStringList({"GET /api/getconfigfile.html?file=favourites.xml HTTP/1.1",
                                                  "GET /api/getchannelsxml.html?tuner=1 HTTP/1.1"}));
    EXPECT_EQ(manager.GetRoots(), QStringList({"Favourites", QString::fromUtf8("Astra 19.2°E"), "DVB-T2 Berlin"}));
    EXPECT_EQ(manager.GetCategories("favourites"), QStringList({"Nachrichten & Info"}));
    EXPECT_EQ(manager.GetCategories(QString::fromUtf8("ASTRA 19.2°e")), QStringList({"ARD", "ZDFvision", "Sky & Co"}));
    // Favourites are marked by "ID|Name", the entries named "Header" included; a group title
    // among them matches no channel.
    EXPECT_EQ(Summary(manager), QStringList({
        "Favourites/Nachrichten & Info/[-1] Das Erste HD *",
        QString::fromUtf8("Astra 19.2°E/ARD/[1] Das Erste HD *"),
        QString::fromUtf8("Astra 19.2°E/ARD/[2] arte HD"),
        QString::fromUtf8("Astra 19.2°E/ARD/[3] Radio Bremen Zwei *"),
        QString::fromUtf8("Astra 19.2°E/ZDFvision/[4] ZDF HD *"),
        QString::fromUtf8("Astra 19.2°E/Sky & Co/[5] Sky Cinema Comédie"),
        QString::fromUtf8("Astra 19.2°E/Sky & Co/[6] Sport1 *"),
        "DVB-T2 Berlin/ARD/[7] rbb Berlin HD",
    }));
    // Index 3 is Radio Bremen Zwei in the order above. Its EPG id 562954320571850 is ChannelTest's
    // Id layout with SID 28106, TID 1101, NID 1 and tuner type 2, the same SID, TID and NID its
    // tuner line shows.
    const TDVBVChannel* bremen = manager.GetAllChannels()[3];
    EXPECT_EQ(bremen->rEPGChannelID.ID, 562954320571850);
    EXPECT_EQ(bremen->ID, 5764608346829392107u);
    EXPECT_TRUE(bremen->IsRadio());
    EXPECT_EQ(bremen->Tuner.join(u','), "type=1,freq=12265,sr=27500,pol=h,sat=192,SID=28106,TID=1101,NID=1");
    // A logo is kept as the server wrote it; the sub-channel between it and the end tag adds none.
    QStringList logos;
    for (const TDVBVChannel* channel : manager.GetAllChannels())
        logos.append(channel->Logo);
    EXPECT_EQ(logos, QStringList({"", "Logos/das erste hd.png", "Logos/arte hd.png", "", "", "", "", ""}));
}

// A server where no favourites were ever defined has no favourites file, or an empty one: its
// channels still load, none a favourite; a favourites file that is no XML still fails the load.
TEST(ChannelListLoad, NoFavouritesIsNoError)
{
    // Both ways a server can lack favourites: no file at all, and a file with nothing in it.
    for (const char* form : {"missing", "empty"}) {
        const TSimServer server({"--favourites", form});
        TChannelManager manager;
        // No warnings come back and no Favourites root is made, leaving the seven channels of the
        // two other roots.
        EXPECT_EQ(LoadChannelList(manager, server.BaseURL(), {}), QStringList()) << form;
        EXPECT_EQ(manager.GetRoots(), QStringList({QString::fromUtf8("Astra 19.2°E"), "DVB-T2 Berlin"})) << form;
        ASSERT_EQ(manager.GetAllChannels().size(), 7u) << form;
        for (const TDVBVChannel* channel : manager.GetAllChannels())
            EXPECT_FALSE(channel->IsFavorite) << form << " " << channel->Name.toStdString();
    }
    // A favourites reply that is not XML throws an XML Error after the single favourites request;
    // the channel list is never fetched and the manager stays empty.
    const TSimServer server({"--fault", "api/getconfigfile.html=malformed"});
    TChannelManager manager;
    EXPECT_TRUE(FailureOf(manager, server).startsWith("XML Error:"));
    EXPECT_EQ(server.RequestLines().size(), 1);
    EXPECT_TRUE(manager.GetAllChannels().empty());
}

// Servers of old write the favourites file in Windows-1252: "Comédie" is a raw 0xE9 there.
TEST(ChannelListLoad, EightBitFavouritesAreReadAsWindows1252)
{
    // With the 8bit form, the Comédie favourite only matches its channel if that byte is decoded
    // as Windows-1252, which is what puts the mark on channel 5.
    const TSimServer server({"--favourites", "8bit"});
    TChannelManager manager;
    LoadChannelList(manager, server.BaseURL(), {});
    const QStringList summary = Summary(manager);
    EXPECT_TRUE(summary.contains(QString::fromUtf8("Astra 19.2°E/Sky & Co/[5] Sky Cinema Comédie *"))) << summary.join(u'\n').toStdString();
    EXPECT_TRUE(summary.contains(QString::fromUtf8("Astra 19.2°E/ARD/[1] Das Erste HD *")));
}

// Tests on this fixture copy the server's data folder into a scratch directory, edit one file
// there and serve that copy with --data.
class ChannelListLoadData : public TempDirTest {};

TEST_F(ChannelListLoadData, FavouritesWithNulCharactersStillLoad)
{
    for (const QString& name : QDir(TSimServer::DataFolder()).entryList(QDir::Files))
        QFile::copy(TSimServer::DataFolder() + u'/' + name, Path(name));
    QByteArray favourites = ReadBytes(Path("favourites.xml"));
    // The eight-byte QByteArray keeps the embedded NUL that a plain string literal would end at;
    // sixteen more NULs follow the closing tag.
    favourites.replace("|ZDF HD", QByteArray("|ZDF\0 HD", 8));
    favourites.append(QByteArray(16, '\0'));
    QFile::remove(Path("favourites.xml"));
    WriteBytes(Path("favourites.xml"), favourites);

    const TSimServer server({"--data", Path("")});
    TChannelManager manager;
    LoadChannelList(manager, server.BaseURL(), {});
    const auto channels = manager.GetAllChannels();
    // Eight channels load as in the sample list, and channel 4 is still marked even though its
    // favourite entry now has a NUL inside the name.
    ASSERT_EQ(channels.size(), 8u);
    EXPECT_EQ(channels[4]->Name, "ZDF HD");
    EXPECT_TRUE(channels[4]->IsFavorite);
}

// IDs are unsigned 64-bit numbers; a channel whose ID or EPGID is no number at all is left out
// with a warning, and the rest of the list loads.
TEST_F(ChannelListLoadData, IdsAboveTwoToTheSixtyThirdLoadAndUnreadableOnesAreLeftOut)
{
    {
        // --big-channel-id gives the last channel an ID above 2^63; it loads without a warning,
        // and AllInfo prints it as an unsigned number.
        const TSimServer server({"--big-channel-id"});
        TChannelManager manager;
        EXPECT_EQ(LoadChannelList(manager, server.BaseURL(), {}), QStringList());
        ASSERT_EQ(manager.GetAllChannels().size(), 8u);
        EXPECT_EQ(manager.GetAllChannels().back()->ID, 18446744073709551557u);
        EXPECT_TRUE(manager.GetAllChannels().back()->AllInfo().startsWith("18446744073709551557|rbb Berlin HD"));
    }
    for (const QString& name : QDir(TSimServer::DataFolder()).entryList(QDir::Files))
        QFile::copy(TSimServer::DataFolder() + u'/' + name, Path(name));
    QByteArray channels = ReadBytes(Path("channels.xml"));
    // arte HD's ID becomes 2^64, one past the largest unsigned 64-bit value, and ZDF HD's EPGID
    // becomes a letter. Both channels are dropped with one warning each, in document order, and
    // six of the eight channels remain.
    channels.replace("ID=\"5764608346829389880\"", "ID=\"18446744073709551616\"");
    channels.replace("EPGID=\"562954318737457\"", "EPGID=\"x\"");
    QFile::remove(Path("channels.xml"));
    WriteBytes(Path("channels.xml"), channels);

    const TSimServer server({"--data", Path("")});
    TChannelManager manager;
    EXPECT_EQ(LoadChannelList(manager, server.BaseURL(), {}),
              QStringList({"Channel \"arte HD\" left out: its ID \"18446744073709551616\" is no number.",
                           "Channel \"ZDF HD\" left out: its EPGID \"x\" is no number."}));
    EXPECT_EQ(manager.GetAllChannels().size(), 6u);
}

TEST(ChannelListLoad, TenThousandChannels)
{
    // Loads 10000 generated channels; the elapsed time is only recorded as the load_ms property,
    // and no bound on it is checked.
    const TSimServer server({"--generate", "10000,0"});
    TChannelManager manager;
    QElapsedTimer timer;
    timer.start();
    LoadChannelList(manager, server.BaseURL(), {});
    const qint64 elapsed = timer.elapsed();
    RecordProperty("load_ms", static_cast<int>(elapsed));

    const auto channels = manager.GetAllChannels();
    ASSERT_EQ(channels.size(), 10005u); // the generator adds a favourites root of five
    EXPECT_EQ(manager.GetRoots().size(), 4);
    int favourites = 0;
    for (const TDVBVChannel* channel : channels)
        favourites += channel->IsFavorite ? 1 : 0;
    EXPECT_EQ(favourites, 10);
}

} // namespace
