// Kodi's IPTV Simple add-on, which takes channels from an M3U playlist and programmes from an XMLTV
// guide, judges our playlist and guide of the same grab file: every channel shows, every channel
// with programmes has ours at the same moments, and playing one fetches its stream from the
// server. ctest runs this binary in a network namespace of its own: Kodi listens on fixed ports.

#include "player/Kodi.h"

#include "support/ChildProcess.h"
#include "support/KodiGuide.h"
#include "support/KodiInstance.h"
#include "support/ProgramFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QByteArray Zone = "Europe/Berlin";

} // namespace

TEST(IptvSimple, TakesOurPlaylistAndGuideAndPlaysTheServersStream)
{
    if (!TKodiInstance::Installed(QStringLiteral("pvr.iptvsimple")))
        GTEST_SKIP() << "kodi, kodi-pvr-iptvsimple or Xvfb is not installed (scripts/bootstrap test)";
    // Local time is not UTC, so a wrong conversion on either side shows.
    const TScopedEnvironment zone("TZ", Zone);
    // Playlist and guide of every channel, from one grab file, as a user makes them; one channel's
    // name and category try to give it a logo, a group and the radio's list of their own.
    const QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/iptv-XXXXXX"));
    const QString data = folder.path() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data));
    for (const QFileInfo& file : QDir(TSimServer::DataFolder()).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(file.filePath(), data + u'/' + file.fileName()));
    const QString injected = QStringLiteral("Evil tvg-logo=http://127.0.0.1:8099/tracker.png group-title=Injected radio=true");
    QByteArray channelList = TempDirTest::ReadBytes(data + QStringLiteral("/channels.xml"));
    channelList.replace("name=\"Sky Cinema Com\xC3\xA9" "die\"", "name=\"" + injected.toUtf8() + '"')
        .replace("name=\"Sky &amp; Co\"", "name=\"Sky &amp; Co;Injected\"");
    TempDirTest::WriteBytes(data + QStringLiteral("/channels.xml"), channelList);
    const TSimServer server({"--today", "--data", data});

    PlaceProgramIn(folder.path());
    const QString program = folder.path() + QStringLiteral("/tvlistor");
    TempDirTest::WriteBytes(folder.path() + QStringLiteral("/tvlistor.ini"),
                            "\xEF\xBB\xBF[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=" + QByteArray::number(server.Port()) + "\r\n");
    ASSERT_EQ(RunToEnd(program, {"--list-channels", "channels.grab"}, folder.path()), 0);
    ASSERT_EQ(RunToEnd(program, {"--playlist", "channels.m3u", "channels.grab"}, folder.path()), 0);
    ASSERT_EQ(RunToEnd(program, {"channels.grab", "guide.xml"}, folder.path()), 0);
    const QString playlist = QString::fromUtf8(TempDirTest::ReadBytes(folder.path() + QStringLiteral("/channels.m3u")));
    const qsizetype listed = playlist.count(QStringLiteral("#EXTINF:"));
    const TGuideTimes ours = XmltvTimes(folder.path() + QStringLiteral("/guide.xml"));

    // A player opens the first entry's stream: ffprobe finds its video and sound.
    if (!QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        const QString first = playlist.section(u'\n', 2, 2);
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", first});
        ASSERT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        const QByteArray types = probe.readAllStandardOutput();
        EXPECT_TRUE(types.contains("video") && types.contains("audio")) << types.toStdString() << " of " << first.toStdString();
    }

    const TKodiInstance kodi({{QStringLiteral("pvr.iptvsimple"),
                               {{QStringLiteral("m3uPathType"), QStringLiteral("0")},
                                {QStringLiteral("m3uPath"), folder.path() + QStringLiteral("/channels.m3u")},
                                {QStringLiteral("epgPathType"), QStringLiteral("0")},
                                {QStringLiteral("epgPath"), folder.path() + QStringLiteral("/guide.xml")}}}});
    const QJsonArray channels = kodi.WaitForChannels(static_cast<int>(listed), 120000);
    EXPECT_EQ(channels.size(), listed) << qPrintable(kodi.Log().right(3000));

    // Each playlist entry's name and tvg-id; Kodi pairs them with the guide's channels.
    int withGuide = 0;
    for (const QString& line : playlist.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("#EXTINF:")))
            continue;
        const QString name = line.section(u',', -1);
        const QString id = line.section(QStringLiteral("tvg-id=\""), 1).section(u'"', 0, 0);
        SCOPED_TRACE(name.toStdString());
        const int channelId = KodiChannelFor(channels, name);
        ASSERT_GE(channelId, 0) << "Kodi does not show the channel";
        if (!ours.count(id))
            continue;
        ++withGuide;
        const std::set<TProgrammeTimes> kodis = KodiGuideTimes(kodi, channelId, 60000);
        EXPECT_EQ(kodis, ours.at(id)) << "Kodi:\n" << qPrintable(Listed(kodis)) << "ours:\n" << qPrintable(Listed(ours.at(id)));
    }
    EXPECT_GE(withGuide, 4) << "the sample has four channels with programmes";

    // The injected channel is a TV channel of its own category's group, with no logo.
    const QString shown = QString(injected).replace(u'=', u'\uFF1D');
    const int evil = KodiChannelFor(channels, shown);
    ASSERT_GE(evil, 0) << "Kodi does not show " << shown.toStdString();
    const QJsonObject details = kodi.Call(QStringLiteral("PVR.GetChannelDetails"),
                                          {{QStringLiteral("channelid"), evil},
                                           {QStringLiteral("properties"), QJsonArray{QStringLiteral("thumbnail"), QStringLiteral("channeltype")}}})
                                    .toObject()[QLatin1String("channeldetails")]
                                    .toObject();
    EXPECT_EQ(details[QLatin1String("channeltype")].toString(), QStringLiteral("tv"));
    // Kodi's own picture for a channel without a logo, named after the channel.
    const QString thumbnail = details[QLatin1String("thumbnail")].toString();
    EXPECT_TRUE(thumbnail.isEmpty() || thumbnail.startsWith(QStringLiteral("image://pvrchannel_tv@"))) << thumbnail.toStdString();
    QStringList groups;
    for (const QLatin1String type : {QLatin1String("tv"), QLatin1String("radio")})
        for (const QJsonValue group : kodi.Call(QStringLiteral("PVR.GetChannelGroups"), {{QStringLiteral("channeltype"), type}})[QLatin1String("channelgroups")].toArray())
            groups.append(group[QLatin1String("label")].toString());
    EXPECT_FALSE(groups.contains(QStringLiteral("Injected"))) << qPrintable(groups.join(u'|'));
    EXPECT_TRUE(groups.contains(QStringLiteral("Sky & Co,Injected"))) << qPrintable(groups.join(u'|'));

    // Playing a channel fetches its stream from the server, at the playlist's address.
    const int arte = KodiChannelFor(channels, QStringLiteral("arte HD"));
    ASSERT_GE(arte, 0);
    // Its logo is the server's: Kodi keeps the address, wrapped in an image:// address of its own.
    const QJsonObject arteDetails = kodi.Call(QStringLiteral("PVR.GetChannelDetails"),
                                          {{QStringLiteral("channelid"), arte},
                                           {QStringLiteral("properties"), QJsonArray{QStringLiteral("thumbnail"), QStringLiteral("icon")}}})
                                    [QLatin1String("channeldetails")]
                                        .toObject();
    const QString logo = QStringLiteral("http://127.0.0.1:%1/Logos/arte%20hd.png").arg(server.Port());
    const auto showsLogo = [&logo](const QJsonValue& image) {
        return QUrl::fromPercentEncoding(image.toString().toUtf8()).contains(logo);
    };
    EXPECT_TRUE(showsLogo(arteDetails[QLatin1String("thumbnail")]) || showsLogo(arteDetails[QLatin1String("icon")]))
        << QJsonDocument(arteDetails).toJson().toStdString();
    kodi.Call(QStringLiteral("Player.Open"), {{QStringLiteral("item"), QJsonObject{{QStringLiteral("channelid"), arte}}}});
    const QString stream = QStringLiteral("GET /upnp/channelstream/5764608346829389880.ts HTTP/1.1");
    const QDeadlineTimer deadline(60000);
    while (!server.RequestLines().contains(stream) && !deadline.hasExpired())
        QThread::msleep(250);
    EXPECT_TRUE(server.RequestLines().contains(stream)) << qPrintable(server.RequestLines().join(u'\n'));
}
