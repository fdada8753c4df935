// The real executable started without arguments on the offscreen platform: one instance at a
// time, ended by SIGTERM as by its close button, and settings written at the end. ctest runs this
// binary in a network namespace of its own where the system allows it, so the single-instance
// marker of a window program running elsewhere on the machine does not meet these.

#include "app/WindowLoader.h"
#include "base/MemIniFile.h"
#include "server/HttpGet.h"

#include "support/KodiStandIn.h"
#include "support/ProgramFolder.h"
#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const QString versionRequest = QStringLiteral("GET /api/version.html HTTP/1.1");
const QString channelListRequest = QStringLiteral("GET /api/getchannelsxml.html?tuner=1 HTTP/1.1");

// A program folder of its own: the executable (hard-linked, so that its settings file is the one
// written here) and its settings.
class WindowProgramTest : public ::testing::Test {
protected:
    WindowProgramTest() : FFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/window-XXXXXX"))
    {
        PlaceProgramIn(FFolder.path());
    }
    ~WindowProgramTest() override
    {
        for (const auto& process : FProcesses)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
    }

    QString Path(const QString& name) const { return FFolder.path() + u'/' + name; }

    void WriteSettings(const TSimServer& server, const QByteArray& more = {})
    {
        TempDirTest::WriteBytes(Path("tvlistor.ini"), "\xEF\xBB\xBF[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort="
                                                          + QByteArray::number(server.Port()) + "\r\n" + more);
    }
    QString Setting(const QString& key) const
    {
        return TMemIniFile(Path("tvlistor.ini"), TIniEncoding::UTF8).ReadString(QStringLiteral("Globals"), key, QStringLiteral("(none)"));
    }

    QProcess& Start(const QStringList& arguments = {}, const QStringList& environment = {"QT_QPA_PLATFORM=offscreen"})
    {
        auto& process = *FProcesses.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(FFolder.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(Path("tvlistor"), arguments);
        EXPECT_TRUE(process.waitForStarted());
        return process;
    }

    static int Finish(QProcess& process)
    {
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }

    // SIGTERM has a handler in the process: from then on it closes what is up instead of killing.
    static bool CatchesSigterm(const QProcess& process)
    {
        return QTest::qWaitFor(
            [&process] {
                const QByteArray status = TempDirTest::ReadBytes(QStringLiteral("/proc/%1/status").arg(process.processId()));
                const qsizetype at = status.indexOf("SigCgt:");
                if (at < 0)
                    return false;
                const quint64 caught = status.mid(at + 7, status.indexOf('\n', at) - at - 7).trimmed().toULongLong(nullptr, 16);
                return (caught & (quint64{1} << (SIGTERM - 1))) != 0;
            },
            60000);
    }

    static bool WaitForRequest(const TSimServer& server, const QString& line)
    {
        return QTest::qWaitFor([&] { return server.RequestLines().contains(line); }, 60000);
    }

    QTemporaryDir FFolder;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

TEST_F(WindowProgramTest, ASecondInstanceEndsAtOnceAndSigtermEndsTheFirstAsItsCloseButtonWould)
{
    const TSimServer server;
    WriteSettings(server, "frmMainLeft=11\r\nfrmMainTop=22\r\nfrmMainClientWidth=640\r\nfrmMainClientHeight=480\r\n");
    QProcess& first = Start();
    ASSERT_TRUE(WaitForRequest(server, channelListRequest));

    QProcess& second = Start();
    EXPECT_EQ(Finish(second), 0);
    EXPECT_EQ(server.RequestLines().count(versionRequest), 1);

    // The marker is the window face's alone: an unattended run goes ahead beside it.
    EXPECT_EQ(Finish(Start({QStringLiteral("missing.grab"), QStringLiteral("out.xml")})), 1);
    EXPECT_TRUE(QFile::exists(Path("missing.grab.LOG")));

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    EXPECT_EQ(Finish(first), 0);
    EXPECT_EQ(Setting(QStringLiteral("frmMainLeft")), QStringLiteral("11"));
    EXPECT_EQ(Setting(QStringLiteral("frmMainClientWidth")), QStringLiteral("640"));
    // Written anew: keys the file did not hold are there now.
    EXPECT_EQ(Setting(QStringLiteral("frmTaskDialogClientWidth")), QStringLiteral("616"));
    EXPECT_EQ(Setting(QStringLiteral("Port")), QString::number(server.Port()));

    // With the first one gone, the next one runs.
    QProcess& third = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.RequestLines().count(channelListRequest) == 2; }, 60000));
    ::kill(static_cast<pid_t>(third.processId()), SIGTERM);
    EXPECT_EQ(Finish(third), 0);
}

// The single-instance marker of this user without a display, as a second start looks for it.
bool MarkerHeld()
{
    const std::string name = "C3FDDF55BE2351D2C53614B38A0EC60B-" + std::to_string(::geteuid()) + '-';
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool held = ::connect(probe, reinterpret_cast<const sockaddr*>(&address),
                                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
    ::close(probe);
    return held;
}

// SIGQUIT ends the window as SIGTERM does, within two seconds though another window keeps the
// settings file's lock; a start while it ends comes up with its own window.
TEST_F(WindowProgramTest, SigquitEndsTheWindowSoonDespiteTheSettingsLockAndAStartMeanwhileComesUp)
{
    const TSimServer server;
    WriteSettings(server);
    QProcess& first = Start({}, {"QT_QPA_PLATFORM=offscreen", "DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_TRUE(WaitForRequest(server, channelListRequest));
    ASSERT_TRUE(CatchesSigterm(first));
    ASSERT_TRUE(MarkerHeld());
    const int lock = ::open(QFile::encodeName(Path("tvlistor.ini.lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(first.processId()), SIGQUIT);
    // Ending, it lets the marker go before it waits for the lock.
    ASSERT_TRUE(QTest::qWaitFor([] { return !MarkerHeld(); }, 60000));
    QProcess& second = Start({}, {"QT_QPA_PLATFORM=offscreen", "DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(Finish(first), 0);
    // Far below the ten seconds it waits for a lock when nobody is in a hurry.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(Setting(QStringLiteral("frmTaskDialogClientWidth")), QStringLiteral("616"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.RequestLines().count(channelListRequest) == 2; }, 60000));
    ::close(lock);
    ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    EXPECT_EQ(Finish(second), 0);
}

// A stranger on Kodi's port that streams without end is never sent the password, costs the window
// nothing it keeps, and SIGTERM ends the window as soon as ever.
TEST_F(WindowProgramTest, AHostileKodiLearnsNoPasswordAndHoldsNothingUp)
{
    const TSimServer server;
    const TKodiStandIn kodi(TKodiStandIn::Endless, QStringLiteral("secret"));
    WriteSettings(server, "KodiPort=" + QByteArray::number(kodi.Connection().Port)
                              + "\r\nKodiUserName=user\r\nKodiPassword=secret\r\n");
    QProcess& window = Start();
    ASSERT_TRUE(WaitForRequest(server, channelListRequest));
    ASSERT_TRUE(CatchesSigterm(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kodi.Requests().size() >= 3; }, 60000));
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
    EXPECT_EQ(Finish(window), 0);
    EXPECT_LT(clock.elapsed(), 2000);
    for (const QByteArray& request : kodi.Requests())
        EXPECT_FALSE(request.contains("Authorization")) << request.constData();
}

TEST_F(WindowProgramTest, WithoutAnAnswerToTheProbeSigtermEndsTheRunWithTheConnectionUnchanged)
{
    const TSimServer silent({QStringLiteral("--fault"), QStringLiteral("api/version.html=status:503")});
    WriteSettings(silent, "Password=secret\r\n");
    QProcess& program = Start();
    ASSERT_TRUE(WaitForRequest(silent, versionRequest));
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_EQ(Finish(program), 0);
    EXPECT_EQ(Setting(QStringLiteral("Port")), QString::number(silent.Port()));
    EXPECT_EQ(Setting(QStringLiteral("Password")), QStringLiteral("secret"));
    EXPECT_FALSE(silent.RequestLines().contains(channelListRequest));
}

// A genre file that cannot be read ends the start as a broken settings file does: the error box
// (closed here by SIGTERM, as it ends whatever is up), the same exit code, the settings unwritten;
// never an abort.
TEST_F(WindowProgramTest, AnUnreadableGenreFileEndsTheStartLikeABrokenSettingsFile)
{
    const TSimServer server;
    const QByteArray notUtf8 = "\xEF\xBB\xBF[Genres]\r\n1=\xFF\xFE\r\n";
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"settings file not UTF-8", [&] { WriteSettings(server, "UserName=\xFF\xFE\r\n"); }},
        {"genre file not UTF-8", [&] { TempDirTest::WriteBytes(Path("EnglishGenres.lng"), notUtf8); }},
        {"genre file a folder", [&] { QDir().mkpath(Path("EnglishGenres.lng")); }},
    };
    QList<int> exitCodes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path("EnglishGenres.lng"));
        QDir(Path("EnglishGenres.lng")).removeRecursively();
        WriteSettings(server);
        c.plant();
        const QByteArray settings = TempDirTest::ReadBytes(Path("tvlistor.ini"));
        QProcess& program = Start();
        ASSERT_TRUE(CatchesSigterm(program));
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        exitCodes.append(Finish(program));
        EXPECT_EQ(TempDirTest::ReadBytes(Path("tvlistor.ini")), settings);
        EXPECT_TRUE(server.RequestLines().isEmpty());
    }
    EXPECT_EQ(exitCodes, QList<int>(3, exitCodes.value(0)));
}

// A settings file that is a FIFO or a device ends the start with the error box at once, as any
// unreadable settings file does: the program never waits in open(), so SIGTERM ends it.
TEST_F(WindowProgramTest, ASettingsFileThatIsNoRegularFileIsAnErrorNeverAHang)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.ini")).constData(), 0600), 0);
    for (const QString& settings : {Path("fifo.ini"), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(settings.toStdString());
        QProcess& program = Start({QStringLiteral("--settings"), settings});
        ASSERT_TRUE(CatchesSigterm(program));
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        EXPECT_EQ(Finish(program), 0);
    }
    EXPECT_FALSE(QFile::exists(Path("tvlistor.ini")));
}

// Window B starts, the file is edited by hand, window A starts and fits a main window wider than
// its screen, A ends, then B: each wrote back only what its own session changed, so neither the
// hand edit nor A's width is undone by B, which read the file before either.
TEST_F(WindowProgramTest, TwoWindowsAndAHandEditNeverUndoEachOther)
{
    const TSimServer server;
    WriteSettings(server, "frmMainClientWidth=600\r\n");
    QProcess& b = Start({}, {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:72", "WAYLAND_DISPLAY="});
    ASSERT_TRUE(WaitForRequest(server, channelListRequest));

    // The hand edit names another server, as Options would.
    const TSimServer other;
    WriteSettings(other, "frmMainClientWidth=5000\r\nFuture=kept\r\n");
    QByteArray edited = TempDirTest::ReadBytes(Path("tvlistor.ini"));
    TempDirTest::WriteBytes(Path("tvlistor.ini"), edited.replace("UserName=", "UserName=edited"));
    QProcess& a = Start({}, {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:71", "WAYLAND_DISPLAY="});
    ASSERT_TRUE(WaitForRequest(other, channelListRequest));
    ::kill(static_cast<pid_t>(a.processId()), SIGTERM);
    EXPECT_EQ(Finish(a), 0);
    const QString fitted = Setting(QStringLiteral("frmMainClientWidth"));
    EXPECT_LT(fitted.toInt(), 5000);

    ::kill(static_cast<pid_t>(b.processId()), SIGTERM);
    EXPECT_EQ(Finish(b), 0);
    EXPECT_EQ(Setting(QStringLiteral("frmMainClientWidth")), fitted);
    EXPECT_EQ(Setting(QStringLiteral("UserName")), QStringLiteral("edited"));
    EXPECT_EQ(Setting(QStringLiteral("Future")), QStringLiteral("kept"));
    EXPECT_EQ(Setting(QStringLiteral("Port")), QString::number(other.Port()));
}

TEST_F(WindowProgramTest, TheUnattendedFaceNeedsNoDisplayNorTheWindowModule)
{
    ASSERT_TRUE(QFile::remove(Path("tvlistor-window.so")));
    // A platform plugin for X without an X server would end the program at once.
    QProcess& program = Start({QStringLiteral("missing.grab"), QStringLiteral("out.xml")},
                              {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY="),
                               QStringLiteral("WAYLAND_DISPLAY=")});
    EXPECT_EQ(Finish(program), 1);
    EXPECT_TRUE(TempDirTest::ReadBytes(Path("missing.grab.LOG")).contains("NOT FOUND ERROR!!!!"));
}

TEST_F(WindowProgramTest, AWindowWithoutItsModuleSaysWhatIsMissing)
{
    ASSERT_TRUE(QFile::remove(Path("tvlistor-window.so")));
    QProcess program;
    program.setWorkingDirectory(FFolder.path());
    program.start(Path("tvlistor"), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(said.startsWith(QStringLiteral("tvlistor: the window cannot be shown: ") + Path("tvlistor-window.so")))
        << said.toStdString();
}

// A module and a program of different builds refuse each other before either reads what the other
// passes: the program never calls the foreign module's entry, and the module ends at once.
TEST_F(WindowProgramTest, AProgramAndAWindowModuleOfDifferentBuildsRefuseEachOther)
{
    ASSERT_TRUE(QFile::remove(Path("tvlistor-window.so")));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/foreign-window-module.so", Path("tvlistor-window.so")));
    QProcess program;
    program.setWorkingDirectory(FFolder.path());
    program.start(Path("tvlistor"), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(program.readAllStandardOutput(), QByteArray());
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(said.startsWith("tvlistor: the window module " + Path("tvlistor-window.so")
                                + " comes from another build than this program (module build another-build, program build "))
        << said.toStdString();

    void* module = dlopen(QFile::encodeName(QCoreApplication::applicationDirPath() + "/tvlistor-window.so").constData(),
                          RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto* moduleBuildId = static_cast<const char*>(dlsym(module, BuildIdSymbol));
    ASSERT_NE(moduleBuildId, nullptr);
    EXPECT_GE(std::strlen(moduleBuildId), 16U);
    auto* entry = reinterpret_cast<TRunWindow*>(dlsym(module, RunWindowSymbol));
    ASSERT_NE(entry, nullptr);
    int argc = 1;
    char name[] = "tvlistor";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(entry("another-build", argc, argv, ResolveProgramPlaces({}), THttpOptions{}), 1);
}

} // namespace
