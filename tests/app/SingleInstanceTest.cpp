// The window program's single-instance marker through the real executable on the offscreen
// platform. Each test names a display of its own, so that its marker meets no window program
// running elsewhere on the machine.

#include "support/ProgramFolder.h"
#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QString channelListRequest = QStringLiteral("GET /api/getchannelsxml.html?tuner=1 HTTP/1.1");

class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() : FFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/instance-XXXXXX"))
    {
        PlaceProgramIn(FFolder.path());
        TempDirTest::WriteBytes(Path("tvlistor.ini"), "[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort="
                                                          + QByteArray::number(FServer.Port()) + "\r\n");
    }
    ~SingleInstanceTest() override
    {
        for (const auto& process : FProcesses)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
    }

    QString Path(const QString& name) const { return FFolder.path() + u'/' + name; }

    // A display name no other program on the machine uses.
    static QString Display(int number) { return QStringLiteral(":tvlistor-test-%1-%2").arg(::getpid()).arg(number); }

    QProcess& Start(const QString& display)
    {
        auto& process = *FProcesses.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(FFolder.path());
        process.start(Path("tvlistor"), {});
        EXPECT_TRUE(process.waitForStarted());
        return process;
    }

    bool WaitForWindows(int count) const
    {
        return QTest::qWaitFor([&] { return FServer.RequestLines().count(channelListRequest) == count; }, 60000);
    }

    static void Stop(QProcess& process)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0);
    }

    const TSimServer FServer;
    QTemporaryDir FFolder;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

// The marker's address for this user and a display, as a second instance looks it up.
sockaddr_un MarkerAddress(const QString& display, socklen_t& length)
{
    const std::string name = "C3FDDF55BE2351D2C53614B38A0EC60B-" + std::to_string(::geteuid()) + '-' + display.toStdString();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

TEST_F(SingleInstanceTest, ASecondInstanceOnTheSameDisplaySaysOneIsRunningAndOneOnAnotherDisplayStarts)
{
    QProcess& first = Start(Display(1));
    ASSERT_TRUE(WaitForWindows(1));

    // The display with its screen number is the same display.
    for (const QString& display : {Display(1), Display(1) + ".0"}) {
        QProcess& second = Start(display);
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(second.readAllStandardError(), "tvlistor: Tvlistor is already running for this user and display.\n");
    }

    QProcess& elsewhere = Start(Display(2));
    ASSERT_TRUE(WaitForWindows(2));
    Stop(elsewhere);
    Stop(first);
}

// Anyone may bind any abstract socket name: a marker under this user's name that another user
// holds, listening or not, must not keep this user's window from starting.
TEST_F(SingleInstanceTest, AMarkerAnotherUserHoldsStopsNobody)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "listening" : "bound only");
        const QString display = Display(listening ? 3 : 4);
        socklen_t length = 0;
        const sockaddr_un address = MarkerAddress(display, length);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        // The other user's process: only calls that are safe after fork in a threaded program.
        const pid_t squatter = ::fork();
        if (squatter == 0) {
            ::close(ready[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0
                || (listening && ::listen(socket, 1) != 0))
                ::_exit(3);
            [[maybe_unused]] const auto written = ::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte;
        const bool squatting = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        const struct Reap {
            pid_t pid;
            ~Reap()
            {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        } reap{squatter};
        if (!squatting)
            GTEST_SKIP() << "cannot run a process as user nobody here";

        QProcess& window = Start(display);
        ASSERT_TRUE(WaitForWindows(listening ? 1 : 2)) << window.readAllStandardError().toStdString();
        Stop(window);
    }
}

// The same name held by this user's own process is a running instance: the test names the
// marker the program uses.
TEST_F(SingleInstanceTest, AMarkerThisUserHoldsIsARunningInstance)
{
    socklen_t length = 0;
    const sockaddr_un address = MarkerAddress(Display(5), length);
    const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    QProcess& second = Start(Display(5));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardError(), "tvlistor: Tvlistor is already running for this user and display.\n");
    ::close(holder);
    EXPECT_TRUE(FServer.RequestLines().isEmpty());
}

} // namespace
