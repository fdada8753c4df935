#include "base/Connection.h"
#include "base/Exceptions.h"
#include "base/ProgramFolder.h"
#include "base/RunLog.h"
#include "server/RequestNumber.h"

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
    EXPECT_EQ(TConnection().BaseURL(), "http://RERUviv@127.0.0.1:8089/");
    EXPECT_EQ((TConnection{.UserName = "u", .Password = "p@ss", .IP = "dms", .Port = "80"}.BaseURL()), "http://u:p%40ss@dms:80/");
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

TEST(Globals, ErrorLine)
{
    EXPECT_EQ(ErrorLine(Exception("x")), "ERROR: MESSAGE:  Exception:x");
    EXPECT_EQ(ErrorLine(EConvertError("bad")), "ERROR: MESSAGE:  EConvertError:bad");
    EXPECT_EQ(ErrorLine(std::bad_alloc()), "ERROR: MESSAGE:  EOutOfMemory:std::bad_alloc");
}

TEST(RunLog, ShowsControlCharactersEscaped)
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
    for (const auto& c : cases) {
        TRunLog log;
        log.Add(c.line);
        EXPECT_EQ(log.Texts(), QStringList{c.logged}) << c.line.toStdString();
    }
}

TEST(RunLog, KeepsEachLineWithWhatItTells)
{
    TRunLog log;
    log.Add("GrabFile: a.grab");
    log.Add("ERROR: MESSAGE:  EAbort:x", TLineKind::Error);
    log.Add("WARNING: w", TLineKind::Warning);
    EXPECT_EQ(log.Texts(), (QStringList{"GrabFile: a.grab", "ERROR: MESSAGE:  EAbort:x", "WARNING: w"}));
    ASSERT_EQ(log.Lines().size(), 3);
    EXPECT_EQ(log.Lines()[0].Kind, TLineKind::Progress);
    EXPECT_EQ(log.Lines()[1].Kind, TLineKind::Error);
    EXPECT_EQ(log.Lines()[2].Kind, TLineKind::Warning);
}

TEST(Globals, ProgramFolderHelpers)
{
    const QString folder = ProgramFolder();
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(StripProgramFolder(folder + "a.grab"), "a.grab");
    EXPECT_EQ(StripProgramFolder("/elsewhere/a.grab"), "/elsewhere/a.grab");
    EXPECT_EQ(StripProgramFolder(folder + "sub/a.grab"), folder + "sub/a.grab");
    EXPECT_EQ(StripProgramFolder("a.grab"), "a.grab");
}

} // namespace
