#include "player/Kodi.h"
#include "player/PlayerWatcher.h"

#include "support/Failure.h"
#include "support/KodiStandIn.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentBus.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

const std::atomic<bool> NeverStopped = false;

// The faults these tests catch hold the window's event loop for a ping's time-out (a second) or
// for ever (libdbus); the bound leaves room for a machine so loaded that the scheduler alone keeps
// the loop off the processor for a tenth of a second.
constexpr qint64 MaxStallMs = 300;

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

QString Address(const TKodiConnection& kodi) { return QStringLiteral("127.0.0.1:%1").arg(kodi.Port); }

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

// Over TCP, and over the web server with a password.
TEST(KodiPlayer, TunesTheChannelOfThatNameAndSaysWhyItCannot)
{
    for (const QString& password : {QString(), QStringLiteral("secret")}) {
        SCOPED_TRACE(password.toStdString());
        TKodiStandIn kodi(TKodiStandIn::Answering, password);
        EXPECT_TRUE(KodiAnswers(kodi.Connection(), 5000, NeverStopped));
        TuneKodi(kodi.Connection(), QStringLiteral("arte HD"), NeverStopped);
        EXPECT_EQ(kodi.Opened(), 1);
        const struct {
            const char* Channel;
            const char* Message;
        } failures[] = {
            {"ZDF HD", "Kodi has no channel \"ZDF HD\". Is its DVBViewer add-on on and connected to this media server?"},
            {"Das Erste HD", "Kodi could not switch to \"Das Erste HD\". Kodi refused Player.Open: Invalid params."},
        };
        for (const auto& failure : failures)
            EXPECT_EQ(Failure([&] { TuneKodi(kodi.Connection(), QString::fromUtf8(failure.Channel), NeverStopped); }),
                      QStringLiteral("EKodiError:") + QString::fromUtf8(failure.Message));
    }

    TKodiStandIn kodi(TKodiStandIn::Answering, QStringLiteral("secret"));
    TKodiConnection wrongPassword = kodi.Connection();
    wrongPassword.Password = QStringLiteral("guess");
    EXPECT_EQ(Failure([&] { TuneKodi(wrongPassword, QStringLiteral("arte HD"), NeverStopped); }),
              QStringLiteral("EKodiError:Kodi at %1 refused the user name or password (KodiUserName and KodiPassword "
                             "in the settings file).")
                  .arg(Address(wrongPassword)));
}

// Whoever listens on Kodi's port while Kodi is not running learns nothing from the watcher's
// pings: a web server that asks for a password counts as Kodi, and the password goes with F9 only.
TEST(KodiPlayer, OnlyATuningTheUserAskedForCarriesThePassword)
{
    TKodiStandIn kodi(TKodiStandIn::Answering, QStringLiteral("secret"));
    TPlayerWatcher watcher(kodi.Connection());
    watcher.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.PlayerRunning(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kodi.Requests().size() >= 3; }, 10000));
    for (const QByteArray& request : kodi.Requests())
        EXPECT_FALSE(request.contains("Authorization")) << request.constData();

    watcher.Tune(5, QStringLiteral("arte HD"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kodi.Opened() == 1; }, 10000));
    const QList<QByteArray> requests = kodi.Requests();
    const auto withPassword = std::count_if(requests.begin(), requests.end(), [](const QByteArray& request) {
        return request.contains("Authorization: Basic dXNlcjpzZWNyZXQ=");
    });
    // PVR.GetChannels of the TV channels, then Player.Open.
    EXPECT_EQ(withPassword, 2);
}

// A Kodi that never answers, streams without end, answers at length, answers another call or
// hangs up half-way is given up on within the time-out, having read no more than the cap.
TEST(KodiPlayer, AHostileKodiIsGivenUpOnWithinTheTimeOutAndTheCap)
{
    const QString noAnswer = QStringLiteral("EKodiError:Kodi does not answer at %1. Is it running, with \"Allow remote "
                                            "control from applications on this system\" (or, with a password, its web "
                                            "server) on?");
    const QString tooLarge = QStringLiteral("EKodiError:Kodi at %1 sent more than 512 KB in answer to JSONRPC.Ping.");
    const struct {
        TKodiStandIn::TBehaviour Behaviour;
        const QString& Error;
    } cases[] = {
        {TKodiStandIn::Silent, noAnswer},          {TKodiStandIn::Endless, tooLarge},
        {TKodiStandIn::Huge, tooLarge},            {TKodiStandIn::WrongId, noAnswer},
        {TKodiStandIn::ClosesMidAnswer, noAnswer},
    };
    for (const QString& password : {QString(), QStringLiteral("secret")}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "behaviour " << c.Behaviour << ", password " << password.toStdString());
            const TKodiStandIn kodi(c.Behaviour, password);
            EXPECT_FALSE(KodiAnswers(kodi.Connection(), 1000, NeverStopped));
            // Time enough to reach the cap on a busy machine; the cap, not the time-out, ends those.
            const int timeoutMs = &c.Error == &tooLarge ? 30000 : 1000;
            EXPECT_EQ(Failure([&] { KodiCall(kodi.Connection(), QStringLiteral("JSONRPC.Ping"), {}, timeoutMs, NeverStopped); }),
                      c.Error.arg(Address(kodi.Connection())));
        }
    }
}

// Kodi counts as a running player while it answers; one that is slow, gone or hostile never holds
// up the window's event loop, and F9 then tunes nothing.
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
    const TKodiStandIn silent(TKodiStandIn::Silent);
    const TKodiStandIn endless(TKodiStandIn::Endless);
    for (const TKodiConnection& kodi : {gone, silent.Connection(), endless.Connection()}) {
        SCOPED_TRACE(kodi.Port);
        TPlayerWatcher watcher(kodi);
        watcher.Start();
        EXPECT_LT(LongestStall(2500), MaxStallMs);
        EXPECT_FALSE(watcher.PlayerRunning());
        watcher.Tune(5, QStringLiteral("arte HD"));
    }
}

// libdbus waits for ever on a bus that takes the connection and never answers; the window's event
// loop never waits on the bus, and the window still ends at once.
TEST(PlayerWatcher, ASessionBusThatNeverAnswersHoldsNothingUp)
{
    const TSilentBus bus;
    const TScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    auto watcher = std::make_unique<TPlayerWatcher>();
    QSignalSpy polled(watcher.get(), &TPlayerWatcher::Polled);
    watcher->Start();
    EXPECT_LT(LongestStall(2500), MaxStallMs);
    EXPECT_FALSE(watcher->PlayerRunning());
    EXPECT_GE(polled.size(), 2) << "the bus is looked at again and again";
    watcher->Tune(5, QStringLiteral("arte HD"));
    QElapsedTimer clock;
    clock.start();
    watcher.reset();
    EXPECT_LT(clock.elapsed(), 2000);
}

// The window ends at once even while Kodi keeps a tuning waiting, which may take it seconds.
TEST(KodiPlayer, EndingTheWatcherEndsATuningInFlight)
{
    TKodiStandIn kodi(TKodiStandIn::SilentButForPings);
    auto watcher = std::make_unique<TPlayerWatcher>(kodi.Connection());
    watcher->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->PlayerRunning(); }, 10000));
    watcher->Tune(5, QStringLiteral("arte HD"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kodi.Requests().last().contains("PVR.GetChannels"); }, 10000));
    QElapsedTimer clock;
    clock.start();
    watcher.reset();
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(KodiPlayer, WarnsOfThePasswordInClearTextOnlyForKodiOnAnotherMachine)
{
    const struct {
        const char* Host;
        const char* Password;
        bool Warns;
    } cases[] = {
        {"127.0.0.1", "secret", false}, {"localhost", "secret", false}, {"::1", "secret", false},
        {"192.0.2.7", "secret", true},  {"kodi.example", "secret", true}, {"192.0.2.7", "", false},
    };
    for (const auto& c : cases) {
        TKodiConnection kodi;
        kodi.Host = QString::fromUtf8(c.Host);
        kodi.UserName = QStringLiteral("kodi");
        kodi.Password = QString::fromUtf8(c.Password);
        EXPECT_EQ(!KodiClearTextWarning(kodi).isEmpty(), c.Warns) << c.Host << ' ' << c.Password;
    }
    TKodiConnection remote;
    remote.Host = QStringLiteral("192.0.2.7");
    remote.Password = QStringLiteral("secret");
    EXPECT_EQ(KodiClearTextWarning(remote),
              QStringLiteral("Kodi's web server at 192.0.2.7:8080 is sent the user name and password in clear text: "
                             "anyone who can watch the network on the way can read them."));
}
