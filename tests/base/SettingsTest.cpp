#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "base/Settings.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

#include <vector>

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

TEST_F(SettingsTest, WindowGeometryIsKeptWithinSaneBoundsAsItIsRead)
{
    // A window as large as such a value would take gigabytes before it could be fitted to a screen.
    const struct {
        const char* Key;
        int* Value;
        const char* Written;
        int Read;
    } cases[] = {
        {"frmMainClientWidth", &frmMainClientWidth, "2147483647", 16384},
        {"frmMainClientHeight", &frmMainClientHeight, "2147483647", 16384},
        {"frmCheckCategoriesClientHeight", &frmCheckCategoriesClientHeight, "-5", 0},
        {"tvChannelsWidth", &tvChannelsWidth, "99999", 16384},
        {"frmTaskDialogClientWidth", &frmTaskDialogClientWidth, "700", 700},
        {"frmMainLeft", &frmMainLeft, "-2147483648", -16384},
        {"frmMainTop", &frmMainTop, "-1200", -1200},
        {"frmTaskDialogTop", &frmTaskDialogTop, "40000", 16384},
    };
    std::vector<int> defaults;
    QByteArray file = "[Globals]\n";
    for (const auto& c : cases) {
        defaults.push_back(*c.Value);
        file += QByteArray(c.Key) + '=' + c.Written + '\n';
    }
    const auto restore = qScopeGuard([&] {
        for (std::size_t i = 0; i < defaults.size(); ++i)
            *cases[i].Value = defaults[i];
    });
    WriteSettings(file);
    LoadSettings();
    EXPECT_FALSE(FatalError);
    for (const auto& c : cases)
        EXPECT_EQ(*c.Value, c.Read) << c.Key;
}

} // namespace
