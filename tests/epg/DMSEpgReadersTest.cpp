#include "epg/DMSEpgReaders.h"

#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "base/ProgramFolder.h"
#include "epg/GrabberGuide.h"
#include "epg/TimeZone.h"
#include "support/TempDir.h"
#include "support/XmltvValidator.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string_view>

namespace {

QByteArray ServerFile(const char* name)
{
    QFile file(QStringLiteral(TVLISTOR_SOURCE_DIR "/tools/mediaserver-sim/data/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Test texts are written with "\n"; the readers write CR LF.
QByteArray Lines(const char* text) { return QByteArray(text).replace("\n", "\r\n"); }

TMemIniFile Genres(const char* text)
{
    TMemIniFile ini;
    ini.SetText(QString::fromUtf8(text));
    return ini;
}

template <typename Reader>
void Parse(Reader& reader, const QByteArray& reply)
{
    reader.Clear();
    reader.ParseUTF8String(reply);
}

const QByteArray WorkedExample = R"(<?xml version="1.0" encoding="utf-8" ?>
<epg Ver="1">
 <programme start="20130417200000" stop="20130417211500" channel="1234">
  <titles><title>News</title></titles>
  <events><event>Headlines</event></events>
  <descriptions><description>Today's news &amp; weather</description></descriptions>
  <content>16</content>
 </programme>
</epg>
)";

// Containers out of order, several titles, an empty one and one under another parent, a CDATA
// event, two content codes each way round, attributes below depth 1, depth 4, a missing channel,
// and a depth-1 element of another name.
const QByteArray OddReply = R"(<epg>
 <programme start="20130417200000" stop="20130417211500">
  <descriptions lng="x"><description lng="DEU">D1 &lt;b&gt;</description></descriptions>
  <titles><title lng="DEU">T1</title><title>T2</title><title/></titles>
  <events><event><![CDATA[kept <&>]]></event></events>
  <content>999</content><content>16</content>
  <extra a="1"><title>Orphan</title><deep><x>4</x></deep>E</extra>
 </programme>
 <other start="20130417211500" stop="20130417220000" channel="7">
  <content>16</content><content>999</content>
 </other>
</epg>)";

class DMSEpgReaders : public TempDirTest {
protected:
    TTimeZoneScope FZone{"Europe/Berlin"};
    TMemIniFile FGenres = Genres("[Genre]\n16=Documentary\n");
};

TEST_F(DMSEpgReaders, ConvertsTheWorkedExample)
{
    TDMSEpgToXmltv converter(FGenres);
    Parse(converter, WorkedExample);
    EXPECT_EQ(converter.Output(), Lines(R"(  <programme start="20130417200000 +0200" stop="20130417211500 +0200" channel="1234.DMS">
    <title>News</title>
    <sub-title>Headlines</sub-title>
    <desc>Today's news &amp; weather</desc>
    <category lang="en">Documentary</category>
  </programme>
)"));

    TFormatDMSEPG formatter;
    Parse(formatter, WorkedExample);
    EXPECT_EQ(formatter.Output(), Lines(R"(<epg Ver="1">
  <programme start="20130417200000" stop="20130417211500" channel="1234">
    <titles>
      <title>News</title>
    </titles>
    <events>
      <event>Headlines</event>
    </events>
    <descriptions>
      <description>Today's news &amp; weather</description>
    </descriptions>
    <content>16</content>
  </programme>
)"));
}

// The grab's genre table is exact: a code it does not name, though its content class is named, gives
// no category here (the grabber face falls back to the class).
TEST_F(DMSEpgReaders, AGenreCodeWithoutANameGivesNoCategory)
{
    TDMSEpgToXmltv converter(FGenres);
    Parse(converter, "<epg><programme start=\"20130417200000\" stop=\"20130417211500\" channel=\"1\">"
                     "<titles><title>T</title></titles><content>25</content></programme></epg>");
    EXPECT_FALSE(converter.Output().contains("<category")) << converter.Output().toStdString();
}

TEST_F(DMSEpgReaders, GroupsLinesByKindAndKeepsOnlyTheLastContent)
{
    TDMSEpgToXmltv converter(FGenres);
    Parse(converter, OddReply);
    EXPECT_EQ(converter.Output(), Lines(R"(  <programme start="20130417200000 +0200" stop="20130417211500 +0200" channel=".DMS">
    <title>T1</title>
    <title>T2</title>
    <title>Orphan</title>
    <sub-title>kept &lt;&amp;&gt;</sub-title>
    <desc>D1 &lt;b&gt;</desc>
    <category lang="en">Documentary</category>
  </programme>
  <programme start="20130417211500 +0200" stop="20130417220000 +0200" channel="7.DMS">
    <title>(no title)</title>
  </programme>
)"));
}

// XMLTV requires a title that says something: both faces leave blank titles out and title the
// untitled programme by one rule, the first sub-title that is not blank, else "(no title)".
TEST_F(DMSEpgReaders, BothFacesTitleEveryProgrammeByOneRule)
{
    const struct {
        QByteArray Inside; // the programme's elements
        const char* Titles;
    } cases[] = {
        {"<titles><title>News</title><title>Nachrichten</title></titles>", "<title>News</title><title>Nachrichten</title>"},
        {"<titles><title></title></titles>", "<title>(no title)</title>"},
        {"<titles><title/></titles><events><event>Sub</event></events>", "<title>Sub</title>"},
        {"<titles><title> \r\n&#32;&#xA0;\x01</title><title>T</title></titles>", "<title>T</title>"},
        {"", "<title>(no title)</title>"},
        {"<descriptions><description>D</description></descriptions><content>16</content>", "<title>(no title)</title>"},
        {"<events><event> </event><event>&lt;2&gt;</event></events><titles><title><![CDATA[ ]]></title></titles>",
         "<title>&lt;2&gt;</title>"},
        {"<events><event>&#x2003;</event></events>", "<title>(no title)</title>"},
    };
    static const QRegularExpression titleLine(QStringLiteral("<title>.*?</title>"));
    const auto titles = [](const QByteArray& programmes) {
        QString found;
        for (auto match = titleLine.globalMatch(QString::fromUtf8(programmes)); match.hasNext();)
            found += match.next().captured();
        return found.toStdString();
    };
    TDMSEpgToXmltv unattended(FGenres);
    TGrabberProgrammes grabber(FGenres);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inside.toStdString());
        const QByteArray reply = "<epg><programme start=\"20130417200000\" stop=\"20130417211500\" channel=\"1\">" + c.Inside
            + "</programme></epg>";
        Parse(unattended, reply);
        EXPECT_EQ(titles(unattended.Output()), c.Titles);
        Parse(grabber, reply);
        QByteArray window;
        ASSERT_EQ(grabber.AppendWindow(window, 0, std::nullopt), 1);
        EXPECT_EQ(titles(window), c.Titles);
    }
}

// A title of megabytes of "&" makes five times as many bytes: they are handed on a megabyte at a
// time as they are made, and a stop asked for meanwhile ends the conversion inside the title.
TEST_F(DMSEpgReaders, LongTextsAreHandedOnInPiecesAndAStopEndsThemHalfway)
{
    const qsizetype ampersands = 16 * 1024 * 1024;
    const QByteArray reply = "<epg><programme start=\"20130417200000\" stop=\"20130417211500\" channel=\"1\"><titles><title>"
        + QByteArray(ampersands, '&') + "</title></titles></programme></epg>";
    TDMSEpgToXmltv whole(FGenres);
    Parse(whole, reply);

    TDMSEpgToXmltv converter(FGenres);
    QByteArray pieces;
    qsizetype largestPiece = 0;
    std::atomic<bool> stop = false;
    converter.SetOutputTaker([&](const QByteArray& piece) {
        pieces += piece;
        largestPiece = std::max(largestPiece, piece.size());
    });
    Parse(converter, reply);
    EXPECT_EQ(pieces + converter.Output(), whole.Output());
    EXPECT_EQ(whole.Output().count("&amp;"), ampersands);
    EXPECT_LT(largestPiece, 8 * 1024 * 1024);

    pieces.clear();
    converter.SetOutputTaker([&](const QByteArray& piece) {
        pieces += piece;
        stop = true;
    });
    converter.Clear();
    EXPECT_THROW(converter.ParseUTF8String(reply, &stop), EAbort);
    EXPECT_GT(pieces.size(), 0);
    EXPECT_LT(pieces.size(), 16 * 1024 * 1024) << "the stop was seen only after the title";

    // The grabber face keeps the reply's programmes until it cuts its window of days from them:
    // it keeps the text as written and converts it as the window is written.
    TGrabberProgrammes grabber(FGenres);
    Parse(grabber, reply);
    QByteArray window;
    pieces.clear();
    largestPiece = 0;
    const auto take = [&](const QByteArray& piece) {
        pieces += piece;
        largestPiece = std::max(largestPiece, piece.size());
    };
    stop = false;
    ASSERT_EQ(grabber.AppendWindow(window, 0, std::nullopt, take, &stop), 1);
    EXPECT_EQ((pieces + window).count("&amp;"), ampersands);
    EXPECT_TRUE(window.endsWith("</title>\r\n  </programme>\r\n")) << window.right(100).toStdString();
    EXPECT_LT(largestPiece, 8 * 1024 * 1024);

    stop = true;
    pieces.clear();
    window.clear();
    EXPECT_THROW(grabber.AppendWindow(window, 0, std::nullopt, take, &stop), EAbort);
    EXPECT_LT(pieces.size() + window.size(), 16 * 1024 * 1024) << "the stop was seen only after the title";
}

// Whatever the reply holds, each programme comes out as well-formed XML: what XML allows is copied as
// written, what it forbids is dropped, and what would be markup is escaped.
TEST_F(DMSEpgReaders, ConvertsHostileTextsIntoWellFormedXml)
{
    using namespace std::string_view_literals;
    const struct {
        std::string_view Element; // inside a programme
        const char* Line;         // the line it gives
    } cases[] = {
        {"<titles><title>Caf\xC3</title></titles>", "    <title>Caf\xEF\xBF\xBD</title>"},
        {"<titles><title>\xFF\xFEx</title></titles>", "    <title>\xEF\xBF\xBD\xEF\xBF\xBDx</title>"},
        {"<titles><title>a\0b\x01" "c\x1B[1m\td\xEF\xBF\xBE</title></titles>"sv, "    <title>abc[1m\td</title>"},
        {"<titles><title>AT&T &amp; &nosuch; &eacute; &#38; &#1; &#X41;</title></titles>",
         "    <title>AT&amp;T &amp; &amp;nosuch; \xC3\xA9 &#38;  A</title>"},
        {"<titles><title>&#55357;&#56832; &#xD800; ]]></title></titles>", "    <title>\xF0\x9F\x98\x80 \xEF\xBF\xBD ]]&gt;</title>"},
        {"<events><event>First<![CDATA[ <&> ]]>third</event></events>",
         "    <title>First &lt;&amp;&gt; third</title>\r\n    <sub-title>First &lt;&amp;&gt; third</sub-title>"},
        {"<descriptions><description>\"quoted\" 'text' > fine</description></descriptions>",
         "    <title>(no title)</title>\r\n    <desc>\"quoted\" 'text' > fine</desc>"},
    };
    TDMSEpgToXmltv converter(FGenres);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Element));
        const QByteArray element(c.Element.data(), static_cast<qsizetype>(c.Element.size()));
        Parse(converter, "<epg><programme start=\"20130417200000\" stop=\"20130417211500\" channel=\"1\">" + element
                             + "</programme></epg>");
        EXPECT_EQ(converter.Output(), "  <programme start=\"20130417200000 +0200\" stop=\"20130417211500 +0200\" "
                                      "channel=\"1.DMS\">\r\n" + QByteArray(c.Line) + "\r\n  </programme>\r\n");
    }
    // Attribute values lose nothing either.
    Parse(converter, "<epg><programme start='20130417200000&lt;x\"' stop=\"20130417211500\x01\" channel='a\"b<c&d&amp;'/></epg>");
    EXPECT_EQ(converter.Output(), "  <programme start=\"20130417200000&lt;x&quot; +0200\" stop=\"20130417211500 +0200\" "
                                  "channel=\"a&quot;b&lt;c&amp;d&amp;.DMS\">\r\n    <title>(no title)</title>\r\n  </programme>\r\n");
}

// A reply that ends while a programme is open broke off; one that ends after a closed programme
// only lacks its root's end tag.
TEST_F(DMSEpgReaders, AReplyThatEndsInsideAProgrammeIsAnError)
{
    const QByteArray reply = WorkedExample;
    const auto upTo = [&reply](const char* end) { return reply.left(reply.indexOf(end) + qstrlen(end)); };
    TDMSEpgToXmltv converter(FGenres);
    for (const char* end : {"channel=\"1234\">", "</title>", "</titles>", "<content>16</content>", "<content>16</content>\n"}) {
        SCOPED_TRACE(end);
        try {
            Parse(converter, upTo(end));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("XML Error:Unexpected EOF"));
        }
    }
    Parse(converter, upTo("</programme>"));
    TDMSEpgToXmltv whole(FGenres);
    Parse(whole, WorkedExample);
    EXPECT_EQ(converter.Output(), whole.Output());
}

TEST_F(DMSEpgReaders, ReindentsDepthsOneToThreeOnly)
{
    TFormatDMSEPG formatter;
    Parse(formatter, OddReply);
    EXPECT_EQ(formatter.Output(), Lines(R"(<epg>
  <programme start="20130417200000" stop="20130417211500">
    <descriptions>
      <description>D1 &lt;b&gt;</description>
    </descriptions>
    <titles>
      <title>T1</title>
      <title>T2</title>
      <title></title>
    </titles>
    <events>
      <event>kept &lt;&amp;&gt;</event>
    </events>
    <content>999</content>
    <content>16</content>
      <title>Orphan</title>
      <deep></deep>
    <extra>E</extra>
  </programme>
  <other start="20130417211500" stop="20130417220000" channel="7">
    <content>16</content>
    <content>999</content>
  </other>
)"));
}

TEST_F(DMSEpgReaders, ConvertsTheServerSampleAcrossTheEndOfSummerTime)
{
    const TMemIniFile genreFile(ProgramFolder() + QStringLiteral("EnglishGenres.lng"));
    TDMSEpgToXmltv converter(genreFile);
    Parse(converter, ServerFile("epg-das-erste.xml"));
    QFile expected(QStringLiteral(TVLISTOR_TEST_DATA_DIR "/epg/data/epg-das-erste.xmltv"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(converter.Output(), expected.readAll());
}

TEST_F(DMSEpgReaders, BadTimesAndBrokenRepliesFailAsXmlErrors)
{
    const struct {
        const char* Reply;
        const char* Message;
    } cases[] = {
        {R"(<epg><programme start="2013x417200000" stop="20130417211500"/></epg>)",
         "XML Error:''x4'' is not a valid integer value"},
        {R"(<epg><programme start="20130417200000"/></epg>)", "XML Error:'''' is not a valid integer value"},
        {R"(<epg><programme start="20131317200000" stop="20130417211500"/></epg>)",
         "XML Error:Invalid argument to date encode"},
    };
    TDMSEpgToXmltv converter(FGenres);
    for (const auto& c : cases) {
        try {
            Parse(converter, c.Reply);
            ADD_FAILURE() << "no error for " << c.Reply;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), c.Message);
        }
    }
}

// A reader reused after Clear, even after a reply that broke off inside a programme, gives what a
// fresh reader gives.
TEST_F(DMSEpgReaders, ReusedReadersEqualFreshOnes)
{
    const QByteArray broken = WorkedExample.left(WorkedExample.indexOf("<content>"));
    const QByteArray replies[] = {ServerFile("epg-das-erste.xml"), OddReply};

    TDMSEpgToXmltv converter(FGenres);
    TFormatDMSEPG formatter;
    TDMSCountProgrammeItems counter;
    for (const QByteArray& reply : replies) {
        EXPECT_ANY_THROW(Parse(converter, broken));
        EXPECT_ANY_THROW(Parse(formatter, broken));
        EXPECT_ANY_THROW(Parse(counter, broken));
        Parse(converter, reply);
        Parse(formatter, reply);
        Parse(counter, reply);

        TDMSEpgToXmltv freshConverter(FGenres);
        TFormatDMSEPG freshFormatter;
        TDMSCountProgrammeItems freshCounter;
        Parse(freshConverter, reply);
        Parse(freshFormatter, reply);
        Parse(freshCounter, reply);
        EXPECT_EQ(converter.Output(), freshConverter.Output());
        EXPECT_EQ(formatter.Output(), freshFormatter.Output());
        EXPECT_EQ(counter.Count(), freshCounter.Count());
    }
}

TEST_F(DMSEpgReaders, CounterCountsProgrammeStartTagsAtAnyDepth)
{
    TDMSCountProgrammeItems counter;
    Parse(counter, "<programme><a><programme/><Programme/><b><c><d><programme/></d></c></b></a></programme>");
    EXPECT_EQ(counter.Count(), 3);
    Parse(counter, ServerFile("epg-das-erste.xml"));
    EXPECT_EQ(counter.Count(), 4);

    Parse(counter, ServerFile("epg-empty.xml"));
    EXPECT_EQ(counter.Count(), 0);
    TDMSEpgToXmltv converter(FGenres);
    Parse(converter, ServerFile("epg-empty.xml"));
    EXPECT_TRUE(converter.Output().isEmpty());
}

// XMLTV's own validator reads the converted programmes inside a minimal document.
TEST_F(DMSEpgReaders, ConvertedProgrammesPassTheXmltvValidator)
{
    const TMemIniFile genreFile(ProgramFolder() + QStringLiteral("EnglishGenres.lng"));
    QByteArray document = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv generator-info-name="tvlistor">
  <channel id="562954315180093.DMS"><display-name>Das Erste</display-name></channel>
  <channel id="1234.DMS"><display-name>Example</display-name></channel>
)";
    for (const QByteArray& reply : {ServerFile("epg-das-erste.xml"), WorkedExample}) {
        TDMSEpgToXmltv converter(genreFile);
        Parse(converter, reply);
        document += converter.Output();
    }
    document += "</tv>\r\n";
    WriteBytes(Path(QStringLiteral("guide.xml")), document);
    // The sample's programme with an empty title included.
    const auto validation = ValidateXmltvFile(Path(QStringLiteral("guide.xml")));
    if (!validation)
        GTEST_SKIP() << "tv_validate_file is not installed (Debian package xmltv-util)";
    EXPECT_EQ(validation->ExitCode, 0) << validation->Report.toStdString();
}

} // namespace
