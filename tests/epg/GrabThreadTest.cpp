#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "epg/GrabThread.h"
#include "epg/ProgressSink.h"
#include "server/EpgRequest.h"

#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>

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

TEST(EpgRequest, UrlCarriesTheKindAndAStartOnlyWhenGiven)
{
    const QDateTime start(QDate(2013, 4, 17), QTime(13, 30));
    EXPECT_EQ(EpgRequestURL("http://h:1/", 100, deMHW, start, QLocale(QLocale::German)),
              "http://h:1/api/epg.html?lvl=2&channel=360287970189639780&start=41381,5625");
    EXPECT_EQ(EpgRequestURL("http://h:1/", 100, deExtern, std::nullopt), "http://h:1/api/epg.html?lvl=2&channel=216172782113783908");
}

// The interactive constructor: a channel set held by the caller, lines taken on the grab thread.
class GrabThreadTest : public TempDirTest {
protected:
    static void UseServer(const TSimServer& server)
    {
        IP = "127.0.0.1";
        Port = QString::number(server.Port());
        UserName.clear();
    }

    // One channel the stand-in server has no programmes for.
    static TMemIniFile OneChannel()
    {
        TMemIniFile channels;
        channels.WriteString("Channels", "100", "Hundred");
        return channels;
    }

    QStringList Grab(const TMemIniFile& channels, TDMSGetEPG kind, bool cancel = false)
    {
        QStringList lines;
        TGrabThread thread(channels, Path("out.xml"), kind, CallbackSink([&lines](const QString& line) {
            lines += line.section(QStringLiteral("   "), 1);
        }));
        if (cancel)
            thread.RequestStop();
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
    UseServer(server);
    const TMemIniFile channels = OneChannel();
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
    const TMemIniFile channels = OneChannel();
    const QStringList lines = Grab(channels, deDVB, true);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{Path("out.xml.writing") + " deleted", "Aborted by user"}));
    EXPECT_EQ(ReadBytes(Path("out.xml")), "old");
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
}

TEST_F(GrabThreadTest, StopDuringAStalledRequestEndsTheRunPromptly)
{
    const TSimServer server({"--fault", "api/epg.html=delay:60000"});
    UseServer(server);
    WriteBytes(Path("out.xml"), "old");
    const TMemIniFile channels = OneChannel();
    QStringList lines;
    TGrabThread thread(channels, Path("out.xml"), deDVB, CallbackSink([&lines](const QString& line) {
        lines += line.section(QStringLiteral("   "), 1);
    }));
    QSignalSpy finished(&thread, &TGrabThread::GrabFinished);
    thread.start();
    while (server.RequestLines().isEmpty() || !server.RequestLines().last().contains("epg.html"))
        QThread::msleep(20);
    QElapsedTimer timer;
    timer.start();
    thread.RequestStop();
    ASSERT_TRUE(thread.wait(2000));
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{Path("out.xml.writing") + " deleted", "Aborted by user"}));
    EXPECT_EQ(ReadBytes(Path("out.xml")), "old");
}

// A window that deletes its running grab while the grab waits for the window to take a line.
TEST_F(GrabThreadTest, DeletingARunningGrabBlockedInTheHandOverDoesNotHang)
{
    const TSimServer server;
    UseServer(server);
    const TMemIniFile channels = OneChannel();
    QObject window;
    int taken = 0;
    auto thread = std::make_unique<TGrabThread>(channels, Path("out.xml"), deDVB,
                                                std::make_unique<TBlockingHandOver>(&window, [&taken](const QString&) { ++taken; }));
    thread->start();
    // This thread never returns to its event loop here, so the first line cannot be taken.
    QThread::msleep(200);
    EXPECT_FALSE(thread->isFinished());
    QElapsedTimer timer;
    timer.start();
    thread.reset();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(taken, 0);
    QCoreApplication::processEvents(); // the queued lines are taken or dropped, never touch freed state
    EXPECT_FALSE(QFile::exists(Path("out.xml")));
}

TEST_F(GrabThreadTest, BlockingHandOverDeliversEveryLineInOrderOnTheReceiversThread)
{
    const TSimServer server;
    UseServer(server);
    const TMemIniFile channels = OneChannel();
    QObject window;
    QStringList lines;
    bool onWindowThread = true;
    TGrabThread thread(channels, Path("out.xml"), deDVB, std::make_unique<TBlockingHandOver>(&window, [&](const QString& line) {
        onWindowThread = onWindowThread && QThread::currentThread() == window.thread();
        lines += line.section(QStringLiteral("   "), 1);
    }));
    QSignalSpy finished(&thread, &TGrabThread::GrabFinished);
    QSignalSpy progress(&thread, &TGrabThread::ChannelsDone);
    thread.start();
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_TRUE(thread.wait(2000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(lines.first(), "Tvlistor " + ProgramVersion);
    EXPECT_EQ(lines.last(), "Success!");
    EXPECT_TRUE(finished.first().first().toBool());
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.first(), (QList<QVariant>{1, 1}));
}

} // namespace
