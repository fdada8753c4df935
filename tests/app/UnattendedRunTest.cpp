// The unattended face end to end: the real tvlistor executable against the stand-in server.

#include "base/MemIniFile.h"
#include "epg/DMSEpgReaders.h"
#include "server/HttpGet.h"

#include "support/CannedServer.h"
#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string_view>
#include <unistd.h>

// Readable failure messages for Qt's text types.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QByteArray bom("\xEF\xBB\xBF");
const QString dasErste = QStringLiteral("562954315180093");
const QString sport1 = QStringLiteral("562954320948981"); // no EPG in the sample data

// A program folder of its own per test: the executable (hard-linked, so that it finds its own
// settings file here), the genre file, a settings file naming the server, and grab files.
class UnattendedRunTest : public ::testing::Test {
protected:
    UnattendedRunTest() : FFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/run-XXXXXX"))
    {
        const QString bin = QCoreApplication::applicationDirPath() + u'/';
        if (::link(QFile::encodeName(bin + "tvlistor").constData(), QFile::encodeName(Path("tvlistor")).constData()) != 0)
            QFile::copy(bin + "tvlistor", Path("tvlistor"));
        QFile::copy(bin + "EnglishGenres.lng", Path("EnglishGenres.lng"));
    }

    QString Path(const QString& name) const { return FFolder.path() + u'/' + name; }
    QString Folder() const { return FFolder.path() + u'/'; }

    void WriteSettings(int port) { TempDirTest::WriteBytes(Path("tvlistor.ini"), QStringLiteral("[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(port).toUtf8()); }

    // A grab file as the program writes it, one "key=display text" per entry.
    void WriteGrabFile(const QString& name, const QStringList& entries)
    {
        QByteArray text = bom + "[Channels]\r\n";
        for (const QString& entry : entries)
            text += entry.toUtf8() + "\r\n";
        TempDirTest::WriteBytes(Path(name), text + "\r\n");
    }

    QProcess* Start(const QStringList& arguments, const QStringList& environment = {})
    {
        auto* process = new QProcess();
        FProcesses.emplace_back(process);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TZ", "Europe/Berlin");
        for (const QString& pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(FFolder.path());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(Path("tvlistor"), arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    static int Finish(QProcess* process)
    {
        EXPECT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        return process->exitCode();
    }

    int Run(const QStringList& arguments, const QStringList& environment = {})
    {
        return Finish(Start(arguments, environment));
    }

    // The run log's lines, time stamps removed; the BOM and CR LF checked on the way.
    QStringList LogLines(const QString& grabFile) const
    {
        const QByteArray bytes = TempDirTest::ReadBytes(Path(grabFile + ".LOG"));
        EXPECT_TRUE(bytes.startsWith(bom)) << grabFile.toStdString();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QString text = QString::fromUtf8(bytes.mid(3));
        text.chop(2);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}   "));
        for (QString& line : lines)
            line.remove(stamp);
        return lines;
    }

    static void WaitForFile(const QString& fileName)
    {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(fileName) && timer.elapsed() < 20000)
            QThread::msleep(5);
        ASSERT_TRUE(QFile::exists(fileName)) << fileName.toStdString();
    }

private:
    QTemporaryDir FFolder;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

QByteArray ConvertedReply(const TSimServer& server, const QString& epgId)
{
    const TMemIniFile genres(QCoreApplication::applicationDirPath() + "/EnglishGenres.lng");
    TDMSEpgToXmltv converter(genres);
    converter.ParseUTF8String(HttpGet(server.BaseURL() + "api/epg.html?lvl=2&channel=" + QString::number(epgId.toLongLong() | (6LL << 56))));
    return converter.Output();
}

TEST_F(UnattendedRunTest, SmallGrabWritesTheDocumentAndTheLog)
{
    const TSimServer server({"--today"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=Das Erste HD\\ARD\\Astra 19.2°E", sport1 + "=Sport1 & <HD>\\Sky & Co\\Astra"});
    const QByteArray settingsBefore = TempDirTest::ReadBytes(Path("tvlistor.ini"));

    qputenv("TZ", "Europe/Berlin");
    const QByteArray programmes = ConvertedReply(server, dasErste);
    ASSERT_TRUE(programmes.contains("    <title>Tagesschau</title>\r\n"));
    ASSERT_TRUE(programmes.contains("    <category lang=\"en\">News/Current affairs</category>\r\n"));

    ASSERT_EQ(Run({"a.grab", "out.xml"}), 0);
    const QByteArray expected = bom
        + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
          "<tv generator-info-name=\"Tvlistor\" source-info-name=\"DVBViewer Media Server\">\r\n"
          "  <channel id=\"562954315180093.DMS\">\r\n"
          "    <display-name>Das Erste HD\\ARD\\Astra 19.2°E</display-name>\r\n"
          "  </channel>\r\n"
          "  <channel id=\"562954320948981.DMS\">\r\n"
          "    <display-name>Sport1 &amp; &lt;HD&gt;\\Sky &amp; Co\\Astra</display-name>\r\n"
          "  </channel>\r\n"
        + programmes + "</tv>\r\n";
    EXPECT_EQ(QString::fromUtf8(TempDirTest::ReadBytes(Path("out.xml"))), QString::fromUtf8(expected));

    const QString folder = Folder();
    EXPECT_EQ(LogLines("a.grab"), (QStringList{
                                      "GrabFile: " + folder + "a.grab",
                                      "DestFile: " + folder + "out.xml",
                                      "Grab type: DVB",
                                      "Tvlistor 0.1.1.1",
                                      folder + "out.xml.writing created",
                                      "Writing <channel> Section",
                                      "GRAB LOG:",
                                      "EPG type: DVB",
                                      "432908518542747709=Das Erste HD\\ARD\\Astra 19.2°E",
                                      "EMPTY: 432908518548516597=Sport1 & <HD>\\Sky & Co\\Astra",
                                      folder + "out.xml.writing renamed to " + folder + "out.xml",
                                      "Success!",
                                  }));
    // An unattended run reads the settings file and never writes it.
    EXPECT_EQ(TempDirTest::ReadBytes(Path("tvlistor.ini")), settingsBefore);

    // A second run replaces the older document and says so.
    ASSERT_EQ(Run({"a.grab", "out.xml"}), 0);
    const QStringList again = LogLines("a.grab");
    EXPECT_EQ(again.mid(again.size() - 3), (QStringList{folder + "out.xml deleted",
                                                        folder + "out.xml.writing renamed to " + folder + "out.xml",
                                                        "Success!"}));
}

TEST_F(UnattendedRunTest, OutputPassesTheXmltvValidator)
{
    const QString validator = QStandardPaths::findExecutable("tv_validate_file");
    if (validator.isEmpty())
        GTEST_SKIP() << "tv_validate_file is not installed (Debian package xmltv-util)";
    // Every programme has a title: the validator rejects a programme without one, or with an empty one.
    const TSimServer server({"--today", "--data", TVLISTOR_TEST_DATA_DIR "/app/data/xmltv-valid"});
    WriteSettings(server.Port());
    // Display text that needs every escape.
    const QStringList entries{dasErste + "=Das \"Erste\" <HD> & 'Co' 𝕏\\ARD\\Astra 19.2°E"};
    WriteGrabFile("a.grab", entries);
    ASSERT_EQ(Run({"a.grab", "out.xml"}), 0);

    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XMLTV_SUPPLEMENT", "/usr/share/xmltv");
    check.setProcessEnvironment(env);
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(validator, {Path("out.xml")});
    ASSERT_TRUE(check.waitForFinished(120000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
}

TEST_F(UnattendedRunTest, ArgumentChecks)
{
    const TSimServer server;
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {});
    QDir(Folder()).mkdir("sub");
    WriteGrabFile("sub/r.grab", {});
    const QString f = Folder();
    const struct {
        QStringList arguments;
        QString logName;
        QStringList lines; // the checks' lines, before any grab line
        int exitCode;
    } cases[] = {
        {{"a.grab", "out.xml", "1"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: MHW"}, 0},
        {{"a.grab", "out.xml", "2"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: Extern"}, 0},
        {{"a.grab", "out.xml", "3"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: DVB"}, 0},
        {{"a.grab", "out.xml", "-1"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: DVB"}, 0},
        {{"a.grab", "out.xml", "x"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: DVB"}, 0},
        {{"a.grab", "out.xml", "1", "z"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: DVB"}, 0},
        // A relative folder is taken from the current directory, not the program folder.
        {{"sub/r.grab", "sub/out.xml"}, "sub/r.grab", {"GrabFile: sub/r.grab", "DestFile: sub/out.xml", "Grab type: DVB"}, 0},
        {{"a.grab"}, "a.grab",
         {"GrabFile: " + f + "a.grab", "DestFile: " + f, "NO DESTINATION FILE NAME ERROR!!!!!", "Grab type: DVB"}, 1},
        {{"missing.grab"}, "missing.grab",
         {"GrabFile: " + f + "missing.grab", f + "missing.grab  NOT FOUND ERROR!!!!", "DestFile: " + f,
          "NO DESTINATION FILE NAME ERROR!!!!!", "Grab type: DVB"}, 1},
        {{"", "out.xml"}, "", {"GrabFile: " + f, f + "  NOT FOUND ERROR!!!!", "DestFile: " + f + "out.xml", "Grab type: DVB"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QFile::remove(Path(c.logName + ".LOG"));
        EXPECT_EQ(Run(c.arguments), c.exitCode);
        const QStringList lines = LogLines(c.logName);
        EXPECT_EQ(lines.mid(0, c.lines.size()), c.lines);
        if (c.exitCode != 0)
            EXPECT_EQ(lines.size(), c.lines.size()) << "no grab after a failed check";
        else
            EXPECT_EQ(lines.last(), "Success!");
    }
    // The kind chosen is the one requested: the request numbers' top byte is 5 (MHW) here.
    WriteGrabFile("a.grab", {"100=x"});
    ASSERT_EQ(Run({"a.grab", "out.xml", "1"}), 0);
    EXPECT_TRUE(server.RequestLog().contains("GET /api/epg.html?lvl=2&channel=360287970189639780&start="));
}

TEST_F(UnattendedRunTest, MissingSettingsFileEndsTheRunBeforeTheGrab)
{
    WriteGrabFile("a.grab", {dasErste + "=x"});
    EXPECT_EQ(Run({"a.grab", "out.xml"}), 1);
    EXPECT_EQ(LogLines("a.grab").last(), Folder() + "tvlistor.ini not found");
    EXPECT_FALSE(QFile::exists(Path("out.xml")));
    EXPECT_FALSE(QFile::exists(Path("tvlistor.ini")));
}

TEST_F(UnattendedRunTest, HelpAndVersionTouchNoFile)
{
    const QStringList before = QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString option : {"-h", "--help", "--version"}) {
        QProcess* process = Start({option});
        EXPECT_EQ(Finish(process), 0);
        const QString out = QString::fromUtf8(process->readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(option == QStringLiteral("--version") ? "Tvlistor 0.1.1.1" : "Usage: tvlistor")) << out.toStdString();
    }
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(UnattendedRunTest, FailedGrabKeepsTheOldDocumentAndLeavesNoTemporaryFile)
{
    const QByteArray oldDocument = "old document";
    const struct {
        const char* name;
        QStringList serverArguments;
        QStringList entries;
        QString destination;
        QString errorLine; // the log's last line starts with it
    } cases[] = {
        {"401", {"--user", "u", "--password", "p"}, {dasErste + "=x"}, "out.xml",
         "ERROR: MESSAGE:  Exception:Get Error: 401 failed. GetLastError = "},
        {"404", {"--fault", "api/epg.html=status:404"}, {dasErste + "=x"}, "out.xml",
         "ERROR: MESSAGE:  Exception:Get Error: 404 failed. GetLastError = "},
        {"cut body", {"--fault", "api/epg.html=cut:20"}, {dasErste + "=x"}, "out.xml",
         "ERROR: MESSAGE:  Exception:Get Error: InternetReadFile failed. GetLastError = "},
        {"malformed", {"--fault", "api/epg.html=malformed"}, {dasErste + "=x"}, "out.xml",
         "ERROR: MESSAGE:  Exception:XML Error:"},
        {"bad key", {}, {sport1 + "=fine", "12a=bad"}, "out.xml",
         "ERROR: MESSAGE:  EConvertError:''12a'' is not a valid integer value"},
        {"missing folder", {}, {sport1 + "=x"}, "nofolder/out.xml", "ERROR: MESSAGE:  EFCreateError:Cannot create file \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSimServer server(c.serverArguments);
        WriteSettings(server.Port());
        WriteGrabFile("a.grab", c.entries);
        TempDirTest::WriteBytes(Path("out.xml"), oldDocument);
        EXPECT_EQ(Run({"a.grab", c.destination}), 1);
        EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")), oldDocument);
        EXPECT_FALSE(QFile::exists(Path(c.destination + ".writing")));
        // An error message may span lines (the parser's does), so look for where it starts.
        const QStringList lines = LogLines("a.grab");
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.startsWith(c.errorLine); }))
            << lines.join('\n').toStdString();
    }

    // Server down: nothing listens on the port any more.
    int port;
    {
        const TSimServer gone;
        port = gone.Port();
    }
    WriteSettings(port);
    WriteGrabFile("a.grab", {dasErste + "=x"});
    EXPECT_EQ(Run({"a.grab", "out.xml"}), 1);
    EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")), oldDocument);
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
    const QStringList lines = LogLines("a.grab");
    EXPECT_EQ(lines.mid(lines.size() - 2, 1), QStringList{Folder() + "out.xml.writing deleted"});
    EXPECT_TRUE(lines.last().startsWith("ERROR: MESSAGE:  Exception:Get Error: HttpQueryInfo failed. GetLastError = 7"))
        << lines.last().toStdString();
}

// A whole HTTP reply as a server that closes the connection after it sends it.
QByteArray Reply200(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

const QByteArray epgHead = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<epg Ver=\"1\">\r\n";
const QByteArray oneProgramme = " <programme start=\"20131027013000\" stop=\"20131027023000\" channel=\"1\">\r\n"
                                "  <titles><title>One</title></titles>\r\n </programme>\r\n";

TEST_F(UnattendedRunTest, AReplyThatBreaksOffInsideAProgrammeFailsTheGrab)
{
    const QByteArray reply = epgHead + oneProgramme + oneProgramme + "</epg>\r\n";
    const auto upTo = [&reply](const char* end) { return reply.left(reply.indexOf(end) + qstrlen(end)); };
    const QByteArray eof = "ERROR: MESSAGE:  Exception:XML Error:Unexpected EOF";
    const struct {
        const char* name;
        QByteArray response;
        int exitCode;
        QByteArray lastLine;
    } cases[] = {
        {"closed early without Content-Length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + upTo("</title>"), 1, eof},
        {"Content-Length shorter than the body",
         "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(upTo("</titles>").size()) + "\r\n\r\n" + reply, 1, eof},
        {"a line end after the last tag", Reply200(upTo("</titles>\r\n")), 1, eof},
        {"after a programme start tag", Reply200(upTo("channel=\"1\">")), 1, eof},
        // A closed programme is whole, even when the root's end tag is missing.
        {"after a closed programme", Reply200(upTo("</programme>")), 0, "Success!"},
    };
    WriteGrabFile("a.grab", {"100=x"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TCannedServer server(c.response);
        WriteSettings(server.Port());
        TempDirTest::WriteBytes(Path("out.xml"), "old document");
        EXPECT_EQ(Run({"a.grab", "out.xml"}), c.exitCode);
        EXPECT_EQ(LogLines("a.grab").last(), QString::fromUtf8(c.lastLine));
        EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
        const QByteArray document = TempDirTest::ReadBytes(Path("out.xml"));
        if (c.exitCode != 0)
            EXPECT_EQ(document, "old document");
        else
            EXPECT_TRUE(document.endsWith("    <title>One</title>\r\n  </programme>\r\n</tv>\r\n")) << document.toStdString();
    }

    // The stand-in server's cut announces the whole body: the fetch itself fails.
    const TSimServer server({"--today", "--fault", "api/epg.html=cut:400"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=x"});
    TempDirTest::WriteBytes(Path("out.xml"), "old document");
    EXPECT_EQ(Run({"a.grab", "out.xml"}), 1);
    EXPECT_EQ(LogLines("a.grab").last(), "ERROR: MESSAGE:  Exception:Get Error: InternetReadFile failed. GetLastError = 18");
    EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")), "old document");
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
}

TEST_F(UnattendedRunTest, HostileRepliesStillGiveAWellFormedGuide)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    // A title cut inside a character, bytes that are never UTF-8, characters XML forbids, a bare
    // "&", references a document without entity declarations cannot hold, "]]>" in text, a CDATA
    // section inside a text, and markup characters in an attribute value.
    using namespace std::string_view_literals;
    static constexpr std::string_view programmeText =
        " <programme start=\"20130417200000\" stop=\"20130417211500\" channel=\"1\">\r\n"
        "  <titles><title>Caf\xC3</title></titles>\r\n"
        "  <descriptions><description>Tab\tbell\x07 nul\0 AT&T &nbsp;&eacute;&nosuch; &#1;&#xD83D;&#xDE00; ]]> \xFF\xFE."
        "</description></descriptions>\r\n"
        " </programme>\r\n"
        " <programme start=\"20130417211500\" stop=\"20130417220000\" channel='1\"2<3&amp;'>\r\n"
        "  <titles><title>First<![CDATA[ & second]]>, third</title></titles>\r\n"
        " </programme>\r\n"sv;
    const QByteArray programmes(programmeText.data(), static_cast<qsizetype>(programmeText.size()));
    const QByteArray expected = QByteArray(
        "  <programme start=\"20130417200000 +0200\" stop=\"20130417211500 +0200\" channel=\"1.DMS\">\r\n"
        "    <title>Caf\xEF\xBF\xBD</title>\r\n"
        "    <desc>Tab\tbell nul AT&amp;T \xC2\xA0\xC3\xA9&amp;nosuch; \xF0\x9F\x98\x80 ]]&gt; \xEF\xBF\xBD\xEF\xBF\xBD.</desc>\r\n"
        "  </programme>\r\n"
        "  <programme start=\"20130417211500 +0200\" stop=\"20130417220000 +0200\" channel=\"1&quot;2&lt;3&amp;.DMS\">\r\n"
        "    <title>First &amp; second, third</title>\r\n"
        "  </programme>\r\n");
    WriteGrabFile("a.grab", {"100=x"});
    // With and without a line end after the last tag: a stray byte swallowed the markup after it
    // either way.
    for (const QByteArray& reply : {epgHead + programmes + "</epg>\r\n", epgHead + programmes + "</epg>"}) {
        SCOPED_TRACE(reply.right(8).toStdString());
        const TCannedServer server(Reply200(reply));
        WriteSettings(server.Port());
        ASSERT_EQ(Run({"a.grab", "out.xml"}), 0);
        const QByteArray document = TempDirTest::ReadBytes(Path("out.xml"));
        EXPECT_TRUE(document.endsWith("  </channel>\r\n" + expected + "</tv>\r\n")) << document.toStdString();

        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(xmllint, {"--noout", Path("out.xml")});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    }
}

TEST_F(UnattendedRunTest, ParserMessagesQuoteTheReplyOnlyAsAShortEscapedExcerpt)
{
    const QByteArray doctype = "ERROR: MESSAGE:  Exception:XML Error:\"DOCTYPE\" expected, but \"";
    const struct {
        QByteArray reply;
        QByteArray lastLine;
    } cases[] = {
        {"<!X\r\nSuccess!\r\n", doctype + "X\\r\\nSuccess!\\r\\n\" found"},
        // References in the quote are decoded, and then shown escaped as well.
        {"<!X&#13;&#10;Success!&#13;&#10;", doctype + "X\\r\\nSuccess!\\r\\n\" found"},
        {"<epg><!X\r\nSuccess!", "ERROR: MESSAGE:  Exception:XML Error:![CDATA[ expected, but \"!X\\r\\nSucc\" found"},
        {"<!" + QByteArray(1'000'000, 'a'), doctype + QByteArray(40, 'a') + "...\" found"},
    };
    WriteGrabFile("a.grab", {"100=x"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.left(20).toStdString());
        const TCannedServer server(Reply200(c.reply));
        WriteSettings(server.Port());
        EXPECT_EQ(Run({"a.grab", "out.xml"}), 1);
        const QStringList lines = LogLines("a.grab");
        EXPECT_EQ(lines.last(), QString::fromUtf8(c.lastLine));
        EXPECT_FALSE(lines.contains("Success!"));
        EXPECT_LT(QFileInfo(Path("a.grab.LOG")).size(), 4096);
    }
}

TEST_F(UnattendedRunTest, DeepNestingFailsTheGrabWithAParseError)
{
    QByteArray reply = "<epg><programme start=\"20130417200000\" stop=\"20130417211500\">";
    for (int i = 0; i < 100'000; ++i)
        reply += "<a>";
    const TCannedServer server(Reply200(reply));
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"100=x"});
    TempDirTest::WriteBytes(Path("out.xml"), "old document");
    EXPECT_EQ(Run({"a.grab", "out.xml"}), 1);
    const QStringList lines = LogLines("a.grab");
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{"ERROR: MESSAGE:  Exception:XML Error:The document is not wellformed!",
                                                        "Elements are nested deeper than 1000 levels."}));
    EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")), "old document");
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
}

TEST_F(UnattendedRunTest, ProxyListsWithoutAnHttpEntryGoDirect)
{
    int deadPort;
    {
        const TSimServer gone;
        deadPort = gone.Port();
    }
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(deadPort);
    const TSimServer server;
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"100=x"});
    const struct {
        QString proxy;
        QString noProxy;
        QString lastLine;
    } cases[] = {
        {"http=;https=" + dead, "", "Success!"},
        {"ftp=f:21", "", "Success!"},
        {"FTP=" + dead + " HTTPS=" + dead, "", "Success!"},
        // A proxy that is named is taken, unless no_proxy keeps the server's host off it.
        {"https=" + dead + ";http=" + dead, "", "ERROR: MESSAGE:  Exception:Get Error: HttpQueryInfo failed. GetLastError = 7"},
        {"https=" + dead + ";http=" + dead, "127.0.0.1", "Success!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.proxy + " no_proxy=" + c.noProxy).toStdString());
        EXPECT_EQ(Run({"a.grab", "out.xml"}, {"http_proxy=" + c.proxy, "no_proxy=" + c.noProxy, "NO_PROXY=" + c.noProxy}),
                  c.lastLine == "Success!" ? 0 : 1);
        EXPECT_EQ(LogLines("a.grab").last(), c.lastLine);
    }
}

TEST_F(UnattendedRunTest, TwoRunsOnOneDestinationDoNotInterleave)
{
    const TSimServer server({"--today", "--fault", "api/epg.html=delay:700"});
    WriteSettings(server.Port());
    const QStringList entries{dasErste + "=one", sport1 + "=two", "100=three"};
    WriteGrabFile("a.grab", entries);
    WriteGrabFile("b.grab", entries);

    QProcess* first = Start({"a.grab", "out.xml"});
    WaitForFile(Path("out.xml.writing"));
    EXPECT_EQ(Run({"b.grab", "out.xml"}), 1);
    EXPECT_EQ(Finish(first), 0);

    const QStringList second = LogLines("b.grab");
    EXPECT_EQ(second.last(), "ERROR: MESSAGE:  EFCreateError:Cannot create file \"" + Folder()
                                 + "out.xml.writing\". Another grab is writing it.");
    EXPECT_EQ(LogLines("a.grab").last(), "Success!");
    const QByteArray document = TempDirTest::ReadBytes(Path("out.xml"));
    EXPECT_TRUE(document.startsWith(bom + "<?xml"));
    EXPECT_TRUE(document.endsWith("</tv>\r\n"));
    EXPECT_EQ(document.count("<tv "), 1);
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
}

TEST_F(UnattendedRunTest, SigtermCancelsLikeTheCancelButton)
{
    const TSimServer server({"--fault", "api/epg.html=delay:300"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=one", sport1 + "=two", "100=three", "200=four"});
    TempDirTest::WriteBytes(Path("out.xml"), "old document");

    QProcess* run = Start({"a.grab", "out.xml"});
    WaitForFile(Path("out.xml.writing"));
    ::kill(static_cast<pid_t>(run->processId()), SIGTERM);
    EXPECT_EQ(Finish(run), 1);

    EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")), "old document");
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
    const QStringList lines = LogLines("a.grab");
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{Folder() + "out.xml.writing deleted", "Aborted by user"}));
}

TEST_F(UnattendedRunTest, ShowsProgressOnATerminalOnly)
{
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed";
    const TSimServer server;
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"100=x"});

    // Standard error is a pipe here: nothing but the log file.
    QProcess piped;
    piped.setWorkingDirectory(Folder());
    piped.start(Path("tvlistor"), {"a.grab", "out.xml"});
    ASSERT_TRUE(piped.waitForFinished(60000));
    EXPECT_EQ(piped.exitCode(), 0);
    EXPECT_EQ(piped.readAllStandardError(), "");

    // Under a terminal every run-log line shows as it is added.
    QProcess terminal;
    terminal.setWorkingDirectory(Folder());
    terminal.start(script, {"-qec", Path("tvlistor") + " a.grab out.xml", "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(60000));
    EXPECT_EQ(terminal.exitCode(), 0);
    const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
    EXPECT_TRUE(shown.startsWith("GrabFile: " + Folder() + "a.grab")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Success!")) << shown.toStdString();
}

TEST_F(UnattendedRunTest, StartValueUsesTheLocaleDecimalSeparator)
{
    const TSimServer server;
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"100=x", "200=y"});
    ASSERT_EQ(Run({"a.grab", "out.xml"}, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}), 0);
    const QRegularExpression start(QStringLiteral("&start=(\\d+),(\\d+) HTTP"));
    QList<double> values;
    for (const QString& line : server.RequestLines())
        if (const auto match = start.match(line); match.hasMatch())
            values += (match.captured(1) + '.' + match.captured(2)).toDouble();
    ASSERT_EQ(values.size(), 2) << server.RequestLog().toStdString();
    EXPECT_LE(values[0], values[1]);
    EXPECT_NEAR(values[0], QDate(1899, 12, 30).daysTo(QDate::currentDate()) + 0.5, 0.6);
}

} // namespace
