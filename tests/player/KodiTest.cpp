#include "player/Kodi.h"
#include "player/PlayerWatcher.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A stand-in Kodi on its own thread: answers JSON-RPC over TCP as Kodi does, after DelayMs, knows
// the channels of ChannelsReply and plays only channel id 2; it counts the Player.Open calls.
class TKodiStandIn {
public:
    explicit TKodiStandIn(int delayMs = 0) : FDelayMs(delayMs)
    {
        FServer->moveToThread(&FThread);
        FThread.start();
        QMetaObject::invokeMethod(
            FServer.get(),
            [this] {
                FServer->listen(QHostAddress::LocalHost);
                QObject::connect(FServer.get(), &QTcpServer::newConnection, FServer.get(), [this] { Accept(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~TKodiStandIn()
    {
        QMetaObject::invokeMethod(FServer.get(), [this] { FServer.reset(); }, Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
    }

    TKodiConnection Connection() const
    {
        TKodiConnection kodi;
        kodi.Port = FServer ? FServer->serverPort() : 0;
        return kodi;
    }
    int Opened() const { return FOpened; }

private:
    void Accept()
    {
        while (QTcpSocket* socket = FServer->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QJsonObject call = QJsonDocument::fromJson(socket->readAll()).object();
                QThread::msleep(static_cast<unsigned long>(FDelayMs));
                QJsonObject answer{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), call[QLatin1String("id")]}};
                const QString method = call[QLatin1String("method")].toString();
                if (method == QLatin1String("JSONRPC.Ping")) {
                    answer.insert(QStringLiteral("result"), QStringLiteral("pong"));
                } else if (method == QLatin1String("PVR.GetChannels")) {
                    const bool tv = call[QLatin1String("params")][QLatin1String("channelgroupid")] == QLatin1String("alltv");
                    QJsonArray channels;
                    if (tv)
                        channels = {QJsonObject{{QStringLiteral("label"), QStringLiteral("Das Erste HD")}, {QStringLiteral("channelid"), 1}},
                                    QJsonObject{{QStringLiteral("label"), QStringLiteral("arte HD")}, {QStringLiteral("channelid"), 2}}};
                    answer.insert(QStringLiteral("result"), QJsonObject{{QStringLiteral("channels"), channels}});
                } else if (method == QLatin1String("Player.Open")) {
                    ++FOpened;
                    if (call[QLatin1String("params")][QLatin1String("item")][QLatin1String("channelid")] == 2)
                        answer.insert(QStringLiteral("result"), QStringLiteral("OK"));
                    else
                        answer.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -32602},
                                                                           {QStringLiteral("message"), QStringLiteral("Invalid params.")}});
                }
                // Kodi tells its clients what happens, unasked, on the same connection.
                socket->write(R"({"jsonrpc":"2.0","method":"Player.OnPlay","params":{"data":{}}})");
                socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact));
            });
        }
    }

    int FDelayMs;
    QThread FThread;
    std::unique_ptr<QTcpServer> FServer = std::make_unique<QTcpServer>();
    std::atomic<int> FOpened = 0;
};

// The longest the event loop went without running a 10 ms timer while waitMs passed.
qint64 LongestStall(int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = qMax(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start();
    QTest::qWait(waitMs);
    return qMax(longest, clock.elapsed() - last);
}

} // namespace

TEST(KodiPlayer, FindsOurChannelByItsName)
{
    const QJsonArray channels{QJsonObject{{"label", "Das Erste HD"}, {"channelid", 1}, {"uniqueid", 1}},
                              QJsonObject{{"label", "arte HD"}, {"channelid", 2}, {"uniqueid", 2}},
                              QJsonObject{{"label", "Radio Bremen Zwei"}, {"channelid", 7}, {"uniqueid", 3}}};
    EXPECT_EQ(KodiChannelFor(channels, QStringLiteral("arte HD")), 2);
    EXPECT_EQ(KodiChannelFor(channels, QStringLiteral("Radio Bremen Zwei")), 7);
    EXPECT_EQ(KodiChannelFor(channels, QStringLiteral("ARTE HD")), -1);
    EXPECT_EQ(KodiChannelFor(channels, QStringLiteral("ZDF HD")), -1);
    EXPECT_EQ(KodiChannelFor({}, QStringLiteral("arte HD")), -1);
}

TEST(KodiPlayer, TunesTheChannelOfThatNameAndSaysWhyItCannot)
{
    TKodiStandIn kodi;
    EXPECT_TRUE(KodiAnswers(kodi.Connection(), 5000));
    TuneKodi(kodi.Connection(), QStringLiteral("arte HD"));
    EXPECT_EQ(kodi.Opened(), 1);
    const struct {
        const char* Channel;
        const char* Message;
    } failures[] = {
        {"ZDF HD", "Kodi has no channel \"ZDF HD\". Is its DVBViewer add-on on and connected to this media server?"},
        {"Das Erste HD", "Kodi could not switch to \"Das Erste HD\". Kodi refused Player.Open: Invalid params."},
    };
    for (const auto& failure : failures) {
        try {
            TuneKodi(kodi.Connection(), QString::fromUtf8(failure.Channel));
            ADD_FAILURE() << "no error for " << failure.Channel;
        } catch (const EKodiError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(failure.Message));
        }
    }
}

// Kodi counts as a running player while it answers; one that is slow or gone never holds up the
// window's event loop, and F9 then tunes nothing.
TEST(KodiPlayer, TheWatcherFollowsKodiWithoutHoldingUpTheEventLoop)
{
    {
        TKodiStandIn kodi;
        TPlayerWatcher watcher(kodi.Connection());
        QSignalSpy failed(&watcher, &TPlayerWatcher::TuneFailed);
        watcher.Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.PlayerRunning(); }, 10000));
        watcher.Tune(5, QStringLiteral("arte HD"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return kodi.Opened() == 1; }, 10000));
        watcher.Tune(6, QStringLiteral("ZDF HD"));
        ASSERT_TRUE(failed.wait(10000));
        EXPECT_TRUE(failed.first().first().toString().startsWith(QStringLiteral("Kodi has no channel \"ZDF HD\".")));
    }

    TKodiConnection gone;
    {
        const TKodiStandIn stopped;
        gone = stopped.Connection();
    }
    TKodiStandIn slow(3000);
    for (const TKodiConnection& kodi : {gone, slow.Connection()}) {
        SCOPED_TRACE(kodi.Port);
        TPlayerWatcher watcher(kodi);
        watcher.Start();
        EXPECT_LT(LongestStall(2500), 100);
        EXPECT_FALSE(watcher.PlayerRunning());
        watcher.Tune(5, QStringLiteral("arte HD"));
    }
    EXPECT_EQ(slow.Opened(), 0);
}
