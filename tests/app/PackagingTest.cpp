// The install step of this very build tree, the files it installs for the system (service, timer,
// desktop entry, manual page), and the installed window program run by a user who cannot write
// the program's folder.

#include "base/MemIniFile.h"

#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString buildDir = QStringLiteral(TVLISTOR_BUILD_DIR);
const QString sourceDir = QStringLiteral(TVLISTOR_SOURCE_DIR);

struct TResult {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TResult Execute(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, {}, program + QStringLiteral(" did not finish")};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

mode_t Mode(const QString& path)
{
    struct stat file {};
    return ::lstat(QFile::encodeName(path).constData(), &file) == 0 ? file.st_mode & 07777 : 0;
}

class PackagingTest : public TempDirTest {
protected:
    // Installs the build into a folder of its own and returns it.
    QString Install(const QString& name)
    {
        const QString prefix = Path(name);
        const TResult install = Execute(QStringLiteral(TVLISTOR_CMAKE_COMMAND), {"--install", buildDir, "--prefix", prefix});
        EXPECT_EQ(install.ExitCode, 0) << install.Out.toStdString() << install.Err.toStdString();
        return prefix;
    }
};

TEST_F(PackagingTest, InstallFollowsTheFileSystemHierarchyAndTheInstalledProgramFindsItsData)
{
    const QString prefix = Install(QStringLiteral("usr"));
    QStringList expected{"bin/tvlistor",
                         "lib/systemd/system/tvlistor-grab.service",
                         "lib/systemd/system/tvlistor-grab.timer",
                         "share/applications/tvlistor.desktop",
                         "share/icons/hicolor/scalable/apps/tvlistor.svg",
                         "share/man/man1/tvlistor.1",
                         "share/tvlistor/EnglishGenres.lng",
                         "share/tvlistor/sample.grab"};
    if (QFile::exists(sourceDir + "/data/Tvlistor.html"))
        expected.append("share/tvlistor/Tvlistor.html");
    for (const QString& file : expected)
        EXPECT_TRUE(QFileInfo(prefix + u'/' + file).isFile()) << file.toStdString();
    EXPECT_EQ(QFileInfo(prefix + "/share/man/man1/tv_grab_zz_tvlistor.1").symLinkTarget(), prefix + "/share/man/man1/tvlistor.1");
    // The XMLTV grabber is the program called by another name, on the PATH beside it.
    EXPECT_EQ(QFileInfo(prefix + "/bin/tv_grab_zz_tvlistor").symLinkTarget(), prefix + "/bin/tvlistor");
    EXPECT_EQ(Execute(prefix + "/bin/tv_grab_zz_tvlistor", {"--description"}).Out, "DVBViewer Media Server (Tvlistor)\n");
    // Nothing lands outside the prefix, whatever the build was configured for.
    const QStringList installed = QString::fromUtf8(ReadBytes(buildDir + "/install_manifest.txt")).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GE(installed.size(), expected.size());
    for (const QString& file : installed)
        EXPECT_TRUE(file.startsWith(prefix + u'/')) << file.toStdString();

    // Started from elsewhere with a grab file named by its path, it reads the genre file from the
    // installed data folder.
    const TSimServer server({"--today"});
    WriteBytes(Path("server.ini"), QStringLiteral("[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(server.Port()).toUtf8());
    const TResult grab = Execute(prefix + "/bin/tvlistor", {"--settings", Path("server.ini"), prefix + "/share/tvlistor/sample.grab", Path("guide.xml")});
    ASSERT_EQ(grab.ExitCode, 0) << grab.Err.toStdString();
    EXPECT_TRUE(ReadBytes(Path("guide.xml")).contains("<category lang=\"en\">"));
    EXPECT_FALSE(grab.Err.contains("WARNING")) << grab.Err.toStdString();
    EXPECT_TRUE(QFile::exists(prefix + "/share/tvlistor/sample.grab.LOG")) << "the run log lies beside the grab file";
}

TEST_F(PackagingTest, TheUnitsPassSystemdsChecksWithAnExposureBelowTwo)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
    const QString prefix = Install(QStringLiteral("usr"));
    // systemd-analyze checks that the command exists, so the copy it checks names the installed one.
    const QString units = Path(QStringLiteral("units/"));
    QDir().mkpath(units);
    const QString installedUnits = prefix + "/lib/systemd/system/";
    QByteArray service = ReadBytes(installedUnits + "tvlistor-grab.service");
    const QByteArray configured = QByteArray(TVLISTOR_INSTALL_FULL_BINDIR) + "/tvlistor ";
    ASSERT_TRUE(service.contains("\nExecStart=" + configured)) << service.toStdString();
    WriteBytes(units + "tvlistor-grab.service", service.replace(configured, (prefix + "/bin/tvlistor ").toUtf8()));
    WriteBytes(units + "tvlistor-grab.timer", ReadBytes(installedUnits + "tvlistor-grab.timer"));

    // The manual page they name is installed with the package, not on this machine.
    const TResult verify = Execute(analyze, {"verify", "--man=no", units + "tvlistor-grab.service", units + "tvlistor-grab.timer"});
    EXPECT_EQ(verify.ExitCode, 0) << verify.Err.toStdString();
    EXPECT_EQ(verify.Out + verify.Err, QString()) << "warnings count as faults";

    // The threshold is on systemd's scale of 0 to 100, where the report shows 0.0 to 10.0.
    const TResult security = Execute(analyze, {"security", "--offline=yes", "--threshold=19", units + "tvlistor-grab.service"});
    if (security.Err.contains(QStringLiteral("offline")) && security.Err.contains(QStringLiteral("unrecognized")))
        GTEST_SKIP() << "this systemd-analyze cannot judge a unit file offline (systemd 250 or later can)";
    EXPECT_EQ(security.ExitCode, 0) << security.Out.toStdString() << security.Err.toStdString();
}

TEST_F(PackagingTest, TheDesktopEntryAndTheManualPagePassTheirCheckers)
{
    const QString prefix = Install(QStringLiteral("usr"));
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    if (validate.isEmpty() || man.isEmpty())
        GTEST_SKIP() << "desktop-file-validate or man is not installed (Debian packages desktop-file-utils, man-db)";
    const TResult desktop = Execute(validate, {prefix + "/share/applications/tvlistor.desktop"});
    EXPECT_EQ(desktop.ExitCode, 0) << desktop.Out.toStdString();
    EXPECT_EQ(desktop.Out, QString());

    // man --warnings hands groff's warnings to standard error; the page is rendered to standard output.
    const TResult page = Execute(man, {"--warnings", "-l", prefix + "/share/man/man1/tvlistor.1"});
    EXPECT_EQ(page.ExitCode, 0);
    EXPECT_EQ(page.Err, QString());
    EXPECT_TRUE(page.Out.contains(QStringLiteral("tv_grab_zz_tvlistor"))) << page.Out.toStdString();
}

// Whether this process is root of the machine, not of a user namespace that maps only itself.
bool MachineRoot()
{
    if (::geteuid() != 0)
        return false;
    const QByteArray map = TempDirTest::ReadBytes(QStringLiteral("/proc/self/uid_map")).simplified();
    return map == "0 0 4294967295";
}

// The installed window program, run by a user who cannot write the program's folder: root's
// install run by nobody, or, for an ordinary user, a program folder made read-only. Its settings
// go to the user's configuration folder, and the next start reads them from there.
TEST_F(PackagingTest, AnInstalledWindowProgramKeepsItsSettingsInTheUsersConfigurationFolder)
{
    // Without a settings file the program asks the default address, 127.0.0.1:8089; ctest runs this
    // binary in a network namespace of its own, where that port is free for the stand-in server.
    std::optional<TSimServer> first;
    try {
        first.emplace(QStringList{"--port", "8089"});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "port 8089 is taken here, so the program's default address cannot be served (no network "
                        "namespace of its own: unshare failed): "
                     << e.what();
    }
    const bool asNobody = MachineRoot();
    const uid_t user = asNobody ? 65534 : ::geteuid();
    const gid_t group = asNobody ? 65534 : ::getegid();
    const QString prefix = Install(QStringLiteral("usr"));
    const QString home = Path(QStringLiteral("home"));
    const QString runtime = Path(QStringLiteral("runtime"));
    for (const QString& folder : {home, runtime}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), user, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }
    // The test's own folder is its owner's alone; the other user must reach the program and its home.
    ASSERT_EQ(::chmod(QFile::encodeName(Path(QString())).constData(), 0755), 0);
    if (!asNobody) {
        ASSERT_EQ(::chmod(QFile::encodeName(prefix + "/bin").constData(), 0555), 0);
    }
    const QStringList programFolder = QDir(prefix + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("XDG_CONFIG_HOME");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    const auto runWindow = [&](const TSimServer& server) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        if (asNobody) {
            program.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(126);
            });
        }
        program.start(prefix + "/bin/tvlistor", {});
        ASSERT_TRUE(program.waitForStarted());
        // The channel list is asked for once the settings were read and the server answered; an
        // error box at the start would have come first and stopped it.
        const bool loaded = QTest::qWaitFor(
            [&] { return server.RequestLines().contains("GET /api/getchannelsxml.html?tuner=1 HTTP/1.1"); }, 60000);
        EXPECT_TRUE(loaded) << "exit code " << program.exitCode();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // An error box at the end would keep the program open.
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    };

    runWindow(*first);
    const QString settings = home + "/.config/tvlistor/tvlistor.ini";
    struct stat file {};
    ASSERT_EQ(::stat(QFile::encodeName(settings).constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(file.st_uid, user);
    EXPECT_EQ(Mode(home + "/.config/tvlistor"), 0700u);
    EXPECT_EQ(Mode(home + "/.config"), 0700u);
    EXPECT_EQ(TMemIniFile(settings, TIniEncoding::UTF8).ReadString("Globals", "frmMainClientWidth", ""), "720");
    EXPECT_EQ(QDir(prefix + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), programFolder);

    // The next start reads them there: only this file names the second server.
    const TSimServer second;
    {
        QFile rewrite(settings); // opened in place, so owner and mode stay
        ASSERT_TRUE(rewrite.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rewrite.write(QStringLiteral("[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(second.Port()).toUtf8());
    }
    runWindow(second);
    EXPECT_EQ(TMemIniFile(settings, TIniEncoding::UTF8).ReadString("Globals", "Port", ""), QString::number(second.Port()));
    EXPECT_EQ(Mode(settings), 0600u);
}

} // namespace
