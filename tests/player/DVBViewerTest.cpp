/*
 * Tests TDVBViewer against TPlayerSim players on a private session bus. They cover how a player is
 * recognised by its bus name, how channel numbers reach the player, and which errors come back
 * when the player vanishes or refuses. They also check that having no usable session bus stays
 * silent. TQtMessageLog keeps a message list that every instance shares and clears it on
 * construction, so a log made inside a loop body sees only that iteration's messages.
 */
#include "player/DVBViewer.h"

#include "base/Exceptions.h"
#include "player/PlayerBus.h"
#include "support/Failure.h"
#include "support/PlayerSim.h"
#include "support/ScopedEnvironment.h"
#include "support/SessionBus.h"
#include "support/SilentBus.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// This is the name a TPlayerSim started without --name registers: the third test expects
// RunningObjectName to return it for such a player.
const QString DefaultPlayerName = QStringLiteral("tvlistor.PlayerSim.D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30");

// Every message Qt prints while this lives, so a test can tell that a call stayed silent.
class TQtMessageLog {
public:
    // The previous handler is kept so the destructor can reinstall it. The shared list is cleared
    // so each log starts empty.
    TQtMessageLog()
        : FPrevious(qInstallMessageHandler(&Record))
    {
        Messages().clear();
    }
    ~TQtMessageLog() { qInstallMessageHandler(FPrevious); }
    TQtMessageLog(const TQtMessageLog&) = delete;
    TQtMessageLog& operator=(const TQtMessageLog&) = delete;

    // Record is a plain function with no object, so the messages live in a function-local static
    // that all instances share.
    static QStringList& Messages()
    {
        static QStringList messages;
        return messages;
    }

private:
    static void Record(QtMsgType, const QMessageLogContext&, const QString& message) { Messages() += message; }

    QtMessageHandler FPrevious;
};

// Sets the variable for one scope, or removes it when there is no value.
TScopedEnvironment Environment(const char* name, const std::optional<QByteArray>& value)
{
    return value ? TScopedEnvironment(name, *value) : TScopedEnvironment(name);
}

} // namespace

// The cases show the identifier must be the whole last dot-separated part, matched
// case-sensitively. For example, "PlayerSimD0B1…" fails because no dot precedes it, and a trailing
// "-2" fails.
TEST(DVBViewerTest, RunsOnlyWhileABusNameEndsInTheIdentifier)
{
    TPrivateSessionBus bus;
    TDVBViewer dvbViewer;
    EXPECT_FALSE(dvbViewer.IsRunning());
    const struct {
        const char* Name;
        bool Running;
    } cases[] = {
        {"tvlistor.PlayerSim.D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30", true},
        {"D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30.D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30", true},
        {"tvlistor.PlayerSim.d0b1acad-1190-4e6d-bd60-41dfa6a28e30", false},
        {"tvlistor.PlayerSim.D0B1ACAD-1190-4E6D-BD60-41DFA6A28e30", false},
        {"tvlistor.D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30.PlayerSim", false},
        {"tvlistor.PlayerSimD0B1ACAD-1190-4E6D-BD60-41DFA6A28E30", false},
        {"tvlistor.PlayerSim.D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30-2", false},
    };
    // Each iteration starts one player and stops it before the next, so only one of the names is
    // on the bus at a time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlayerSim player({QStringLiteral("--name"), QString::fromLatin1(c.Name)});
        EXPECT_EQ(dvbViewer.IsRunning(), c.Running);
        EXPECT_EQ(dvbViewer.RunningObjectName(PlayerClassIdText), c.Running ? QString::fromLatin1(c.Name) : QString());
        // Another class identifier never finds this player.
        EXPECT_FALSE(dvbViewer.IsObjectRunning(QStringLiteral("{CA8A3ACB-6635-4399-8967-C9BA40F719EA}")));
        // The same TDVBViewer reports not running right after the stop, so it looks at the bus on
        // every call rather than keeping a result.
        player.Stop();
        EXPECT_FALSE(dvbViewer.IsRunning());
    }
}

TEST(DVBViewerTest, TuningWritesTheChannelNumberAndNeverANegativeOne)
{
    TPrivateSessionBus bus;
    TDVBViewer dvbViewer;
    // Without a player there is nothing to tune and nothing goes wrong.
    EXPECT_EQ(Failure([&] { dvbViewer.Tune(5); }), QString());

    TPlayerSim player;
    dvbViewer.Tune(0);
    // NextLine returns the next line the simulator wrote for a property it was given.
    EXPECT_EQ(player.NextLine(), "CurrentChannelNr=0");
    dvbViewer.Tune(-1);
    dvbViewer.Tune(std::numeric_limits<std::int32_t>::min());
    dvbViewer.Tune(std::numeric_limits<std::int32_t>::max());
    // The negative numbers came and went without a line.
    EXPECT_EQ(player.NextLine(), "CurrentChannelNr=2147483647");
}

TEST(DVBViewerTest, PlayerGoneBetweenTestAndCallIsOneErrorNamingIt)
{
    TPrivateSessionBus bus;
    TDVBViewer dvbViewer;
    TPlayerSim player;
    // The name is taken while the player runs, then used after it stops. WriteChannel must fail on
    // the stale name rather than quietly find nothing.
    const QString name = dvbViewer.RunningObjectName(PlayerClassIdText);
    ASSERT_EQ(name, DefaultPlayerName);
    player.Stop();
    EXPECT_EQ(Failure([&] { dvbViewer.WriteChannel(name, 3); }),
              QStringLiteral("EOleError:Unable to retrieve a pointer to a running object registered with OLE for "
                             "tvlistor.PlayerSim.D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30/"
                             "{D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30}"));
}

TEST(DVBViewerTest, PlayerThatCannotTakeTheValueGivesItsError)
{
    TPrivateSessionBus bus;
    TDVBViewer dvbViewer;
    const struct {
        QStringList Arguments;
        QString Error;
    } cases[] = {
        {{QStringLiteral("--no-property")}, QStringLiteral("EIntfCastError:Interface not supported")},
        {{QStringLiteral("--refuse"), QStringLiteral("Channel 3 is not in the list")},
         QStringLiteral("EOleError:Channel 3 is not in the list")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        // --no-property makes the player lack the channel property and yields EIntfCastError.
        // --refuse makes it reject the value with the given text, which comes back inside
        // EOleError.
        TPlayerSim player(c.Arguments);
        EXPECT_TRUE(dvbViewer.IsRunning());
        EXPECT_EQ(Failure([&] { dvbViewer.Tune(3); }), c.Error);
    }
}

TEST(DVBViewerTest, NoSessionBusMeansNotRunningSilently)
{
    TDVBViewer dvbViewer;
    QTemporaryDir dir;
    // This points at a socket path in an empty temporary folder where nothing listens.
    const QByteArray nobodyListens = "unix:path=" + dir.filePath(QStringLiteral("bus")).toLocal8Bit();
    const TSilentBus silent;
    // This runtime folder exists but holds no bus socket.
    const QByteArray runtimeDirWithoutBus = dir.path().toLocal8Bit();
    // The session bus address, then the two things libdbus would fall back on without one: the
    // user's bus socket in the runtime folder, and starting a bus for an X display.
    const struct {
        std::optional<QByteArray> Address;
        std::optional<QByteArray> RuntimeDir;
        std::optional<QByteArray> Display;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, runtimeDirWithoutBus, std::nullopt},
        {std::nullopt, std::nullopt, ":99"},
        {nobodyListens, std::nullopt, std::nullopt},
        {silent.Address(), std::nullopt, std::nullopt},
        {"no-such-transport:", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address.value_or("(no address)").constData());
        SCOPED_TRACE(c.RuntimeDir.value_or("(no runtime folder)").constData());
        SCOPED_TRACE(c.Display.value_or("(no display)").constData());
        const TScopedEnvironment address = Environment("DBUS_SESSION_BUS_ADDRESS", c.Address);
        const TScopedEnvironment runtimeDir = Environment("XDG_RUNTIME_DIR", c.RuntimeDir);
        const TScopedEnvironment display = Environment("DISPLAY", c.Display);
        // The log is made after the environment is set, so it captures only what IsRunning and
        // Tune print.
        const TQtMessageLog log;
        EXPECT_FALSE(dvbViewer.IsRunning());
        EXPECT_EQ(Failure([&] { dvbViewer.Tune(1); }), QString());
        EXPECT_EQ(TQtMessageLog::Messages(), QStringList());
    }

    // A bus that comes up later is found: no failed look is remembered.
    TPrivateSessionBus bus;
    // The dvbViewer made before the loop is reused, so a bus and player that appear after the
    // failed cases must still be found.
    TPlayerSim player;
    EXPECT_TRUE(dvbViewer.IsRunning());
}

TEST(DVBViewerTest, UserBusInTheRuntimeFolderIsFoundWithoutAnAddress)
{
    QTemporaryDir dir;
    // A folder name that the bus address has to escape.
    const QString runtimeDir = dir.filePath(QStringLiteral("run dir~1"));
    ASSERT_TRUE(QDir().mkdir(runtimeDir));
    // The space and tilde in "run dir~1" appear escaped as %20 and %7e in the address the bus
    // listens on.
    TPrivateSessionBus bus("unix:path=" + dir.path().toLocal8Bit() + "/run%20dir%7e1/bus");
    TPlayerSim player;
    // Given no value, this removes DBUS_SESSION_BUS_ADDRESS, leaving XDG_RUNTIME_DIR's bus socket
    // as the only way to reach the bus.
    const TScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS");
    const TScopedEnvironment runtime("XDG_RUNTIME_DIR", runtimeDir.toLocal8Bit());
    // The viewer is created only after both variables are set.
    TDVBViewer dvbViewer;
    EXPECT_TRUE(dvbViewer.IsRunning());
    dvbViewer.Tune(12);
    EXPECT_EQ(player.NextLine(), "CurrentChannelNr=12");
}
