// The XMLTV grabber face end to end: the real executable called as tv_grab_zz_tvlistor, against
// the stand-in server, judged by XMLTV's own tools where they are installed.

#include "base/Version.h"
#include "support/CannedServer.h"
#include "server/RequestNumber.h"
#include "support/SimServer.h"
#include "support/TempDir.h"
#include "support/ZoneSwitchGuide.h"
#include "support/XmltvValidator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <ostream>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QString grabberName = QStringLiteral("tv_grab_zz_tvlistor");

struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

// A folder holding the grabber (a link to the built program, as the package installs it) and a
// home of its own, so that the default configuration file lands there and nowhere else.
class GrabberRunTest : public ::testing::Test {
protected:
    GrabberRunTest()
    {
        QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/tvlistor"), Grabber());
        QDir().mkpath(Home());
    }

    QString Path(const QString& name) const { return FFolder.filePath(name); }
    QString Grabber() const { return Path(grabberName); }
    QString Home() const { return Path(QStringLiteral("home")); }
    QString DefaultConfig() const { return Home() + QStringLiteral("/.xmltv/tv_grab_zz_tvlistor.conf"); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Home());
        env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
        // As a daemon often runs: Qt's warning about a locale that is not UTF-8 must not reach
        // standard error.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("XMLTV_SUPPLEMENT"), QStringLiteral("/usr/share/xmltv"));
        env.insert(QStringLiteral("PATH"), FFolder.path() + u':' + env.value(QStringLiteral("PATH")));
        for (const auto& [name, value] : FVariables)
            env.insert(name, value);
        return env;
    }

    TRun Execute(const QString& program, const QStringList& arguments, const QByteArray& input = {}, int timeoutMs = 60000) const
    {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(FFolder.path());
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(timeoutMs)) << program.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
    }

    TRun Run(const QStringList& arguments, const QByteArray& input = {}) const { return Execute(Grabber(), arguments, input); }

    void WriteConfig(const QString& file, int port, const QString& extra = {}) const
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        TempDirTest::WriteBytes(file, QStringLiteral("[Server]\r\nIP=127.0.0.1\r\nPort=%1\r\n%2\r\n[Channels]\r\n"
                                                     "562954315180093=Das Erste HD\\ARD\\Astra 19.2°E\r\n"
                                                     "562954320948981=Sport1\\Sky & Co\\Astra 19.2°E\r\n")
                                          .arg(port)
                                          .arg(extra)
                                          .toUtf8());
        // As the program writes it: a password others could read would add a warning.
        ::chmod(QFile::encodeName(file).constData(), 0600);
    }

    // Das Erste HD, ZDF and arte have programmes on every day of the stand-in with --today,
    // Sport1 none.
    void WriteConfigOfFourChannels(const QString& file, int port) const
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        TempDirTest::WriteBytes(file, QStringLiteral("[Server]\r\nIP=127.0.0.1\r\nPort=%1\r\n[Channels]\r\n"
                                                     "562954315180093=Das Erste HD\r\n562954320554844=Second\r\n"
                                                     "562954318737457=Third\r\n562954320948981=Sport1\r\n")
                                          .arg(port)
                                          .toUtf8());
        ::chmod(QFile::encodeName(file).constData(), 0600);
    }

    QStringList Entries() const { return QDir(Path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    static int PortNobodyListensOn()
    {
        const TSimServer gone;
        return gone.Port();
    }

    // Set in every run's environment besides the above.
    QList<std::pair<QString, QString>> FVariables;

private:
    QTemporaryDir FFolder;
};

// The answers XMLTV's tools and the back-ends rely on, under either name of the face.
TEST_F(GrabberRunTest, OptionsAnswerAsXmltvExpects)
{
    const struct {
        QStringList Arguments;
        int ExitCode;
        QByteArray Out;     // exact, or its start when it ends in "..."
        const char* Err;    // a part of standard error; empty: nothing at all
    } cases[] = {
        {{"--description"}, 0, "DVBViewer Media Server (Tvlistor)\n", ""},
        {{"--capabilities"}, 0, "baseline\nmanualconfig\n", ""},
        {{"--version"}, 0, "tv_grab_zz_tvlistor " + ProgramVersion.toUtf8() + "\n", ""},
        {{"--help"}, 0, "Usage: tv_grab_zz_tvlistor [--config-file FILE] ...", ""},
        {{"-description"}, 0, "DVBViewer Media Server (Tvlistor)\n", ""},
        {{"--ahdmegkeja"}, 1, "", "tv_grab_zz_tvlistor: Unknown option 'ahdmegkeja'.\n\nUsage: tv_grab_zz_tvlistor"},
        {{"--days", "0"}, 1, "", "--days takes a whole number of days from 1 on\n\nUsage:"},
        {{"--days", "x"}, 1, "", "--days takes"},
        {{"--offset", "1.5"}, 1, "", "--offset takes a whole number of days from -64 to 64\n"},
        {{"--offset", "65"}, 1, "", "--offset takes a whole number of days from -64 to 64\n"},
        {{"--offset", "-2147483648"}, 1, "", "--offset takes"},
        {{"--output"}, 1, "", "Missing value after '--output'."},
        {{"guide.xml"}, 1, "", "unexpected argument \"guide.xml\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        for (const auto& [program, prefix] : {std::pair{Grabber(), QStringList()},
                                              std::pair{QCoreApplication::applicationDirPath() + "/tvlistor", QStringList{"--grabber"}}}) {
            const TRun run = Execute(program, prefix + c.Arguments);
            EXPECT_EQ(run.ExitCode, c.ExitCode);
            if (c.Out.endsWith("..."))
                EXPECT_TRUE(run.Out.startsWith(c.Out.chopped(3))) << run.Out.toStdString();
            else
                EXPECT_EQ(run.Out, c.Out);
            if (*c.Err == '\0')
                EXPECT_EQ(run.Err, QString());
            else
                EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Err))) << run.Err.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(Home() + "/.xmltv")) << "no option above writes a file";
}

// Piped answers, one a line; an empty answer or the input's end keeps what the question shows.
TEST_F(GrabberRunTest, ConfigureAsksOneQuestionALineAndWritesAPrivateFile)
{
    const TSimServer server;
    const QByteArray port = QByteArray::number(server.Port());
    // Favourites first, as tvlistor --list-channels lists them.
    const QString favourites = "562954315180093=Das Erste HD\\ARD\\Astra 19.2°E\r\n"
                               "562954320571850=Radio Bremen Zwei\\ARD\\Astra 19.2°E\r\n"
                               "562954318737457=ZDF HD\\ZDFvision\\Astra 19.2°E\r\n"
                               "562954320948981=Sport1\\Sky & Co\\Astra 19.2°E\r\n";
    const QString allChannels = favourites
        + "562954320554844=arte HD\\ARD\\Astra 19.2°E\r\n"
          "562954320948980=Sky Cinema Comédie\\Sky & Co\\Astra 19.2°E\r\n"
          "880795518567169=rbb Berlin HD\\ARD\\DVB-T2 Berlin\r\n";
    const struct {
        const char* Name;
        QByteArray Answers;
        QString Server;   // the [Server] lines written
        QString Channels; // the [Channels] lines written
    } cases[] = {
        // A new file offers the favourites, and the machine's zone (TZ) as the server's.
        {"defaults", "\n" + port + "\n", "UserName=\r\nPassword=\r\nEPGType=0\r\nServerTimeZone=Europe/Berlin\r\n", favourites},
        // "-" for the zone: each run takes the machine's own.
        {"all", "127.0.0.1\r\n" + port + "\r\nme\r\nsecret word\r\n1\r\nall\r\n-\r\n", "UserName=me\r\nPassword=secret word\r\nEPGType=1\r\n", allChannels},
        // The file now holds every channel: keep all but the first, and the rest of the settings.
        {"defaults kept", "\n\n\n\n\nno\n", "UserName=me\r\nPassword=secret word\r\nEPGType=1\r\nServerTimeZone=Europe/Berlin\r\n", allChannels.section("\r\n", 1)},
        // A zone nobody knows is asked again.
        {"cleared and asked again", "\n\n-\n-\nMHW\n2\nyes\nnone\nEurope/Berlln\nUTC\n",
         "UserName=\r\nPassword=\r\nEPGType=2\r\nServerTimeZone=UTC\r\n", "562954315180093=Das Erste HD\\ARD\\Astra 19.2°E\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = Run({"--configure"}, c.Answers);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(run.Out, QByteArray());
        EXPECT_FALSE(run.Err.contains("secret")) << "the password is never shown";
        const QByteArray written = TempDirTest::ReadBytes(DefaultConfig());
        EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(QString::fromUtf8(written), QStringLiteral("[Server]\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(server.Port()) + c.Server
                                                  + "\r\n[Channels]\r\n" + c.Channels + "\r\n");
        EXPECT_EQ(QFile::permissions(DefaultConfig()) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                  QFile::Permissions()) << "readable by its owner only";
    }
    const TRun again = Run({"--configure"}, "\n\n\n\n\n");
    EXPECT_TRUE(again.Err.startsWith(QStringLiteral("Media server address [127.0.0.1]: Port of its web interface [%1]: User name "
                                                    "(- for none) []: Password (not shown) [none]: EPG kind: 0 DVB, 1 MHW, 2 "
                                                    "Extern [2]: Connecting to http://127.0.0.1:%1/ ...\nDVBViewer Media Server "
                                                    "2.1.6.0\nGrab Das Erste HD\\ARD\\Astra 19.2°E? yes, no, all, none [yes]: ")
                                         .arg(server.Port())))
        << again.Err.toStdString();
    EXPECT_TRUE(again.Err.endsWith(QStringLiteral("1 of 7 channels written to %1\n").arg(DefaultConfig()))) << again.Err.toStdString();
}

// The connection is tested before any channel is asked for; a failure writes nothing.
TEST_F(GrabberRunTest, ConfigureWithTheServerDownWritesNothing)
{
    const int port = PortNobodyListensOn();
    const QString file = Path("grabber.conf");
    const TRun run = Run({"--configure", "--config-file", file}, "\n" + QByteArray::number(port) + "\n\n\n\nall\n");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.endsWith(QStringLiteral("Connecting to http://127.0.0.1:%1/ ...\ntv_grab_zz_tvlistor: No reply from the "
                                                "media server at http://127.0.0.1:%1/ (Couldn't connect to server): check that "
                                                "the server is running and that IP and Port in %2 name it.\n")
                                     .arg(port)
                                     .arg(file)))
        << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains("Grab "));
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A failed run: nothing on standard output, no output file, one line on standard error that says
// what to check, as the unattended face's hints do.
TEST_F(GrabberRunTest, FailuresAreOneLineAndNoGuide)
{
    const TSimServer guarded({"--user", "tv", "--password", "right"});
    const int down = PortNobodyListensOn();
    const QString config = Path("grabber.conf");
    const struct {
        const char* Name;
        int Port;
        QString Extra;
        QString Line;
    } cases[] = {
        {"down", down, {},
         QStringLiteral("No reply from the media server at http://RERUviv@127.0.0.1:%1/ (Couldn't connect to server): check that the "
                        "server is running and that IP and Port in %2 name it.").arg(down).arg(config)},
        {"refused", guarded.Port(), "UserName=tv\r\nPassword=wrong",
         QStringLiteral("The media server at http://tv@127.0.0.1:%1/ refused the user name and password (401): check "
                        "UserName and Password in %2.").arg(guarded.Port()).arg(config)},
        {"bad kind", down, "EPGType=3", QStringLiteral("EPGType in %1 must be 0, 1 or 2.").arg(config)},
        {"unknown zone", down, "ServerTimeZone=Europe/Berlln",
         QStringLiteral("ServerTimeZone in %1: \"Europe/Berlln\" is no time zone known here; give an IANA name such as "
                        "Europe/Berlin, or leave it empty for this machine's zone.").arg(config)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteConfig(config, c.Port, c.Extra);
        for (const QStringList& arguments : {QStringList{"--quiet"}, QStringList{"--list-channels"},
                                             QStringList{"--days", "1", "--output", Path("guide.xml")}}) {
            SCOPED_TRACE(arguments.join(u' ').toStdString());
            const TRun run = Run(QStringList{"--config-file", config} + arguments);
            EXPECT_EQ(run.ExitCode, 1);
            EXPECT_EQ(run.Out, QByteArray());
            EXPECT_EQ(run.Err, "tv_grab_zz_tvlistor: " + c.Line + "\n");
            EXPECT_FALSE(QFileInfo::exists(Path("guide.xml")));
        }
    }
    const TRun missing = Run({"--quiet"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.Err, QStringLiteral("tv_grab_zz_tvlistor: %1 not found: run tv_grab_zz_tvlistor --configure first.\n")
                               .arg(DefaultConfig()));
    WriteConfig(config, down);
    QByteArray noChannels = TempDirTest::ReadBytes(config);
    TempDirTest::WriteBytes(config, noChannels.left(noChannels.indexOf("[Channels]")));
    EXPECT_EQ(Run({"--config-file", config}).Err,
              QStringLiteral("tv_grab_zz_tvlistor: %1 names no channel: run tv_grab_zz_tvlistor --configure.\n").arg(config));
}

// The hint quotes the address a redirect led to: its C1 control sequences are shown escaped.
TEST_F(GrabberRunTest, AnAddressFromARedirectReachesStandardErrorEscaped)
{
    const TCannedServer redirecting("HTTP/1.1 302 Found\r\nLocation: http://\xC2\x9B" "2J\xC2\x9B" "31mEVIL:1/x\r\n"
                                    "Content-Length: 0\r\n\r\n");
    WriteConfig(DefaultConfig(), redirecting.Port());
    for (const QStringList& arguments : {QStringList{"--quiet"}, QStringList{"--list-channels"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_FALSE(run.Err.contains(QChar(0x9B))) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains("No reply from the media server at http://\\u009B2J\\u009B31mEVIL:1/")) << run.Err.toStdString();
    }
}

// Every request of the grabber face goes as the environment says: through the proxy that
// http_proxy names, here one that is down, so an answering server stays out of reach.
TEST_F(GrabberRunTest, EveryRequestTakesTheProxyTheEnvironmentNames)
{
    const TSimServer server;
    WriteConfig(DefaultConfig(), server.Port());
    FVariables = {{"http_proxy", QStringLiteral("127.0.0.1:%1").arg(PortNobodyListensOn())}, {"no_proxy", ""}, {"NO_PROXY", ""}};
    for (const QStringList& arguments : {QStringList{"--list-channels"}, QStringList{"--days", "1"}, QStringList{"--configure"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const TRun run = Run(arguments, "\n\n\n\n\n");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Err.contains("Couldn't connect to server")) << run.Err.toStdString();
    }
    EXPECT_EQ(server.RequestLines(), QStringList());
}

// Every channel of the server, in XMLTV's form; the validator's one complaint is that a channel
// list holds no programmes.
TEST_F(GrabberRunTest, ListChannelsIsAValidChannelDocument)
{
    const TSimServer server;
    WriteConfig(DefaultConfig(), server.Port());
    const TRun run = Run({"--list-channels"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, "tv_grab_zz_tvlistor: 7 channels written to standard output\n");
    EXPECT_TRUE(run.Out.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv generator-info-name=\"Tvlistor\" "
                                   "source-info-name=\"DVBViewer Media Server\">\r\n  <channel id=\"562954315180093.DMS\">\r\n"
                                   "    <display-name>Das Erste HD</display-name>\r\n"
                                   "    <display-name>Das Erste HD\\ARD\\Astra 19.2°E</display-name>\r\n"
                                   "    <display-name>1</display-name>\r\n"
                                   "    <icon src=\"http://127.0.0.1:" + QByteArray::number(server.Port()) + "/Logos/das%20erste%20hd.png\"/>\r\n"
                                   "  </channel>\r\n")) << run.Out.toStdString();
    EXPECT_EQ(run.Out.count("<channel id="), 7);
    EXPECT_TRUE(run.Out.contains("<display-name>Sport1</display-name>\r\n    <display-name>Sport1\\Sky &amp; Co\\Astra 19.2°E</display-name>\r\n"
                                 "    <display-name>6</display-name>\r\n  </channel>"));
    EXPECT_TRUE(run.Out.endsWith("  </channel>\r\n</tv>\r\n"));

    const QString file = Path("channels.xml");
    ASSERT_EQ(Run({"--list-channels", "--quiet", "--output", file}).ExitCode, 0);
    EXPECT_EQ(TempDirTest::ReadBytes(file), run.Out);
    if (const auto validation = ValidateXmltvFile(file)) {
        EXPECT_EQ(validation->Report, "No programme entries found.\n1 error found.\n");
    }
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (!xmllint.isEmpty()) {
        const TRun dtd = Execute(xmllint, {"--noout", "--dtdvalid", "/usr/share/xmltv/xmltv.dtd", file});
        EXPECT_EQ(dtd.ExitCode, 0) << dtd.Err.toStdString();
    }
}

// XMLTV's own check of a grabber: unknown options, --version, --description, --capabilities,
// --quiet silence, --output, and that offset 1 with 2 days is day 1 followed by day 2. The
// configuration comes from piped answers, and XMLTV's search for grabbers finds it.
TEST_F(GrabberRunTest, XmltvGrabberCheckPasses)
{
    const QString validator = QStandardPaths::findExecutable("tv_validate_grabber");
    if (validator.isEmpty())
        GTEST_SKIP() << "tv_validate_grabber is not installed (Debian package xmltv-util)";
    const TSimServer server({"--today"});
    const QString config = Path("grabber.conf");
    const TRun configure = Run({"--configure", "--config-file", config}, "\n" + QByteArray::number(server.Port()) + "\n\n\n\nall\n");
    ASSERT_EQ(configure.ExitCode, 0) << configure.Err.toStdString();

    const TRun check = Execute(validator, {"--config-file", config, grabberName}, {}, 300000);
    const QStringList lines = QString::fromUtf8(check.Out).trimmed().split(u'\n');
    EXPECT_EQ(lines.last().toLower(), "validated ok.") << check.Out.toStdString() << check.Err.toStdString();
    EXPECT_EQ(check.ExitCode, 0);

    const TRun found = Execute(QStandardPaths::findExecutable("tv_find_grabbers"), {}, {}, 300000);
    EXPECT_TRUE(found.Out.contains((Grabber() + "|DVBViewer Media Server (Tvlistor)\n").toUtf8())) << found.Out.toStdString();
}

// --output never names the configuration or one of the program's own files, by any name: refused
// before the server is asked, exit code 1, every file as it was.
TEST_F(GrabberRunTest, OutputNeverReplacesTheConfigurationOrTheProgramsOwnFiles)
{
    const TSimServer server({"--today"});
    const QString config = Path("g.conf");
    WriteConfig(config, server.Port());
    WriteConfig(DefaultConfig(), server.Port());
    const QString bin = QCoreApplication::applicationDirPath();
    const QString configuration = "grabber's configuration file ";
    const struct {
        QStringList Arguments;
        QString Refused; // what --output would overwrite
    } cases[] = {
        {{"--output", config}, configuration + config},
        {{"--list-channels", "--output", "./g.conf"}, configuration + config},
        {{"--output", DefaultConfig()}, configuration + DefaultConfig()},
        {{"--output", Grabber()}, "program " + bin + "/tvlistor"},
        {{"--list-channels", "--output", bin + "/tv_grab_zz_tvlistor"}, "program " + bin + "/tvlistor"},
        {{"--output", bin + "/EnglishGenres.lng"}, "genre file " + bin + "/EnglishGenres.lng"},
        {{"--list-channels", "--output", bin + "/Tvlistor.html"}, "help page " + bin + "/Tvlistor.html"},
        {{"--output", bin + "/tvlistor.ini"}, "settings file " + bin + "/tvlistor.ini"},
        {{"--output", bin + "/../bin/tvlistor-window.so"}, "window module " + bin + "/tvlistor-window.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        const QString target = c.Refused.section(u' ', -1);
        const QByteArray before = QFileInfo::exists(target) ? TempDirTest::ReadBytes(target) : QByteArray();
        const TRun run = Run(QStringList{"--config-file", config} + c.Arguments);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, QByteArray());
        EXPECT_EQ(run.Err, "tv_grab_zz_tvlistor: --output would overwrite the " + c.Refused + ".\n");
        EXPECT_EQ(QFileInfo::exists(target) ? TempDirTest::ReadBytes(target) : QByteArray(), before);
    }
    EXPECT_TRUE(server.RequestLines().isEmpty());
}

// A hostile server's version text and channel name carry terminal commands (clear the screen, set
// the window title) and a C1 control: the questions show them escaped, and so does standard
// output on a terminal.
TEST_F(GrabberRunTest, TheServersTextsReachATerminalEscaped)
{
    const QString data = Path("hostile");
    QDir().mkpath(data);
    for (const QString& name : QDir(TSimServer::DataFolder()).entryList(QDir::Files))
        QFile::copy(TSimServer::DataFolder() + u'/' + name, data + u'/' + name);
    const QByteArray commands = "\x1b[2J\x1b]0;TITLE-HACK\x07\xC2\x9B";
    for (const auto& [file, text] : {std::pair{"version.xml", "DVBViewer Media Server 2.1.6.0"}, {"channels.xml", "name=\"Das Erste HD"}, {"favourites.xml", "|Das Erste HD"}}) {
        const QString name = data + u'/' + QLatin1String(file);
        TempDirTest::WriteBytes(name, TempDirTest::ReadBytes(name).replace(text, text + commands));
    }
    const QString shown = "\\u001B[2J\\u001B]0;TITLE-HACK\\u0007\\u009B";
    const TSimServer server({"--data", data});
    const QString config = Path("g.conf");
    const TRun configure = Run({"--configure", "--config-file", config}, "\n" + QByteArray::number(server.Port()) + "\n\n\n\nnone\n");
    ASSERT_EQ(configure.ExitCode, 0) << configure.Err.toStdString();
    EXPECT_TRUE(configure.Err.contains("\nDVBViewer Media Server 2.1.6.0" + shown + "\nGrab Das Erste HD" + shown + "\\ARD\\"))
        << configure.Err.toStdString();
    for (const char control : {'\x1b', '\x07'})
        EXPECT_FALSE(configure.Err.contains(QLatin1Char(control)));
    EXPECT_FALSE(configure.Err.contains(QChar(0x9B)));

    const QString terminal = QStandardPaths::findExecutable("script");
    if (terminal.isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed: no terminal for standard output";
    const TRun listed = Execute(terminal, {"-qec", Grabber() + " --list-channels --config-file " + config, "/dev/null"});
    EXPECT_EQ(listed.ExitCode, 0);
    EXPECT_TRUE(listed.Out.contains("<display-name>Das Erste HD[2J]0;TITLE-HACK\\u009B\\ARD\\")) << listed.Out.toStdString();
    for (const QByteArray control : {"\x1b", "\x07", "\xC2\x9B"})
        EXPECT_FALSE(listed.Out.contains(control));
}

// The configuration names the server a run trusts and holds its password: one that others can
// read is used with a warning; one that others may write, or one (or a link to one) that another
// user owns is not used at all.
TEST_F(GrabberRunTest, AConfigurationOthersCanReadIsWarnedOfAndAnotherUsersIsRefused)
{
    const TSimServer server;
    const QString config = Path("g.conf");
    WriteConfig(config, server.Port(), "Password=secret");
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0644), 0);
    const TRun readable = Run({"--list-channels", "--quiet", "--config-file", config});
    EXPECT_EQ(readable.ExitCode, 0);
    EXPECT_EQ(readable.Err, QStringLiteral("tv_grab_zz_tvlistor: WARNING: %1 holds a password and other users can read it: make "
                                           "it readable by its owner alone (chmod 600 %1).\n").arg(config));
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0600), 0);
    EXPECT_EQ(Run({"--list-channels", "--quiet", "--config-file", config}).Err, QString());
    // One that a neighbour may change could send the grab to any server.
    for (const mode_t mode : {0620, 0602, 0666}) {
        ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), mode), 0);
        for (const QStringList& arguments : {QStringList{"--list-channels"}, QStringList{"--days", "1"}}) {
            const TRun run = Run(arguments + QStringList{"--config-file", config});
            EXPECT_EQ(run.ExitCode, 1);
            EXPECT_EQ(run.Err, QStringLiteral("tv_grab_zz_tvlistor: %1 may be changed by other users (mode 0%2): it is not "
                                              "used. Make it writable by its owner alone (chmod 600 %1).\n")
                                   .arg(config)
                                   .arg(mode, 0, 8));
            EXPECT_EQ(run.Out, QByteArray());
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0600), 0);

    const QString link = Path("link.conf");
    ASSERT_EQ(::symlink(QFile::encodeName(config).constData(), QFile::encodeName(link).constData()), 0);
    if (::geteuid() != 0 || ::lchown(QFile::encodeName(link).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "no second user here: only root can give a file to nobody (uid 65534)";
    const QString line = "tv_grab_zz_tvlistor: %1 %2 to another user (nobody): it is not %3. Run tv_grab_zz_tvlistor "
                         "--configure to make a configuration of your own.\n";
    const QString linkRefused = line.arg(link, "is a link that belongs", "followed");
    for (const QStringList& arguments : {QStringList{"--list-channels"}, QStringList{"--days", "1"}, QStringList{"--configure"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const TRun run = Run(arguments + QStringList{"--config-file", link}, "\n\n\n\n\nall\n");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, linkRefused);
        EXPECT_EQ(run.Out, QByteArray());
    }
    ASSERT_EQ(::chown(QFile::encodeName(config).constData(), 65534, 65534), 0);
    const TRun foreign = Run({"--configure", "--config-file", config}, "\n\n\n\n\nall\n");
    EXPECT_EQ(foreign.ExitCode, 1);
    EXPECT_EQ(foreign.Err, line.arg(config, "belongs", "used")) << "neither the name nor the password is offered";
    EXPECT_TRUE(server.RequestLines().count("GET /api/getchannelsxml.html?tuner=1 HTTP/1.1") == 2);
}

// Settings and configuration files are regular files of a sane size: a FIFO, a device or a huge
// file is refused at once, never waited on or read to the end.
TEST_F(GrabberRunTest, AConfigurationThatIsNoRegularFileIsRefusedAtOnce)
{
    const QString fifo = Path("fifo.conf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = Path("huge.conf");
    TempDirTest::WriteBytes(huge, "[Server]\r\n");
    ASSERT_TRUE(QFile::resize(huge, qint64{17} << 20));
    const struct {
        QString File;
        QString Reason;
    } cases[] = {
        {fifo, "It is not a regular file."},
        {"/dev/zero", "It is not a regular file."},
        {huge, "It holds more than 16777216 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        const TRun run = Run({"--config-file", c.File, "--days", "1"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, QStringLiteral("tv_grab_zz_tvlistor: Cannot open file \"%1\". %2\n").arg(c.File, c.Reason));
    }
}

// A quiet grab writes the guide and nothing else: no run log, no settings file, no message.
TEST_F(GrabberRunTest, QuietGrabWritesTheGuideAndNothingElse)
{
    const TSimServer server({"--today"});
    WriteConfig(DefaultConfig(), server.Port());
    const QStringList before = QDir(Path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const TRun run = Run({"--quiet", "--days", "1", "--offset", "1"});
    ASSERT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, QString());
    EXPECT_TRUE(run.Out.contains("<title>(no title)</title>")) << "the sample's untitled programme";
    EXPECT_FALSE(run.Out.contains("<title></title>"));
    EXPECT_FALSE(run.Out.contains("Sport1")) << "a channel without programmes has no channel element";
    EXPECT_EQ(QDir(Path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_EQ(QDir(Home() + "/.xmltv").entryList(QDir::Files | QDir::Hidden), QStringList{"tv_grab_zz_tvlistor.conf"});

    const TRun told = Run({"--days", "1", "--offset", "1", "--output", Path("guide.xml")});
    EXPECT_EQ(told.Err, QStringLiteral("tv_grab_zz_tvlistor: %1 programmes of 1 channels written to %2\n")
                            .arg(run.Out.count("<programme "))
                            .arg(Path("guide.xml")));
    EXPECT_EQ(TempDirTest::ReadBytes(Path("guide.xml")), run.Out);
}

// A server whose clock runs in Berlin, read from a machine in UTC: with ServerTimeZone the guide
// holds the instants a machine in Berlin writes, across a daylight-saving switch; without it the
// machine's zone counts, as it always did.
TEST_F(GrabberRunTest, ServerTimeZoneGivesTheGuideOfAMachineInTheServersZone)
{
    const TSimServer server({"--time-zone", "Europe/Berlin", "--data", WriteZoneSwitchGuide(Path("data"), "Europe/Berlin")});
    const auto grab = [&](const char* machineZone, const QString& extra) {
        WriteConfig(DefaultConfig(), server.Port(), extra);
        FVariables = {{"TZ", machineZone}};
        const TRun run = Run({"--quiet"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        return run.Out;
    };
    const QByteArray inBerlin = grab("Europe/Berlin", {});
    ASSERT_EQ(inBerlin.count("<programme "), 20);
    ASSERT_TRUE(inBerlin.contains(" +0100\"") && inBerlin.contains(" +0200\"")) << inBerlin.toStdString();
    EXPECT_EQ(grab("UTC", "ServerTimeZone=Europe/Berlin"), inBerlin);
    EXPECT_EQ(grab("UTC", {}), QByteArray(inBerlin).replace(" +0100\"", " +0000\"").replace(" +0200\"", " +0000\""));
}

// A server without favourites (never defined: 404, or an empty file) still lists its channels, and
// one that writes its favourites in Windows-1252 still has them; one ID above 2^63 costs nothing.
TEST_F(GrabberRunTest, ChannelsListAndConfigureWithoutFavouritesOrWithEightBitOnes)
{
    for (const QStringList& arguments : {QStringList{"--favourites", "missing"}, QStringList{"--favourites", "empty"},
                                         QStringList{"--favourites", "8bit"}, QStringList{"--big-channel-id"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const TSimServer server(arguments);
        const QString config = Path("grabber.conf");
        QFile::remove(config);
        const TRun configure = Run({"--configure", "--config-file", config}, "\n" + QByteArray::number(server.Port()) + "\n\n\n\n");
        ASSERT_EQ(configure.ExitCode, 0) << configure.Err.toStdString();
        const QByteArray written = TempDirTest::ReadBytes(config);
        // A new configuration offers the favourites: none, or the 8-bit one too.
        if (arguments[0] == "--big-channel-id")
            EXPECT_TRUE(written.contains("562954315180093=Das Erste HD")) << written.toStdString();
        else if (arguments[1] == "8bit")
            EXPECT_TRUE(written.contains("562954320948980=Sky Cinema Comédie")) << written.toStdString();
        else
            EXPECT_FALSE(written.contains("=Das Erste HD")) << written.toStdString();
        const TRun list = Run({"--config-file", config, "--list-channels"});
        ASSERT_EQ(list.ExitCode, 0) << list.Err.toStdString();
        EXPECT_EQ(list.Out.count("<channel id="), 7);
    }
}

// Every channel of the sample (one of its programmes has an empty title), through both faces, into
// XMLTV's own tools: each takes the guides whole, with no error and no programme lost.
TEST_F(GrabberRunTest, XmltvToolsTakeEveryChannelOfTheSampleFromBothFaces)
{
    for (const char* tool : {"tv_validate_file", "tv_grep", "tv_sort", "tv_to_text"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (Debian package xmltv-util)";
    }
    const TSimServer server({"--today"});
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tvlistor");
    const QString settings = Path(QStringLiteral("tvlistor.ini"));
    TempDirTest::WriteBytes(settings, QStringLiteral("[Globals]\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(server.Port()).toUtf8());
    const QString grabFile = Path(QStringLiteral("channels.grab"));
    ASSERT_EQ(Execute(program, {"--settings", settings, "--list-channels", grabFile}).ExitCode, 0);
    const TRun unattended = Execute(program, {"--settings", settings, grabFile, Path(QStringLiteral("unattended.xml")), "0"});
    ASSERT_EQ(unattended.ExitCode, 0) << unattended.Err.toStdString();
    // The grabber's configuration: the server, then the same channels.
    QByteArray channels = TempDirTest::ReadBytes(grabFile);
    channels.remove(0, channels.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    const QString config = Path(QStringLiteral("grabber.conf"));
    TempDirTest::WriteBytes(config, QStringLiteral("[Server]\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(server.Port()).toUtf8() + channels);
    const TRun grabber = Run({"--config-file", config, "--days", "2", "--output", Path(QStringLiteral("grabber.xml"))});
    ASSERT_EQ(grabber.ExitCode, 0) << grabber.Err.toStdString();

    // Programmes per channel id, as a tool's XMLTV output holds them.
    const auto programmes = [](const QByteArray& document) {
        static const QRegularExpression tag(QStringLiteral("<programme [^>]*channel=\"([^\"]+)\""));
        std::map<QString, int> count;
        for (auto match = tag.globalMatch(QString::fromUtf8(document)); match.hasNext();)
            ++count[match.next().captured(1)];
        return count;
    };
    for (const char* name : {"unattended.xml", "grabber.xml"}) {
        SCOPED_TRACE(name);
        const QString guide = Path(QString::fromLatin1(name));
        const std::map<QString, int> written = programmes(TempDirTest::ReadBytes(guide));
        ASSERT_TRUE(written.contains(QStringLiteral("562954315180093.DMS"))) << "Das Erste HD, with the untitled programme";
        const auto validation = ValidateXmltvFile(guide);
        ASSERT_TRUE(validation);
        // The unattended guide names every channel of its grab file, as the grab file lists them;
        // the validator's one complaint may be the channels the server has no programmes for.
        for (const QString& line : validation->Report.split(u'\n', Qt::SkipEmptyParts)) {
            const QString empty = line.section(QStringLiteral("No programme entries found for "), 1);
            const bool explained = line == QStringLiteral("Validated ok.") || line == QStringLiteral("1 error found.")
                || (!empty.isEmpty() && !written.contains(empty) && QByteArray(name) == "unattended.xml");
            EXPECT_TRUE(explained) << line.toStdString();
        }

        const TRun sorted = Execute(QStringLiteral("tv_sort"), {guide});
        EXPECT_EQ(sorted.ExitCode, 0) << sorted.Err.toStdString();
        EXPECT_EQ(programmes(sorted.Out), written);
        const TRun text = Execute(QStringLiteral("tv_to_text"), {guide});
        EXPECT_EQ(text.ExitCode, 0) << text.Err.toStdString();
        EXPECT_FALSE(text.Err.contains(QStringLiteral(" at /usr/"))) << text.Err.toStdString();
        for (const auto& [channel, count] : written) {
            SCOPED_TRACE(channel.toStdString());
            const TRun picked = Execute(QStringLiteral("tv_grep"), {"--channel-id", channel, guide});
            EXPECT_EQ(picked.ExitCode, 0) << picked.Err.toStdString();
            EXPECT_EQ(programmes(picked.Out), (std::map<QString, int>{{channel, count}}));
        }
    }
}

} // namespace

namespace {

// The package's service grabs the window program's grab file: the server is then the settings
// file's, the guide the same as from a configuration of that server and those channels.
TEST_F(GrabberRunTest, AGrabFileTakesTheServerOfTheSettingsFile)
{
    const TSimServer server({"--today"});
    const QByteArray channels = "[Channels]\r\n562954315180093=Das Erste HD\\ARD\\Astra 19.2°E\r\n";
    const QString settings = Path("tvlistor.ini");
    const QString grabFile = Path("channels.grab");
    TempDirTest::WriteBytes(grabFile, "\xEF\xBB\xBF" + channels);
    TempDirTest::WriteBytes(Path("grabber.conf"), QStringLiteral("[Server]\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(server.Port()).toUtf8() + channels);
    ::chmod(QFile::encodeName(Path("grabber.conf")).constData(), 0600);
    const auto writeSettings = [&](int port) {
        TempDirTest::WriteBytes(settings, QStringLiteral("[Globals]\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(port).toUtf8());
    };
    writeSettings(server.Port());

    const TRun fromGrabFile = Run({"--settings", settings, "--config-file", grabFile, "--days", "1", "--offset", "1", "--quiet"});
    ASSERT_EQ(fromGrabFile.ExitCode, 0) << fromGrabFile.Err.toStdString();
    EXPECT_EQ(fromGrabFile.Err, QString());
    EXPECT_TRUE(fromGrabFile.Out.contains("<programme ")) << fromGrabFile.Out.toStdString();
    EXPECT_EQ(fromGrabFile.Out, Run({"--config-file", Path("grabber.conf"), "--days", "1", "--offset", "1", "--quiet"}).Out);

    // A configuration names its own server: a settings file beside it would not be read.
    const TRun both = Run({"--settings", settings, "--config-file", Path("grabber.conf")});
    EXPECT_EQ(both.ExitCode, 1);
    EXPECT_EQ(both.Err, "tv_grab_zz_tvlistor: --settings is not an option of the grabber; use --config-file FILE.\n");

    // Hints name the file whose keys to check.
    writeSettings(PortNobodyListensOn());
    const TRun down = Run({"--settings", settings, "--config-file", grabFile, "--quiet"});
    EXPECT_EQ(down.ExitCode, 1);
    EXPECT_TRUE(down.Err.endsWith("IP and Port in " + settings + " name it.\n")) << down.Err.toStdString();
}

// Back-ends show a channel's logo and number from its channel element, never the login; without
// the server's channel list the guide is still written, without them, and the run says why.
TEST_F(GrabberRunTest, ChannelElementsCarryTheServersLogosAndNumbers)
{
    const auto grab = [this](const TSimServer& server, const QString& login) {
        TempDirTest::WriteBytes(Path("grabber.conf"), QStringLiteral("[Server]\r\nIP=127.0.0.1\r\nPort=%1\r\n%2[Channels]\r\n"
                                                                     "562954315180093=Das Erste HD\\ARD\\Astra 19.2°E\r\n"
                                                                     "562954320554844=arte HD\\ARD\\Astra 19.2°E\r\n")
                                                          .arg(server.Port())
                                                          .arg(login)
                                                          .toUtf8());
        ::chmod(QFile::encodeName(Path("grabber.conf")).constData(), 0600);
        QFile::remove(Path("guide.xml"));
        return Run({"--config-file", Path("grabber.conf"), "--days", "1", "--offset", "1", "--quiet", "--output", Path("guide.xml")});
    };
    const TSimServer server({"--today", "--user", "tv", "--password", "secret"});
    const TRun run = grab(server, QStringLiteral("UserName=tv\r\nPassword=secret\r\n"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, QString());
    const QByteArray guide = TempDirTest::ReadBytes(Path("guide.xml"));
    const QByteArray logos = "http://127.0.0.1:" + QByteArray::number(server.Port()) + "/Logos/";
    EXPECT_TRUE(guide.contains("<display-name>Das Erste HD\\ARD\\Astra 19.2°E</display-name>\r\n    <display-name>1</display-name>\r\n"
                               "    <icon src=\"" + logos + "das%20erste%20hd.png\"/>\r\n  </channel>")) << guide.toStdString();
    EXPECT_TRUE(guide.contains("<display-name>2</display-name>\r\n    <icon src=\"" + logos + "arte%20hd.png\"/>\r\n"));
    EXPECT_FALSE(guide.contains("secret"));
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (!xmllint.isEmpty()) {
        const TRun dtd = Execute(xmllint, {"--noout", "--dtdvalid", "/usr/share/xmltv/xmltv.dtd", Path("guide.xml")});
        EXPECT_EQ(dtd.ExitCode, 0) << dtd.Err.toStdString();
    }

    const TSimServer listless({"--today", "--fault", "api/getchannelsxml.html=status:500"});
    const TRun without = grab(listless, {});
    ASSERT_EQ(without.ExitCode, 0) << without.Err.toStdString();
    EXPECT_EQ(without.Err, "tv_grab_zz_tvlistor: the server's channel list could not be read (status 500): the guide has no "
                           "logos or channel numbers.\n");
    const QByteArray plain = TempDirTest::ReadBytes(Path("guide.xml"));
    EXPECT_EQ(plain.count("<channel id="), 2);
    EXPECT_FALSE(plain.contains("<icon ") || plain.contains("<display-name>1<"));
}

// Each channel is asked for once, for the whole window of days (start= its first midnight, end= the
// midnight after its last day; at most 64 days), and gives only the programmes that start in it. A
// channel that answers nothing on a kept connection is asked once more, on one of its own.
TEST_F(GrabberRunTest, EachChannelIsAskedForOnceForTheWholeWindow)
{
    const TSimServer server({"--today"});
    WriteConfigOfFourChannels(DefaultConfig(), server.Port());
    const QStringList keys{"562954315180093", "562954320554844", "562954318737457", "562954320948981"};
    const QDate first = QDate::currentDate().addDays(1);
    const struct {
        QStringList Arguments;
        int Days;
    } cases[] = {
        {{"--days", "3", "--offset", "1", "--output", Path("guide.xml")}, 3},
        {{"--days", "100000", "--offset", "1", "--output", Path("guide.xml")}, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Days);
        const qsizetype before = server.RequestLines().size();
        const TRun run = Run(c.Arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QByteArray guide = TempDirTest::ReadBytes(Path("guide.xml"));
        EXPECT_EQ(run.Err, QStringLiteral("tv_grab_zz_tvlistor: %1 programmes of 3 channels written to %2\n")
                               .arg(guide.count("<programme "))
                               .arg(Path("guide.xml")));
        const QStringList epgRequests = server.RequestLines().mid(before).filter(QStringLiteral("/api/epg.html?"));
        const QString window = QStringLiteral("&start=%1&end=%2")
                                   .arg(QString::number(QDate(1899, 12, 30).daysTo(first)),
                                        QString::number(QDate(1899, 12, 30).daysTo(first.addDays(c.Days))));
        EXPECT_EQ(epgRequests.filter(window).size(), epgRequests.size()) << server.RequestLog().toStdString();
        for (const QString& key : keys)
            EXPECT_EQ(epgRequests.filter(QStringLiteral("channel=%1&").arg(EPGRequestChannelNumber(key.toLongLong(), deDVB))).size(),
                      key == keys.last() ? 2 : 1)
                << key.toStdString() << " " << server.RequestLog().toStdString();
        QSet<QString> days;
        for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("<programme start=\"(\\d{8})")).globalMatch(QString::fromUtf8(guide)))
            days.insert(m.captured(1));
        for (const QString& day : days) {
            const QDate date = QDate::fromString(day, QStringLiteral("yyyyMMdd"));
            EXPECT_TRUE(date >= first && date < first.addDays(c.Days)) << day.toStdString();
        }
        EXPECT_EQ(days.size(), c.Days) << "the stand-in's sample runs daily";
    }
}

// A channel whose request fails is left out with a line on standard error, and the rest of the
// guide is written; only when no channel could be fetched does the grab fail.
TEST_F(GrabberRunTest, AChannelWhoseRequestFailsIsLeftOut)
{
    const TSimServer server({"--today", "--fault", "api/epg.html?channel=432908518548122460=status:503"});
    WriteConfigOfFourChannels(DefaultConfig(), server.Port());
    for (const QStringList& quiet : {QStringList{}, QStringList{"--quiet"}}) {
        const TRun run = Run(quiet + QStringList{"--days", "2", "--output", Path("guide.xml")});
        EXPECT_EQ(run.ExitCode, 0);
        const QByteArray guide = TempDirTest::ReadBytes(Path("guide.xml"));
        const QString leftOut = QStringLiteral("tv_grab_zz_tvlistor: channel Second (562954320554844) left out: Get Error: 503 failed. "
                                               "GetLastError = 0\n");
        EXPECT_EQ(run.Err, quiet.isEmpty() ? leftOut
                                           + QStringLiteral("tv_grab_zz_tvlistor: %1 programmes of 2 channels written to %2\n")
                                                 .arg(guide.count("<programme "))
                                                 .arg(Path("guide.xml"))
                                           : leftOut);
        EXPECT_FALSE(guide.contains("562954320554844.DMS"));
        EXPECT_TRUE(guide.contains("<channel id=\"562954315180093.DMS\">"));
        EXPECT_TRUE(guide.contains("<channel id=\"562954318737457.DMS\">"));
    }
}

// SIGTERM, SIGINT and SIGQUIT end a grab within a second or two, waiting on the server or not:
// exit 1, one line, and no part of the guide left behind.
TEST_F(GrabberRunTest, StopSignalsEndAGrabAndLeaveNothing)
{
    const TSimServer server({"--today", "--fault", "api/epg.html=delay:60000"});
    WriteConfigOfFourChannels(DefaultConfig(), server.Port());
    const QStringList before = Entries();
    for (const int signal : {SIGTERM, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const qsizetype asked = server.RequestLines().size();
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(Grabber(), {"--days", "2", "--output", Path("guide.xml")});
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.RequestLines().size() > asked; }, 30000));
        QElapsedTimer elapsed;
        elapsed.start();
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_LT(elapsed.elapsed(), 5000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError(), "tv_grab_zz_tvlistor: Aborted by user\n");
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
        EXPECT_EQ(Entries(), before);
    }
}

// Ctrl+\, Ctrl+C or a SIGTERM at the password question, on a real terminal: the echo is back on
// when the run is over, and nothing is written.
TEST_F(GrabberRunTest, InterruptedPasswordQuestionGivesTheEchoBack)
{
    const QByteArray program = QFile::encodeName(Grabber());
    const QByteArray config = QFile::encodeName(Path("grabber.conf"));
    const QByteArray home = "HOME=" + QFile::encodeName(Home());
    char* const environment[] = {const_cast<char*>(home.constData()), const_cast<char*>("LC_ALL=C"), nullptr};
    const struct {
        const char* Name;
        char Key;      // typed on the terminal; 0: SIGTERM sent instead
        int Signal;
    } cases[] = {{"Ctrl+\\", '\x1c', SIGQUIT}, {"Ctrl+C", '\x03', SIGINT}, {"SIGTERM", 0, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int terminal = -1;
        const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::execle(program.constData(), program.constData(), "--configure", "--config-file", config.constData(), nullptr,
                     environment);
            ::_exit(127);
        }
        const QByteArray answers = "\n\n\n";
        ASSERT_EQ(::write(terminal, answers.constData(), static_cast<size_t>(answers.size())), answers.size());
        QByteArray shown;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!shown.contains("Password") && std::chrono::steady_clock::now() < deadline) {
            char buffer[256];
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got <= 0)
                break;
            shown.append(buffer, got);
        }
        ASSERT_TRUE(shown.contains("Password")) << shown.toStdString();
        // The question is on the terminal; the echo goes off just before the answer is read.
        struct termios settings {};
        for (int i = 0; i < 3000 && ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(settings.c_lflag & ECHO, tcflag_t{0}) << "the echo was never turned off";
        if (c.Key != 0)
            ASSERT_EQ(::write(terminal, &c.Key, 1), 1);
        else
            ::kill(child, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 3000 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "still running";
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.Signal);
        ASSERT_EQ(::tcgetattr(terminal, &settings), 0);
        EXPECT_NE(settings.c_lflag & ECHO, tcflag_t{0});
        ::close(terminal);
        EXPECT_FALSE(QFileInfo::exists(Path("grabber.conf")));
    }
}

} // namespace
