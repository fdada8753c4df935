#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"
#include "base/ProgramFolder.h"
#include "base/Settings.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

TEST(SettingsTest, ReadsWhatIsThereAndKeepsDefaultsForTheRest)
{
    TMemIniFile file;
    file.SetText("[GLOBALS]\nport=9000\nusername=x\nPassword=\nReportMemoryLeaksOnShutdown=1\n");
    const TSettings settings = ReadSettings(file);
    EXPECT_EQ(settings.Connection,
              (TConnection{.UserName = "x", .Password = "", .IP = "127.0.0.1", .Port = "9000", .ServerTimeZone = {}}));
    EXPECT_TRUE(settings.ReportMemoryLeaksOnShutdown);
    EXPECT_EQ(ReadSettings(TMemIniFile()).Connection, TConnection());
    EXPECT_FALSE(ReadSettings(TMemIniFile()).ReportMemoryLeaksOnShutdown);
}

// The settings file and the grabber's configuration keep the same keys under different sections;
// a key a file lacks must mean the same server in both.
TEST(SettingsTest, ConnectionReadsFromAnySectionWithTheSameDefaults)
{
    TMemIniFile file;
    file.SetText("[Globals]\nUserName=elsewhere\n[Server]\nIP=10.0.0.2\nPassword=pw\n");
    EXPECT_EQ(ReadConnection(file, "Server"),
              (TConnection{.UserName = "RERUviv", .Password = "pw", .IP = "10.0.0.2", .Port = "8089", .ServerTimeZone = {}}));
    EXPECT_EQ(ReadConnection(file, "Globals").UserName, "elsewhere");
    EXPECT_EQ(ReadConnection(file, "Missing"), TConnection());
}

// A zone the machine does not know must stop the run before any request, naming the key: a guess
// would shift every programme by hours.
TEST(SettingsTest, ServerTimeZoneIsAKnownZoneOrEmpty)
{
    TMemIniFile file;
    file.SetText("[Server]\nServerTimeZone= Europe/Berlin \n[Globals]\nServerTimeZone=\n");
    EXPECT_EQ(ReadConnection(file, "Server").ServerTimeZone, "Europe/Berlin");
    EXPECT_EQ(ReadConnection(file, "Globals").ServerTimeZone, "");
    file.SetText("[Globals]\nServerTimeZone=Europe/Berlln\n");
    try {
        ReadSettings(file);
        ADD_FAILURE() << "an unknown zone was taken";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("ServerTimeZone")) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("\"Europe/Berlln\"")) << e.what();
    }
}

// Where Kodi is: TCP on this machine unless set; a password means Kodi's web server.
TEST(SettingsTest, KodiIsReachedWhereTheKeysSayOverTcpOrWithAPasswordOverHttp)
{
    const TKodiConnection local = ReadSettings(TMemIniFile()).Kodi;
    EXPECT_EQ(local.Host, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(local.UsesHttp());
    EXPECT_EQ(local.EffectivePort(), 9090);

    TMemIniFile file;
    file.SetText("[Globals]\nKodiHost=tv.local\nKodiUserName=kodi\nKodiPassword=pw\n");
    const TKodiConnection web = ReadSettings(file).Kodi;
    EXPECT_EQ(web.Host, QStringLiteral("tv.local"));
    EXPECT_EQ(web.UserName, QStringLiteral("kodi"));
    EXPECT_TRUE(web.UsesHttp());
    EXPECT_EQ(web.EffectivePort(), 8080);
    file.SetText("[Globals]\nKodiPort=9191\n");
    EXPECT_EQ(ReadSettings(file).Kodi.EffectivePort(), 9191);
}

TEST(SettingsTest, WritesTheConnectionInItsOrderAndNeverTheLeakSwitch)
{
    TMemIniFile file;
    TSettings settings;
    settings.Connection.Password = "secret";
    settings.ReportMemoryLeaksOnShutdown = true;
    WriteSettings(file, settings);
    EXPECT_EQ(file.ToBytes(), QByteArray("\xEF\xBB\xBF[Globals]\r\nUserName=RERUviv\r\nPassword=secret\r\nIP=127.0.0.1\r\n"
                                         "Port=8089\r\n\r\n"));
}

using ProgramFilesTest = TempDirTest;

TEST(SettingsPlaces, TheOverrideThenAPortableFolderThenTheUsersFileThenWhereAllowedTheSystems)
{
    const QString beside = "/opt/t/tvlistor.ini";
    const QString user = "/home/u/.config/tvlistor/tvlistor.ini";
    const QString system = "/etc/tvlistor/tvlistor.ini";
    const struct {
        const char* name;
        QString override;
        bool besideExists, portable, userExists, systemExists, systemAllowed;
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
        const TSettingsPlaces places{c.override, beside, c.besideExists, c.portable, user, c.userExists, system, c.systemExists, c.systemAllowed};
        EXPECT_EQ(ChooseSettingsFile(places), c.expected);
    }
}

TEST(SettingsPlaces, TheUsersFileFollowsTheXdgBaseDirectoryRules)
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

TEST(SettingsPlaces, ThisBuildFolderIsPortableAndANamedFileIsUsedWherePointed)
{
    EXPECT_TRUE(CurrentSettingsPlaces({}).PortableFolder);
    const TProgramPlaces places = ResolveProgramPlaces({});
    EXPECT_EQ(places.SettingsFile, QCoreApplication::applicationFilePath() + ".ini");
    EXPECT_EQ(places.ProgramFolder, ProgramFolder());
    EXPECT_FALSE(places.Installed);
    EXPECT_EQ(ResolveProgramPlaces({.SettingsOverride = "/srv/tv/mine.ini"}).SettingsFile, "/srv/tv/mine.ini");
    EXPECT_EQ(ResolveProgramPlaces({.SettingsOverride = "conf/mine.ini"}).SettingsFile, QDir::currentPath() + "/conf/mine.ini");
}

// Where a name given on the command line lands: a portable folder keeps bare names in itself, an
// installed program takes them where the user stands, as any other command does.
TEST(ProgramPlaces, ABareNameIsInTheCurrentFolderWhenInstalledAndInTheProgramFolderWhenPortable)
{
    const QString here = QDir::currentPath() + u'/';
    const struct {
        bool installed;
        QString name, expected;
    } cases[] = {
        {false, "a.grab", "/opt/tv/a.grab"},
        {true, "a.grab", here + "a.grab"},
        {true, "--version.LOG", here + "--version.LOG"},
        {false, "sub/a.grab", "sub/a.grab"},
        {true, "sub/a.grab", "sub/a.grab"},
        {true, "/srv/a.grab", "/srv/a.grab"},
        {false, "/srv/a.grab", "/srv/a.grab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.installed ? " installed" : " portable"));
        TProgramPlaces places;
        places.ProgramFolder = "/opt/tv/";
        places.Installed = c.installed;
        EXPECT_EQ(places.NamedFile(c.name), c.expected);
    }
}

TEST_F(ProgramFilesTest, APasswordOthersCanReadIsWarnedAbout)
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

// One answer to where a data file is: beside the executable, else in the data folder, and a file
// that is nowhere is named beside the executable.
TEST_F(ProgramFilesTest, ADataFileIsFoundBesideTheExecutableFirst)
{
    TProgramPlaces places;
    places.ProgramFolder = Path("bin/");
    places.DataFolder = Path("share/");
    ASSERT_TRUE(QDir().mkpath(places.ProgramFolder) && QDir().mkpath(places.DataFolder));
    for (const QString& name : {places.ProgramFolder + "EnglishGenres.lng", places.DataFolder + "EnglishGenres.lng",
                                places.DataFolder + "Tvlistor.html"})
        WriteBytes(name, "x");
    EXPECT_EQ(places.DataFile("EnglishGenres.lng"), places.ProgramFolder + "EnglishGenres.lng");
    EXPECT_EQ(HelpFileName(places), places.DataFolder + "Tvlistor.html");
    EXPECT_EQ(places.DataFile("no-such-file"), places.ProgramFolder + "no-such-file");
}

} // namespace
