// The unattended face end to end: the real tvlistor executable against the stand-in server.

#include "base/MemIniFile.h"
#include "base/Version.h"
#include "epg/DMSEpgReaders.h"
#include "server/EpgRequest.h"
#include "server/RequestNumber.h"
#include "server/HttpGet.h"

#include "support/CannedServer.h"
#include "support/ProgramFolder.h"
#include "support/SimServer.h"
#include "support/XmltvValidator.h"
#include "support/TempDir.h"
#include "support/XmltvValidator.h"
#include "support/ZoneSwitchGuide.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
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
#include <cmath>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <ostream>
#include <string_view>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Readable failure messages for Qt's text types.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QByteArray bom("\xEF\xBB\xBF");
const QString dasErste = QStringLiteral("562954315180093");
const QString sport1 = QStringLiteral("562954320948981"); // no EPG in the sample data

// A program folder of its own per test: the executable (hard-linked, so that it finds its own
// settings file here) without the window module, which no face here loads, the genre file, a
// settings file naming the server, and grab files.
class UnattendedRunTest : public ::testing::Test {
protected:
    UnattendedRunTest() : FFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/run-XXXXXX"))
    {
        PlaceUnattendedProgramIn(FFolder.path());
        QFile::copy(QCoreApplication::applicationDirPath() + "/EnglishGenres.lng", Path("EnglishGenres.lng"));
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

    QProcess* Start(const QStringList& arguments, const QStringList& environment = {},
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        auto* process = new QProcess();
        FProcesses.emplace_back(process);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TZ", "Europe/Berlin");
        for (const QString& pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(FFolder.path());
        process->setProcessChannelMode(channels);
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

    struct TRunResult {
        int ExitCode = -1;
        QByteArray Out;
        QStringList Err; // standard error's lines, time stamps removed
    };
    // Standard output and error are pipes, as under cron or a systemd service.
    TRunResult RunPiped(const QStringList& arguments, const QStringList& environment = {})
    {
        QProcess* process = Start(arguments, environment, QProcess::SeparateChannels);
        TRunResult result;
        result.ExitCode = Finish(process);
        result.Out = process->readAllStandardOutput();
        result.Err = QString::fromUtf8(process->readAllStandardError()).split(u'\n');
        EXPECT_EQ(result.Err.takeLast(), QString()) << "every line ends in a line feed";
        for (QString& line : result.Err)
            line.remove(ProgressStamp());
        return result;
    }

    // Replaces the settings file (none when the text is empty), then runs with pipes.
    TRunResult RunPipedWithSettings(const QString& settings, const QStringList& arguments)
    {
        QFile::remove(Path("tvlistor.ini"));
        if (!settings.isEmpty()) {
            TempDirTest::WriteBytes(Path("tvlistor.ini"), settings.toUtf8());
            // As the program writes it: a password others could read would add a warning.
            ::chmod(QFile::encodeName(Path("tvlistor.ini")).constData(), 0600);
        }
        return RunPiped(arguments);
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
        for (QString& line : lines)
            line.remove(ProgressStamp());
        return lines;
    }

    static const QRegularExpression& ProgressStamp()
    {
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}   "));
        return stamp;
    }

    // Starts a grab of the grab file into out.xml, sends the signal once the temporary file exists,
    // and checks that the run ended at once as cancelled, out.xml as it was.
    void ExpectSignalCancelsTheGrab(const QString& grabFile, int signal)
    {
        const QByteArray before = TempDirTest::ReadBytes(Path("out.xml"));
        QProcess* run = Start({grabFile, "out.xml"});
        WaitForFile(Path("out.xml.writing"));
        QElapsedTimer timer;
        timer.start();
        ::kill(static_cast<pid_t>(run->processId()), signal);
        EXPECT_EQ(Finish(run), 1);
        // Within about a second is expected; a slow server or a large reply would keep it far longer.
        EXPECT_LT(timer.elapsed(), 6000);
        EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")), before);
        EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
        const QStringList lines = LogLines(grabFile);
        EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{Folder() + "out.xml.writing deleted", "Aborted by user"}));
    }

    struct TRefusedRun {
        QStringList arguments;
        QStringList lines; // the whole log
    };
    // Runs each and checks that it was refused with those log lines, nothing written but its log.
    template <typename Cases>
    void ExpectEachRefusedBeforeAnythingIsWritten(const Cases& cases)
    {
        const QString f = Folder();
        // Logs are the runs' own, and the executable's link count moves with other tests' folders;
        // everything else must come through untouched.
        const auto filesBesideTheLogs = [this] {
            QStringList state = FolderState(Folder());
            state.removeIf([this](const QString& line) { return line.contains(".LOG ") || line.startsWith(Path("tvlistor ")); });
            return state;
        };
        const auto executable = [this] {
            struct stat file {};
            ::stat(QFile::encodeName(Path("tvlistor")).constData(), &file);
            return file.st_ino;
        };
        const auto executableBefore = executable();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.arguments.join(' ').toStdString());
            const QString logName = QFileInfo(c.arguments[0]).fileName();
            const QStringList before = filesBesideTheLogs();
            const TRunResult result = RunPiped(c.arguments);
            EXPECT_EQ(result.ExitCode, 1);
            EXPECT_EQ(filesBesideTheLogs(), before);
            EXPECT_EQ(LogLines(logName), c.lines);
            EXPECT_EQ(result.Err.mid(0, 4), (QStringList{c.lines.last(), "tvlistor: the grab failed (exit code 1), run log " + f + logName + ".LOG",
                                                         "", "Usage: tvlistor GRABFILE DESTFILE [0|1|2]"}));
        }
        EXPECT_EQ(executable(), executableBefore);
    }

    static void WaitForFile(const QString& fileName, qint64 size = 0)
    {
        QElapsedTimer timer;
        timer.start();
        while (QFileInfo(fileName).size() < size || (!QFile::exists(fileName) && timer.elapsed() < 20000)) {
            if (timer.elapsed() >= 60000)
                break;
            QThread::msleep(5);
        }
        ASSERT_TRUE(QFile::exists(fileName)) << fileName.toStdString();
        ASSERT_GE(QFileInfo(fileName).size(), size) << fileName.toStdString();
    }

    // Every entry below a folder as the system sees it (links not followed, pipes not opened, file
    // contents and times included): what a run must leave exactly as it found it.
    static QStringList FolderState(const QString& folder)
    {
        QStringList state;
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            struct stat entry {};
            EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &entry), 0) << path.toStdString();
            QString line = QStringLiteral("%1 mode %2 inode %3 links %4 owner %5 changed %6.%7")
                               .arg(path)
                               .arg(entry.st_mode, 0, 8)
                               .arg(entry.st_ino)
                               .arg(entry.st_nlink)
                               .arg(entry.st_uid)
                               .arg(entry.st_mtim.tv_sec)
                               .arg(entry.st_mtim.tv_nsec);
            if (S_ISLNK(entry.st_mode))
                line += " -> " + QFile::symLinkTarget(path);
            else if (S_ISREG(entry.st_mode))
                line += " " + QString::fromLatin1(QCryptographicHash::hash(TempDirTest::ReadBytes(path), QCryptographicHash::Sha256).toHex());
            state += line;
        }
        state.sort();
        return state;
    }

private:
    QTemporaryDir FFolder;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

QByteArray ConvertedReply(const TSimServer& server, const QString& epgId)
{
    const TMemIniFile genres(QCoreApplication::applicationDirPath() + "/EnglishGenres.lng");
    TDMSEpgToXmltv converter(genres);
    // Asked as the grab asks, from the local time now, so the stand-in server shows the same day.
    converter.ParseUTF8String(HttpGet(EpgRequestURL(server.BaseURL(), epgId.toLongLong(), deDVB, QDateTime::currentDateTime(), {}), {}));
    return converter.Output();
}

QString SettingsText(int port, const QString& user = {}, const QString& password = {})
{
    return QStringLiteral("[Globals]\r\nIP=127.0.0.1\r\nPort=%1\r\nUserName=%2\r\nPassword=%3\r\n").arg(port).arg(user, password);
}

int PortNobodyListensOn()
{
    const TSimServer gone;
    return gone.Port();
}

// Standard error's lines about a login the server refused, and about a server that is down.
QStringList RefusedLoginLines(int port, const QString& folder)
{
    return {"ERROR: MESSAGE:  Exception:Get Error: 401 failed. GetLastError = 0",
            QStringLiteral("tvlistor: The media server at http://tv@127.0.0.1:%1/ refused the user name and password (401): "
                           "check UserName and Password in %2tvlistor.ini.").arg(port).arg(folder)};
}

QStringList NoReplyLines(int port, const QString& folder)
{
    return {"ERROR: MESSAGE:  Exception:Get Error: HttpQueryInfo failed. GetLastError = 7",
            QStringLiteral("tvlistor: No reply from the media server at http://127.0.0.1:%1/ (Couldn't connect to server): "
                           "check that the server is running and that IP and Port in %2tvlistor.ini name it.").arg(port).arg(folder)};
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
    const QByteArray head = bom
        + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
          "<tv generator-info-name=\"Tvlistor\" source-info-name=\"DVBViewer Media Server\">\r\n"
          "  <channel id=\"562954315180093.DMS\">\r\n"
          "    <display-name>Das Erste HD\\ARD\\Astra 19.2°E</display-name>\r\n"
          "  </channel>\r\n"
          "  <channel id=\"562954320948981.DMS\">\r\n"
          "    <display-name>Sport1 &amp; &lt;HD&gt;\\Sky &amp; Co\\Astra</display-name>\r\n"
          "  </channel>\r\n";
    const QByteArray written = TempDirTest::ReadBytes(Path("out.xml"));
    QByteArray expected = head + programmes + "</tv>\r\n";
    // The stand-in server moves its sample day on once the first programme has ended, which may
    // happen between the reply fetched above and the run's own.
    if (written != expected)
        expected = head + ConvertedReply(server, dasErste) + "</tv>\r\n";
    EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(expected));

    const QString folder = Folder();
    EXPECT_EQ(LogLines("a.grab"), (QStringList{
                                      "GrabFile: " + folder + "a.grab",
                                      "DestFile: " + folder + "out.xml",
                                      "Grab type: DVB",
                                      "Tvlistor " + ProgramVersion,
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

// A server whose clock runs in Berlin, grabbed from a machine in UTC: with ServerTimeZone the guide
// holds the instants a machine in Berlin writes, across a daylight-saving switch, and start= is the
// server's wall-clock now; without the key the machine's zone counts, as it always did.
TEST_F(UnattendedRunTest, ServerTimeZoneGivesTheGuideOfAMachineInTheServersZone)
{
    const TSimServer server({"--time-zone", "Europe/Berlin", "--data", WriteZoneSwitchGuide(Path("data"), "Europe/Berlin")});
    WriteGrabFile("a.grab", {dasErste + "=Das Erste HD"});
    const auto grab = [&](const QString& machineZone, const QString& settings) {
        TempDirTest::WriteBytes(Path("tvlistor.ini"),
                                QStringLiteral("[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=%1\r\n%2").arg(server.Port()).arg(settings).toUtf8());
        EXPECT_EQ(Run({"a.grab", "out.xml"}, {"TZ=" + machineZone}), 0);
        return TempDirTest::ReadBytes(Path("out.xml"));
    };
    const QByteArray inBerlin = grab("Europe/Berlin", {});
    ASSERT_EQ(inBerlin.count("<programme "), 10);
    ASSERT_TRUE(inBerlin.contains(" +0100\"") && inBerlin.contains(" +0200\"")) << inBerlin.toStdString();
    EXPECT_EQ(grab("UTC", "ServerTimeZone=Europe/Berlin\r\n"), inBerlin);
    EXPECT_EQ(grab("UTC", {}), QByteArray(inBerlin).replace(" +0100\"", " +0000\"").replace(" +0200\"", " +0000\""));

    // The three requests' start=, as days: Berlin's clock twice, then UTC's, an hour or two behind.
    QList<double> starts;
    static const QRegularExpression start(QStringLiteral("&start=([0-9]+[.,][0-9]+)"));
    for (const QString& line : server.RequestLines())
        if (const QRegularExpressionMatch match = start.match(line); match.hasMatch())
            starts.append(match.captured(1).replace(u',', u'.').toDouble());
    ASSERT_EQ(starts.size(), 3);
    EXPECT_LT(std::abs(starts[1] - starts[0]), 0.5 / 24) << "within half an hour";
    EXPECT_GT(starts[0] - starts[2], 0.75 / 24) << "Berlin is an hour or two ahead of UTC";
}

// --list-channels against servers without favourites, with 8-bit ones and with an ID above 2^63.
TEST_F(UnattendedRunTest, ListChannelsWithoutFavouritesOrWithEightBitOnes)
{
    for (const QStringList& arguments : {QStringList{"--favourites", "missing"}, QStringList{"--favourites", "empty"},
                                         QStringList{"--favourites", "8bit"}, QStringList{"--big-channel-id"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const TSimServer server(arguments);
        WriteSettings(server.Port());
        const TRunResult run = RunPiped({"--list-channels"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.join(u'\n').toStdString();
        const QString out = QString::fromUtf8(run.Out);
        EXPECT_EQ(out.count(QStringLiteral("\r\n")), 7 + 2) << run.Out.toStdString();
        // Favourites come first: Radio Bremen Zwei is one, arte HD not; Sky Cinema Comédie only in 8 bits.
        const bool favourites = arguments[0] != "--favourites" || arguments[1] == "8bit";
        EXPECT_EQ(out.indexOf("arte HD") > out.indexOf("Radio Bremen"), favourites) << run.Out.toStdString();
        EXPECT_EQ(out.indexOf(QString::fromUtf8("Sky Cinema Comédie")) < out.indexOf("arte HD"), arguments.contains("8bit"))
            << run.Out.toStdString();
    }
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

// The stand-in's own sample has a programme with an empty title, which XMLTV's tools reject or crash
// on: the guide titles it, and the validator finds nothing, also where the server names each
// programme's channel by the request number it was asked with.
TEST_F(UnattendedRunTest, TheSampleChannelsGuidePassesTheXmltvValidator)
{
    for (const QStringList& options : {QStringList{"--today"}, QStringList{"--today", "--echo-request-number"}}) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        const TSimServer server(options);
        WriteSettings(server.Port());
        WriteGrabFile("a.grab", {dasErste + "=Das Erste HD"});
        ASSERT_EQ(Run({"a.grab", "out.xml"}), 0);
        EXPECT_EQ(LogLines("a.grab").filter(QStringLiteral("WARNING")), QStringList());
        const QByteArray guide = TempDirTest::ReadBytes(Path("out.xml"));
        EXPECT_TRUE(guide.contains("    <title>(no title)</title>\r\n")) << "the sample's untitled programme";
        EXPECT_FALSE(guide.contains("<title></title>"));
        EXPECT_GT(guide.count("<programme "), 0);
        EXPECT_EQ(guide.count("<programme "), guide.count("channel=\"" + dasErste.toUtf8() + ".DMS\">"));
        EXPECT_EQ(guide.count("<programme "), guide.count("</programme>"));
        const auto validation = ValidateXmltvFile(Path("out.xml"));
        if (!validation)
            GTEST_SKIP() << "tv_validate_file is not installed (Debian package xmltv-util)";
        EXPECT_EQ(validation->ExitCode, 0) << validation->Report.toStdString();
    }
}

TEST_F(UnattendedRunTest, ArgumentChecks)
{
    // A channel with programmes, so a run that succeeds ends its log in the verdict, no warning.
    const TSimServer server({"--today"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=x"});
    QDir(Folder()).mkdir("sub");
    WriteGrabFile("sub/r.grab", {dasErste + "=x"});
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
        // Decimal only: no hexadecimal form selects a kind.
        {{"a.grab", "out.xml", "0x2"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: DVB"}, 0},
        {{"a.grab", "out.xml", "$1"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: DVB"}, 0},
        {{"a.grab", "out.xml", "02"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: Extern"}, 0},
        {{"a.grab", "out.xml", "1", "z"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: DVB"}, 0},
        // Where a number goes, an option's form is a text that is no number.
        {{"a.grab", "out.xml", "--x"}, "a.grab", {"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: DVB"}, 0},
        {{"a.grab", "--out.xml"}, "a.grab",
         {"GrabFile: " + f + "a.grab", "DestFile: " + f + "--out.xml", "--out.xml IS AN OPTION, NOT A DESTINATION FILE NAME ERROR!!!!!",
          "Grab type: DVB"}, 1},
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

// --settings names the settings file for this run alone, ahead of the other arguments.
TEST_F(UnattendedRunTest, TheSettingsOptionNamesTheFileForThisRun)
{
    const TSimServer server({"--today"});
    WriteGrabFile("a.grab", {dasErste + "=x"});
    QDir(Folder()).mkdir("conf");
    TempDirTest::WriteBytes(Path("conf/server.ini"), SettingsText(server.Port()).toUtf8());
    const QString usage = "Usage: tvlistor GRABFILE DESTFILE [0|1|2]";
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString firstErrorLine;
    } cases[] = {
        {"separate", {"--settings", "conf/server.ini", "a.grab", "out.xml"}, 0, {}},
        {"joined", {"--settings=conf/server.ini", "a.grab", "out.xml"}, 0, {}},
        {"--list-channels", {"--settings", "conf/server.ini", "--list-channels", "x.grab"}, 0, {}},
        {"missing file", {"--settings", "conf/none.ini", "a.grab", "out.xml"}, 1, Folder() + "conf/none.ini not found"},
        {"no name", {"--settings"}, 1, "tvlistor: --settings needs a FILE."},
        {"empty name", {"--settings=", "a.grab", "out.xml"}, 1, "tvlistor: --settings needs a FILE."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRunResult result = RunPiped(c.arguments);
        EXPECT_EQ(result.ExitCode, c.exitCode);
        if (!c.firstErrorLine.isEmpty()) {
            EXPECT_EQ(result.Err.value(0), c.firstErrorLine);
        }
    }
    EXPECT_TRUE(QFile::exists(Path("x.grab")));
    EXPECT_TRUE(RunPiped({"--settings"}).Err.contains(usage));
    // No run and no file of the program's folder took part.
    EXPECT_FALSE(QFile::exists(Path("tvlistor.ini")));
}

// A password others can read is said on standard error, which cron mails; the run goes ahead.
TEST_F(UnattendedRunTest, ASettingsFileWithAPasswordOthersCanReadGivesAWarning)
{
    const TSimServer server({"--today", "--user", "tv", "--password", "right"});
    WriteGrabFile("a.grab", {dasErste + "=x"});
    const QString warning = "tvlistor: WARNING: " + Path("tvlistor.ini")
        + " holds a password and other users can read it: make it readable by its owner alone (chmod 600 "
        + Path("tvlistor.ini") + ").";
    const struct {
        mode_t mode;
        QStringList arguments;
        bool warns;
    } cases[] = {
        {0644, {"a.grab", "out.xml"}, true},
        {0640, {"--list-channels", "x.grab"}, true},
        {0600, {"a.grab", "out.xml"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDirTest::WriteBytes(Path("tvlistor.ini"), SettingsText(server.Port(), "tv", "right").toUtf8());
        ASSERT_EQ(::chmod(QFile::encodeName(Path("tvlistor.ini")).constData(), c.mode), 0);
        const TRunResult result = RunPiped(c.arguments);
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_EQ(result.Err.contains(warning), c.warns) << result.Err.join('\n').toStdString();
        // A warning, never a change.
        struct stat file {};
        ASSERT_EQ(::stat(QFile::encodeName(Path("tvlistor.ini")).constData(), &file), 0);
        EXPECT_EQ(file.st_mode & 0777, c.mode);
    }
}

// A settings file that is a FIFO, a device or a huge file is the usual settings error at once:
// never a run that waits in open() or reads without end.
TEST_F(UnattendedRunTest, ASettingsFileThatIsNoRegularFileIsRefusedAtOnce)
{
    const TSimServer server({"--today"});
    WriteGrabFile("a.grab", {dasErste + "=x"});
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.ini")).constData(), 0600), 0);
    TempDirTest::WriteBytes(Path("huge.ini"), SettingsText(server.Port()).toUtf8());
    ASSERT_TRUE(QFile::resize(Path("huge.ini"), (qint64{1} << 20) + 1));
    const struct {
        QString settings;
        QString reason;
    } cases[] = {
        {Path("fifo.ini"), "It is not a regular file."},
        {"/dev/zero", "It is not a regular file."},
        {Path("huge.ini"), "It holds more than 1048576 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        const QString error = "ERROR: MESSAGE:  EFOpenError:Cannot open file \"" + c.settings + "\". " + c.reason;
        const TRunResult grab = RunPiped({"--settings", c.settings, "a.grab", "out.xml"});
        EXPECT_EQ(grab.ExitCode, 1);
        EXPECT_EQ(LogLines("a.grab").last(), error);
        const TRunResult list = RunPiped({"--settings", c.settings, "--list-channels"});
        EXPECT_EQ(list.ExitCode, 1);
        EXPECT_EQ(list.Err.value(0), error);
    }
    EXPECT_FALSE(QFile::exists(Path("out.xml")));
    EXPECT_TRUE(server.RequestLines().isEmpty());
}

// A grab file written by hand may name a channel twice, in other spellings of its number too: it is
// one entry (the place of the first line, the name of the last), so the guide holds one channel
// element and each programme once.
TEST_F(UnattendedRunTest, AKeyRepeatedInTheGrabFileIsOneChannel)
{
    const TSimServer server({"--today", "--data", TVLISTOR_TEST_DATA_DIR "/app/data/xmltv-valid"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=A", "+" + dasErste + "=A2", "0" + dasErste + "=A3", dasErste + "=B"});
    ASSERT_EQ(Run({"a.grab", "out.xml"}), 0);
    const QByteArray guide = TempDirTest::ReadBytes(Path("out.xml"));
    EXPECT_EQ(guide.count("<channel id="), 1);
    EXPECT_TRUE(guide.contains("<channel id=\"562954315180093.DMS\">\r\n    <display-name>B</display-name>"));
    EXPECT_EQ(guide.count("<programme "), ConvertedReply(server, dasErste).count("<programme "));
    EXPECT_EQ(LogLines("a.grab").filter("=B").size(), 1);
    if (const auto validation = ValidateXmltvFile(Path("out.xml"))) {
        EXPECT_EQ(validation->ExitCode, 0) << validation->Report.toStdString();
        EXPECT_FALSE(validation->Report.contains("Duplicate")) << validation->Report.toStdString();
    }
}

TEST_F(UnattendedRunTest, HelpAndVersionTouchNoFile)
{
    const QStringList before = QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString option : {"-h", "--help", "--version"}) {
        QProcess* process = Start({option});
        EXPECT_EQ(Finish(process), 0);
        const QString out = QString::fromUtf8(process->readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(option == QStringLiteral("--version") ? "Tvlistor " + ProgramVersion : "Usage: tvlistor")) << out.toStdString();
    }
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// An argument that starts with "--" is never a file name: an unknown option, or a known one that
// goes alone given with others, is an argument error that writes no file.
TEST_F(UnattendedRunTest, AMisplacedOrUnknownOptionIsAnArgumentErrorThatTouchesNoFile)
{
    WriteGrabFile("a.grab", {dasErste + "=x"});
    const QStringList before = QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const struct {
        QStringList arguments;
        QString option;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--version", "--help"}, "--version"},
        {{"--help", "a.grab"}, "--help"},
        {{"--list-channels", "--x.grab"}, "--x.grab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const TRunResult result = RunPiped(c.arguments);
        EXPECT_EQ(result.ExitCode, 1);
        ASSERT_FALSE(result.Err.isEmpty());
        EXPECT_EQ(result.Err[0], "tvlistor: " + c.option + " is not an option here.");
        EXPECT_TRUE(result.Err.join(u'\n').contains("\n\nUsage: tvlistor ")) << result.Err.join(u'\n').toStdString();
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

// A name planted where the grab writes its temporary file: the grab refuses it with a clear line,
// neither follows nor waits on it, and leaves it, the old guide and every other file as they were.
TEST_F(UnattendedRunTest, PlantedTemporaryFileIsRefusedAndLeftAlone)
{
    const TSimServer server;
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=x"});
    QDir(Folder()).mkdir("guide");
    QDir(Folder()).mkdir("outside");
    TempDirTest::WriteBytes(Path("guide/out.xml"), "old document");
    TempDirTest::WriteBytes(Path("outside/victim"), "someone else's file");
    const QByteArray planted = QFile::encodeName(Path("guide/out.xml.writing"));
    const QByteArray victim = QFile::encodeName(Path("outside/victim"));
    int reader = -1;
    const struct {
        const char* name;
        std::function<bool()> plant; // false when this system cannot plant it
        QString reason;
    } cases[] = {
        {"link to a file", [&] { return ::symlink(victim.constData(), planted.constData()) == 0; },
         "It is not a regular file."},
        {"link to no file", [&] { return ::symlink(QFile::encodeName(Path("outside/new")).constData(), planted.constData()) == 0; },
         "It is not a regular file."},
        {"pipe nobody reads", [&] { return ::mkfifo(planted.constData(), 0666) == 0; }, "It is not a regular file."},
        {"pipe someone reads",
         [&] {
             reader = ::mkfifo(planted.constData(), 0666) == 0 ? ::open(planted.constData(), O_RDONLY | O_NONBLOCK) : -1;
             return reader >= 0;
         },
         "It is not a regular file."},
        {"second name of a file", [&] { return ::link(victim.constData(), planted.constData()) == 0; },
         "It has more than one name (a hard link)."},
        {"another user's file",
         [&] {
             TempDirTest::WriteBytes(QFile::decodeName(planted), "theirs");
             return ::geteuid() == 0 && ::chown(planted.constData(), 65534, 65534) == 0;
         },
         "It belongs to another user."},
        {"folder", [&] { return ::mkdir(planted.constData(), 0777) == 0; }, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path("a.grab.LOG"));
        ::unlink(planted.constData());
        ::rmdir(planted.constData());
        if (!c.plant()) {
            std::cout << "not planted here: " << c.name << '\n';
            continue;
        }
        const QStringList guideBefore = FolderState(Path("guide"));
        const QStringList outsideBefore = FolderState(Path("outside"));

        EXPECT_EQ(Run({"a.grab", "guide/out.xml"}, {"LC_ALL=C"}), 1);

        EXPECT_EQ(FolderState(Path("guide")), guideBefore);
        EXPECT_EQ(FolderState(Path("outside")), outsideBefore);
        EXPECT_EQ(LogLines("a.grab").mid(3), (QStringList{
                                                  "Tvlistor " + ProgramVersion,
                                                  "ERROR: MESSAGE:  EFCreateError:Cannot create file \"guide/out.xml.writing\". " + c.reason,
                                              }));
        EXPECT_TRUE(server.RequestLines().isEmpty()) << "no request before the file is ours";
        if (reader >= 0)
            ::close(std::exchange(reader, -1));
    }
    EXPECT_EQ(TempDirTest::ReadBytes(Path("guide/out.xml")), "old document");
    EXPECT_EQ(TempDirTest::ReadBytes(Path("outside/victim")), "someone else's file");
}

// A planted log, or a temporary file an earlier run of the same user left, keeps its access bits
// in what replaces it, never its set-id or sticky bits.
TEST_F(UnattendedRunTest, NoFileTakesSetIdOrStickyBitsFromAFileLeftUnderItsName)
{
    const TSimServer server({"--today"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=x"});
    const struct {
        const char* left;
        mode_t mode;
        const char* written;
        mode_t writtenMode;
    } cases[] = {
        {"a.grab.LOG", 07777, "a.grab.LOG", 0777},
        {"out.xml.writing", 06755, "out.xml", 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        QFile::remove(Path("out.xml"));
        TempDirTest::WriteBytes(Path(c.left), "left behind");
        ASSERT_EQ(::chmod(QFile::encodeName(Path(c.left)).constData(), c.mode), 0);

        ASSERT_EQ(Run({"a.grab", "out.xml"}), 0);
        struct stat written {};
        ASSERT_EQ(::stat(QFile::encodeName(Path(c.written)).constData(), &written), 0);
        EXPECT_EQ(written.st_mode & 07777, c.writtenMode);
        EXPECT_EQ(LogLines("a.grab").last(), "Success!");
    }
}

// A user who opened a guide to a TV back-end (mode, group) keeps that through every run, as an
// editor keeps it: the grab and --list-channels --force replace the file with one of the same
// access. The group is one this process may give (any for root), else its own.
TEST_F(UnattendedRunTest, AReplacedFileKeepsTheModeAndGroupOfTheOneItReplaces)
{
    const TSimServer server({"--today"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=x"});
    gid_t otherGroup = ::geteuid() == 0 ? 44 : ::getegid();
    gid_t groups[64];
    for (int i = 0, count = ::getgroups(64, groups); ::geteuid() != 0 && i < count; ++i)
        otherGroup = groups[i] != ::getegid() ? groups[i] : otherGroup;
    const struct {
        QStringList arguments;
        QString file;
        mode_t mode;
        bool otherGroup;
    } cases[] = {
        {{"a.grab", "out.xml"}, "out.xml", 0640, true},
        {{"a.grab", "out.xml"}, "out.xml", 0600, false},
        {{"a.grab", "out.xml"}, "out.xml", 0644, false},
        {{"--list-channels", "--force", "all.grab"}, "all.grab", 0640, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " " + std::to_string(c.mode));
        const QByteArray path = QFile::encodeName(Path(c.file));
        QFile::remove(Path(c.file));
        TempDirTest::WriteBytes(Path(c.file), "old");
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        gid_t group = ::getegid();
        if (c.otherGroup && ::chown(path.constData(), static_cast<uid_t>(-1), otherGroup) == 0)
            group = otherGroup;
        struct stat old {};
        ASSERT_EQ(::stat(path.constData(), &old), 0);

        ASSERT_EQ(Run(c.arguments), 0);
        struct stat written {};
        ASSERT_EQ(::stat(path.constData(), &written), 0);
        EXPECT_NE(written.st_ino, old.st_ino) << "a new file took the name";
        EXPECT_EQ(written.st_mode & 07777, c.mode);
        EXPECT_EQ(written.st_gid, group);
    }
}

// A run log that cannot be written is said on standard error, and the log of an earlier run never
// stands in its place: it is removed, and where even that is impossible no grab runs.
TEST_F(UnattendedRunTest, ARunLogThatCannotBeWrittenIsSaidAndLeavesNoEarlierLog)
{
    QDir(Folder()).mkdir("grabs");
    const QByteArray mountPoint = QFile::encodeName(Path("grabs"));
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << std::strerror(errno);
    const struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    const TSimServer server({"--today"});
    WriteSettings(server.Port());
    WriteGrabFile("grabs/a.grab", {dasErste + "=x"});
    const QByteArray earlier = bom + "GrabFile: earlier run\r\n2013-4-7 09:05:03.042   Success!\r\n";
    TempDirTest::WriteBytes(Path("grabs/a.grab.LOG"), earlier);
    // A second name keeps the earlier log's space taken once its first name has gone.
    ASSERT_EQ(::link(QFile::encodeName(Path("grabs/a.grab.LOG")).constData(),
                     QFile::encodeName(Path("grabs/earlier")).constData()), 0);
    const QString cannotCreate = "ERROR: MESSAGE:  EFCreateError:Cannot create file \"grabs/a.grab.LOG\". ";

    // A full disk: the earlier log goes, the grab runs and standard error tells why no log is there.
    {
        QFile filler(Path("grabs/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const TRunResult full = RunPiped({"grabs/a.grab", "out.xml"}, {"LC_ALL=C"});
    EXPECT_EQ(full.ExitCode, 0);
    EXPECT_EQ(full.Err, QStringList{cannotCreate + "No space left on device"});
    EXPECT_FALSE(QFile::exists(Path("grabs/a.grab.LOG")));
    EXPECT_TRUE(TempDirTest::ReadBytes(Path("out.xml")).endsWith("</tv>\r\n"));

    // A folder nothing may change: the earlier log cannot go, so the grab does not run.
    ASSERT_EQ(::link(QFile::encodeName(Path("grabs/earlier")).constData(),
                     QFile::encodeName(Path("grabs/a.grab.LOG")).constData()), 0);
    ASSERT_EQ(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    TempDirTest::WriteBytes(Path("out.xml"), "old document");
    const qsizetype requests = server.RequestLines().size();
    const TRunResult readOnly = RunPiped({"grabs/a.grab", "out.xml"}, {"LC_ALL=C"});
    EXPECT_EQ(readOnly.ExitCode, 1);
    EXPECT_EQ(readOnly.Err,
              (QStringList{cannotCreate + "Read-only file system",
                           "ERROR: MESSAGE:  EInOutError:Cannot remove the earlier run log \"grabs/a.grab.LOG\". "
                           "Read-only file system",
                           "tvlistor: the grab failed (exit code 1), no run log written"}));
    EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")), "old document");
    EXPECT_EQ(server.RequestLines().size(), requests);
}

TEST_F(UnattendedRunTest, FullDiskGivesTheSystemsReasonAndKeepsTheOldDocument)
{
    QDir(Folder()).mkdir("full");
    const QByteArray mountPoint = QFile::encodeName(Path("full"));
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs ("
                     << (::geteuid() == 0 ? "this system forbids mounting even to root, as containers do"
                                          : "needs root")
                     << "): " << std::strerror(errno);
    const struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPoint};

    // One generated channel whose guide is far larger than the 64 KiB that fit.
    const TSimServer server({"--generate", "1,300"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"562954313934608=first generated channel"});
    TempDirTest::WriteBytes(Path("full/out.xml"), "old document");

    EXPECT_EQ(Run({"a.grab", "full/out.xml"}, {"LC_ALL=C"}), 1);
    EXPECT_EQ(TempDirTest::ReadBytes(Path("full/out.xml")), "old document");
    EXPECT_EQ(QDir(Path("full")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"out.xml"});
    const QStringList lines = LogLines("a.grab");
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{"full/out.xml.writing deleted",
                           "ERROR: MESSAGE:  EInOutError:Cannot write to \"full/out.xml.writing\". No space left on device"}));
}

// Swapped arguments, one file named twice, a grab file that lists nothing: each is refused before
// anything is written, every file stays as it was, and standard error (a pipe, as under cron) gets
// the error line and the usage.
TEST_F(UnattendedRunTest, CarelessArgumentsDestroyNoFile)
{
    const TSimServer server;
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=x"});
    WriteGrabFile("b.writing", {dasErste + "=x"});
    TempDirTest::WriteBytes(Path("empty.grab"), bom);
    TempDirTest::WriteBytes(Path("misnamed.grab"), bom + "[Channel]\r\n" + dasErste.toUtf8() + "=x\r\n");
    TempDirTest::WriteBytes(Path("guide.xml"), bom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv>\r\n</tv>\r\n");
    ASSERT_EQ(::symlink("a.grab", QFile::encodeName(Path("link.grab")).constData()), 0);
    const QString f = Folder();
    const QString overwritesGrabFile = "DESTINATION FILE WOULD OVERWRITE THE GRAB FILE ERROR!!!!!";
    const TRefusedRun cases[] = {
        // The run log does not exist yet here, and does in the next case.
        {{"a.grab", "a.grab.LOG"},
         {"GrabFile: " + f + "a.grab", "DestFile: " + f + "a.grab.LOG", "Grab type: DVB",
          "DESTINATION FILE WOULD OVERWRITE THE RUN LOG ERROR!!!!!"}},
        {{"a.grab", "./a.grab.LOG"},
         {"GrabFile: " + f + "a.grab", "DestFile: ./a.grab.LOG", "Grab type: DVB",
          "DESTINATION FILE WOULD OVERWRITE THE RUN LOG ERROR!!!!!"}},
        {{"guide.xml", "a.grab"},
         {"GrabFile: " + f + "guide.xml", "DestFile: " + f + "a.grab", "Grab type: DVB",
          f + "guide.xml  HOLDS NO [Channels] ENTRY ERROR!!!!"}},
        {{"a.grab", "a.grab"}, {"GrabFile: " + f + "a.grab", "DestFile: " + f + "a.grab", "Grab type: DVB", overwritesGrabFile}},
        {{"a.grab", "./a.grab"}, {"GrabFile: " + f + "a.grab", "DestFile: ./a.grab", "Grab type: DVB", overwritesGrabFile}},
        {{"a.grab", "link.grab"}, {"GrabFile: " + f + "a.grab", "DestFile: " + f + "link.grab", "Grab type: DVB", overwritesGrabFile}},
        {{"b.writing", "b"}, {"GrabFile: " + f + "b.writing", "DestFile: " + f + "b", "Grab type: DVB", overwritesGrabFile}},
        {{"empty.grab", "guide.xml"},
         {"GrabFile: " + f + "empty.grab", "DestFile: " + f + "guide.xml", "Grab type: DVB",
          f + "empty.grab  HOLDS NO [Channels] ENTRY ERROR!!!!"}},
        {{"misnamed.grab", "guide.xml"},
         {"GrabFile: " + f + "misnamed.grab", "DestFile: " + f + "guide.xml", "Grab type: DVB",
          f + "misnamed.grab  HOLDS NO [Channels] ENTRY ERROR!!!!"}},
    };
    ExpectEachRefusedBeforeAnythingIsWritten(cases);
    EXPECT_TRUE(server.RequestLines().isEmpty());
}

// The program's own files are never a grab's destination, by any name.
TEST_F(UnattendedRunTest, AGrabNeverWritesOverTheProgramsOwnFiles)
{
    const TSimServer server;
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=x"});
    // A copy, whose link count no other test moves.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/tvlistor-window.so", Path("tvlistor-window.so")));
    ASSERT_TRUE(QDir().mkpath(Path("sub")));
    ASSERT_TRUE(QFile::link(Folder(), Path("linked")));
    const QString f = Folder();
    const QString module = "DESTINATION FILE WOULD OVERWRITE THE WINDOW MODULE ERROR!!!!!";
    const TRefusedRun cases[] = {
        {{"a.grab", "tvlistor-window.so"}, {"GrabFile: " + f + "a.grab", "DestFile: " + f + "tvlistor-window.so", "Grab type: DVB", module}},
        {{"a.grab", "sub/../tvlistor-window.so"}, {"GrabFile: " + f + "a.grab", "DestFile: sub/../tvlistor-window.so", "Grab type: DVB", module}},
        {{"a.grab", "linked/tvlistor-window.so"}, {"GrabFile: " + f + "a.grab", "DestFile: linked/tvlistor-window.so", "Grab type: DVB", module}},
        {{"a.grab", "tvlistor.ini"},
         {"GrabFile: " + f + "a.grab", "DestFile: " + f + "tvlistor.ini", "Grab type: DVB",
          "DESTINATION FILE WOULD OVERWRITE THE SETTINGS FILE ERROR!!!!!"}},
        {{"a.grab", "tvlistor"},
         {"GrabFile: " + f + "a.grab", "DestFile: " + f + "tvlistor", "Grab type: DVB",
          "DESTINATION FILE WOULD OVERWRITE THE PROGRAM ERROR!!!!!"}},
        {{"a.grab", "./EnglishGenres.lng", "1"},
         {"GrabFile: " + f + "a.grab", "DestFile: ./EnglishGenres.lng", "Grab type: MHW",
          "DESTINATION FILE WOULD OVERWRITE THE GENRE FILE ERROR!!!!!"}},
        {{"a.grab", "Tvlistor.html"},
         {"GrabFile: " + f + "a.grab", "DestFile: " + f + "Tvlistor.html", "Grab type: DVB",
          "DESTINATION FILE WOULD OVERWRITE THE HELP PAGE ERROR!!!!!"}},
    };
    ExpectEachRefusedBeforeAnythingIsWritten(cases);
    EXPECT_TRUE(server.RequestLines().isEmpty());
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
        "  <programme start=\"20130417200000 +0200\" stop=\"20130417211500 +0200\" channel=\"100.DMS\">\r\n"
        "    <title>Caf\xEF\xBF\xBD</title>\r\n"
        "    <desc>Tab\tbell nul AT&amp;T \xC2\xA0\xC3\xA9&amp;nosuch; \xF0\x9F\x98\x80 ]]&gt; \xEF\xBF\xBD\xEF\xBF\xBD.</desc>\r\n"
        "  </programme>\r\n"
        "  <programme start=\"20130417211500 +0200\" stop=\"20130417220000 +0200\" channel=\"100.DMS\">\r\n"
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

// Megabytes of "&" in a title, each of which starts a reference candidate: converted in one pass,
// and a run told to stop while it converts or writes them ends at once.
TEST_F(UnattendedRunTest, ATitleOfMegabytesOfAmpersandsConvertsAndSigtermEndsTheRunAtOnce)
{
    const qsizetype ampersands = 4 * 1024 * 1024;
    const TCannedServer server(Reply200(epgHead + " <programme start=\"20130417200000\" stop=\"20130417211500\">\r\n"
                                        "  <titles><title>" + QByteArray(ampersands, '&') + "</title></titles>\r\n"
                                        " </programme>\r\n</epg>\r\n"));
    WriteSettings(server.Port());
    WriteGrabFile("one.grab", {"100=x"});
    ASSERT_EQ(Run({"one.grab", "out.xml"}), 0);
    const QByteArray document = TempDirTest::ReadBytes(Path("out.xml"));
    const qsizetype title = document.indexOf("<title>") + 7;
    EXPECT_EQ(document.indexOf("</title>") - title, ampersands * 5);
    EXPECT_EQ(document.count("&amp;"), ampersands);

    WriteGrabFile("many.grab", {"100=one", "200=two", "300=three", "400=four", "500=five", "600=six"});
    TempDirTest::WriteBytes(Path("out.xml"), "old document");
    ExpectSignalCancelsTheGrab("many.grab", SIGTERM);
}

// One title of 48 MB of "&" becomes 240 MB of guide: a run told to stop while it converts that one
// text ends within seconds, not when the text is done.
TEST_F(UnattendedRunTest, SigtermEndsTheRunInsideOneLongText)
{
    const TCannedServer server(Reply200(epgHead + " <programme start=\"20130417200000\" stop=\"20130417211500\">\r\n"
                                        "  <titles><title>" + QByteArray(48 * 1024 * 1024, '&') + "</title></titles>\r\n"
                                        " </programme>\r\n</epg>\r\n"));
    WriteSettings(server.Port());
    WriteGrabFile("one.grab", {"100=x"});
    QProcess* run = Start({"one.grab", "out.xml"});
    // The title's first megabytes are on disk: the run is inside the title.
    WaitForFile(Path("out.xml.writing"), 2 * 1024 * 1024);
    QElapsedTimer timer;
    timer.start();
    ::kill(static_cast<pid_t>(run->processId()), SIGTERM);
    EXPECT_EQ(Finish(run), 1);
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
    EXPECT_EQ(LogLines("one.grab").constLast(), "Aborted by user");
}

// Control characters and non-characters in channel names, from the server (through
// --list-channels) or written in a grab file, never reach the guide, a terminal or the run log as
// they are.
TEST_F(UnattendedRunTest, ControlCharactersInChannelNamesNeitherBreakTheGuideNorReachATerminal)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    const QString script = QStandardPaths::findExecutable("script");
    if (xmllint.isEmpty() || script.isEmpty())
        GTEST_SKIP() << "needs xmllint (libxml2-utils) and script (util-linux)";
    const QByteArray channels =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<channels><root name=\"Sat\x1B[2J\"><group name=\"News&#1;\">"
        "<channel nr=\"1\" EPGID=\"100\" flags=\"24\" name=\"Evil\x1B]0;owned\x07&#27;[31m\x0B\x0C\xEF\xBF\xBE\x7F!\" ID=\"1\">"
        "<tuner type=\"1\"/></channel></group></root></channels>";
    const TCannedServer list(Reply200(channels));
    WriteSettings(list.Port());
    const TRunResult listed = RunPiped({"--list-channels", "names.grab"});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err.join('\n').toStdString();
    // The grab file keeps the name as the server sent it (references decode only to characters XML
    // allows), and a terminal shows it escaped.
    const QByteArray name = "Evil\x1B]0;owned\x07&#27;[31m\x0B\x0C\xEF\xBF\xBE\x7F!\\News&#1;\\Sat\x1B[2J";
    EXPECT_EQ(TempDirTest::ReadBytes(Path("names.grab")), bom + "[Channels]\r\n100=" + name + "\r\n\r\n");
    const QString escaped = "Evil\\u001B]0;owned\\u0007&#27;[31m\\u000B\\u000C\xEF\xBF\xBE\\u007F!\\News&#1;\\Sat\\u001B[2J";
    QProcess terminal;
    terminal.setWorkingDirectory(Folder());
    terminal.start(script, {"-qec", Path("tvlistor") + " --list-channels", "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(60000));
    const QByteArray shown = terminal.readAllStandardOutput();
    EXPECT_TRUE(shown.contains(("100=" + escaped).toUtf8())) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\x1B'));

    // The same names written in a grab file by hand, next to the server's.
    WriteGrabFile("names.grab", {"100=" + QString::fromUtf8(name), "200=Tab\tbell\x07 nul"});
    const TCannedServer epg(Reply200("<epg></epg>"));
    WriteSettings(epg.Port());
    ASSERT_EQ(Run({"names.grab", "out.xml"}), 0);
    const QByteArray document = TempDirTest::ReadBytes(Path("out.xml"));
    EXPECT_TRUE(document.contains("<display-name>Evil]0;owned&amp;#27;[31m\x7F!\\News&amp;#1;\\Sat[2J</display-name>"))
        << document.toStdString();
    EXPECT_TRUE(document.contains("<display-name>Tab&#9;bell nul</display-name>")) << document.toStdString();
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(xmllint, {"--noout", Path("out.xml")});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    // The run log's channel lines show the names escaped; its own lines are as ever.
    const QStringList lines = LogLines("names.grab");
    EXPECT_TRUE(lines.contains("EMPTY: 432345564227567716=" + escaped)) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("EMPTY: 432345564227567816=Tab\\tbell\\u0007 nul")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Success!"));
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

// A web page (a proxy's or a router's login page) where the EPG should be: the error line says so
// instead of what the page's elements failed in.
TEST_F(UnattendedRunTest, AnHtmlPageInPlaceOfTheEpgIsNamedAsSuch)
{
    const TCannedServer server(Reply200("<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Log in</title></head>\n"
                                        "<body><h1>Please log in</h1></body>\n</html>\n"));
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"100=x"});
    EXPECT_EQ(Run({"a.grab", "out.xml"}), 1);
    EXPECT_EQ(LogLines("a.grab").last(),
              "ERROR: MESSAGE:  Exception:XML Error:The reply is an HTML page, not the media server's XML.");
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

// A reply, the connection kept, whose programme names channel and is titled after it.
QByteArray ReplyNaming(const QByteArray& channel)
{
    const QByteArray body = epgHead + " <programme start=\"20131027013000\" stop=\"20131027023000\" channel=\"" + channel
        + "\">\r\n  <titles><title>X-" + channel + "</title></titles>\r\n </programme>\r\n</epg>\r\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The guide's programmes as "CHANNEL TITLE", sorted.
QStringList ProgrammesOf(const QByteArray& guide)
{
    QStringList programmes;
    const QRegularExpression programme(QStringLiteral("<programme [^>]*channel=\"([^\"]*)\">\\s*<title>([^<]*)<"));
    for (const QRegularExpressionMatch& m : programme.globalMatch(QString::fromUtf8(guide)))
        programmes << m.captured(1) + u' ' + m.captured(2);
    std::sort(programmes.begin(), programmes.end());
    return programmes;
}

TEST_F(UnattendedRunTest, AGrabSendsAllItsRequestsOverOneConnection)
{
    const TCannedServer server(
        [](const QByteArray& requestLine) {
            const QByteArray asked = requestLine.mid(requestLine.indexOf("channel=") + 8).split('&').first();
            return TCannedServer::TAnswer{.Reply = ReplyNaming(asked), .Extra = {}, .Delay = {}, .ReplyDelay = {}, .Early = {}};
        },
        TCannedServer::KeepOpen);
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"100=x", "200=y", "300=z"});
    EXPECT_EQ(Run({"a.grab", "out.xml"}), 0);
    EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")).count("<programme "), 3);
    EXPECT_EQ(server.Connections(), 1);
}

// Whatever a server sends unasked, early, late or just as the next request leaves, every channel
// gets the programmes of its own request (each names the request number it was asked with).
TEST_F(UnattendedRunTest, RepliesNobodyAskedForNeverMoveOrDropAProgramme)
{
    const QByteArray emptyBody = epgHead + "</epg>\r\n";
    const QByteArray emptyReply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(emptyBody.size()) + "\r\n\r\n" + emptyBody;
    const struct {
        const char* name;
        QByteArray extra;
        int delayMs;
        // Sent as the next request arrives: the previous answer again, or this.
        bool previousEarly;
        QByteArray early;
    } cases[] = {
        {"a line end 5 ms after each reply", "\r\n", 5, false, {}},
        {"another channel's reply right behind each reply", ReplyNaming("999"), 0, false, {}},
        {"another channel's reply 1 ms after each reply", ReplyNaming("999"), 1, false, {}},
        {"another channel's reply 12 ms after each reply", ReplyNaming("999"), 12, false, {}},
        {"another channel's reply 50 ms after each reply", ReplyNaming("999"), 50, false, {}},
        {"another channel's reply 200 ms after each reply", ReplyNaming("999"), 200, false, {}},
        {"the previous reply again as the next request arrives", {}, 0, true, {}},
        {"an empty reply as the next request arrives", {}, 0, false, emptyReply},
    };
    const QStringList keys{"611", "612", "613", "614", "615", "616"};
    QStringList expected;
    for (const QString& key : keys)
        expected << key + QStringLiteral(".DMS X-") + QString::number(EPGRequestChannelNumber(key.toLongLong(), deDVB));
    QStringList grabFile;
    for (const QString& key : keys)
        grabFile << key + QStringLiteral("=") + key;
    WriteGrabFile("a.grab", grabFile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray previous;
        // The real answer comes a moment after what arrives early; a slow first reply earns the
        // longest quiet wait before the connection is first reused.
        const TCannedServer server(
            [&](const QByteArray& requestLine) {
                const QByteArray asked = QRegularExpression(QStringLiteral("channel=(\\d+)"))
                                             .match(QString::fromLatin1(requestLine))
                                             .captured(1)
                                             .toLatin1();
                const QByteArray early = c.previousEarly ? previous : c.early;
                previous = ReplyNaming(asked);
                return TCannedServer::TAnswer{.Reply = previous, .Extra = c.extra, .Delay = std::chrono::milliseconds(c.delayMs),
                                              .ReplyDelay = std::chrono::milliseconds(early.isEmpty() ? 0 : 5), .Early = early};
            },
            TCannedServer::KeepOpen);
        WriteSettings(server.Port());
        EXPECT_EQ(Run({"a.grab", "out.xml"}), 0);
        EXPECT_EQ(LogLines("a.grab").last(), "Success!");
        EXPECT_EQ(LogLines("a.grab").filter(QStringLiteral("EMPTY:")), QStringList());
        EXPECT_EQ(ProgrammesOf(TempDirTest::ReadBytes(Path("out.xml"))), expected);
    }
}

// A server whose own answers (on a fresh connection) name another channel: its programmes are the
// channel's asked for, and the log says for how many channels that was so, before its verdict.
TEST_F(UnattendedRunTest, AServersOwnAnswerNamingAnotherChannelIsTheChannelAskedFor)
{
    const TCannedServer server(
        [](const QByteArray& requestLine) {
            return TCannedServer::TAnswer{.Reply = ReplyNaming(requestLine.contains("channel=432345564227568228") ? "999" : "612.0"),
                                          .Extra = {}, .Delay = {}, .ReplyDelay = {}, .Early = {}};
        },
        TCannedServer::KeepOpen);
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"612=a", "100=b", "101=c"});
    const TRunResult run = RunPiped({"a.grab", "out.xml"});
    EXPECT_EQ(run.ExitCode, 0);
    const QByteArray guide = TempDirTest::ReadBytes(Path("out.xml"));
    EXPECT_EQ(ProgrammesOf(guide), (QStringList{"100.DMS X-612.0", "101.DMS X-612.0", "612.DMS X-999"}));
    const QString warning = QStringLiteral("WARNING: The programmes the server sent for 3 channels named another channel; they are "
                                           "written under the channel asked for.");
    const QStringList lines = LogLines("a.grab");
    EXPECT_EQ(lines.last(), "Success!");
    EXPECT_TRUE(lines.contains(warning)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Err.contains(warning)) << run.Err.join(u'\n').toStdString();
    // Kept connections were suspected, then asked again on fresh ones.
    EXPECT_GT(server.Connections(), 1);
    if (const auto validation = ValidateXmltvFile(Path("out.xml"))) {
        EXPECT_EQ(validation->ExitCode, 0) << validation->Report.toStdString();
    }
}

TEST_F(UnattendedRunTest, ProxyListsWithoutAnHttpEntryGoDirect)
{
    int deadPort;
    {
        const TSimServer gone;
        deadPort = gone.Port();
    }
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(deadPort);
    // A channel with programmes, so a grab that succeeds ends its log in the verdict.
    const TSimServer server({"--today"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=x"});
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

// The channel lists ask as the environment says too: through a proxy that is down, an answering
// server stays out of reach.
TEST_F(UnattendedRunTest, ChannelListsTakeTheProxyTheEnvironmentNames)
{
    int deadPort;
    {
        const TSimServer gone;
        deadPort = gone.Port();
    }
    const TSimServer server;
    WriteSettings(server.Port());
    const QStringList environment{QStringLiteral("http_proxy=127.0.0.1:%1").arg(deadPort), "no_proxy=", "NO_PROXY="};
    for (const QStringList& arguments : {QStringList{"--list-channels", "all.grab"}, QStringList{"--playlist", "tv.m3u"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const TRunResult run = RunPiped(arguments, environment);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Err.join(u'\n').contains("GetLastError = 7")) << run.Err.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(Path(arguments[1])));
    }
    EXPECT_EQ(server.RequestLines(), QStringList());
}

// A signal while the channel list or the playlist is being written ends the run at once and leaves
// neither the file nor its temporary one; SIGQUIT ends it as SIGTERM does, without a core.
TEST_F(UnattendedRunTest, ASignalWhileAChannelListIsWrittenLeavesNoTemporaryFile)
{
    // A long list gives a long write; the playlist takes the usual one.
    const TSimServer many({"--generate", "60000,0"});
    const TSimServer few;
    const struct {
        const TSimServer& Server;
        QStringList Arguments;
        int Signal;
    } cases[] = {
        {many, {"--list-channels", "all.grab"}, SIGTERM},
        {few, {"--playlist", "tv.m3u"}, SIGQUIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        WriteSettings(c.Server.Port());
        // The temporary file is made beside the target: the signal goes the moment it appears.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(Folder()).constData(), IN_CREATE), 0);
        QProcess* run = Start(c.Arguments);
        pollfd created{watch, POLLIN, 0};
        for (bool temporary = false; !temporary;) {
            ASSERT_GT(::poll(&created, 1, 120000), 0) << "no temporary file appeared";
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                temporary = temporary || (event->len > 0 && QByteArray(event->name).endsWith(".tmp"));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::kill(static_cast<pid_t>(run->processId()), c.Signal);
        ::close(watch);
        ASSERT_TRUE(run->waitForFinished(60000));
        const bool endedBySignal = c.Signal == SIGQUIT
                                       ? run->exitStatus() == QProcess::NormalExit && run->exitCode() == 128 + SIGQUIT
                                       : run->exitStatus() == QProcess::CrashExit;
        // On a busy machine the run may have finished before the signal came.
        EXPECT_TRUE(endedBySignal || (run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0));
        const QStringList left = QDir(Folder()).entryList({"*.tmp"}, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        QFile::remove(Path(c.Arguments[1]));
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

TEST_F(UnattendedRunTest, SigtermSigquitAndSighupCancelLikeTheCancelButton)
{
    // Between requests, and in the middle of one that would stall for a minute.
    for (const char* fault : {"api/epg.html=delay:300", "api/epg.html=delay:60000"}) {
        SCOPED_TRACE(fault);
        const TSimServer server({"--fault", fault});
        WriteSettings(server.Port());
        WriteGrabFile("a.grab", {dasErste + "=one", sport1 + "=two", "100=three", "200=four"});
        TempDirTest::WriteBytes(Path("out.xml"), "old document");

        for (const int signal : {SIGTERM, SIGQUIT, SIGHUP}) {
            SCOPED_TRACE(::strsignal(signal));
            ExpectSignalCancelsTheGrab("a.grab", signal);
        }
    }
}

TEST_F(UnattendedRunTest, KilledRunLeavesNoEarlierSuccessInTheLog)
{
    const TSimServer server({"--today", "--fault", "api/epg.html=delay:300"});
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {dasErste + "=one", sport1 + "=two", "100=three", "200=four"});
    TempDirTest::WriteBytes(Path("out.xml"), "old document");
    TempDirTest::WriteBytes(Path("a.grab.LOG"), bom + "GrabFile: earlier run\r\n2013-4-7 09:05:03.042   Success!\r\n");

    QProcess* run = Start({"a.grab", "out.xml"});
    WaitForFile(Path("out.xml.writing"));
    ::kill(static_cast<pid_t>(run->processId()), SIGKILL);
    ASSERT_TRUE(run->waitForFinished(60000));
    EXPECT_EQ(run->exitStatus(), QProcess::CrashExit);

    // The log tells only what the killed run got to: its checks, no verdict.
    const QString f = Folder();
    EXPECT_EQ(LogLines("a.grab"), (QStringList{"GrabFile: " + f + "a.grab", "DestFile: " + f + "out.xml", "Grab type: DVB"}));
    EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")), "old document");

    // The next run takes over the partial file the killed one left behind.
    ASSERT_TRUE(QFile::exists(Path("out.xml.writing")));
    EXPECT_EQ(Run({"a.grab", "out.xml"}), 0);
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
    EXPECT_EQ(LogLines("a.grab").last(), "Success!");
}

TEST_F(UnattendedRunTest, ShowsProgressOnATerminalOnly)
{
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed";
    const TSimServer server;
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"100=x"});

    // Standard error is a pipe here: no progress and no word of success, only what explains the end
    // (here the warning that the one channel came back empty).
    QProcess piped;
    piped.setWorkingDirectory(Folder());
    piped.start(Path("tvlistor"), {"a.grab", "out.xml"});
    ASSERT_TRUE(piped.waitForFinished(60000));
    EXPECT_EQ(piped.exitCode(), 0);
    const QStringList onPipe = QString::fromUtf8(piped.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(onPipe.size(), 1) << onPipe.join('\n').toStdString();
    EXPECT_TRUE(onPipe[0].startsWith("WARNING: Every channel came back empty."));

    // What a run under a terminal shows there; its exit code must be 0.
    const auto onTerminal = [&](const QString& arguments) {
        QProcess terminal;
        terminal.setWorkingDirectory(Folder());
        terminal.start(script, {"-qec", Path("tvlistor") + ' ' + arguments, "/dev/null"});
        EXPECT_TRUE(terminal.waitForFinished(60000));
        EXPECT_EQ(terminal.exitCode(), 0);
        return QString::fromUtf8(terminal.readAllStandardOutput());
    };

    // Under a terminal every run-log line shows as it is added.
    const QString shown = onTerminal("a.grab out.xml");
    EXPECT_TRUE(shown.startsWith("GrabFile: " + Folder() + "a.grab")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Success!")) << shown.toStdString();

    // There --list-channels says what it wrote, which a pipe is not told.
    const QString listed = onTerminal("--list-channels all.grab");
    EXPECT_TRUE(listed.contains("tvlistor: 7 channels (the 4 favourites first) written to " + Path("all.grab"))) << listed.toStdString();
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
    // The second channel's empty answer on the kept connection is asked for again.
    ASSERT_EQ(values.size(), 3) << server.RequestLog().toStdString();
    EXPECT_LE(values[0], values[1]);
    EXPECT_LE(values[1], values[2]);
    EXPECT_NEAR(values[0], QDate(1899, 12, 30).daysTo(QDate::currentDate()) + 0.5, 0.6);
}

TEST_F(UnattendedRunTest, ListChannelsWritesAGrabFileThatGrabsEveryChannel)
{
    const TSimServer server({"--today"});
    WriteSettings(server.Port());
    const TRunResult toFile = RunPiped({"--list-channels", "all.grab"});
    ASSERT_EQ(toFile.ExitCode, 0) << toFile.Err.join('\n').toStdString();
    // Success says nothing on a standard error that is no terminal.
    EXPECT_EQ(toFile.Err, QStringList());
    // The window's grab-file form. The sample list holds Das Erste twice (its favourites root and
    // its own): one line, at the place of the first in tree order, with the name of the last. The
    // favourites Das Erste, Radio Bremen Zwei, ZDF and Sport1 come first.
    const QByteArray grabFile = TempDirTest::ReadBytes(Path("all.grab"));
    EXPECT_EQ(QString::fromUtf8(grabFile), QString::fromUtf8(bom + "[Channels]\r\n"
                                                                   "562954315180093=Das Erste HD\\ARD\\Astra 19.2°E\r\n"
                                                                   "562954320571850=Radio Bremen Zwei\\ARD\\Astra 19.2°E\r\n"
                                                                   "562954318737457=ZDF HD\\ZDFvision\\Astra 19.2°E\r\n"
                                                                   "562954320948981=Sport1\\Sky & Co\\Astra 19.2°E\r\n"
                                                                   "562954320554844=arte HD\\ARD\\Astra 19.2°E\r\n"
                                                                   "562954320948980=Sky Cinema Comédie\\Sky & Co\\Astra 19.2°E\r\n"
                                                                   "880795518567169=rbb Berlin HD\\ARD\\DVB-T2 Berlin\r\n"
                                                                   "\r\n"));
    // Without FILE the same bytes go to standard output.
    const TRunResult toOutput = RunPiped({"--list-channels"});
    EXPECT_EQ(toOutput.ExitCode, 0);
    EXPECT_EQ(toOutput.Out, grabFile);
    EXPECT_EQ(toOutput.Err, QStringList());

    // Used as it is, it grabs every EPG id of the server's channel list, each once.
    ASSERT_EQ(Run({"all.grab", "out.xml"}), 0);
    QStringList listed;
    static const QRegularExpression epgId(QStringLiteral("EPGID=\"(\\d+)\""));
    for (auto match = epgId.globalMatch(QString::fromUtf8(TempDirTest::ReadBytes(TSimServer::DataFolder() + "/channels.xml"))); match.hasNext();) {
        const QString requestNumber = QString::number(match.next().captured(1).toLongLong() | (6LL << 56));
        if (!listed.contains(requestNumber))
            listed.append(requestNumber);
    }
    QStringList requested;
    static const QRegularExpression epgRequest(QStringLiteral("^GET /api/epg\\.html\\?lvl=2&channel=(\\d+)&"));
    for (const QString& line : server.RequestLines())
        if (const auto match = epgRequest.match(line); match.hasMatch())
            requested.append(match.captured(1));
    listed.sort();
    // A channel answered empty on the kept connection is asked again on a fresh one.
    requested.removeDuplicates();
    requested.sort();
    EXPECT_EQ(requested, listed);
}

TEST_F(UnattendedRunTest, ListChannelsFailureWritesNoFile)
{
    const int downPort = PortNobodyListensOn();
    const TSimServer guarded({"--user", "tv", "--password", "right"});
    const QString f = Folder();
    const struct {
        const char* name;
        QStringList arguments;
        QString settings; // empty: no settings file
        QStringList err;  // the lines of standard error before the outcome
    } cases[] = {
        {"no settings file", {"--list-channels", "x.grab"}, {}, {f + "tvlistor.ini not found"}},
        {"wrong password", {"--list-channels", "x.grab"}, SettingsText(guarded.Port(), "tv", "wrong-secret"),
         RefusedLoginLines(guarded.Port(), f)},
        {"server down, to standard output", {"--list-channels"}, SettingsText(downPort), NoReplyLines(downPort, f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRunResult result = RunPipedWithSettings(c.settings, c.arguments);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Err, c.err + QStringList{"tvlistor: no grab file written (exit code 1)"});
        EXPECT_EQ(result.Out, "");
        EXPECT_FALSE(QFile::exists(Path("x.grab")));
    }

    const TRunResult extra = RunPiped({"--list-channels", "x.grab", "y.grab"});
    EXPECT_EQ(extra.ExitCode, 1);
    EXPECT_EQ(extra.Err.mid(0, 3), (QStringList{"tvlistor: --list-channels takes one FILE at most.", "",
                                                "Usage: tvlistor GRABFILE DESTFILE [0|1|2]"}));
}

// The program's own files are never a grab file's place, and a grab file trimmed by hand is replaced
// only when asked to; both are refused before the server is asked anything.
TEST_F(UnattendedRunTest, ListChannelsNeverReplacesTheProgramsOwnFilesAndAsksBeforeReplacingAFile)
{
    const TSimServer server({"--today"});
    WriteSettings(server.Port());
    TempDirTest::WriteBytes(Path("trimmed.grab"), "trimmed by hand");
    const QString f = Folder();
    const struct {
        QStringList arguments;
        QString refusal; // empty: written
    } cases[] = {
        {{"--list-channels", "tvlistor.ini"}, "--list-channels would overwrite the settings file " + f + "tvlistor.ini."},
        {{"--list-channels", "--force", "./tvlistor.ini"}, "--list-channels would overwrite the settings file " + f + "tvlistor.ini."},
        {{"--list-channels", "tvlistor", "--force"}, "--list-channels would overwrite the program " + Path("tvlistor") + "."},
        {{"--list-channels", "EnglishGenres.lng"}, "--list-channels would overwrite the genre file " + f + "EnglishGenres.lng."},
        // not there yet, and still the program's
        {{"--list-channels", "Tvlistor.html"}, "--list-channels would overwrite the help page " + f + "Tvlistor.html."},
        {{"--list-channels", "--force", "./tvlistor-window.so"}, "--list-channels would overwrite the window module " + f + "tvlistor-window.so."},
        {{"--playlist", "tvlistor-window.so"}, "--playlist would overwrite the window module " + f + "tvlistor-window.so."},
        {{"--list-channels", "trimmed.grab"}, f + "trimmed.grab exists; --list-channels --force replaces it."},
        {{"--list-channels", "--force", "trimmed.grab"}, ""},
    };
    // The executable's link count moves with other tests' folders.
    const auto folderState = [this] {
        QStringList state = FolderState(Folder());
        state.removeIf([this](const QString& line) { return line.startsWith(Path("tvlistor ")); });
        return state;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QStringList before = folderState();
        const TRunResult result = RunPiped(c.arguments);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result.ExitCode, 0);
            EXPECT_TRUE(TempDirTest::ReadBytes(Path("trimmed.grab")).startsWith(bom + "[Channels]\r\n"));
            continue;
        }
        EXPECT_EQ(result.ExitCode, 1);
        // The arguments were well-formed: the reason alone, and where the usage is.
        EXPECT_EQ(result.Err, (QStringList{"tvlistor: " + c.refusal, "See 'tvlistor --help' for the usage."}));
        EXPECT_EQ(folderState(), before);
        EXPECT_TRUE(server.RequestLines().isEmpty());
    }
}

// Under cron or a systemd service standard error is no terminal: nothing after a success; after a
// failure the error lines, a hint after an error about reaching the server, one outcome line, and
// the usage after an argument error.
TEST_F(UnattendedRunTest, StandardErrorTellsHowAnUnwatchedRunEnded)
{
    const int downPort = PortNobodyListensOn();
    const TSimServer server({"--today"});
    const TSimServer guarded({"--user", "tv", "--password", "right"});
    const TCannedServer redirecting("HTTP/1.1 302 Found\r\nLocation: " + guarded.BaseURL().toUtf8()
                                    + "api/version.html\r\nContent-Length: 0\r\n\r\n");
    const TCannedServer notHttp("\r\n");
    WriteGrabFile("a.grab", {dasErste + "=Das Erste"});
    const QString f = Folder();
    const QString failed = "tvlistor: the grab failed (exit code 1), run log " + f + "a.grab.LOG";
    const struct {
        const char* name;
        QString settings;
        int exitCode;
        QStringList err;
    } cases[] = {
        {"success", SettingsText(server.Port()), 0, {}},
        {"server down", SettingsText(downPort), 1, NoReplyLines(downPort, f) + QStringList{failed}},
        {"wrong password", SettingsText(guarded.Port(), "tv", "wrong-secret"), 1, RefusedLoginLines(guarded.Port(), f) + QStringList{failed}},
        // The server that refused is the one the redirect led to, not the one in the settings.
        {"refused behind a redirect", SettingsText(redirecting.Port(), "tv", "right"), 1,
         QStringList{RefusedLoginLines(guarded.Port(), f)[0],
                     QStringLiteral("tvlistor: The media server at http://127.0.0.1:%1/ refused the user name and password (401): "
                                    "check UserName and Password in %2tvlistor.ini.").arg(guarded.Port()).arg(f),
                     failed}},
        {"no settings file", {}, 1, {f + "tvlistor.ini not found", failed}},
        // It answered: "no reply" would be untrue.
        {"an answer that is not HTTP", SettingsText(notHttp.Port()), 1,
         {"ERROR: MESSAGE:  Exception:Get Error: HttpQueryInfo failed. GetLastError = 1",
          QStringLiteral("tvlistor: The media server at http://127.0.0.1:%1/ answered, but not with a valid HTTP reply: check "
                         "that IP and Port in %2tvlistor.ini name the server's web interface.").arg(notHttp.Port()).arg(f),
          failed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRunResult result = RunPipedWithSettings(c.settings, {"a.grab", "out.xml"});
        EXPECT_EQ(result.ExitCode, c.exitCode);
        EXPECT_EQ(result.Err, c.err);
        EXPECT_EQ(result.Out, "");
    }

    // An argument error: its lines, the outcome, then the usage.
    const TRunResult missing = RunPiped({"missing.grab"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.Err.mid(0, 5), (QStringList{f + "missing.grab  NOT FOUND ERROR!!!!", "NO DESTINATION FILE NAME ERROR!!!!!",
                                                 "tvlistor: the grab failed (exit code 1), run log " + f + "missing.grab.LOG", "",
                                                 "Usage: tvlistor GRABFILE DESTFILE [0|1|2]"}));
}

// A redirect whose address holds C1 control sequences (CSI, "\xC2\x9B"): the hint that quotes the
// address shows them escaped, in every face that reports on standard error.
TEST_F(UnattendedRunTest, AnAddressFromARedirectReachesStandardErrorEscaped)
{
    const TCannedServer redirecting("HTTP/1.1 302 Found\r\nLocation: http://\xC2\x9B" "2J\xC2\x9B" "31mEVIL:1/x\r\n"
                                    "Content-Length: 0\r\n\r\n");
    WriteGrabFile("a.grab", {dasErste + "=Das Erste"});
    for (const QStringList& arguments : {QStringList{"a.grab", "out.xml"}, QStringList{"--list-channels"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const TRunResult result = RunPipedWithSettings(SettingsText(redirecting.Port()), arguments);
        EXPECT_EQ(result.ExitCode, 1);
        const QString err = result.Err.join(u'\n');
        EXPECT_FALSE(err.contains(QChar(0x9B))) << err.toStdString();
        EXPECT_TRUE(err.contains("No reply from the media server at http://\\u009B2J\\u009B31mEVIL:1/")) << err.toStdString();
    }
}

// Warnings are said before the run log's last line, its verdict, and on standard error.
TEST_F(UnattendedRunTest, WarningsPrecedeTheVerdictOnlyWhenTheirCauseIsThere)
{
    const QString f = Folder();
    const QString noGenres = "WARNING: " + f + "EnglishGenres.lng not found, so the guide has no categories.";
    const QString allEmpty = "WARNING: Every channel came back empty. Check that the keys of " + f
        + "a.grab are the channels' EPG ids (tvlistor --list-channels lists them) and that the server has %1 EPG for them.";
    const QString noChannel = "WARNING: " + f + "a.grab lists no channel, so the guide holds none.";
    const struct {
        const char* name;
        QStringList serverArguments;
        QStringList entries;
        bool genreFile;
        QStringList grabArguments;
        int exitCode;
        QStringList tail; // the run log's last lines
    } cases[] = {
        {"none", {"--today"}, {dasErste + "=one", sport1 + "=two"}, true, {"a.grab", "out.xml"}, 0, {"Success!"}},
        {"no genre file", {"--today"}, {dasErste + "=one"}, false, {"a.grab", "out.xml"}, 0, {noGenres, "Success!"}},
        {"every channel empty", {"--today"}, {sport1 + "=two", "100=three"}, true, {"a.grab", "out.xml"}, 0,
         {allEmpty.arg("DVB"), "Success!"}},
        {"every channel empty, MHW", {}, {dasErste + "=one"}, true, {"a.grab", "out.xml", "1"}, 0,
         {allEmpty.arg("MHW"), "Success!"}},
        {"both", {"--today"}, {sport1 + "=two"}, false, {"a.grab", "out.xml"}, 0, {noGenres, allEmpty.arg("DVB"), "Success!"}},
        {"no channel", {"--today"}, {}, true, {"a.grab", "out.xml"}, 0, {noChannel, "Success!"}},
        // A failed grab learned nothing of its channels; the missing genre file still matters.
        {"failed grab", {"--fault", "api/epg.html=status:404"}, {sport1 + "=two"}, false, {"a.grab", "out.xml"}, 1,
         {noGenres, "ERROR: MESSAGE:  Exception:Get Error: 404 failed. GetLastError = 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSimServer server(c.serverArguments);
        WriteSettings(server.Port());
        WriteGrabFile("a.grab", c.entries);
        QFile::remove(Path("EnglishGenres.lng"));
        if (c.genreFile)
            QFile::copy(QCoreApplication::applicationDirPath() + "/EnglishGenres.lng", Path("EnglishGenres.lng"));
        const TRunResult result = RunPiped(c.grabArguments);
        EXPECT_EQ(result.ExitCode, c.exitCode);
        const QStringList lines = LogLines("a.grab");
        EXPECT_EQ(lines.mid(lines.size() - c.tail.size()), c.tail);
        EXPECT_EQ(lines.filter("WARNING:").size(), c.tail.filter("WARNING:").size());
        // Standard error repeats each warning.
        for (const QString& warning : c.tail.filter("WARNING:"))
            EXPECT_TRUE(result.Err.contains(warning)) << result.Err.join('\n').toStdString();
        if (c.entries.isEmpty()) {
            EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")),
                      bom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv generator-info-name=\"Tvlistor\" "
                            "source-info-name=\"DVBViewer Media Server\">\r\n</tv>\r\n");
        }
    }
}

// A playlist for IPTV players from the same grab file as the guide: its channels in its order, each
// tvg-id the guide's channel id, a key the server lost warned about and left out, and the server's
// password in a file its owner alone reads.
TEST_F(UnattendedRunTest, PlaylistOfAGrabFileMatchesItsGuide)
{
    const TSimServer server({"--user", "tv", "--password", "p w"});
    TempDirTest::WriteBytes(Path("tvlistor.ini"),
                            QStringLiteral("[Globals]\r\nUserName=tv\r\nPassword=p w\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(server.Port()).toUtf8());
    ::chmod(QFile::encodeName(Path("tvlistor.ini")).constData(), 0600);
    WriteGrabFile("a.grab", {"562954318737457=ZDF HD\\ZDFvision\\Astra 19.2°E", "123=Gone\\X\\Y", dasErste + "=Das Erste HD\\ARD\\Astra 19.2°E",
                             "562954320571850=Radio Bremen Zwei\\ARD\\Astra 19.2°E"});
    const TRunResult result = RunPiped({"--playlist", "list.m3u", "a.grab"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err.join(u'\n').toStdString();
    EXPECT_EQ(result.Err, QStringList({"Channel 123 of " + Path("a.grab") + " is not in the server's channel list; left out."}));
    const QString stream = QStringLiteral("http://tv:p%20w@127.0.0.1:%1/upnp/channelstream/").arg(server.Port());
    EXPECT_EQ(QString::fromUtf8(TempDirTest::ReadBytes(Path("list.m3u"))),
              "#EXTM3U\n"
              "#EXTINF:-1 tvg-id=\"562954318737457.DMS\" tvg-name=\"ZDF HD\" tvg-chno=\"4\" group-title=\"ZDFvision\",ZDF HD\n"
                  + stream + "5764608346829389870.ts\n"
                  "#EXTINF:-1 tvg-id=\"562954315180093.DMS\" tvg-name=\"Das Erste HD\" tvg-chno=\"1\" tvg-logo=\""
                  + QStringLiteral("http://tv:p%20w@127.0.0.1:%1/Logos/das%20erste%20hd.png").arg(server.Port())
                  + "\" group-title=\"ARD\",Das Erste HD\n"
                  + stream + "5764608346829389869.ts\n"
                  "#EXTINF:-1 tvg-id=\"562954320571850.DMS\" tvg-name=\"Radio Bremen Zwei\" tvg-chno=\"3\" group-title=\"ARD\" radio=\"true\",Radio Bremen Zwei\n"
                  + stream + "5764608346829392107.ts\n");
    EXPECT_EQ(QFileInfo(Path("list.m3u")).permissions() & 0x0077, 0) << "readable by its owner only";

    ASSERT_EQ(RunPiped({"a.grab", "guide.xml"}).ExitCode, 0);
    const QByteArray guide = TempDirTest::ReadBytes(Path("guide.xml"));
    for (const char* id : {"562954318737457.DMS", "562954315180093.DMS", "562954320571850.DMS"})
        EXPECT_TRUE(guide.contains(QByteArray("<channel id=\"") + id + "\">")) << id;

    const TRunResult again = RunPiped({"--playlist", "list.m3u", "a.grab"});
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_EQ(again.Err.value(0), "tvlistor: " + Path("list.m3u") + " exists; --playlist --force replaces it.");
    ASSERT_EQ(::symlink("nowhere.m3u", QFile::encodeName(Path("dangling.m3u")).constData()), 0);
    const TRunResult dangling = RunPiped({"--playlist", "dangling.m3u", "a.grab"});
    EXPECT_EQ(dangling.ExitCode, 1);
    EXPECT_EQ(dangling.Err.value(0), "tvlistor: " + Path("dangling.m3u") + " exists; --playlist --force replaces it.");
    EXPECT_TRUE(QFileInfo(Path("dangling.m3u")).isSymLink());
    const TRunResult own = RunPiped({"--playlist", "--force", "a.grab", "a.grab"});
    EXPECT_EQ(own.ExitCode, 1);
    EXPECT_EQ(own.Err.value(0), "tvlistor: --playlist would overwrite the grab file " + Path("a.grab") + ".");
    const TRunResult every = RunPiped({"--playlist", "--force", "list.m3u"});
    EXPECT_EQ(every.ExitCode, 0);
    const QByteArray everyChannel = TempDirTest::ReadBytes(Path("list.m3u"));
    EXPECT_EQ(everyChannel.count("#EXTINF:-1 "), 7) << "every channel of the server, once";
    for (const char* logo : {"/Logos/das%20erste%20hd.png\"", "/Logos/arte%20hd.png\""})
        EXPECT_TRUE(everyChannel.contains(logo)) << logo;
}

// A back-end's user has the grabber's configuration and no settings file: its [Server] names the
// server, its [Channels] the channels, and a hint the keys to check there.
TEST_F(UnattendedRunTest, PlaylistOfAGrabberConfigurationIsThatOfItsSettingsAndChannels)
{
    const TSimServer server({"--user", "tv", "--password", "p w"});
    const QString login = QStringLiteral("UserName=tv\r\nPassword=p w\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(server.Port());
    const QStringList channels{"562954320554844=arte HD\\ARD\\Astra 19.2°E", dasErste + "=Das Erste HD\\ARD\\Astra 19.2°E"};
    WriteGrabFile("a.grab", channels);
    ASSERT_EQ(RunPipedWithSettings("[Globals]\r\n" + login, {"--playlist", "settings.m3u", "a.grab"}).ExitCode, 0);

    QFile::remove(Path("tvlistor.ini"));
    const auto writeConfig = [&](const QString& serverKeys) {
        TempDirTest::WriteBytes(Path("grabber.conf"), ("[Server]\r\n" + serverKeys + "\r\n[Channels]\r\n" + channels.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
        ::chmod(QFile::encodeName(Path("grabber.conf")).constData(), 0600);
    };
    writeConfig(login);
    const TRunResult fromConfig = RunPiped({"--playlist", "config.m3u", "grabber.conf"});
    ASSERT_EQ(fromConfig.ExitCode, 0) << fromConfig.Err.join(u'\n').toStdString();
    EXPECT_EQ(TempDirTest::ReadBytes(Path("config.m3u")), TempDirTest::ReadBytes(Path("settings.m3u")));
    EXPECT_EQ(TempDirTest::ReadBytes(Path("config.m3u")).count("#EXTINF:-1 "), 2);

    writeConfig(QStringLiteral("IP=127.0.0.1\r\nPort=%1").arg(PortNobodyListensOn()));
    const TRunResult down = RunPiped({"--playlist", "--force", "config.m3u", "grabber.conf"});
    EXPECT_EQ(down.ExitCode, 1);
    EXPECT_TRUE(down.Err.join(u'\n').contains("IP and Port in [Server] of " + Path("grabber.conf") + " name it."))
        << down.Err.join(u'\n').toStdString();
}

} // namespace
