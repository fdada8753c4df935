#include "base/Connection.h"
#include "channels/ChannelManager.h"
#include "channels/Playlist.h"
#include "support/Channels.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TDVBVChannel> PlaylistChannel(const QString& root, const QString& category, const QString& name,
                                              std::int64_t epgId, std::int64_t id, bool radio = false)
{
    auto channel = MakeChannel(root, category, name, epgId);
    channel->ID = id;
    channel->Flags = radio ? 16 : 24;
    return channel;
}

TConnection Server(const QString& user, const QString& password)
{
    TConnection connection;
    connection.UserName = user;
    connection.Password = password;
    connection.IP = QStringLiteral("192.0.2.7");
    connection.Port = QStringLiteral("8089");
    return connection;
}

// Players read a line per field, a quoted value per attribute and an attribute wherever its "key="
// stands on the line; no text of the server's may break a line or a value, or make an attribute.
TEST(Playlist, EntriesKeepTheirFieldsWhateverTheNamesHold)
{
    TChannelManager manager;
    manager.Add(PlaylistChannel("Sat", "News, Info", "Das \"Erste\", HD", 11, 101));
    manager.Add(PlaylistChannel("Sat", "Radio", "Ö1 Klassik", 12, 102, true));
    manager.Add(PlaylistChannel("Sat", "Line\r\nbreak", "Two\nlines\x01", 13, 103));
    manager.Add(PlaylistChannel("Sat", "Mine;Injected", "Evil tvg-logo=http://127.0.0.1:8099/t.png radio=true", 14, 104));
    QStringList missing;
    const QList<TPlaylistChannel> channels = PlaylistChannels(
        manager, {{"13", "x"}, {"0x0B", "x"}, {"12", "x"}, {"99", "gone"}, {"key", "bad"}, {"14", "x"}}, missing);
    EXPECT_EQ(missing, QStringList({"99", "key"}));
    EXPECT_EQ(QString::fromUtf8(M3uPlaylist(channels, Server(QStringLiteral("RERUviv"), {}))),
              QStringLiteral("#EXTM3U\n"
                             "#EXTINF:-1 tvg-id=\"13.DMS\" tvg-name=\"Two lines \" group-title=\"Line  break\",Two lines \n"
                             "http://192.0.2.7:8089/upnp/channelstream/103.ts\n"
                             "#EXTINF:-1 tvg-id=\"0x0B.DMS\" tvg-name=\"Das 'Erste', HD\" group-title=\"News, Info\",Das 'Erste', HD\n"
                             "http://192.0.2.7:8089/upnp/channelstream/101.ts\n"
                             "#EXTINF:-1 tvg-id=\"12.DMS\" tvg-name=\"Ö1 Klassik\" group-title=\"Radio\" radio=\"true\",Ö1 Klassik\n"
                             "http://192.0.2.7:8089/upnp/channelstream/102.ts\n"
                             "#EXTINF:-1 tvg-id=\"14.DMS\" tvg-name=\"Evil tvg-logo\uFF1Dhttp://127.0.0.1:8099/t.png radio\uFF1Dtrue\" "
                             "group-title=\"Mine,Injected\",Evil tvg-logo\uFF1Dhttp://127.0.0.1:8099/t.png radio\uFF1Dtrue\n"
                             "http://192.0.2.7:8089/upnp/channelstream/104.ts\n"));
}

TEST(Playlist, CredentialsGoIntoTheAddressesOnlyWithAPassword)
{
    TChannelManager manager;
    manager.Add(PlaylistChannel("Sat", "News", "A", 1, 5));
    QStringList missing;
    const QList<TPlaylistChannel> channels = PlaylistChannels(manager, {{"1", "A\\News\\Sat"}}, missing);
    const struct {
        QString User;
        QString Password;
        const char* Address;
    } cases[] = {
        {"RERUviv", "", "http://192.0.2.7:8089/"},
        {"", "", "http://192.0.2.7:8089/"},
        {"tv", "secret", "http://tv:secret@192.0.2.7:8089/"},
        {"me@home", "p:w/d?#% ü", "http://me%40home:p%3Aw%2Fd%3F%23%25%20%C3%BC@192.0.2.7:8089/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Password.toStdString());
        const TConnection server = Server(c.User, c.Password);
        EXPECT_EQ(PlaylistHoldsCredentials(server), !c.Password.isEmpty());
        EXPECT_TRUE(M3uPlaylist(channels, server).endsWith(QByteArray(c.Address) + "upnp/channelstream/5.ts\n"));
    }
}

// The favourites repeat channels under another category: the grab-file line says which is meant.
TEST(Playlist, AChannelListedTwiceIsTheOneTheGrabFileNames)
{
    TChannelManager manager;
    manager.Add(PlaylistChannel("Favourites", "Mine", "Das Erste HD", 7, 70));
    manager.Add(PlaylistChannel("Astra", "ARD", "Das Erste HD", 7, 70));
    QStringList missing;
    EXPECT_EQ(PlaylistChannels(manager, {{"7", "Das Erste HD\\ARD\\Astra"}}, missing).value(0).Channel->Category, "ARD");
    EXPECT_EQ(PlaylistChannels(manager, {{"7", "renamed by hand"}}, missing).value(0).Channel->Category, "Mine");
    EXPECT_TRUE(missing.isEmpty());
}

// Logos are paths on the server's web port: the playlist needs them whole and as one token, and a
// favourite (sent without logo, with a negative number) shows the channel it copies.
TEST(Playlist, LogosBecomeAddressesOnTheServerAndNumbersArePositive)
{
    TChannelManager manager;
    auto favourite = PlaylistChannel("Favourites", "Mine", "Das Erste HD", 7, 70);
    favourite->ChannelNo = -1;
    manager.Add(std::move(favourite));
    auto first = PlaylistChannel("Astra", "ARD", "Das Erste HD", 7, 70);
    first->ChannelNo = 1;
    first->Logo = QStringLiteral("Logos/das erste \"hd\".png");
    manager.Add(std::move(first));
    auto second = PlaylistChannel("Astra", "ARD", "arte", 8, 80);
    second->ChannelNo = 0;
    second->Logo = QStringLiteral("/Logos/arte%20hd%2B.png?v=1&s=2");
    manager.Add(std::move(second));
    QStringList missing;
    const QList<TPlaylistChannel> channels = PlaylistChannels(manager, {{"7", "Das Erste HD\\Mine\\Favourites"}, {"8", "x"}}, missing);
    const QString open = QString::fromUtf8(M3uPlaylist(channels, Server(QStringLiteral("RERUviv"), {})));
    EXPECT_TRUE(open.contains(QStringLiteral("tvg-name=\"Das Erste HD\" tvg-chno=\"1\" "
                                             "tvg-logo=\"http://192.0.2.7:8089/Logos/das%20erste%20%22hd%22.png\" group-title=\"Mine\"")))
        << open.toStdString();
    // An "=" in the server's path is escaped, as a player takes any "key=" on the line for an attribute.
    EXPECT_TRUE(open.contains(QStringLiteral("tvg-name=\"arte\" tvg-logo=\"http://192.0.2.7:8089/Logos/arte%20hd%2B.png?v%3D1&s%3D2\" ")))
        << open.toStdString();
    // A playlist that holds the login anyway gives it to the logos, which the server may guard alike.
    EXPECT_TRUE(M3uPlaylist(channels, Server("tv", "secret")).contains("tvg-logo=\"http://tv:secret@192.0.2.7:8089/Logos/arte"));
}

} // namespace
