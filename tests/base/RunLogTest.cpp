#include "base/RunLog.h"

#include <gtest/gtest.h>

namespace {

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

} // namespace
