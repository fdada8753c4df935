// Kodi with its DVBViewer add-on, the player Linux users watch a media server with, in front of the
// stand-in server: the first client of the stand-in written by other people against a real server.
// Kodi must show every channel and the same programme times as our grab, and the window program,
// driven by keys on a screen of its own, switches Kodi to the selected channel with F9. ctest runs
// this binary in a network namespace of its own: Kodi listens on fixed ports.

#include "player/Kodi.h"

#include "support/ChildProcess.h"
#include "support/KodiGuide.h"
#include "support/KodiInstance.h"
#include "support/ProgramFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace {

// Local time is not UTC, so a wrong conversion on either side shows.
const QByteArray Zone = "Europe/Berlin";

QString LabelPlaying(const TKodiInstance& kodi)
{
    try {
        const QJsonValue item = kodi.Call(QStringLiteral("Player.GetItem"), {{QStringLiteral("playerid"), 1}}, 3000);
        return item[QLatin1String("item")][QLatin1String("type")].toString() == QLatin1String("channel")
            ? item[QLatin1String("item")][QLatin1String("label")].toString()
            : QString();
    } catch (const EKodiError&) {
        return {};
    }
}

} // namespace

TEST(Kodi, ShowsTheServersChannelsAndOurTimesAndPlaysTheChannelTheWindowTunes)
{
    if (!TKodiInstance::Installed(QStringLiteral("pvr.dvbviewer")))
        GTEST_SKIP() << "kodi, kodi-pvr-dvbviewer or Xvfb is not installed (scripts/bootstrap test)";
    const TScopedEnvironment zone("TZ", Zone);
    // The add-on wants a server of version 3 or later.
    const TSimServer server({"--today", "--server-version", "3.2.0.0"});
    const TKodiInstance::TAddOn dvbviewer{QStringLiteral("pvr.dvbviewer"),
                                          {{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                           {QStringLiteral("webport"), QString::number(server.Port())}}};
    const TKodiInstance kodi({dvbviewer});

    // Every channel of the sample's list, TV and radio; the favourites root adds none.
    const QJsonArray channels = kodi.WaitForChannels(7, 90000);
    QStringList names;
    for (const QJsonValue& channel : channels)
        names += channel[QLatin1String("label")].toString();
    names.sort();
    EXPECT_EQ(names, QStringList({"Das Erste HD", "Radio Bremen Zwei", "Sky Cinema Comédie", "Sport1", "ZDF HD",
                                  "arte HD", "rbb Berlin HD"}))
        << qPrintable(kodi.Log().right(3000));

    // Our grab of two channels, through the unattended face.
    const QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/kodi-XXXXXX"));
    PlaceProgramIn(folder.path());
    const QString program = folder.path() + QStringLiteral("/tvlistor");
    TempDirTest::WriteBytes(folder.path() + QStringLiteral("/tvlistor.ini"),
                            "\xEF\xBB\xBF[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=" + QByteArray::number(server.Port())
                                + "\r\n");
    const std::map<QString, QString> grabbed{{QStringLiteral("562954315180093"), QStringLiteral("Das Erste HD")},
                                             {QStringLiteral("562954320554844"), QStringLiteral("arte HD")}};
    QByteArray grabFile = "\xEF\xBB\xBF[Channels]\r\n";
    for (const auto& [key, name] : grabbed)
        grabFile += key.toUtf8() + '=' + name.toUtf8() + "\r\n";
    TempDirTest::WriteBytes(folder.path() + QStringLiteral("/two.grab"), grabFile + "\r\n");
    ASSERT_EQ(RunToEnd(program, {QStringLiteral("two.grab"), QStringLiteral("two.xml")}, folder.path()), 0);
    const auto ours = XmltvTimes(folder.path() + QStringLiteral("/two.xml"));

    // Kodi runs in that zone (the harness sets it); its JSON-RPC still gives programme times in UTC.
    const auto kodiClock = [&kodi] {
        return kodi.Call(QStringLiteral("XBMC.GetInfoLabels"), {{QStringLiteral("labels"), QJsonArray{QStringLiteral("System.Time(hh:mm)")}}})
            [QLatin1String("System.Time(hh:mm)")].toString();
    };
    // Kodi's region may keep a 12-hour clock ("1:03" at 13:03): both are compared on it.
    const auto onTwelveHours = [](const QString& hoursAndMinutes) {
        return QStringLiteral("%1:%2").arg((hoursAndMinutes.section(u':', 0, 0).toInt() + 11) % 12 + 1).arg(hoursAndMinutes.section(u':', 1));
    };
    const auto zoneClock = [] {
        return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(Zone)).toString(QStringLiteral("hh:mm"));
    };
    const QString before = onTwelveHours(zoneClock());
    const QString shown = onTwelveHours(kodiClock());
    EXPECT_TRUE(shown == before || shown == onTwelveHours(zoneClock())) << qPrintable(shown) << " " << qPrintable(before);

    // Kodi's guide of the same channels: the same programmes at the same moments.
    for (const auto& [key, name] : grabbed) {
        SCOPED_TRACE(name.toStdString());
        const int channelId = KodiChannelFor(channels, name);
        ASSERT_GE(channelId, 0);
        std::set<TProgrammeTimes> kodis = KodiGuideTimes(kodi, channelId, 60000);
        ASSERT_FALSE(kodis.empty()) << "Kodi shows no guide";
        // The guide's channel id is the grab file's key and ".DMS".
        const QString id = key + QStringLiteral(".DMS");
        ASSERT_TRUE(ours.count(id));
        const std::set<TProgrammeTimes>& written = ours.at(id);
        ASSERT_FALSE(written.empty());
        // The stand-in repeats its day up to the end a client asks for: the add-on asks for days
        // ahead, our grab for what the server holds from now on. The days both hold are compared.
        std::erase_if(kodis, [&written](const TProgrammeTimes& times) {
            return times.first < written.begin()->first || times.first > written.rbegin()->first;
        });
        EXPECT_TRUE(std::includes(written.begin(), written.end(), kodis.begin(), kodis.end()))
            << "Kodi:\n" << qPrintable(Listed(kodis)) << "ours:\n" << qPrintable(Listed(written));
        // Kodi leaves out a programme without a title (the sample's last of Das Erste); our guide
        // gives it one.
        EXPECT_LE(written.size() - kodis.size(), 1u);
    }

    // The window program on a screen of its own, as a user drives it: the filter box (Ctrl+L),
    // the channel's name, Down into the tree, End to the one channel left, F9.
    const TVirtualScreen screen;
    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), screen.Display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + folder.path()
                           + QStringLiteral("/no-session-bus"));
    window.setProcessEnvironment(environment);
    window.setWorkingDirectory(folder.path());
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(program, {});
    ASSERT_TRUE(window.waitForStarted());
    const QString channelList = QStringLiteral("GET /api/getchannelsxml.html?tuner=1 HTTP/1.1");
    const QDeadlineTimer listed(60000);
    while (!server.RequestLines().contains(channelList) && !listed.hasExpired())
        QThread::msleep(100);
    ASSERT_TRUE(server.RequestLines().contains(channelList));

    const QString xdotool = QStringLiteral("xdotool");
    const QString caption = QStringLiteral("Media Service XMLTV EPG grabber");
    QString playing;
    const QDeadlineTimer deadline(60000);
    // Each try is what a user repeats when the first press came before the channel list was in.
    while (playing != QLatin1String("arte HD") && !deadline.hasExpired()) {
        RunToEnd(xdotool, {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), caption, QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                      QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("ctrl+l"),
                      QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")},
            {}, screen.Display());
        RunToEnd(xdotool, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("arte HD")}, {},
            screen.Display());
        RunToEnd(xdotool, {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("200"), QStringLiteral("Down"),
                      QStringLiteral("End"), QStringLiteral("F9")},
            {}, screen.Display());
        const QDeadlineTimer tuned(10000);
        while ((playing = LabelPlaying(kodi)).isEmpty() && !tuned.hasExpired())
            QThread::msleep(250);
    }
    EXPECT_EQ(playing, QStringLiteral("arte HD")) << qPrintable(server.RequestLog().right(3000));
    const QString streamRequest = QStringLiteral("GET /upnp/channelstream/5764608346829389880.ts HTTP/1.1");
    EXPECT_TRUE(server.RequestLines().contains(streamRequest));

    window.terminate();
    EXPECT_TRUE(window.waitForFinished(30000));
}
