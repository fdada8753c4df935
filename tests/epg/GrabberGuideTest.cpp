// The grabber face's guide: the grab's conversion, made fit for XMLTV's own checks.

#include "epg/GrabberGuide.h"

#include "base/Exceptions.h"
#include "server/EpgKind.h"
#include "server/RequestNumber.h"
#include "base/MemIniFile.h"
#include "epg/EpgTime.h"
#include "epg/TimeZone.h"
#include "epg/XmltvText.h"

#include "support/CannedServer.h"
#include "support/SimServer.h"
#include "support/TempDir.h"
#include "support/XmltvValidator.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

namespace {

// Names only codes 16 and 32, so the content cases can show which other codes fall back to these
// through their class.
TMemIniFile Genres()
{
    TMemIniFile ini;
    ini.SetText(QStringLiteral("[Genre]\n16=Documentary\n32=News\n"));
    return ini;
}

QByteArray Reply(const QByteArray& programmes) { return "<epg>" + programmes + "</epg>"; }

// A programme with the title T on channel 1 unless told otherwise. Start and stop are written as
// given, with no zone.
QByteArray Programme(const char* start, const char* stop, const QByteArray& inside = "<titles><title>T</title></titles>",
                     const char* channel = "1")
{
    return QByteArray("<programme start=\"") + start + "\" stop=\"" + stop + "\" channel=\"" + channel + "\">" + inside
        + "</programme>";
}

// Wall-clock seconds of a time in April 2013, the scale in which AppendWindow's bounds are given.
std::int64_t At(int day, int hour, int minute) { return WallClockMidnight(2013, 4, day) + hour * 3600 + minute * 60; }

class GrabberProgrammesTest : public ::testing::Test {
protected:
    // The window's programme elements.
    QByteArray Window(const QByteArray& reply, std::int64_t from = At(1, 0, 0), std::optional<std::int64_t> to = std::nullopt)
    {
        // Cleared first, so programmes of an earlier reply do not show up in this window.
        FConverter.Clear();
        FConverter.ParseUTF8String(reply);
        QByteArray out;
        const int count = FConverter.AppendWindow(out, from, to);
        // The count AppendWindow returns must match the programme elements it wrote.
        EXPECT_EQ(count, out.count("<programme "));
        return out;
    }

    // The lines inside the element of one programme with that inside, joined without indent.
    QByteArray ElementLines(const QByteArray& inside)
    {
        // 20:00 to 21:00 on 2013-04-01 falls in Berlin summer time, hence +0200 in the start tag
        // below.
        QByteArray lines = Window(Reply(Programme("20130401200000", "20130401210000", inside)));
        // Dropping CRLF and blank pairs leaves the element's content without layout, as the
        // expected lines are written.
        lines.replace("\r\n", "").replace("  ", "");
        const QByteArray startTag = "<programme start=\"20130401200000 +0200\" stop=\"20130401210000 +0200\" channel=\"1.DMS\">";
        EXPECT_TRUE(lines.startsWith(startTag) && lines.endsWith("</programme>")) << lines.toStdString();
        return lines.mid(startTag.size()).chopped(qstrlen("</programme>"));
    }

    // "start-stop channel" per programme, times as hhmm, in output order.
    QStringList Times(const QByteArray& reply, std::int64_t from = At(1, 0, 0), std::optional<std::int64_t> to = std::nullopt)
    {
        // Captures the start hhmm, the stop hhmm and the channel; for start="20130401200000 +0200"
        // the first group is 2000. A time off the minute, or one outside +0200, would not match
        // and so would be missing from the list.
        static const QRegularExpression tag(QStringLiteral("start=\"\\d{8}(\\d{4})00 \\+0200\" stop=\"\\d{8}(\\d{4})00 \\+0200\" channel=\"(\\w+)\\.DMS\""));
        QStringList times;
        for (auto match = tag.globalMatch(QString::fromUtf8(Window(reply, from, to))); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            times += m.captured(1) + u'-' + m.captured(2) + u' ' + m.captured(3);
        }
        return times;
    }

    // Members are built in this order: the zone is set before anything converts, and FGenres
    // exists before FConverter is given it.
    TTimeZoneScope FZone{"Europe/Berlin"};
    TMemIniFile FGenres = Genres();
    TGrabberProgrammes FConverter{FGenres};
};

// XMLTV's validator counts a blank title or description as an error, and a programme needs a title.
TEST_F(GrabberProgrammesTest, LeavesOutBlankTextsAndTitlesTheUntitled)
{
    // Every blank form gives the (no title) placeholder: empty, spaces only, character references,
    // a control byte or blank CDATA. A title with text beside its white space is kept as it is. A
    // blank event or description is left out. With no title, an event's text serves as the title
    // and also stays as the sub-title.
    const struct {
        QByteArray Inside;
        const char* Lines;
    } cases[] = {
        {"<titles><title></title></titles>", "<title>(no title)</title>"},
        {"", "<title>(no title)</title>"},
        {"<titles><title> </title><title>T</title></titles>", "<title>T</title>"},
        {"<titles><title>&#32;&#xA0;\xE3\x80\x80</title></titles><events><event>&#x2003;</event></events>",
         "<title>(no title)</title>"},
        {"<titles><title>\x01</title></titles>", "<title>(no title)</title>"},
        {"<titles><title><![CDATA[  ]]></title></titles>", "<title>(no title)</title>"},
        {"<titles><title>&lt;x</title></titles><descriptions><description>&amp;</description></descriptions>",
         "<title>&lt;x</title><desc>&amp;</desc>"},
        {"<titles><title>\xC2\xA0x</title></titles><events><event></event></events>"
         "<descriptions><description> \r\n</description></descriptions><content>16</content>",
         "<title>\xC2\xA0x</title><category lang=\"en\">Documentary</category>"},
        {"<events><event>E</event></events>", "<title>E</title><sub-title>E</sub-title>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inside.toStdString());
        EXPECT_EQ(ElementLines(c.Inside), c.Lines);
    }
}

// What back-ends and Kodi read from a programme: each text in its language, once, and every genre.
TEST_F(GrabberProgrammesTest, TextsCarryTheirLanguageOnceAndEveryNamedGenreCounts)
{
    // DEU and FRA become de and fr; deu and ger both give de, so that T is written once. EN
    // becomes en and xyz is kept. und, a code holding a quote and the word deutsch give no lang.
    // The repeated event is written once, while two different descriptions both stay. A repeated
    // content code gives one category. 999, 0, 49 and 256 add none, as neither they nor their
    // classes have a name here.
    const struct {
        QByteArray Inside;
        const char* Lines;
    } cases[] = {
        {"<titles><title lng=\"DEU\">ARTE Journal</title><title lng=\"FRA\">ARTE Journal</title></titles>",
         "<title lang=\"de\">ARTE Journal</title><title lang=\"fr\">ARTE Journal</title>"},
        {"<titles><title>T</title><title>T</title><title lng=\"deu\">T</title><title lng=\"ger\">T</title></titles>",
         "<title>T</title><title lang=\"de\">T</title>"},
        {"<titles><title lng=\"xyz\">A</title><title lng=\"und\">B</title><title lng=\"EN\">C</title>"
         "<title lng=\"d&quot;e\">D</title><title lng=\"deutsch\">E</title></titles>",
         "<title lang=\"xyz\">A</title><title>B</title><title lang=\"en\">C</title><title>D</title><title>E</title>"},
        {"<events><event lng=\"ENG\">S</event><event lng=\"ENG\">S</event></events>"
         "<descriptions><description lng=\"SPA\">D</description><description lng=\"SPA\">D2</description></descriptions>",
         "<title lang=\"en\">S</title><sub-title lang=\"en\">S</sub-title><desc lang=\"es\">D</desc><desc lang=\"es\">D2</desc>"},
        {"<titles><title>T</title></titles><content>16</content><content>999</content><content>32</content><content>16</content>",
         "<title>T</title><category lang=\"en\">Documentary</category><category lang=\"en\">News</category>"},
        {"<titles><title>T</title></titles><content>999</content>", "<title>T</title>"},
        // A code without a name of its own gives its content class's (0x19: 0x1, as 16 = 0x10 names it).
        {"<titles><title>T</title></titles><content>25</content><content>16</content><content>33</content>",
         "<title>T</title><category lang=\"en\">Documentary</category><category lang=\"en\">News</category>"},
        {"<titles><title>T</title></titles><content>0</content><content>49</content><content>256</content>",
         "<title>T</title>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inside.toStdString());
        EXPECT_EQ(ElementLines(c.Inside), c.Lines);
    }
}

// tvheadend maps a guide's channels to its own by display name: the server's name comes first.
TEST(GrabberChannelElementTest, NamesTheChannelAsTheServerDoesThenByItsWholePath)
{
    // The server's name is the value before its last two backslash parts, and it may itself hold a
    // backslash: AC\DC TV\Music\Astra gives AC\DC TV. With fewer than two backslashes, or an empty
    // name before them, only the whole value is written.
    const struct {
        const char* Value;
        const char* Names;
    } cases[] = {
        {"Das Erste HD\\Nachrichten & Info\\Favourites",
         "<display-name>Das Erste HD</display-name><display-name>Das Erste HD\\Nachrichten &amp; Info\\Favourites</display-name>"},
        {"AC\\DC TV\\Music\\Astra", "<display-name>AC\\DC TV</display-name><display-name>AC\\DC TV\\Music\\Astra</display-name>"},
        {"Plain", "<display-name>Plain</display-name>"},
        {"Name\\Category", "<display-name>Name\\Category</display-name>"},
        {"\\Category\\Root", "<display-name>\\Category\\Root</display-name>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        QString element = GrabberChannelElement({QStringLiteral("7"), QString::fromUtf8(c.Value)});
        // Layout is removed so that only names and escaping are compared.
        element.remove(QStringLiteral("\r\n")).remove(QStringLiteral("  "));
        EXPECT_EQ(element, QStringLiteral("<channel id=\"7.DMS\">") + QString::fromUtf8(c.Names) + QStringLiteral("</channel>"));
    }
}

// tv_sort, which XMLTV's grabber check runs, rejects overlapping programmes of one channel and
// programmes that stop before they start.
TEST_F(GrabberProgrammesTest, ProgrammesOfAChannelNeverOverlap)
{
    // Each programme of a channel is cut at the next one's start: the overlapping one ends at
    // 20:30 and the containing one at 21:00, whatever the input order. A second programme with the
    // same start is dropped, and one that stops before it starts stops at its start. Channels are
    // cut apart, and a stop at 21:00:30 is cut back to 21:00.
    const struct {
        const char* Name;
        QByteArray Reply;
        QStringList Expected;
    } cases[] = {
        {"overlap", Programme("20130401200000", "20130401210000") + Programme("20130401203000", "20130401213000"),
         {"2000-2030 1", "2030-2130 1"}},
        {"contained", Programme("20130401200000", "20130401230000") + Programme("20130401210000", "20130401220000"),
         {"2000-2100 1", "2100-2200 1"}},
        {"unordered", Programme("20130401210000", "20130401220000") + Programme("20130401200000", "20130401210000"),
         {"2000-2100 1", "2100-2200 1"}},
        {"same start, the first kept",
         Programme("20130401200000", "20130401210000") + Programme("20130401200000", "20130401203000", "<titles><title>U</title></titles>"),
         {"2000-2100 1"}},
        {"stops before it starts", Programme("20130401200000", "20130401190000"), {"2000-2000 1"}},
        {"channels apart", Programme("20130401200000", "20130401210000", "", "1") + Programme("20130401203000", "20130401213000", "", "2"),
         {"2000-2100 1", "2030-2130 2"}},
        {"seconds count", Programme("20130401200000", "20130401210030") + Programme("20130401210000", "20130401220000"),
         {"2000-2100 1", "2100-2200 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Times(Reply(c.Reply)), c.Expected);
    }
}

// A window holds the programmes that start in it; one cut short by a later one is cut the same
// whichever window shows it.
TEST_F(GrabberProgrammesTest, WindowTakesTheProgrammesThatStartInIt)
{
    // The programmes start at 23:30 on the 1st, 00:30 on the 2nd, 23:00 on the 2nd and midnight on
    // the 3rd. The 23:00 one, stated to end at 01:00, stops at midnight in every window, even
    // where the programme starting then lies outside the window.
    const QByteArray reply = Reply(Programme("20130401233000", "20130402003000") + Programme("20130402003000", "20130402013000")
                                   + Programme("20130402230000", "20130403010000") + Programme("20130403000000", "20130403010000"));
    // With no upper bound, every programme from the 1st on is taken. The 23:30 one belongs only to
    // the 1st, where it starts, though it ends on the 2nd.
    EXPECT_EQ(Times(reply, At(1, 0, 0)), QStringList({"2330-0030 1", "0030-0130 1", "2300-0000 1", "0000-0100 1"}));
    EXPECT_EQ(Times(reply, At(2, 0, 0), At(3, 0, 0)), QStringList({"0030-0130 1", "2300-0000 1"}));
    EXPECT_EQ(Times(reply, At(3, 0, 0), At(4, 0, 0)), QStringList({"0000-0100 1"}));
    EXPECT_EQ(Times(reply, At(4, 0, 0)), QStringList());
}

// Against the stand-in server, whose --today moves its sample onto the day asked for.
class GrabberGuideTest : public TempDirTest {
protected:
    // Four server keys, each named "Channel & key" so the ampersand shows the escaping. The first
    // day is today plus offset, and days counts the days asked for.
    TGrabberJob Job(int offset, std::optional<int> days) const
    {
        TGrabberJob job{FServer.BaseURL(), {}, {}, deDVB, {}, QDate::currentDate().addDays(offset), days, Genres()};
        for (const char* key : {"562954320554844", "562954315180093", "562954320948981", "562954318737457"})
            job.Channels.append({QString::fromLatin1(key), QStringLiteral("Channel & ") + QString::fromLatin1(key)});
        // Named twice, written once.
        job.Channels.append(job.Channels.first());
        return job;
    }

    // The guide, with its programme elements joined between its head and the XMLTV tail into a
    // whole document.
    struct TGuide : TGrabberGuide {
        QByteArray Document;
    };
    static TGuide Grab(const TGrabberJob& job)
    {
        QByteArray programmes;
        // Never set, so the grab runs to its end.
        const std::atomic<bool> stop = false;
        // The callback receives programme text as the grab produces it, and the text is appended
        // in order.
        TGuide guide{GrabberGuide(job, [&programmes](const QByteArray& taken) { programmes += taken; }, stop), {}};
        guide.Document = guide.Head + programmes + XmltvDocumentTail.toUtf8();
        return guide;
    }

    // A channel's programme elements in document order.
    static QByteArrayList ProgrammesOf(const QByteArray& document, const char* channel)
    {
        QByteArrayList elements;
        const QByteArray tag = QByteArray("channel=\"") + channel + ".DMS\">";
        // Walks the programme elements in document order; each runs from its indented start tag to
        // the next </programme> with CRLF.
        for (qsizetype at = document.indexOf("  <programme "); at >= 0;) {
            const qsizetype end = document.indexOf("</programme>\r\n", at) + qsizetype(qstrlen("</programme>\r\n"));
            const QByteArray element = document.mid(at, end - at);
            // Only the element's first line, its start tag, is searched, so text inside cannot
            // match another channel's id.
            if (element.left(element.indexOf('\n')).contains(tag))
                elements.append(element);
            at = document.indexOf("  <programme ", end);
        }
        return elements;
    }

    // Set before FServer is built, since members are initialised in declaration order.
    TTimeZoneScope FZone{"Europe/Berlin"};
    TSimServer FServer{{"--today"}};
};

TEST_F(GrabberGuideTest, DaysAddUpAndEveryChannelInTheGuideHasProgrammes)
{
    const TGuide both = Grab(Job(1, 2));
    const TGuide first = Grab(Job(1, 1));
    const TGuide second = Grab(Job(2, 1));
    // Only three of the four distinct keys have programmes; 562954320948981 gets none and is left
    // out of the document.
    EXPECT_EQ(first.Channels, 3) << "Sport1 has no programmes";
    EXPECT_GT(first.Programmes, 0);
    // The counts add up, so the two-day grab neither loses nor repeats a programme at the day
    // boundary.
    EXPECT_EQ(both.Programmes, first.Programmes + second.Programmes);
    for (const char* channel : {"562954320554844", "562954315180093", "562954318737457"}) {
        SCOPED_TRACE(channel);
        EXPECT_FALSE(ProgrammesOf(second.Document, channel).isEmpty());
        // Per channel, the two-day elements are exactly the first day's followed by the second's.
        EXPECT_EQ(ProgrammesOf(both.Document, channel), ProgrammesOf(first.Document, channel) + ProgrammesOf(second.Document, channel));
    }
    EXPECT_TRUE(both.Document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv "));
    // Three channel elements: the repeated key is written once, and the channel without programmes
    // not at all.
    EXPECT_EQ(both.Document.count("<channel id="), 3);
    EXPECT_FALSE(both.Document.contains("562954320948981.DMS"));
    EXPECT_EQ(both.Document.count("<channel id=\"562954320554844.DMS\">\r\n    <display-name>Channel &amp; 562954320554844</display-name>"), 1);

    const QString file = Path(QStringLiteral("guide.xml"));
    WriteBytes(file, both.Document);
    // Checked only when ValidateXmltvFile returns a result; a nonzero exit code prints the
    // validator's report.
    if (const auto validation = ValidateXmltvFile(file)) {
        EXPECT_EQ(validation->ExitCode, 0) << validation->Report.toStdString();
    }
}

// A failed request leaves its channel out; one that got no reply at all leaves out the channels
// not yet asked for as well, as the server is away; a grab of which no channel could be fetched
// fails with the first failure.
TEST_F(GrabberGuideTest, FailedRequestsLeaveTheirChannelsOut)
{
    // A 503 with an empty body. An empty Answer instead means the server sends nothing for that
    // request.
    const QByteArray refused = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";
    // The canned programme lies on tomorrow, inside the window of Job(1, 2), so every channel that
    // is answered gets programmes.
    const QByteArray tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const struct {
        const char* Name;
        // In the request of the channel that fails, and how.
        QByteArray Failing;
        QByteArray Answer;
        QStringList LeftOut;
        int Channels;
    } cases[] = {
        {"a status for one channel", "channel=432908518542747709", refused, {"562954315180093"}, 3},
        {"no reply for the second channel", "channel=432908518542747709", "", {"562954315180093", "562954320948981", "562954318737457"}, 1},
        {"a status for every channel", "channel=", refused, {}, 0},
        {"no reply for the first channel", "channel=432908518548122460", "", {}, 0},
    };
    // Failing holds the request number of the second or the first channel, while "channel="
    // matches every request. A status drops one channel and keeps three. A missing reply for the
    // second channel drops it and the two after it, keeping one. Every channel failing, or no
    // reply for the first, throws EGetError.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCannedServer server(
            [&](const QByteArray& requestLine) {
                const QByteArray body = "<epg><programme start=\"" + tomorrow + "100000\" stop=\"" + tomorrow
                    + "110000\"><titles><title>T</title></titles></programme></epg>";
                // The request line alone decides between the failing answer and a 200 carrying the
                // canned body and its length.
                return TCannedServer::TAnswer{.Reply = requestLine.contains(c.Failing) ? c.Answer
                                                  : "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                                                        + "\r\n\r\n" + body,
                                              .Extra = {}, .Delay = {}, .ReplyDelay = {}, .Early = {}};
            },
            TCannedServer::CloseEach);
        TGrabberJob job = Job(1, 2);
        // Points the job at the canned server instead of FServer.
        job.BaseURL = QStringLiteral("http://127.0.0.1:%1/").arg(server.Port());
        // Zero expected channels marks a grab that must fail outright.
        if (c.Channels == 0) {
            EXPECT_THROW(Grab(job), EGetError);
            continue;
        }
        const TGuide guide = Grab(job);
        QStringList leftOut;
        // Keys of the left-out channels, in the order the grab gave them up.
        for (const TLeftOutChannel& channel : guide.LeftOut)
            leftOut << channel.Entry.Key;
        EXPECT_EQ(leftOut, c.LeftOut);
        EXPECT_EQ(guide.Channels, c.Channels);
        // The second channel fails in every case that reaches here, so its id never enters the
        // document.
        EXPECT_FALSE(guide.Document.contains("562954315180093.DMS"));
    }
}

TEST_F(GrabberGuideTest, AStopEndsTheGrabWithAnAbort)
{
    // Set before the call, so the grab aborts before any programme text is handed to the callback.
    const std::atomic<bool> stop = true;
    bool taken = false;
    EXPECT_THROW(GrabberGuide(Job(0, 2), [&taken](const QByteArray&) { taken = true; }, stop), EAbort);
    EXPECT_FALSE(taken);
}

} // namespace
