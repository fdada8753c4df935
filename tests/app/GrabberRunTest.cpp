// The XMLTV grabber face end to end: the real executable called as tv_grab_zz_tvlistor, against
// the stand-in server, judged by XMLTV's own tools where they are installed.

#include "support/SimServer.h"
#include "support/TempDir.h"
#include "support/XmltvValidator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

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
    }

    static int PortNobodyListensOn()
    {
        const TSimServer gone;
        return gone.Port();
    }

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
        {{"--version"}, 0, "tv_grab_zz_tvlistor 0.1.1.1\n", ""},
        {{"--help"}, 0, "Usage: tv_grab_zz_tvlistor [--config-file FILE] ...", ""},
        {{"-description"}, 0, "DVBViewer Media Server (Tvlistor)\n", ""},
        {{"--ahdmegkeja"}, 1, "", "tv_grab_zz_tvlistor: Unknown option 'ahdmegkeja'.\n\nUsage: tv_grab_zz_tvlistor"},
        {{"--days", "0"}, 1, "", "--days takes a whole number of days from 1 on\n\nUsage:"},
        {{"--days", "x"}, 1, "", "--days takes"},
        {{"--offset", "1.5"}, 1, "", "--offset takes a whole number of days\n"},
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
    const QString favourites = "562954315180093=Das Erste HD\\Nachrichten & Info\\Favourites\r\n"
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
        // A new file offers the favourites.
        {"defaults", "\n" + port + "\n", "UserName=\r\nPassword=\r\nEPGType=0\r\n", favourites},
        {"all", "127.0.0.1\r\n" + port + "\r\nme\r\nsecret word\r\n1\r\nall\r\n", "UserName=me\r\nPassword=secret word\r\nEPGType=1\r\n", allChannels},
        // The file now holds every channel: keep all but the first, and the rest of the settings.
        {"defaults kept", "\n\n\n\n\nno\n", "UserName=me\r\nPassword=secret word\r\nEPGType=1\r\n", allChannels.section("\r\n", 1)},
        {"cleared and asked again", "\n\n-\n-\nMHW\n2\nyes\nnone\n", "UserName=\r\nPassword=\r\nEPGType=2\r\n",
         "562954315180093=Das Erste HD\\Nachrichten & Info\\Favourites\r\n"},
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
                                                    "2.1.6.0\nGrab Das Erste HD\\Nachrichten & Info\\Favourites? yes, no, all, none [yes]: ")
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
         QStringLiteral("No reply from the media server at http://127.0.0.1:%1/ (Couldn't connect to server): check that the "
                        "server is running and that IP and Port in %2 name it.").arg(down).arg(config)},
        {"refused", guarded.Port(), "UserName=tv\r\nPassword=wrong",
         QStringLiteral("The media server at http://tv@127.0.0.1:%1/ refused the user name and password (401): check "
                        "UserName and Password in %2.").arg(guarded.Port()).arg(config)},
        {"bad kind", down, "EPGType=3", QStringLiteral("EPGType in %1 must be 0, 1 or 2.").arg(config)},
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
                                   "    <display-name>Das Erste HD\\Nachrichten &amp; Info\\Favourites</display-name>\r\n  </channel>\r\n"));
    EXPECT_EQ(run.Out.count("<channel id="), 7);
    EXPECT_TRUE(run.Out.contains("<display-name>Sport1</display-name>\r\n    <display-name>Sport1\\Sky &amp; Co\\Astra 19.2°E</display-name>"));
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
        EXPECT_EQ(validation->ExitCode, 0) << validation->Report.toStdString();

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
