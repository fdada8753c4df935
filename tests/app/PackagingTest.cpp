// The install step of this very build tree, the files it installs for the system (service, timer,
// desktop entry, manual page), and the installed window program run by a user who cannot write
// the program's folder.

#include "base/MemIniFile.h"

#include "support/SimServer.h"
#include "support/TempDir.h"
#include "support/XmltvValidator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
                         TVLISTOR_INSTALL_MODULE_DIR "/tvlistor-window.so",
                         "lib/systemd/system/tvlistor-grab.service",
                         "lib/systemd/system/tvlistor-grab.timer",
                         "share/applications/tvlistor.desktop",
                         "share/icons/hicolor/scalable/apps/tvlistor.svg",
                         "share/man/man1/tvlistor.1",
                         "share/tvlistor/EnglishGenres.lng",
                         "share/tvlistor/sample.grab"};
    if (QFile::exists(sourceDir + "/data/Tvlistor.html"))
        expected.append("share/tvlistor/Tvlistor.html");
    expected.append("lib/sysusers.d/tvlistor.conf");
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

    // The nightly grab's user is a system user of its own, whose state folder other users may enter.
    EXPECT_TRUE(ReadBytes(prefix + "/lib/sysusers.d/tvlistor.conf").contains("\nu tvlistor - \"Tvlistor nightly guide grab\" /var/lib/tvlistor\n"));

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
    const QByteArray configured = QByteArray(TVLISTOR_INSTALL_FULL_BINDIR) + "/tv_grab_zz_tvlistor ";
    ASSERT_TRUE(service.contains("\nExecStart=" + configured)) << service.toStdString();
    WriteBytes(units + "tvlistor-grab.service", service.replace(configured, (prefix + "/bin/tv_grab_zz_tvlistor ").toUtf8()));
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

// Someone else on this machine, as a process started for them would be: its user, groups and umask.
struct TUser {
    uid_t Uid;
    gid_t Gid;
    std::vector<gid_t> Groups;
    mode_t Umask = 022;
};

TResult ExecuteAs(const TUser& user, const QString& folder, const QProcessEnvironment& environment,
                  const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([user] {
        if (::setgroups(user.Groups.size(), user.Groups.data()) != 0 || ::setgid(user.Gid) != 0 || ::setuid(user.Uid) != 0)
            ::_exit(126);
        ::umask(user.Umask);
    });
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, {}, program + QStringLiteral(" did not finish")};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

void Own(const QString& path, uid_t user, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chown(name.constData(), user, group), 0) << name.constData();
    ASSERT_EQ(::chmod(name.constData(), mode), 0) << name.constData();
}

QString SettingsFor(const TSimServer& server)
{
    return QStringLiteral("[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(server.Port());
}

// The README's first grab as a user of an installed program, typed in a folder of their own: bare
// names are that folder's, as for any command, and the program's folder stays untouched.
TEST_F(PackagingTest, AnInstalledProgramTakesBareNamesWhereTheUserStands)
{
    if (!MachineRoot())
        GTEST_SKIP() << "running the installed program as another user (nobody) needs root of the machine";
    const QString prefix = Install(QStringLiteral("usr"));
    const TSimServer server({"--today"});
    const QString home = Path(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + "/.config/tvlistor"));
    WriteBytes(home + "/.config/tvlistor/tvlistor.ini", SettingsFor(server).toUtf8());
    for (const QString& folder : {home, home + "/.config", home + "/.config/tvlistor"})
        Own(folder, 65534, 65534, 0700);
    Own(home + "/.config/tvlistor/tvlistor.ini", 65534, 65534, 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(Path(QString())).constData(), 0755), 0);
    const QStringList programFolder = QDir(prefix + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.remove("XDG_CONFIG_HOME");
    const TUser nobody{65534, 65534, {}};
    const auto run = [&](const QStringList& arguments) {
        return ExecuteAs(nobody, home, environment, prefix + "/bin/tvlistor", arguments);
    };
    const TResult list = run({"--list-channels", "channels.grab"});
    EXPECT_EQ(list.ExitCode, 0) << list.Err.toStdString();
    const TResult grab = run({"channels.grab", "guide.xml", "0"});
    EXPECT_EQ(grab.ExitCode, 0) << grab.Err.toStdString();
    for (const QString file : {"channels.grab", "guide.xml", "channels.grab.LOG"})
        EXPECT_TRUE(QFileInfo(home + u'/' + file).isFile()) << file.toStdString();
    EXPECT_TRUE(ReadBytes(home + "/guide.xml").contains("<programme ")) << "a guide of the listed channels";
    // What the usage says of such names is what happened.
    EXPECT_TRUE(run({"--help"}).Out.simplified().contains("A name without a folder is one in the current folder for an installed program"));

    for (const QStringList& wrong : {QStringList{"--bogus"}, QStringList{"--version", "--help"}}) {
        const TResult refused = run(wrong);
        EXPECT_EQ(refused.ExitCode, 1);
        EXPECT_TRUE(refused.Err.startsWith("tvlistor: " + wrong[0] + " is not an option here.")) << refused.Err.toStdString();
    }
    EXPECT_EQ(QDir(prefix + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), programFolder);
}

// Runs program as the user would run it under a unit with PrivateUsers=yes: in a user namespace
// that maps root and the user's own user and group, and no other.
TResult ExecuteAsPrivateUser(const TUser& user, const QString& folder, const QProcessEnvironment& environment,
                             const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    const QString enter = QStringLiteral("until [ -n \"$(cat /proc/self/gid_map)\" ]; do sleep 0.01; done; umask %1; "
                                         "exec setpriv --reuid=%2 --regid=%3 --clear-groups -- \"$0\" \"$@\"")
                              .arg(user.Umask, 3, 8, QChar(u'0'))
                              .arg(user.Uid)
                              .arg(user.Gid);
    process.start(QStringLiteral("unshare"), QStringList{"--user", "--", "/bin/sh", "-c", enter, program} + arguments);
    if (!process.waitForStarted())
        return {-1, {}, QStringLiteral("unshare did not start")};
    // The maps can be written once unshare has entered its namespace.
    const auto userNamespace = [](const QByteArray& processId) {
        char target[64] = {};
        return QByteArray(target, std::max<ssize_t>(0, ::readlink((QByteArray("/proc/") + processId + "/ns/user").constData(), target, sizeof target - 1)));
    };
    const QByteArray pid = QByteArray::number(process.processId());
    const QDeadlineTimer deadline(60000);
    while (userNamespace(pid) == userNamespace("self") && !deadline.hasExpired())
        QThread::msleep(10);
    // Each map in one write, as the kernel takes it.
    for (const auto& [map, id] : {std::pair{"uid_map", user.Uid}, std::pair{"gid_map", user.Gid}}) {
        const QByteArray lines = "0 0 1\n" + QByteArray::number(id) + ' ' + QByteArray::number(id) + " 1\n";
        const int fd = ::open(QStringLiteral("/proc/%1/%2").arg(process.processId()).arg(QLatin1StringView(map)).toLocal8Bit().constData(), O_WRONLY);
        const bool written = fd >= 0 && ::write(fd, lines.constData(), static_cast<size_t>(lines.size())) == lines.size();
        if (fd >= 0)
            ::close(fd);
        if (!written) {
            process.kill();
            process.waitForFinished();
            return {-1, {}, QStringLiteral("the user namespace could not be mapped")};
        }
    }
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, {}, program + QStringLiteral(" did not finish")};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The nightly grab as its unit sets it up (its command, user, umask and state folder's mode, taken
// from the installed unit; the settings a copy only that user may read, as LoadCredential hands
// it; its user namespace, as PrivateUsers gives it), and a TV back-end's user on the same
// machine: the back-end reads the guide with no step as root, finds the channels under the
// server's names in a guide XMLTV's validator takes, and cannot read the settings. A guide the
// administrator narrowed to the back-end's group stays so with the documented recipe (the
// service's group set to it), and without it the run says that the group was lost.
TEST_F(PackagingTest, TheServiceLayoutLetsABackEndReadTheGuideButNeverTheSettings)
{
    if (!MachineRoot())
        GTEST_SKIP() << "switching between the service's and a back-end's user needs root of the machine";
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "unshare or setpriv is not installed (Debian package util-linux)";
    const QString prefix = Install(QStringLiteral("usr"));
    const QString unit = QString::fromUtf8(ReadBytes(prefix + "/lib/systemd/system/tvlistor-grab.service"));
    const auto value = [&unit](const QString& key) {
        const QRegularExpressionMatch match = QRegularExpression(u'^' + key + QStringLiteral("=(.*)$"),
                                                                 QRegularExpression::MultilineOption).match(unit);
        return match.captured(1);
    };
    ASSERT_EQ(value("User"), "tvlistor");
    ASSERT_EQ(value("DynamicUser"), QString()) << "a dynamic user's state folder is closed to others";
    ASSERT_EQ(value("PrivateUsers"), "yes") << "what the run below simulates";
    bool parsed = false;
    const auto umask = static_cast<mode_t>(value("UMask").toUInt(&parsed, 8));
    ASSERT_TRUE(parsed);
    const auto stateMode = static_cast<mode_t>(value("StateDirectoryMode").toUInt(&parsed, 8));
    ASSERT_TRUE(parsed);

    // Unrelated users: the service's and the back-end's, whose group the recipe gives the service.
    constexpr gid_t backEndGroup = 61002;
    const TUser service{61001, 61001, {}, umask};
    const TUser serviceOfTheGroup{61001, backEndGroup, {}, umask};
    const TUser backEnd{61003, backEndGroup, {backEndGroup}};
    const TSimServer server({"--today"});
    ASSERT_EQ(::chmod(QFile::encodeName(Path(QString())).constData(), 0755), 0);
    const QString etc = Path("etc");
    const QString credentials = Path("credentials");
    const QString state = Path("state");
    for (const QString& folder : {etc, credentials, state})
        ASSERT_TRUE(QDir().mkpath(folder));
    WriteBytes(etc + "/tvlistor.ini", SettingsFor(server).toUtf8());
    Own(etc + "/tvlistor.ini", 0, 0, 0600);
    WriteBytes(credentials + "/tvlistor.ini", SettingsFor(server).toUtf8());
    Own(credentials + "/tvlistor.ini", service.Uid, service.Gid, 0400);
    Own(credentials, service.Uid, service.Gid, 0500);
    Own(state, service.Uid, service.Gid, stateMode);
    ASSERT_TRUE(QFile::copy(prefix + "/share/tvlistor/sample.grab", state + "/channels.grab"));

    // The unit's own command, its places moved into this test's folder.
    QString command = value("ExecStart");
    command.replace(QStringLiteral(TVLISTOR_INSTALL_FULL_BINDIR) + u'/', prefix + "/bin/");
    command.replace(QStringLiteral("%d"), credentials);
    command.replace(QStringLiteral("/var/lib/tvlistor"), state);
    QStringList arguments = command.split(u' ', Qt::SkipEmptyParts);
    const QString program = arguments.takeFirst();
    ASSERT_TRUE(arguments.contains(state + "/guide.xml")) << command.toStdString();

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto grab = [&](const TUser& user) {
        const TResult result = ExecuteAsPrivateUser(user, state, environment, program, arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        return result;
    };
    const auto backEndReads = [&](const QString& file) {
        return ExecuteAs(backEnd, "/", environment, "/bin/cat", {file}).ExitCode == 0;
    };
    grab(service);
    const QString guide = state + "/guide.xml";
    EXPECT_TRUE(backEndReads(guide));
    const QByteArray written = ReadBytes(guide);
    EXPECT_TRUE(written.contains("<programme "));
    for (const char* name : {"arte HD", "ZDF HD", "rbb Berlin HD"})
        EXPECT_TRUE(written.contains(QByteArray("<display-name>") + name + "</display-name>")) << name;
    if (const auto validation = ValidateXmltvFile(guide)) {
        EXPECT_EQ(validation->Report, "Validated ok.\n");
    }
    EXPECT_FALSE(backEndReads(etc + "/tvlistor.ini"));
    EXPECT_FALSE(backEndReads(credentials + "/tvlistor.ini"));

    const auto guideAccess = [&guide] {
        struct stat file {};
        EXPECT_EQ(::stat(QFile::encodeName(guide).constData(), &file), 0);
        return std::pair{file.st_mode & 07777, file.st_gid};
    };
    // The administrator's step for one group alone, with the service left as shipped: the guide
    // falls back to the service's group, and the run says so.
    Own(guide, service.Uid, backEndGroup, 0640);
    const TResult lost = grab(service);
    EXPECT_EQ(guideAccess(), (std::pair<mode_t, gid_t>{0640, service.Gid}));
    // Inside its namespace the run sees the lost group as the overflow group, and names that one.
    EXPECT_TRUE(lost.Err.contains("WARNING: " + guide + " could not keep its group ")) << lost.Err.toStdString();
    EXPECT_FALSE(backEndReads(guide));
    // The unattended grab, run so, says it in its run log.
    Own(guide, service.Uid, backEndGroup, 0640);
    const TResult unattended = ExecuteAsPrivateUser(service, state, environment, prefix + "/bin/tvlistor",
                                                    {"--settings", credentials + "/tvlistor.ini", state + "/channels.grab", guide, "0"});
    EXPECT_EQ(unattended.ExitCode, 0) << unattended.Err.toStdString();
    EXPECT_TRUE(ReadBytes(state + "/channels.grab.LOG").contains("WARNING: " + guide.toUtf8() + " could not keep its group "));

    // The recipe: the service runs with the back-end's group.
    Own(guide, service.Uid, backEndGroup, 0640);
    const TResult kept = grab(serviceOfTheGroup);
    EXPECT_FALSE(kept.Err.contains("WARNING")) << kept.Err.toStdString();
    EXPECT_EQ(guideAccess(), (std::pair<mode_t, gid_t>{0640, backEndGroup}));
    EXPECT_TRUE(backEndReads(guide));
}

} // namespace
