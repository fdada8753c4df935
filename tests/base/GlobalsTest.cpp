#include "base/Exceptions.h"
#include "base/Globals.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(Globals, BuildBaseURL)
{
    EXPECT_EQ(BuildBaseURL("RERUviv", "", "127.0.0.1", "8089"), "http://RERUviv@127.0.0.1:8089/");
    EXPECT_EQ(BuildBaseURL("", "secret", "dms", "8089"), "http://dms:8089/");
    EXPECT_EQ(BuildBaseURL("", "", "dms", "8089"), "http://dms:8089/");
    EXPECT_EQ(BuildBaseURL("u", "p", "10.0.0.2", "80"), "http://u:p@10.0.0.2:80/");
    EXPECT_EQ(BuildBaseURL("u", "p", "h", ""), "http://u:p@h:/");
    // Reserved characters cannot move the host.
    EXPECT_EQ(BuildBaseURL("me@home", "p@ss:w/rd?#%", "h", "80"), "http://me%40home:p%40ss%3Aw%2Frd%3F%23%25@h:80/");
    EXPECT_EQ(BuildBaseURL("Jürgen", "", "h", "80"), "http://J%C3%BCrgen@h:80/");
    EXPECT_EQ(BaseURL(), "http://RERUviv@127.0.0.1:8089/");
}

TEST(Globals, RequestChannelNumberReplacesTheSourceByte)
{
    EXPECT_EQ(EPGRequestChannelNumber(100, deDVB), 432345564227567716);
    EXPECT_EQ(EPGRequestChannelNumber(100, deMHW), 360287970189639780);
    EXPECT_EQ(EPGRequestChannelNumber(100, deExtern), 216172782113783908);
    // Whatever the top byte held, negative ids included, only it changes.
    EXPECT_EQ(EPGRequestChannelNumber(-1, deDVB), 0x06FF'FFFF'FFFF'FFFF);
    EXPECT_EQ(EPGRequestChannelNumber(0x0900'0000'0000'0064, deMHW), 360287970189639780);
}

TEST(Globals, ErrorLineAndUnattendedReport)
{
    EXPECT_EQ(ErrorLine(Exception("x")), "ERROR: MESSAGE:  Exception:x");
    EXPECT_EQ(ErrorLine(EConvertError("bad")), "ERROR: MESSAGE:  EConvertError:bad");
    EXPECT_EQ(ErrorLine(std::bad_alloc()), "ERROR: MESSAGE:  EOutOfMemory:std::bad_alloc");

    Unattended = true;
    RunLog.emplace();
    ReportError(EAbort("Aborted by user"));
    EXPECT_EQ(*RunLog, QStringList{"ERROR: MESSAGE:  EAbort:Aborted by user"});
    RunLog.reset();
    Unattended = false;
}

TEST(Globals, RunLogLinesShowControlCharactersEscaped)
{
    const struct {
        QString line;
        QString logged;
    } cases[] = {
        {"GrabFile: /tmp/a.grab", "GrabFile: /tmp/a.grab"},
        {QStringLiteral("100=Evil\x1B[2J\x07\tx\u009B1m\u2028\x7F"), "100=Evil\\u001B[2J\\u0007\\tx\\u009B1m\\u2028\\u007F"},
        // the line break a parser message begins with stays; any other does not
        {"XML Error:not wellformed!\r\nElements", "XML Error:not wellformed!\r\nElements"},
        {"a\rb\nc\n\r", "a\\rb\\nc\\n\\r"},
    };
    Unattended = true;
    for (const auto& c : cases) {
        RunLog.emplace();
        AddRunLogLine(c.line);
        EXPECT_EQ(*RunLog, QStringList{c.logged}) << c.line.toStdString();
    }
    RunLog.reset();
    Unattended = false;
}

TEST(Globals, InteractiveReportGoesToTheInstalledErrorBox)
{
    static QString shown;
    SetErrorBox([](const QString& text) { shown = text; });
    ReportError(Exception("x"));
    EXPECT_EQ(shown, "ERROR: MESSAGE:  Exception:x");
}

TEST(Globals, ProgramFolderHelpers)
{
    const QString folder = ProgramFolder();
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(ExpandToProgramFolder("a.grab"), folder + "a.grab");
    EXPECT_EQ(ExpandToProgramFolder("sub/a.grab"), "sub/a.grab");
    EXPECT_EQ(ExpandToProgramFolder("/tmp/a.grab"), "/tmp/a.grab");
    EXPECT_EQ(ExpandToProgramFolder(""), folder);
    EXPECT_EQ(StripProgramFolder(folder + "a.grab"), "a.grab");
    EXPECT_EQ(StripProgramFolder("/elsewhere/a.grab"), "/elsewhere/a.grab");
    EXPECT_EQ(StripProgramFolder(folder + "sub/a.grab"), folder + "sub/a.grab");
    EXPECT_EQ(StripProgramFolder("a.grab"), "a.grab");
}

} // namespace
