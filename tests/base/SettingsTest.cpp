#include "base/MemIniFile.h"
#include "base/Settings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(SettingsTest, FileNameIsTheExecutableWithIni)
{
    EXPECT_EQ(SettingsFileName(), QCoreApplication::applicationFilePath() + ".ini");
}

TEST(SettingsTest, ReadsWhatIsThereAndKeepsDefaultsForTheRest)
{
    TMemIniFile file;
    file.SetText("[GLOBALS]\nport=9000\nusername=x\nPassword=\nReportMemoryLeaksOnShutdown=1\n");
    const TSettings settings = ReadSettings(file);
    EXPECT_EQ(settings.Connection,
              (TConnection{.UserName = "x", .Password = "", .IP = "127.0.0.1", .Port = "9000"}));
    EXPECT_TRUE(settings.ReportMemoryLeaksOnShutdown);
    EXPECT_EQ(ReadSettings(TMemIniFile()).Connection, TConnection());
    EXPECT_FALSE(ReadSettings(TMemIniFile()).ReportMemoryLeaksOnShutdown);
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

} // namespace
