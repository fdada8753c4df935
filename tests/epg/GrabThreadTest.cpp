#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "epg/GrabThread.h"

#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

TEST(GrabThreadText, DayNumberIsGeneralFormatWithTheLocaleSeparator)
{
    const QLocale english(QLocale::English);
    const QLocale german(QLocale::German);
    EXPECT_EQ(DayNumberText(QDateTime(QDate(2013, 4, 17), QTime(13, 30)), english), "41381.5625");
    EXPECT_EQ(DayNumberText(QDateTime(QDate(2013, 4, 17), QTime(13, 30)), german), "41381,5625");
    EXPECT_EQ(DayNumberText(QDateTime(QDate(2013, 4, 17), QTime(0, 0)), english), "41381");
    EXPECT_EQ(DayNumberText(QDateTime(QDate(1899, 12, 30), QTime(6, 0)), english), "0.25");
    // Fifteen significant digits at most.
    EXPECT_EQ(DayNumberText(QDateTime(QDate(2013, 4, 17), QTime(13, 30, 1, 7)), english), "41381.5625116551");
}

TEST(GrabThreadText, ProgressLineCarriesTheLocalTimeStamp)
{
    EXPECT_EQ(ProgressLineText(QDateTime(QDate(2013, 4, 7), QTime(9, 5, 3, 42)), "GRAB LOG:"),
              "2013-4-7 09:05:03.042   GRAB LOG:");
    EXPECT_EQ(ProgressLineText(QDateTime(QDate(2013, 12, 24), QTime(23, 59, 59, 999)), "x"),
              "2013-12-24 23:59:59.999   x");
}

// The interactive constructor: a channel set held by the caller, lines delivered as signals.
class GrabThreadTest : public TempDirTest {
protected:
    QStringList Grab(const TMemIniFile& channels, TDMSGetEPG kind, bool cancel = false)
    {
        TGrabThread thread(channels, Path("out.xml"), kind);
        QStringList lines;
        QObject::connect(&thread, &TGrabThread::ProgressLine, &thread, [&lines](const QString& line) {
            lines += line.section(QStringLiteral("   "), 1);
        }, Qt::DirectConnection);
        if (cancel)
            thread.Terminate();
        thread.start();
        thread.wait();
        return lines;
    }
};

TEST_F(GrabThreadTest, EmptyChannelSetGivesAnEmptyDocument)
{
    const TMemIniFile none;
    const QStringList lines = Grab(none, deDVB);
    EXPECT_EQ(ReadBytes(Path("out.xml")), QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                     "<tv generator-info-name=\"Tvlistor\" source-info-name=\"DVBViewer Media Server\">\r\n"
                                                     "</tv>\r\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"EPG type: DVB", Path("out.xml.writing") + " renamed to " + Path("out.xml"), "Success!"}));
}

TEST_F(GrabThreadTest, RequestNumberCarriesTheKindWhileTheChannelIdStaysAsWritten)
{
    const TSimServer server;
    IP = "127.0.0.1";
    Port = QString::number(server.Port());
    UserName.clear();
    TMemIniFile channels;
    channels.WriteString("Channels", "100", "Hundred");
    const struct {
        TDMSGetEPG kind;
        const char* number;
    } cases[] = {{deDVB, "432345564227567716"}, {deMHW, "360287970189639780"}, {deExtern, "216172782113783908"}};
    for (const auto& c : cases) {
        const QStringList lines = Grab(channels, c.kind);
        EXPECT_EQ(lines.last(), "Success!");
        EXPECT_TRUE(lines.contains(QStringLiteral("EMPTY: %1=Hundred").arg(c.number)));
        EXPECT_TRUE(server.RequestLines().last().startsWith(QStringLiteral("GET /api/epg.html?lvl=2&channel=%1&start=").arg(c.number)));
        EXPECT_TRUE(ReadBytes(Path("out.xml")).contains("  <channel id=\"100.DMS\">\r\n"));
    }
}

TEST_F(GrabThreadTest, CancelledRunRemovesItsTemporaryFileAndKeepsTheOldDocument)
{
    WriteBytes(Path("out.xml"), "old");
    TMemIniFile channels;
    channels.WriteString("Channels", "100", "Hundred");
    const QStringList lines = Grab(channels, deDVB, true);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{Path("out.xml.writing") + " deleted", "Aborted by user"}));
    EXPECT_EQ(ReadBytes(Path("out.xml")), "old");
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
}

} // namespace
