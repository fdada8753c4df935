#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "base/ProgramFolder.h"
#include "channels/Channel.h"
#include "epg/ChannelPreview.h"
#include "server/HttpGet.h"
#include "server/RequestNumber.h"

#include "support/CannedServer.h"
#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>

namespace {

constexpr std::int64_t dasErste = 562954315180093;

TDVBVChannel DasErste()
{
    TDVBVChannel channel;
    channel.rEPGChannelID.ID = dasErste;
    channel.ChannelNo = 1;
    channel.Name = QStringLiteral("Das Erste HD");
    channel.Root = QStringLiteral("Astra 19.2°E");
    channel.Category = QStringLiteral("ARD");
    channel.Tuner = QStringList{QStringLiteral("type=1"), QStringLiteral("SID=10301")};
    return channel;
}

QString RequestLine(TDMSGetEPG kind, const QString& start = QString())
{
    return QStringLiteral("GET /api/epg.html?lvl=2&channel=%1%2 HTTP/1.1")
        .arg(EPGRequestChannelNumber(dasErste, kind))
        .arg(start.isEmpty() ? QString() : QStringLiteral("&start=") + start);
}

class ChannelPreviewTest : public ::testing::Test {
protected:
    QString Preview(const TSimServer& server, const TPreviewChoice& choice, const QLocale& locale = QLocale::c())
    {
        return ChannelPreviewText(FChannel, choice, FReaders, server.BaseURL(), {}, {}, FNow, locale);
    }

    const TMemIniFile FGenres{ProgramFolder() + QStringLiteral("EnglishGenres.lng")};
    TPreviewReaders FReaders{FGenres};
    const TDVBVChannel FChannel = DasErste();
    // 17 April 2013 20:00: day number 41381.8333333333.
    const QDateTime FNow{QDate(2013, 4, 17), QTime(20, 0)};
};

TEST_F(ChannelPreviewTest, ChannelInfoAsksTheServerNothingWhateverKindAndRange)
{
    const TSimServer server;
    for (const TDMSGetEPG kind : {deDVB, deMHW, deExtern})
        for (const TPreviewRange range : {TPreviewRange::FromNow, TPreviewRange::All})
            EXPECT_EQ(Preview(server, {TPreviewView::ChannelInfo, range, kind}), FChannel.AllInfo());
    EXPECT_TRUE(server.RequestLines().isEmpty());
}

TEST_F(ChannelPreviewTest, EpgViewsRequestTheChosenKindAndRange)
{
    const TSimServer server;
    const struct {
        TPreviewChoice choice;
        QLocale locale;
        QString requestLine;
    } cases[] = {
        {{TPreviewView::XmltvEpg, TPreviewRange::FromNow, deMHW}, QLocale::c(), RequestLine(deMHW, "41381.8333333333")},
        {{TPreviewView::XmltvEpg, TPreviewRange::FromNow, deDVB}, QLocale(QLocale::German), RequestLine(deDVB, "41381,8333333333")},
        {{TPreviewView::ServerEpg, TPreviewRange::FromNow, deExtern}, QLocale(QLocale::German), RequestLine(deExtern, "41381,8333333333")},
        {{TPreviewView::ServerEpg, TPreviewRange::All, deDVB}, QLocale(QLocale::German), RequestLine(deDVB)},
        {{TPreviewView::XmltvEpg, TPreviewRange::All, deExtern}, QLocale::c(), RequestLine(deExtern)},
    };
    for (const auto& c : cases) {
        Preview(server, c.choice, c.locale);
        EXPECT_EQ(server.RequestLines().last(), c.requestLine);
    }
    EXPECT_EQ(server.RequestLines().size(), std::size(cases));
}

TEST_F(ChannelPreviewTest, ServerEpgIsReindentedAndXmltvEpgIsTheGrabsConversion)
{
    const TSimServer server;
    const QString server1 = Preview(server, {TPreviewView::ServerEpg, TPreviewRange::All, deDVB});
    const QString xmltv1 = Preview(server, {TPreviewView::XmltvEpg, TPreviewRange::All, deDVB});
    EXPECT_TRUE(server1.startsWith("<epg Ver=\"1\">\r\n  <programme start=\"20131027013000\""));
    EXPECT_TRUE(server1.contains("    <eventid>4711</eventid>\r\n"));
    // Text stays as the server wrote it, references included.
    EXPECT_TRUE(server1.contains("Fußball-Bundesliga &lt;live&gt;"));
    EXPECT_FALSE(xmltv1.contains("eventid"));
    EXPECT_TRUE(xmltv1.startsWith("  <programme start=\"20131027013000 "));
    EXPECT_TRUE(xmltv1.contains("    <title>Tagesschau</title>\r\n"));
    EXPECT_TRUE(xmltv1.endsWith("  </programme>\r\n"));

    // The readers are reused: each preview shows its own reply only.
    EXPECT_EQ(Preview(server, {TPreviewView::ServerEpg, TPreviewRange::All, deDVB}), server1);
    EXPECT_EQ(Preview(server, {TPreviewView::XmltvEpg, TPreviewRange::All, deDVB}), xmltv1);
}

TEST(PreviewText, WholeUpToTheLimitThenTheLinesThatFitAndANote)
{
    const QByteArray umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC"; // three characters, six bytes
    const struct {
        QByteArray text;
        qsizetype limit;
        QString shown;
    } cases[] = {
        {"ab\r\ncd\r\n", 8, "ab\r\ncd\r\n"},
        {"ab\r\ncd\r\nef\r\n", 8, "ab\r\ncd\r\n(Only the first 0.0 MB of 0.0 MB are shown.)\r\n"},
        {"ab\r\ncdef\r\n", 8, "ab\r\n(Only the first 0.0 MB of 0.0 MB are shown.)\r\n"},
        // a line longer than the limit is cut before a character, never inside one
        {umlauts + "x", 5, QString::fromUtf8("\xC3\xA4\xC3\xB6") + "\r\n(Only the first 0.0 MB of 0.0 MB are shown.)\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewText(c.text, c.limit), c.shown) << c.text.toStdString();
}

// A reply far larger than a pane can lay out shows its first part, whichever view.
TEST_F(ChannelPreviewTest, AHugeReplyShowsItsFirstPartWithANote)
{
    QByteArray reply = "<epg>";
    const QByteArray programme = "<programme start=\"20130417200000\" stop=\"20130417211500\"><titles><title>"
        + QByteArray(1000, 'x') + "</title></titles></programme>";
    while (reply.size() < PreviewTextLimit + 1024 * 1024)
        reply += programme;
    reply += "</epg>";
    const TCannedServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(reply.size())
                               + "\r\nConnection: close\r\n\r\n" + reply);
    const QString baseURL = QStringLiteral("http://127.0.0.1:%1/").arg(server.Port());
    for (const TPreviewView view : {TPreviewView::ServerEpg, TPreviewView::XmltvEpg}) {
        const QString text =
            ChannelPreviewText(FChannel, {view, TPreviewRange::All, deDVB}, FReaders, baseURL, {}, {}, FNow, QLocale::c());
        EXPECT_LE(text.toUtf8().size(), PreviewTextLimit + 100);
        static const QRegularExpression note(QStringLiteral(">\r\n\\(Only the first 8\\.0 MB of \\d+\\.\\d MB are shown\\.\\)\r\n$"));
        EXPECT_TRUE(note.match(text).hasMatch()) << text.right(200).toStdString();
    }
}

// A conversion may be five times the reply (a title of "&"): the XMLTV and guide views take it a
// megabyte at a time and keep only what they show, yet show what the whole conversion gives.
TEST_F(ChannelPreviewTest, XmltvAndGuideViewsShowWhatTheWholeConversionGives)
{
    const QByteArray start = "<programme start=\"20130417200000\" stop=\"20130417211500\"><titles><title>";
    const QByteArray end = "</title></titles></programme>";
    QByteArray reply = "<epg>" + start + QByteArray(2 * 1024 * 1024, '&') + end;
    for (int i = 0; i < 10000; ++i)
        reply += start + "T" + QByteArray::number(i) + end;
    reply += "</epg>";
    const TCannedServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(reply.size())
                               + "\r\nConnection: close\r\n\r\n" + reply);
    const QString baseURL = QStringLiteral("http://127.0.0.1:%1/").arg(server.Port());
    TDMSEpgToXmltv whole(FGenres);
    whole.ParseUTF8String(reply);

    const QString xmltv = ChannelPreviewText(FChannel, {TPreviewView::XmltvEpg, TPreviewRange::All, deDVB}, FReaders, baseURL, {}, {},
                                             FNow, QLocale::c());
    EXPECT_TRUE(xmltv.contains("(Only the first ")) << xmltv.right(100).toStdString();
    EXPECT_EQ(xmltv, PreviewText(whole.Output()));

    std::vector<TGuideProgramme> guide;
    ChannelPreviewText(FChannel, {TPreviewView::Guide, TPreviewRange::All, deDVB}, FReaders, baseURL, {}, {}, FNow, QLocale::c(),
                       nullptr, &guide);
    ASSERT_EQ(guide.size(), 10001u);
    EXPECT_EQ(guide[0].Title, QString(GuideTextLimit, u'&')) << "a cell's worth of the title";
    EXPECT_EQ(guide[1].Title, "T0");
    EXPECT_EQ(guide.back().Title, "T9999");
}

TEST_F(ChannelPreviewTest, FailedRequestOrParseRaisesItsError)
{
    const struct {
        const char* fault;
        const char* message;
    } cases[] = {
        {"api/epg.html=status:404", "Get Error: 404 failed. GetLastError = 0"},
        {"api/epg.html=malformed", "XML Error:"},
    };
    for (const auto& c : cases) {
        const TSimServer server({"--fault", c.fault});
        try {
            Preview(server, {TPreviewView::XmltvEpg, TPreviewRange::All, deDVB});
            ADD_FAILURE() << c.fault << " raised nothing";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(c.message)) << e.Message().toStdString();
        }
    }
}

TEST(StatusTime, ShortDateAndLongTimeWithoutTheZone)
{
    const QDate date(2013, 4, 17);
    EXPECT_EQ(StatusTimeText(QDateTime(date, QTime(20, 5, 9)), QLocale(QLocale::German)), "17.04.13 20:05:09");
    EXPECT_EQ(StatusTimeText(QDateTime(date, QTime(20, 5, 9)), QLocale(QLocale::English, QLocale::UnitedStates)),
              "4/17/13 8:05:09 PM");
    // Midnight shows the date alone.
    EXPECT_EQ(StatusTimeText(QDateTime(date, QTime(0, 0)), QLocale(QLocale::German)), "17.04.13");
    EXPECT_EQ(StatusTimeText(QDateTime(date, QTime(0, 0, 0, 1)), QLocale(QLocale::German)), "17.04.13 00:00:00");
}

// The sample programmes of Das Erste, served for some kinds only: the map keys are whole request
// numbers, so a kind without a line gets an empty guide.
class EpgStatusTest : public TempDirTest {
protected:
    QString DataFolder(const QList<TDMSGetEPG>& kindsWithEpg)
    {
        const QString folder = Path("data");
        QDir().mkpath(folder);
        QFile::copy(TSimServer::DataFolder() + "/epg-das-erste.xml", folder + "/epg-das-erste.xml");
        QByteArray map;
        for (const TDMSGetEPG kind : kindsWithEpg)
            map += QByteArray::number(static_cast<qlonglong>(EPGRequestChannelNumber(dasErste, kind))) + "=epg-das-erste.xml\n";
        WriteBytes(folder + "/epg.map", map);
        return folder;
    }

    // The lines the report gave; with error, a raised error's message goes there.
    QStringList Status(const TSimServer& server, QString* error = nullptr)
    {
        QStringList lines;
        try {
            EpgStatusReport(DasErste(), server.BaseURL(), {}, {}, FNow, QLocale(QLocale::German),
                            [&lines](const QString& line) { lines.append(line); });
        } catch (const Exception& e) {
            if (!error)
                throw;
            *error = e.Message();
        }
        return lines;
    }

    // Inside the second of the four sample programmes (01:30 to 05:30): three end after it.
    const QDateTime FNow{QDate(2013, 10, 27), QTime(3, 0)};
};

TEST_F(EpgStatusTest, CountsEveryKindExternFirstWithAndWithoutStart)
{
    const TSimServer server({"--data", DataFolder({deExtern, deDVB})});
    EXPECT_EQ(Status(server), (QStringList{
                                  "EPG STATUS for Das Erste HD",
                                  "",
                                  "Time (Now) = 27.10.13 03:00:00",
                                  "",
                                  "",
                                  "Extern",
                                  "EPG Items from Time (Now) and forward: 3",
                                  "Outdated EPG Items: 1",
                                  "",
                                  "MHW",
                                  "EPG Items from Time (Now) and forward: 0",
                                  "Outdated EPG Items: 0",
                                  "",
                                  "DVB",
                                  "EPG Items from Time (Now) and forward: 3",
                                  "Outdated EPG Items: 1",
                              }));
    const QString start = QStringLiteral("41574,125");
    EXPECT_EQ(server.RequestLines(), (QStringList{RequestLine(deExtern), RequestLine(deExtern, start),
                                                  RequestLine(deMHW), RequestLine(deMHW, start),
                                                  RequestLine(deDVB), RequestLine(deDVB, start)}));
}

TEST_F(EpgStatusTest, ErrorInTheMiddleLeavesTheLinesSoFar)
{
    const QString mhw = QString::number(EPGRequestChannelNumber(dasErste, deMHW));
    const TSimServer server({"--data", DataFolder({deExtern, deMHW, deDVB}), "--fault",
                             "api/epg.html?channel=" + mhw + "=status:500"});
    QString error;
    const QStringList lines = Status(server, &error);
    EXPECT_EQ(error, "Get Error: 500 failed. GetLastError = 0");
    EXPECT_EQ(lines, (QStringList{"EPG STATUS for Das Erste HD", "", "Time (Now) = 27.10.13 03:00:00", "", "",
                                  "Extern", "EPG Items from Time (Now) and forward: 3", "Outdated EPG Items: 1", ""}));
    // Nothing is asked after the failed request.
    EXPECT_EQ(server.RequestLines().size(), 3);
}

} // namespace
