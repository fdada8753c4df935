// The settings file as the faces read and write it: the bytes and key order of every file written
// so far, unknown keys kept, the password readable by its owner only.

#include "app/CommandLine.h"
#include "app/InteractiveRun.h"
#include "base/MemIniFile.h"
#include "base/RunLog.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray defaultFile = "\xEF\xBB\xBF"
                               "[Globals]\r\nUserName=RERUviv\r\nPassword=\r\nIP=127.0.0.1\r\nPort=8089\r\n"
                               "frmMainTop=50\r\nfrmMainLeft=50\r\nfrmMainClientHeight=664\r\nfrmMainClientWidth=720\r\n"
                               "frmCheckCategoriesLeft=200\r\nfrmCheckCategoriesTop=100\r\n"
                               "frmCheckCategoriesClientHeight=565\r\nfrmCheckCategoriesClientWidth=417\r\n"
                               "tvChannelsWidth=300\r\nfrmCheckCategoriesVisible=0\r\nfrmTaskDialogTop=100\r\n"
                               "frmTaskDialogLeft=200\r\nfrmTaskDialogClientHeight=310\r\nfrmTaskDialogClientWidth=616\r\n"
                               "\r\n";

using SettingsFileTest = TempDirTest;

TEST_F(SettingsFileTest, DefaultsWrittenFromScratchOwnerOnly)
{
    const QString name = Path("tvlistor.ini");
    const TWindowFaceSettings settings = ReadWindowFaceSettings(name);
    WriteWindowFaceSettings(name, settings, settings);
    EXPECT_EQ(ReadBytes(name), defaultFile);
    EXPECT_EQ(QFileInfo(name).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST_F(SettingsFileTest, ReadsWhatIsThereAndKeepsDefaultsForTheRest)
{
    const QString name = Path("tvlistor.ini");
    WriteBytes(name, "[GLOBALS]\nport=9000\nusername=x\nfrmMainLeft=0x20\nfrmMainTop=abc\nfrmCheckCategoriesVisible=2\n"
                     "frmTaskDialogClientWidth=700\nPassword=\n");
    const TWindowFaceSettings settings = ReadWindowFaceSettings(name);
    EXPECT_EQ(settings.Shared.Connection, (TConnection{.UserName = "x", .Password = "", .IP = "127.0.0.1", .Port = "9000", .ServerTimeZone = {}}));
    EXPECT_EQ(settings.Places.Main.Left, 32);
    EXPECT_EQ(settings.Places.Main.Top, 50);
    EXPECT_TRUE(settings.Places.CheckCategoriesVisible);
    EXPECT_EQ(settings.Places.TaskDialog.ClientWidth, 700);
    EXPECT_EQ(settings.Places.TaskDialog.ClientHeight, 310);
    // What the session did not change stays as the file has it; a changed flag is written as 0 or 1.
    TWindowFaceSettings changed = settings;
    changed.Places.TaskDialog.ClientWidth = 710;
    WriteWindowFaceSettings(name, changed, settings);
    const TMemIniFile written(name, TIniEncoding::UTF8);
    EXPECT_EQ(written.ReadString("Globals", "frmCheckCategoriesVisible", ""), "2");
    EXPECT_EQ(written.ReadString("Globals", "frmMainLeft", ""), "0x20");
    EXPECT_EQ(written.ReadString("Globals", "frmTaskDialogClientWidth", ""), "710");
    changed.Places.CheckCategoriesVisible = false;
    WriteWindowFaceSettings(name, changed, settings);
    EXPECT_EQ(TMemIniFile(name, TIniEncoding::UTF8).ReadString("Globals", "frmCheckCategoriesVisible", ""), "0");
}

// The file dialogs' folder is kept once one was used; a file of a user who never chose a file
// stays byte for byte as it was.
TEST_F(SettingsFileTest, TheFileDialogsFolderIsKeptOnceUsed)
{
    const QString name = Path("tvlistor.ini");
    const TWindowFaceSettings asRead = ReadWindowFaceSettings(name);
    TWindowFaceSettings settings = asRead;
    EXPECT_EQ(settings.Places.FileDialogFolder, QString());
    WriteWindowFaceSettings(name, settings, asRead);
    EXPECT_EQ(ReadBytes(name), defaultFile);
    settings.Places.FileDialogFolder = "/home/alice/tv guides";
    WriteWindowFaceSettings(name, settings, asRead);
    EXPECT_EQ(ReadBytes(name), defaultFile.chopped(2) + "FileDialogFolder=/home/alice/tv guides\r\n\r\n");
    EXPECT_EQ(ReadWindowFaceSettings(name).Places.FileDialogFolder, "/home/alice/tv guides");
}

TEST_F(SettingsFileTest, UnknownKeysTheLeakSwitchAndCommentsSurviveASave)
{
    const QString name = Path("tvlistor.ini");
    WriteBytes(name, "; my settings\n[Globals]\n; remember me\nReportMemoryLeaksOnShutdown=1\nFuture=yes\n[Other]\na=b\n");
    const TWindowFaceSettings settings = ReadWindowFaceSettings(name);
    EXPECT_TRUE(settings.Shared.ReportMemoryLeaksOnShutdown);
    WriteWindowFaceSettings(name, settings, settings);
    const QByteArray written = ReadBytes(name);
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF; my settings\r\n[Globals]\r\n; remember me\r\nReportMemoryLeaksOnShutdown=1\r\n"
                                   "Future=yes\r\nUserName=RERUviv\r\n"))
        << written.toStdString();
    EXPECT_TRUE(written.endsWith("frmTaskDialogClientWidth=616\r\n\r\n[Other]\r\na=b\r\n\r\n"));
}

// A settings file that is a link (a dotfile manager's) stays one: the file it leads to gets the
// session's settings, written whole in one step, its comments kept.
TEST_F(SettingsFileTest, ALinkedFileKeepsItsLinkAndItsTargetTakesTheSettings)
{
    const QString name = Path("tvlistor.ini");
    ASSERT_TRUE(QDir().mkpath(Path("dotfiles")));
    WriteBytes(Path("dotfiles/tvlistor.ini"), "[Globals]\r\n; the server upstairs\r\nPort=1\r\n");
    ASSERT_TRUE(QFile::link("dotfiles/tvlistor.ini", name));
    const TWindowFaceSettings asRead = ReadWindowFaceSettings(name);
    TWindowFaceSettings settings = asRead;
    settings.Shared.Connection.Port = "2";
    WriteWindowFaceSettings(name, settings, asRead);
    EXPECT_EQ(QFileInfo(name).symLinkTarget(), Path("dotfiles/tvlistor.ini"));
    const QByteArray written = ReadBytes(Path("dotfiles/tvlistor.ini"));
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF[Globals]\r\n; the server upstairs\r\nPort=2\r\n")) << written.toStdString();
    EXPECT_EQ(QDir(Path("dotfiles")).entryList(QDir::Files | QDir::Hidden), QStringList{"tvlistor.ini"});
}

TEST_F(SettingsFileTest, AnUnreadableFileRaisesAndAFailedSaveKeepsTheOldFile)
{
    const QString name = Path("tvlistor.ini");
    WriteBytes(name, "\xEF\xBB\xBF[Globals]\nUserName=\xFF\n");
    EXPECT_ANY_THROW(ReadWindowFaceSettings(name));

    WriteBytes(name, "[Globals]\nPort=1\n");
    const TWindowFaceSettings asRead = ReadWindowFaceSettings(name);
    TWindowFaceSettings settings = asRead;
    settings.Shared.Connection.Port = "2";
    {
        const FileSizeLimit limit(32);
        EXPECT_ANY_THROW(WriteWindowFaceSettings(name, settings, asRead));
    }
    EXPECT_EQ(ReadBytes(name), QByteArray("[Globals]\nPort=1\n"));
}

// A window writes back what its session changed and nothing else: a hand edit (or another window)
// since its start keeps every key the session left alone, and a key it removed stays removed
// unless the session changed it; a key the file never had is written.
TEST_F(SettingsFileTest, ASessionWritesOnlyWhatItChangedOverWhatTheFileHoldsNow)
{
    const QString name = Path("tvlistor.ini");
    WriteBytes(name, "[Globals]\r\nUserName=a\r\nPassword=secret\r\nPort=1\r\nfrmMainLeft=10\r\ntvChannelsWidth=9\r\n");
    const TWindowFaceSettings asRead = ReadWindowFaceSettings(name);
    TWindowFaceSettings settings = asRead;
    settings.Shared.Connection.Port = "2";
    settings.Places.Main.Top = 60;
    settings.Places.ChannelTreeWidth = 310;
    WriteBytes(name, "[Globals]\r\nUserName=b\r\nPort=1\r\nfrmMainLeft=77\r\nfrmMainTop=5\r\nFuture=x\r\n");
    WriteWindowFaceSettings(name, settings, asRead);
    const TMemIniFile written(name, TIniEncoding::UTF8);
    for (const auto& [key, value] : {std::pair{"UserName", "b"}, {"Password", "(none)"}, {"Port", "2"}, {"frmMainLeft", "77"},
                                     {"frmMainTop", "60"}, {"tvChannelsWidth", "310"}, {"Future", "x"},
                                     {"frmTaskDialogClientWidth", "616"}})
        EXPECT_EQ(written.ReadString("Globals", key, "(none)"), value) << key;
}

// Without a window the settings file must be there and readable; either fault is an error line,
// and no settings.
TEST_F(SettingsFileTest, WithoutAWindowAMissingOrUnreadableFileIsAnErrorLine)
{
    const QString settingsFile = Path("tvlistor.ini");
    TRunLog missing;
    EXPECT_FALSE(ReadSettingsOrLog(settingsFile, missing));
    ASSERT_EQ(missing.Lines().size(), 1);
    EXPECT_EQ(missing.Lines()[0].Text, settingsFile + " not found");
    EXPECT_EQ(missing.Lines()[0].Kind, TLineKind::Error);

    WriteBytes(settingsFile, "\xEF\xBB\xBF[Globals]\nUserName=\xFF\n");
    TRunLog unreadable;
    EXPECT_FALSE(ReadSettingsOrLog(settingsFile, unreadable));
    ASSERT_EQ(unreadable.Lines().size(), 1);
    EXPECT_TRUE(unreadable.Lines()[0].Text.startsWith("ERROR: MESSAGE:  EEncodingError:")) << unreadable.Lines()[0].Text.toStdString();
    EXPECT_EQ(unreadable.Lines()[0].Kind, TLineKind::Error);

    WriteBytes(settingsFile, "[Globals]\nPort=1\n");
    TRunLog fine;
    const std::optional<TSettings> settings = ReadSettingsOrLog(settingsFile, fine);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->Connection.Port, "1");
    EXPECT_TRUE(fine.Lines().isEmpty());
}

// An installed program's first save goes where no folder exists yet: the folders it makes hold a
// password file, so they are their owner's alone.
TEST_F(SettingsFileTest, AFileInFoldersNotMadeYetGetsThemReadableByItsOwnerAlone)
{
    const QString name = Path("config/tvlistor/tvlistor.ini");
    const TWindowFaceSettings settings = ReadWindowFaceSettings(name);
    WriteWindowFaceSettings(name, settings, settings);
    EXPECT_EQ(ReadBytes(name), defaultFile);
    EXPECT_EQ(QFileInfo(name).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    for (const QString& folder : {Path("config"), Path("config/tvlistor")})
        EXPECT_EQ(QFileInfo(folder).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                                       | QFile::WriteUser | QFile::ExeUser) << folder.toStdString();
}

} // namespace
