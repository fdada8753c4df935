// The unattended face end to end: the real tvlistor executable against the stand-in server.

#include "base/MemIniFile.h"
#include "epg/DMSEpgReaders.h"
#include "server/HttpGet.h"

#include "support/SimServer.h"
#include "support/TempDir.h"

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
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
    WriteGrabFile("a.grab", {"100=x"});
    QDir(Folder()).mkdir("sub");
    WriteGrabFile("sub/r.grab", {"100=x"});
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
                                                  "Tvlistor 0.1.1.1",
                                                  "ERROR: MESSAGE:  EFCreateError:Cannot create file \"guide/out.xml.writing\". " + c.reason,
                                              }));
        EXPECT_TRUE(server.RequestLines().isEmpty()) << "no request before the file is ours";
        if (reader >= 0)
            ::close(std::exchange(reader, -1));
    }
    EXPECT_EQ(TempDirTest::ReadBytes(Path("guide/out.xml")), "old document");
    EXPECT_EQ(TempDirTest::ReadBytes(Path("outside/victim")), "someone else's file");
}

TEST_F(UnattendedRunTest, RunLogNeverTakesSetIdOrStickyBitsFromAPlantedLog)
{
    const TSimServer server;
    WriteSettings(server.Port());
    WriteGrabFile("a.grab", {"100=x"});
    TempDirTest::WriteBytes(Path("a.grab.LOG"), "planted");
    ASSERT_EQ(::chmod(QFile::encodeName(Path("a.grab.LOG")).constData(), 07777), 0);

    ASSERT_EQ(Run({"a.grab", "out.xml"}), 0);
    struct stat log {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("a.grab.LOG")).constData(), &log), 0);
    EXPECT_EQ(log.st_mode & 07777, 0777u);
    EXPECT_EQ(LogLines("a.grab").last(), "Success!");
}

TEST_F(UnattendedRunTest, FullDiskGivesTheSystemsReasonAndKeepsTheOldDocument)
{
    QDir(Folder()).mkdir("full");
    const QByteArray mountPoint = QFile::encodeName(Path("full"));
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << std::strerror(errno);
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
// anything is written, and every file stays as it was.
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
    const struct {
        QStringList arguments;
        QStringList lines; // the whole log
    } cases[] = {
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
    // Logs are the runs' own, and the executable's link count moves with other tests' folders;
    // everything else must come through untouched.
    const auto filesBesideTheLogs = [this] {
        QStringList state = FolderState(Folder());
        state.removeIf([this](const QString& line) { return line.contains(".LOG ") || line.startsWith(Path("tvlistor ")); });
        return state;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QString logName = QFileInfo(c.arguments[0]).fileName();
        const QStringList before = filesBesideTheLogs();
        EXPECT_EQ(Run(c.arguments), 1);
        EXPECT_EQ(filesBesideTheLogs(), before);
        EXPECT_EQ(LogLines(logName), c.lines);
    }
    EXPECT_TRUE(server.RequestLines().isEmpty());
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

TEST_F(UnattendedRunTest, SigtermAndSighupCancelLikeTheCancelButton)
{
    // Between requests, and in the middle of one that would stall for a minute.
    for (const char* fault : {"api/epg.html=delay:300", "api/epg.html=delay:60000"}) {
        SCOPED_TRACE(fault);
        const TSimServer server({"--fault", fault});
        WriteSettings(server.Port());
        WriteGrabFile("a.grab", {dasErste + "=one", sport1 + "=two", "100=three", "200=four"});
        TempDirTest::WriteBytes(Path("out.xml"), "old document");

        for (const int signal : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(::strsignal(signal));
            QProcess* run = Start({"a.grab", "out.xml"});
            WaitForFile(Path("out.xml.writing"));
            QElapsedTimer timer;
            timer.start();
            ::kill(static_cast<pid_t>(run->processId()), signal);
            EXPECT_EQ(Finish(run), 1);
            EXPECT_LT(timer.elapsed(), 2000);

            EXPECT_EQ(TempDirTest::ReadBytes(Path("out.xml")), "old document");
            EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
            const QStringList lines = LogLines("a.grab");
            EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{Folder() + "out.xml.writing deleted", "Aborted by user"}));
        }
    }
}

TEST_F(UnattendedRunTest, KilledRunLeavesNoEarlierSuccessInTheLog)
{
    const TSimServer server({"--fault", "api/epg.html=delay:300"});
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
