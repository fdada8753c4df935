/*
 * Tests the grab thread's text helpers, the request URL, the simulated server's clock, and
 * TGrabThread runs against a TSimServer. DayNumberText renders a date-time as a day count from
 * 1899-12-30 plus a fraction of the day, in the server's zone and with the locale's decimal
 * separator; EpgRequestURL puts the same number into its start and end. Each fixture run writes
 * out.xml through a temporary out.xml.writing file. It gathers the log lines, minus their time
 * stamp, through a progress sink.
 */
#include "epg/Genres.h"
#include "epg/GrabThread.h"
#include "base/ProgramFiles.h"
#include "base/Version.h"
#include "epg/ProgressSink.h"
#include "server/EpgKind.h"
#include "server/EpgRequest.h"
#include "server/HttpGet.h"

#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace {

TEST(GrabThreadText, DayNumberIsGeneralFormatWithTheLocaleSeparator)
{
    const QLocale english(QLocale::English);
    const QLocale german(QLocale::German);
    // 13:30 is 13.5 / 24 = 0.5625 of a day, and the locale picks the separator. A whole day shows
    // no fraction. With an empty zone name, the date-time's own clock gives the number.
    EXPECT_EQ(DayNumberText(QDateTime(QDate(2013, 4, 17), QTime(13, 30)), {}, english), "41381.5625");
    EXPECT_EQ(DayNumberText(QDateTime(QDate(2013, 4, 17), QTime(13, 30)), {}, german), "41381,5625");
    EXPECT_EQ(DayNumberText(QDateTime(QDate(2013, 4, 17), QTime(0, 0)), {}, english), "41381");
    // Day zero is 1899-12-30, so six in the morning of that day is 0.25.
    EXPECT_EQ(DayNumberText(QDateTime(QDate(1899, 12, 30), QTime(6, 0)), {}, english), "0.25");
    // Fifteen significant digits at most.
    EXPECT_EQ(DayNumberText(QDateTime(QDate(2013, 4, 17), QTime(13, 30, 1, 7)), {}, english), "41381.5625116551");
}

// The day number is the server's wall-clock time, whatever zone this machine is in; a zone's
// daylight saving changes its distance from UTC.
TEST(GrabThreadText, DayNumberIsTheServersWallClock)
{
    const QLocale english(QLocale::English);
    const QDateTime winterNoonUtc(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    const QDateTime summerNoonUtc(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    // Noon UTC on 2026-12-13 is day 46369 plus half a day. Berlin is one hour ahead in winter and
    // two in summer; New York is five behind in winter.
    EXPECT_EQ(DayNumberText(winterNoonUtc, "UTC", english), "46369.5");
    EXPECT_EQ(DayNumberText(winterNoonUtc, "Europe/Berlin", english), DayNumberText(winterNoonUtc.addSecs(3600), "UTC", english));
    EXPECT_EQ(DayNumberText(summerNoonUtc, "Europe/Berlin", english), DayNumberText(summerNoonUtc.addSecs(7200), "UTC", english));
    EXPECT_EQ(DayNumberText(winterNoonUtc, "America/New_York", english), DayNumberText(winterNoonUtc.addSecs(-5 * 3600), "UTC", english));
}

// The stand-in's clock runs in the zone it is given: a generated guide starts at midnight there, and
// these two zones are never on the same date.
TEST(StandInServer, ClockRunsInTheZoneItIsGiven)
{
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        const TSimServer server({"--generate", "1,1", "--time-zone", zone});
        static const QRegularExpression epgIdAttribute(QStringLiteral("EPGID=\"(\\d+)\""));
        // The EPGID of the first channel in tuner 1's list names the channel whose programmes are
        // asked for.
        const QString epgId =
            epgIdAttribute.match(QString::fromUtf8(HttpGet(server.BaseURL() + "api/getchannelsxml.html?tuner=1", {}))).captured(1);
        const QByteArray reply = HttpGet(server.BaseURL() + "api/epg.html?lvl=2&channel=" + epgId, {});
        // Today's date is taken in the same zone the server was started with.
        const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(zone)).date();
        EXPECT_TRUE(reply.contains("start=\"" + today.toString(QStringLiteral("yyyyMMdd")).toUtf8() + "000000\""))
            << zone << "\n" << reply.left(300).toStdString();
    }
}

TEST(GrabThreadText, ProgressLineCarriesTheLocalTimeStamp)
{
    // Month and day carry no leading zero, while hours, minutes, seconds and milliseconds are
    // padded. Three blanks separate the stamp from the text, which CollectInto relies on.
    EXPECT_EQ(ProgressLineText(QDateTime(QDate(2013, 4, 7), QTime(9, 5, 3, 42)), "GRAB LOG:"),
              "2013-4-7 09:05:03.042   GRAB LOG:");
    EXPECT_EQ(ProgressLineText(QDateTime(QDate(2013, 12, 24), QTime(23, 59, 59, 999)), "x"),
              "2013-12-24 23:59:59.999   x");
}

TEST(EpgRequest, UrlCarriesTheKindAndAStartAndEndOnlyWhenGiven)
{
    const QDateTime start(QDate(2013, 4, 17), QTime(13, 30));
    // A start of 13:30 on 2013-04-17 gives 41381,5625 in German. An end at midnight on 2013-04-20
    // gives 41384, three days later, with no fraction. Without a start, neither parameter is
    // written. The channel number differs by kind for the same channel 100.
    EXPECT_EQ(EpgRequestURL("http://h:1/", 100, deMHW, start, {}, QLocale(QLocale::German)),
              "http://h:1/api/epg.html?lvl=2&channel=360287970189639780&start=41381,5625");
    EXPECT_EQ(EpgRequestURL("http://h:1/", 100, deDVB, start, {}, QLocale(QLocale::English), QDateTime(QDate(2013, 4, 20), QTime(0, 0))),
              "http://h:1/api/epg.html?lvl=2&channel=432345564227567716&start=41381.5625&end=41384");
    EXPECT_EQ(EpgRequestURL("http://h:1/", 100, deExtern, std::nullopt, {}), "http://h:1/api/epg.html?lvl=2&channel=216172782113783908");
}

// Grabs into out.xml of the test's folder, lines taken on the grab thread.
class GrabThreadTest : public TempDirTest {
protected:
    // One channel the stand-in server has no programmes for.
    static QList<TGrabEntry> OneChannel() { return {{"100", "Hundred"}}; }

    // Writes to out.xml in the test folder; the genre ini is read from the file GenreFileName
    // picks among the places ResolveProgramPlaces({}) gives.
    TGrabJob Job(const QList<TGrabEntry>& channels, const TConnection& connection, TDMSGetEPG kind = deDVB) const
    {
        return {.Channels = channels, .Destination = Path("out.xml"), .Kind = kind, .Connection = connection, .Http = {},
                .Genres = TMemIniFile(GenreFileName(ResolveProgramPlaces({})))};
    }

    static std::unique_ptr<TProgressSink> CollectInto(QStringList& lines)
    {
        // Keeps only the text after the first three blanks, dropping the time stamp. The lambda
        // holds lines by reference, so the sink must not outlive that list.
        return CallbackSink([&lines](const QString& line) { lines += line.section(QStringLiteral("   "), 1); });
    }

    QStringList Grab(const TGrabJob& job, bool cancel = false)
    {
        QStringList lines;
        // Declared after lines, so the thread and its sink are destroyed before the list they
        // write to.
        TGrabThread thread(job, CollectInto(lines));
        // A stop asked for before start is seen by the run from the outset.
        if (cancel)
            thread.RequestStop();
        thread.start();
        thread.wait();
        FOutcome = thread.Outcome();
        return lines;
    }

    // The outcome of the last Grab call; each call overwrites it.
    TGrabOutcome FOutcome;
};

TEST_F(GrabThreadTest, EmptyChannelSetGivesAnEmptyDocument)
{
    const QStringList lines = Grab(Job({}, TConnection()));
    // An empty channel set still gives a whole document: a UTF-8 BOM, the XML declaration and an
    // empty tv element, each line ended by CRLF.
    EXPECT_EQ(ReadBytes(Path("out.xml")), QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                     "<tv generator-info-name=\"Tvlistor\" source-info-name=\"DVBViewer Media Server\">\r\n"
                                                     "</tv>\r\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"EPG type: DVB", Path("out.xml.writing") + " renamed to " + Path("out.xml"), "Success!"}));
}

TEST_F(GrabThreadTest, RequestNumberCarriesTheKindWhileTheChannelIdStaysAsWritten)
{
    const TSimServer server;
    const struct {
        TDMSGetEPG kind;
        const char* number;
    } cases[] = {{deDVB, "432345564227567716"}, {deMHW, "360287970189639780"}, {deExtern, "216172782113783908"}};
    // Every kind writes the same out.xml. The channel element keeps the written id 100, while the
    // EMPTY line and the request use the kind's number.
    for (const auto& c : cases) {
        const QStringList lines = Grab(Job(OneChannel(), server.Connection(), c.kind));
        EXPECT_EQ(lines.last(), "Success!");
        EXPECT_TRUE(lines.contains(QStringLiteral("EMPTY: %1=Hundred").arg(c.number)));
        EXPECT_TRUE(server.RequestLines().last().startsWith(QStringLiteral("GET /api/epg.html?lvl=2&channel=%1&start=").arg(c.number)));
        EXPECT_TRUE(ReadBytes(Path("out.xml")).contains("  <channel id=\"100.DMS\">\r\n"));
    }
}

TEST_F(GrabThreadTest, CancelledRunRemovesItsTemporaryFileAndKeepsTheOldDocument)
{
    WriteBytes(Path("out.xml"), "old");
    const QStringList lines = Grab(Job(OneChannel(), TConnection()), true);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{Path("out.xml.writing") + " deleted", "Aborted by user"}));
    EXPECT_EQ(ReadBytes(Path("out.xml")), "old");
    EXPECT_FALSE(QFile::exists(Path("out.xml.writing")));
}

TEST_F(GrabThreadTest, StopDuringAStalledRequestEndsTheRunPromptly)
{
    // Each epg.html reply is held back for 60000 ms.
    const TSimServer server({"--fault", "api/epg.html=delay:60000"});
    WriteBytes(Path("out.xml"), "old");
    QStringList lines;
    TGrabThread thread(Job(OneChannel(), server.Connection()), CollectInto(lines));
    QSignalSpy finished(&thread, &TGrabThread::GrabFinished);
    thread.start();
    // Waits until the server has logged the epg request, so the stop arrives while that request
    // stalls.
    ASSERT_TRUE(QTest::qWaitFor([&server] {
        return !server.RequestLines().isEmpty() && server.RequestLines().last().contains("epg.html");
    }, 30000));
    QElapsedTimer timer;
    timer.start();
    thread.RequestStop();
    // About a second is expected; the server would stall for a minute.
    ASSERT_TRUE(thread.wait(30000));
    EXPECT_LT(timer.elapsed(), 6000);
    ASSERT_EQ(finished.size(), 1);
    // GrabFinished carries false when the run was aborted.
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{Path("out.xml.writing") + " deleted", "Aborted by user"}));
    EXPECT_EQ(ReadBytes(Path("out.xml")), "old");
}

// A window that deletes its running grab while the grab waits for the window to take a line.
TEST_F(GrabThreadTest, DeletingARunningGrabBlockedInTheHandOverDoesNotHang)
{
    const TSimServer server;
    QObject window;
    int taken = 0;
    // The hand-over delivers each line on window's thread, which is this test thread.
    auto thread = std::make_unique<TGrabThread>(Job(OneChannel(), server.Connection()),
                                                std::make_unique<TBlockingHandOver>(&window, [&taken](const QString&) { ++taken; }));
    thread->start();
    // This thread never returns to its event loop here, so the first line cannot be taken.
    QThread::msleep(200);
    EXPECT_FALSE(thread->isFinished());
    QElapsedTimer timer;
    timer.start();
    // Destroying the thread object while its run waits in the hand-over must return promptly.
    // taken stays 0 because this thread has taken no line.
    thread.reset();
    // Well under a second is expected; a hang would never end.
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_EQ(taken, 0);
    QCoreApplication::processEvents(); // the queued lines are taken or dropped, never touch freed state
    // The aborted run leaves no document behind.
    EXPECT_FALSE(QFile::exists(Path("out.xml")));
}

TEST_F(GrabThreadTest, BlockingHandOverDeliversEveryLineInOrderOnTheReceiversThread)
{
    const TSimServer server;
    QObject window;
    QStringList lines;
    bool onWindowThread = true;
    TGrabThread thread(Job(OneChannel(), server.Connection()), std::make_unique<TBlockingHandOver>(&window, [&](const QString& line) {
        // Stays true only if every line arrives on the window's thread.
        onWindowThread = onWindowThread && QThread::currentThread() == window.thread();
        lines += line.section(QStringLiteral("   "), 1);
    }));
    QSignalSpy finished(&thread, &TGrabThread::GrabFinished);
    QSignalSpy progress(&thread, &TGrabThread::ChannelsDone);
    thread.start();
    // QSignalSpy::wait runs this thread's event loop, so handed-over lines are taken while the
    // grab runs.
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_TRUE(thread.wait(30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(lines.first(), "Tvlistor " + ProgramVersion);
    EXPECT_EQ(lines.last(), "Success!");
    EXPECT_TRUE(finished.first().first().toBool());
    ASSERT_EQ(progress.size(), 1);
    // ChannelsDone fires once, with 1 and 1 for the single channel.
    EXPECT_EQ(progress.first(), (QList<QVariant>{1, 1}));
}

// What the run found comes back as data: nobody reads it back out of the lines.
TEST_F(GrabThreadTest, TheOutcomeTellsWhatTheRunFound)
{
    // --today gives the server's sample programmes; the second server answers each epg request
    // with 404.
    const TSimServer server({"--today"});
    const TSimServer failing({"--fault", "api/epg.html=status:404"});
    // A key the --today server has programmes for, so one of the two channels is not empty.
    const QString dasErste = QStringLiteral("562954315180093");
    const struct {
        const char* name;
        QList<TGrabEntry> channels;
        TConnection connection;
        bool succeeded;
        int done;
        int empty;
        std::optional<long> status;
    } cases[] = {
        {"programmes", {{dasErste, "Das Erste"}, {"100", "Hundred"}}, server.Connection(), true, 2, 1, {}},
        {"every channel empty", {{"100", "Hundred"}, {"101", "More"}}, server.Connection(), true, 2, 2, {}},
        {"refused request", {{"100", "Hundred"}}, failing.Connection(), false, 0, 0, 404},
        {"bad key", {{"x", "Bad"}}, server.Connection(), false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines are not looked at; only the outcome stored by Grab is checked.
        Grab(Job(c.channels, c.connection));
        EXPECT_EQ(FOutcome.Succeeded, c.succeeded);
        EXPECT_EQ(FOutcome.ChannelsDone, c.done);
        EXPECT_EQ(FOutcome.ChannelsEmpty, c.empty);
        EXPECT_FALSE(FOutcome.GenreFileMissing);
        // Only the refused request records a failure, with its HTTP status and the address of the
        // server that refused it. A bad key fails with none.
        ASSERT_EQ(FOutcome.RequestFailure.has_value(), c.status.has_value());
        if (c.status) {
            EXPECT_EQ(FOutcome.RequestFailure->HttpStatus, *c.status);
            EXPECT_EQ(FOutcome.RequestFailure->Address, failing.BaseURL());
        }
    }
}

} // namespace
