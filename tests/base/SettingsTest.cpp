#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"
#include "base/Settings.h"

#include "support/FileSizeLimit.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// The settings file lives beside this test binary; each test starts from no file and the defaults.
class SettingsTest : public TempDirTest {
protected:
    void SetUp() override
    {
        QFile::remove(SettingsFileName());
        Unattended = false;
        FatalError = false;
        RunLog.reset();
        UserName = "RERUviv";
        Password.clear();
        IP = "127.0.0.1";
        Port = "8089";
        frmMainLeft = 50;
        frmCheckCategoriesVisible = false;
        ReportMemoryLeaksOnShutdown = false;
    }
    void TearDown() override { QFile::remove(SettingsFileName()); }

    static void WriteSettings(const QByteArray& bytes) { WriteBytes(SettingsFileName(), bytes); }
};

const QByteArray defaultFile = "\xEF\xBB\xBF"
                               "[Globals]\r\nUserName=RERUviv\r\nPassword=\r\nIP=127.0.0.1\r\nPort=8089\r\n"
                               "frmMainTop=50\r\nfrmMainLeft=50\r\nfrmMainClientHeight=664\r\nfrmMainClientWidth=720\r\n"
                               "frmCheckCategoriesLeft=200\r\nfrmCheckCategoriesTop=100\r\n"
                               "frmCheckCategoriesClientHeight=565\r\nfrmCheckCategoriesClientWidth=417\r\n"
                               "tvChannelsWidth=300\r\nfrmCheckCategoriesVisible=0\r\nfrmTaskDialogTop=100\r\n"
                               "frmTaskDialogLeft=200\r\nfrmTaskDialogClientHeight=310\r\nfrmTaskDialogClientWidth=616\r\n"
                               "\r\n";

TEST_F(SettingsTest, FileNameIsTheExecutableWithIni)
{
    EXPECT_EQ(SettingsFileName(), QCoreApplication::applicationFilePath() + ".ini");
}

TEST_F(SettingsTest, DefaultsWrittenFromScratchOwnerOnly)
{
    LoadSettings();
    EXPECT_FALSE(FatalError);
    SaveSettings();
    EXPECT_EQ(ReadBytes(SettingsFileName()), defaultFile);
    EXPECT_EQ(QFileInfo(SettingsFileName()).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST_F(SettingsTest, ReadsWhatIsThereAndKeepsDefaultsForTheRest)
{
    WriteSettings("[GLOBALS]\nport=9000\nusername=x\nfrmMainLeft=0x20\nfrmMainTop=abc\nfrmCheckCategoriesVisible=2\nPassword=\n");
    Password = "compiled-in";
    LoadSettings();
    EXPECT_FALSE(FatalError);
    EXPECT_EQ(Port, "9000");
    EXPECT_EQ(UserName, "x");
    EXPECT_EQ(IP, "127.0.0.1");
    EXPECT_EQ(Password, "");
    EXPECT_EQ(frmMainLeft, 32);
    EXPECT_EQ(frmMainTop, 50);
    EXPECT_TRUE(frmCheckCategoriesVisible);
    SaveSettings();
    const TMemIniFile written(SettingsFileName(), TIniEncoding::UTF8);
    EXPECT_EQ(written.ReadString("Globals", "frmCheckCategoriesVisible", ""), "1");
}

TEST_F(SettingsTest, UnknownKeysAndTheLeakSwitchSurviveASaveCommentsDoNot)
{
    WriteSettings("[Globals]\n; remember me\nReportMemoryLeaksOnShutdown=1\nFuture=yes\n[Other]\na=b\n");
    LoadSettings();
    EXPECT_TRUE(ReportMemoryLeaksOnShutdown);
    SaveSettings();
    const QByteArray written = ReadBytes(SettingsFileName());
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF[Globals]\r\nReportMemoryLeaksOnShutdown=1\r\nFuture=yes\r\nUserName=RERUviv\r\n"));
    EXPECT_TRUE(written.endsWith("frmTaskDialogClientWidth=616\r\n\r\n[Other]\r\na=b\r\n\r\n"));
    EXPECT_FALSE(written.contains("remember me"));
}

TEST_F(SettingsTest, UnattendedRunWithoutFileIsFatalAndNeverWrites)
{
    Unattended = true;
    RunLog.emplace();
    LoadSettings();
    EXPECT_TRUE(FatalError);
    EXPECT_EQ(RunLog->last(), SettingsFileName() + " not found");
    SaveSettings();
    EXPECT_FALSE(QFile::exists(SettingsFileName()));

    FatalError = false;
    WriteSettings("[Globals]\nPort=1\n");
    LoadSettings();
    SaveSettings();
    EXPECT_EQ(ReadBytes(SettingsFileName()), QByteArray("[Globals]\nPort=1\n"));
}

TEST_F(SettingsTest, UnreadableFileIsFatalAndReported)
{
    WriteSettings("\xEF\xBB\xBF[Globals]\nUserName=\xFF\n");
    Unattended = true;
    RunLog.emplace();
    LoadSettings();
    EXPECT_TRUE(FatalError);
    ASSERT_EQ(RunLog->size(), 1);
    EXPECT_TRUE(RunLog->first().startsWith("ERROR: MESSAGE:  EEncodingError:")) << RunLog->first().toStdString();
}

TEST_F(SettingsTest, FailedSaveKeepsTheOldFile)
{
    WriteSettings("[Globals]\nPort=1\n");
    LoadSettings();
    Port = "2";
    {
        const FileSizeLimit limit(32);
        EXPECT_ANY_THROW(SaveSettings());
    }
    EXPECT_EQ(ReadBytes(SettingsFileName()), QByteArray("[Globals]\nPort=1\n"));
}

TEST(SettingsPlaces, TheOverrideThenAPortableFolderThenTheUsersFileThenForUnattendedRunsTheSystems)
{
    const QString beside = "/opt/t/tvlistor.ini";
    const QString user = "/home/u/.config/tvlistor/tvlistor.ini";
    const QString system = "/etc/tvlistor/tvlistor.ini";
    const struct {
        const char* name;
        QString override;
        bool besideExists, portable, userExists, systemExists, unattended;
        QString expected;
    } cases[] = {
        {"--settings wins", "/x/mine.ini", true, true, true, true, true, "/x/mine.ini"},
        {"a file beside the executable is read wherever it is", {}, true, false, true, true, true, beside},
        {"a portable folder gets its file", {}, false, true, true, true, false, beside},
        {"a portable folder never reads another", {}, false, true, true, true, true, beside},
        {"installed: the user's file", {}, false, false, true, true, false, user},
        {"installed: the window never reads the system's", {}, false, false, false, true, false, user},
        {"installed, unattended: the user's first", {}, false, false, true, true, true, user},
        {"installed, unattended, no user's file: the system's", {}, false, false, false, true, true, system},
        {"installed, unattended, none: the user's is not found", {}, false, false, false, false, true, user},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSettingsPlaces places{c.override, beside, c.besideExists, c.portable, user, c.userExists, system, c.systemExists, c.unattended};
        EXPECT_EQ(ChooseSettingsFile(places), c.expected);
    }
}

TEST(SettingsPlaces, TheUsersFileFollowsTheBaseDirectorySpecification)
{
    const TScopedEnvironment home("HOME", "/home/u");
    const struct {
        const char* name;
        std::optional<QByteArray> configHome;
        QString expected;
    } cases[] = {
        {"unset", std::nullopt, "/home/u/.config/tvlistor/tvlistor.ini"},
        {"absolute", "/srv/conf/", "/srv/conf/tvlistor/tvlistor.ini"},
        {"relative, so ignored", "conf", "/home/u/.config/tvlistor/tvlistor.ini"},
        {"empty", "", "/home/u/.config/tvlistor/tvlistor.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto configHome = c.configHome ? std::make_unique<TScopedEnvironment>("XDG_CONFIG_HOME", *c.configHome)
                                             : std::make_unique<TScopedEnvironment>("XDG_CONFIG_HOME");
        EXPECT_EQ(UserSettingsFileName(), c.expected);
    }
}

TEST_F(SettingsTest, ThisPortableFolderKeepsItsFileAndANamedFileIsUsedWherePointed)
{
    EXPECT_EQ(ChooseSettingsFile(CurrentSettingsPlaces()), SettingsFileName());
    EXPECT_TRUE(CurrentSettingsPlaces().PortableFolder);

    const auto restore = qScopeGuard([] { SetSettingsFileOverride({}); });
    SetSettingsFileOverride(Path("made/for/me.ini"));
    EXPECT_EQ(SettingsFileName(), Path("made/for/me.ini"));
    LoadSettings();
    EXPECT_FALSE(FatalError) << "a window run starts from the defaults";
    Port = "1234";
    SaveSettings();
    EXPECT_EQ(TMemIniFile(Path("made/for/me.ini"), TIniEncoding::UTF8).ReadString("Globals", "Port", ""), "1234");
    // The folders it made hold a password file.
    for (const QString& folder : {Path("made"), Path("made/for")})
        EXPECT_EQ(QFileInfo(folder).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                                       | QFile::WriteUser | QFile::ExeUser) << folder.toStdString();
    EXPECT_EQ(QFileInfo(Path("made/for/me.ini")).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(QFile::exists(QCoreApplication::applicationFilePath() + ".ini"));
}

TEST_F(SettingsTest, APasswordOthersCanReadIsWarnedAbout)
{
    const QString file = Path("tvlistor.ini");
    WriteBytes(file, "[Globals]\nPassword=secret\n");
    const struct {
        mode_t mode;
        QString password;
        bool warns;
    } cases[] = {
        {0600, "secret", false}, {0400, "secret", false}, {0640, "secret", true},
        {0604, "secret", true},  {0644, "", false},       {0620, "secret", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        const QString warning = ExposedPasswordWarning(file, c.password);
        EXPECT_EQ(warning.isEmpty(), !c.warns) << warning.toStdString();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    EXPECT_EQ(ExposedPasswordWarning(file, "secret"),
              "WARNING: " + file + " holds a password and other users can read it: make it readable by its owner alone (chmod 600 " + file + ").");
    EXPECT_EQ(ExposedPasswordWarning(Path("missing.ini"), "secret"), QString());
}

TEST(DataFiles, FoundBesideTheExecutableFirst)
{
    EXPECT_EQ(DataFileName("EnglishGenres.lng"), ProgramFolder() + "EnglishGenres.lng");
    EXPECT_EQ(DataFileName("no-such-file"), ProgramFolder() + "no-such-file");
}

} // namespace
