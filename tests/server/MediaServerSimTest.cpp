/*
 * Starts a TSimServer as a real HTTP server and checks its replies over the wire with HttpGet, raw
 * sockets and the external xmllint tool. Helpers build the EPG query from a request number, which
 * holds a kind in its top byte above the channel's EPG id. Other helpers pull each programme's
 * start time out of a reply and read the files the server serves. Each test starts its own server
 * with its own command-line options, such as --today, --generate or --digest, so the tests share
 * no state and need no order.
 */
#include "server/HttpGet.h"

#include "support/SimServer.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace {

// The EPG id whose programmes the sample holds; requests for other ids are expected to get none.
constexpr std::int64_t DasErsteEpgId = 562954315180093;

// Builds the relative EPG query for one request number, for example
// "api/epg.html?lvl=2&channel=5&start=41574". start is appended as it is, so a caller can add
// further parameters such as &end= inside it, as the cases below do.
QString EpgPath(std::int64_t requestNumber, const QString& start = {})
{
    QString path = QStringLiteral("api/epg.html?lvl=2&channel=%1").arg(requestNumber);
    if (!start.isEmpty())
        path += QStringLiteral("&start=") + start;
    return path;
}

// Shifts kind into the top byte and ORs the EPG id in below it; RequestNumber(6, DasErsteEpgId) is
// 432345564227567616 + 562954315180093 = 432908518542747709.
std::int64_t RequestNumber(int kind, std::int64_t epgId) { return (std::int64_t{kind} << 56) | epgId; }

// Collects the 14-digit yyyyMMddhhmmss start attribute of each programme element in document
// order; a reply without one, an empty reply included, gives an empty list.
QStringList Starts(const QByteArray& reply)
{
    QStringList starts;
    static const QRegularExpression start(QStringLiteral("<programme start=\"(\\d{14})\""));
    for (const auto& match : start.globalMatch(QString::fromUtf8(reply)))
        starts += match.captured(1);
    return starts;
}

// Pipes the reply into xmllint --noout, which exits with 0 only for a well-formed document; the
// result is also false when xmllint cannot start or does not end within waitForFinished's default
// 30 seconds.
bool IsWellFormed(const QByteArray& xml)
{
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
    xmllint.write(xml);
    xmllint.closeWriteChannel();
    return xmllint.waitForFinished() && xmllint.exitCode() == 0;
}

// Reads a file from the server's data folder; a missing or unreadable file gives an empty array,
// so the comparisons that use it fail instead of throwing.
QByteArray SampleFile(const QString& name)
{
    QFile file(TSimServer::DataFolder() + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(MediaServerSim, SendsTheSampleProgrammesThatEndAfterStart)
{
    TSimServer server;
    // start= is a serial day number with a fraction after either a comma or a dot; 41574,0625 adds
    // 0.0625 of a day, 90 minutes, which is 01:30, the first programme's own start, so that
    // programme stays in. Kinds 5, 6 and 3 all reach the same channel.
    const struct {
        int Kind;
        const char* Start;
        QStringList Starts;
    } cases[] = {
        {6, "", {"20131027013000", "20131027023000", "20131027040000", "20131027050000"}},
        {5, "41574,0625", {"20131027013000", "20131027023000", "20131027040000", "20131027050000"}},
        // 02:30 ends the first programme; 04:48 is inside the third.
        {3, "41574.10416666667", {"20131027023000", "20131027040000", "20131027050000"}},
        {6, "41574,2", {"20131027040000", "20131027050000"}},
        {6, "41575", {}},
        // end= leaves out what starts at it or later.
        {6, "41574,0625&end=41574.15", {"20131027013000", "20131027023000"}},
        {6, "41574&end=41574.0625", {}},
    };
    for (const auto& c : cases) {
        // All cases run in one loop, so each failure is labelled with the start text that caused
        // it.
        SCOPED_TRACE(c.Start);
        const QByteArray reply = HttpGet(server.BaseURL() + EpgPath(RequestNumber(c.Kind, DasErsteEpgId),
                                                                    QString::fromLatin1(c.Start)), {});
        EXPECT_EQ(Starts(reply), c.Starts);
        // Every reply must be a well-formed document, even one that holds no programmes.
        EXPECT_TRUE(IsWellFormed(reply));
    }
    // Channels the map does not name have no programmes.
    EXPECT_EQ(Starts(HttpGet(server.BaseURL() + EpgPath(RequestNumber(6, 562954320948981)), {})), QStringList());
}

TEST(MediaServerSim, TodayMovesTheSampleByWholeDaysOnceForEveryRequest)
{
    // Taken before the server starts, so that the lower bound below cannot miss a date the server
    // fixed at its own start-up.
    const QDateTime before = QDateTime::currentDateTime();
    TSimServer server({"--today"});
    // The path keeps %1, so each request below fills in its own start.
    const QString path = EpgPath(RequestNumber(6, DasErsteEpgId), QStringLiteral("%1"));
    // Two clients asking from different moments see the same programmes on the same days, the
    // first one ending within a day after the server started, times of day kept.
    const QStringList starts = Starts(HttpGet(server.BaseURL() + path.arg(QStringLiteral("40000")), {}));
    // The checks below read starts.first(), so the test stops here when the list has the wrong
    // size.
    ASSERT_EQ(starts.size(), 4);
    // A start= over a thousand days later gives the same list, so the dates depend on the server,
    // not on the start the client sends.
    EXPECT_EQ(Starts(HttpGet(server.BaseURL() + path.arg(QStringLiteral("41000.25")), {})), starts);
    const QDate day = QDate::fromString(starts.first().left(8), QStringLiteral("yyyyMMdd"));
    // Only the date moves; the sample's times of day, 01:30, 02:30, 04:00 and 05:00, stay as they
    // are.
    EXPECT_EQ(starts, QStringList({day.toString(u"yyyyMMdd013000"), day.toString(u"yyyyMMdd023000"),
                                   day.toString(u"yyyyMMdd040000"), day.toString(u"yyyyMMdd050000")}));
    // 02:30 is when the first programme ends, as the first test's cases show.
    const QDateTime firstStop(day, QTime(2, 30));
    // One minute of slack below the time taken before start-up; the stop must also come no later
    // than a day from now.
    EXPECT_GT(firstStop, before.addSecs(-60));
    EXPECT_LE(firstStop, QDateTime::currentDateTime().addDays(1));
}

// As a server might: every programme names its channel by the request number it was asked with;
// and with --today and end=, the sample runs once a day up to end=.
TEST(MediaServerSim, EchoesTheRequestNumberAndRunsTheSampleDailyUpToEnd)
{
    TSimServer server({"--today", "--echo-request-number"});
    const std::int64_t number = RequestNumber(5, DasErsteEpgId);
    const QDate today = QDate::currentDate();
    // Today as a serial day number counted from 1899-12-30, the count start= uses; the request
    // spans from today's midnight to three days later.
    const qint64 day = QDate(1899, 12, 30).daysTo(today);
    const QByteArray reply = HttpGet(server.BaseURL() + EpgPath(number, QStringLiteral("%1&end=%2").arg(day).arg(day + 3)), {});
    const QStringList starts = Starts(reply);
    QSet<QString> days;
    for (const QString& start : starts)
        days.insert(start.left(8));
    // The three-day window must give programmes on at least two dates.
    EXPECT_GE(days.size(), 2);
    // Each date must carry exactly the four programmes of the sample.
    EXPECT_EQ(starts.size(), 4 * days.size());
    for (const QString& date : days)
        EXPECT_LT(QDate::fromString(date, QStringLiteral("yyyyMMdd")), today.addDays(3));
    // Each programme's channel attribute must carry the full request number, not the bare EPG id.
    EXPECT_EQ(reply.count("channel=\"" + QByteArray::number(number) + "\""), starts.size());
    EXPECT_TRUE(IsWellFormed(reply));
}

TEST(MediaServerSim, GeneratesDeterministicWellFormedReplies)
{
    // Asks for 120 generated channels, with the 30 programmes per channel that the checks below
    // expect.
    TSimServer server({"--generate", "120,30"});
    const QByteArray channels = HttpGet(server.BaseURL() + QStringLiteral("api/getchannelsxml.html?tuner=1"), {});
    // The second capture is the EPGID attribute; the channel number is not used.
    static const QRegularExpression epgId(QStringLiteral("<channel nr=\"(\\d+)\" EPGID=\"(\\d+)\""));
    QStringList ids;
    for (const auto& match : epgId.globalMatch(QString::fromUtf8(channels)))
        ids += match.captured(2);
    // ASSERT, because ids.last() is used below.
    ASSERT_EQ(ids.size(), 120);
    // The count stays at 120 after removing duplicates only when every EPG id is distinct.
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 120);
    EXPECT_TRUE(IsWellFormed(channels));
    EXPECT_TRUE(IsWellFormed(HttpGet(server.BaseURL() + QStringLiteral("api/getconfigfile.html?file=favourites.xml"), {})));

    // Uses the last generated channel; the fraction ,5 is half a day, which matches the 12:00:00
    // of the first expected start.
    const QString path = EpgPath(RequestNumber(5, ids.last().toLongLong()), QStringLiteral("46368,5"));
    const QByteArray epg = HttpGet(server.BaseURL() + path, {});
    const QStringList starts = Starts(epg);
    ASSERT_EQ(starts.size(), 30);
    EXPECT_EQ(starts.first(), QStringLiteral("20261212120000"));
    EXPECT_TRUE(IsWellFormed(epg));
    // The reply must hold an escaped ampersand, a CDATA section and the raw bytes above 0x7F
    // shown, so that a parser meets all three; on failure its first 2000 bytes are printed.
    EXPECT_TRUE(epg.contains("&amp;") && epg.contains("<![CDATA[") && epg.contains("\xF0\x9F")) << epg.left(2000).constData();
    // A second identical request must return the very same bytes, so generation depends on nothing
    // that changes between requests.
    EXPECT_EQ(HttpGet(server.BaseURL() + path, {}), epg);
    // EPG id 1 is not among the generated ones, so it gets no programmes.
    EXPECT_EQ(Starts(HttpGet(server.BaseURL() + EpgPath(RequestNumber(6, 1)), {})), QStringList());
}

// Kodi's DVBViewer add-on asks for more than Tvlistor does; each of these answers let it get going.
TEST(MediaServerSim, AnswersTheRequestsOfKodisAddOn)
{
    // Each of the four parts takes one byte, most significant first: 3·2^24 + 2·2^16 = 50331648 +
    // 131072 = 50462720, the iver expected below.
    TSimServer server({"--server-version", "3.2.0.0"});
    EXPECT_EQ(HttpGet(server.BaseURL() + QStringLiteral("api/version.html"), {}),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
              "<version iver=\"50462720\">DVBViewer Media Server 3.2.0.0</version>\r\n");
    // Each document only has to be well formed and hold its marker element.
    const struct {
        const char* Path;
        const char* Holds;
    } documents[] = {
        {"api/status2.html", "<recfolders>"},
        {"api/searchlist.html", "<Searches/>"},
        {"api/timerlist.html?utf8=2", "<Timers/>"},
        {"api/recordings.html?utf8=1&images=1", "<recordings/>"},
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document.Path);
        const QByteArray reply = HttpGet(server.BaseURL() + QLatin1String(document.Path), {});
        EXPECT_TRUE(reply.contains(document.Holds)) << reply.constData();
        EXPECT_TRUE(IsWellFormed(reply));
    }

    const QString channels = QStringLiteral("api/getchannelsxml.html?");
    const QByteArray sample = SampleFile(QStringLiteral("channels.xml"));
    // With tuner=1 the reply is the sample file byte for byte.
    EXPECT_EQ(HttpGet(server.BaseURL() + channels + QStringLiteral("tuner=1"), {}), sample);
    const QByteArray addOns = HttpGet(server.BaseURL() + channels + QStringLiteral("fav=1&subchannels=1&logo=1"), {});
    const QByteArray bare = HttpGet(server.BaseURL() + channels + QStringLiteral("logo=0"), {});
    // Neither variant has tuner elements, and the add-on variant holds one channel element more
    // than the bare one.
    for (const QByteArray& reply : {addOns, bare}) {
        EXPECT_TRUE(IsWellFormed(reply));
        EXPECT_FALSE(reply.contains("<tuner "));
        EXPECT_EQ(reply.count("<channel "), reply == addOns ? 8 : 7);
    }
    EXPECT_TRUE(addOns.contains("<root name=\"Favourites\">") && addOns.contains("<logo>")
                && addOns.contains("<subchannel "));
    // logo=0 without fav or subchannels leaves out the favourites root, the logos and the
    // sub-channels.
    EXPECT_FALSE(bare.contains("<root name=\"Favourites\">") || bare.contains("<logo>") || bare.contains("<subchannel "));
}

TEST(MediaServerSim, StreamsKnownChannelsOnly)
{
    TSimServer server;
    const struct {
        const char* Path;
        bool Streams;
    } cases[] = {
        {"upnp/channelstream/5764608346829389869.ts", true},
        {"flashstream/stream.ts?chid=5764608346829394001&preset=1", true},
        {"upnp/channelstream/5764608346829389900.ts", true}, // a sub-channel
        {"upnp/channelstream/562954315180093.ts", false},    // an EPG id is no channel ID
        {"upnp/channelstream/1.ts", false},
        {"flashstream/stream.ts?chid=abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // A live stream never ends: its status and first packets are enough.
        QTcpSocket socket;
        // A raw socket rather than HttpGet, because HttpGet would wait for a stream that never
        // ends.
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(server.Port()));
        ASSERT_TRUE(socket.waitForConnected(10000));
        // Range: bytes=0- asks for the stream from its start, which the server may answer with
        // either 200 or 206.
        socket.write("GET /" + QByteArray(c.Path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-\r\n\r\n");
        QByteArray reply;
        // Complete once the header has arrived and either the status is not 2xx, or the body is
        // long enough: 4 bytes of blank line, up to 10 for the chunk size line and 1880 for ten
        // 188-byte packets. A header ending at offset 150 therefore needs 2044 bytes.
        const auto complete = [&] {
            const qsizetype body = reply.indexOf("\r\n\r\n");
            return body >= 0 && (!reply.startsWith("HTTP/1.1 2") || reply.size() >= body + 4 + 10 + 1880);
        };
        // Reads until complete, or until 10 s pass without data.
        while (!complete() && socket.waitForReadyRead(10000))
            reply += socket.readAll();
        // A server that stalls fails this case here, with the first 200 bytes shown.
        ASSERT_TRUE(complete()) << reply.left(200).constData();
        if (!c.Streams) {
            // Unknown channel ids, an EPG id and a chid that is not a number must all get 404.
            EXPECT_TRUE(reply.startsWith("HTTP/1.1 404")) << reply.left(200).constData();
            continue;
        }
        // The whole of it, or as the library answers a range, from the start.
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 200") || reply.startsWith("HTTP/1.1 206")) << reply.left(200).constData();
        EXPECT_TRUE(reply.contains("Content-Type: video/mp2t\r\n"));
        // After the header, the first chunk's size line, then MPEG-TS packets of 188 bytes.
        const qsizetype header = reply.indexOf("\r\n\r\n") + 4;
        // Skips the chunk size line that follows the header.
        const qsizetype packets = reply.indexOf("\r\n", header) + 2;
        for (int packet = 0; packet < 10; ++packet)
            EXPECT_EQ(reply[packets + packet * 188], '\x47') << packet;
    }
}

// The client hashes the address as it wrote it; the server must compare it unescaped.
TEST(MediaServerSim, AcceptsDigestForEscapedAddresses)
{
    // A server that accepts only Digest authentication with these credentials.
    TSimServer server({"--user", "tv", "--password", "pw", "--digest"});
    const struct {
        const char* Path;
        long Status; // 0: the document
    } cases[] = {
        {"api/getconfigfile.html?file=favourites.xml", 0},
        {"api/getconfigfile.html?file=config%5Cservice.xml", 404},
        {"a%20b", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // The credentials travel in the URL, and HttpGet answers the Digest challenge with them.
        const QString url = server.BaseURL(QStringLiteral("tv"), QStringLiteral("pw")) + QLatin1String(c.Path);
        try {
            // The success path expects the favourites file; any other document returned would fail
            // this comparison.
            EXPECT_EQ(HttpGet(url, {}), SampleFile(QStringLiteral("favourites.xml")));
            // A request that threw nothing must be a case that expects the document.
            EXPECT_EQ(c.Status, 0);
        } catch (const EGetError& e) {
            // 404 rather than 401 shows that the digest over the escaped address was accepted and
            // only the file was missing.
            EXPECT_EQ(e.Failure().HttpStatus, c.Status) << qPrintable(e.Message());
        }
    }
}

TEST(MediaServerSim, RefusesOptionsItCannotHonour)
{
    // Lists an unknown fault action, a non-numeric --generate value, a version with three parts, a
    // version part of 256 that does not fit a byte, and a missing data folder.
    for (const QStringList& arguments : {QStringList{"--fault", "api/version.html=explode"},
                                         QStringList{"--generate", "ten"},
                                         QStringList{"--server-version", "3.2.0"},
                                         QStringList{"--server-version", "3.256.0.0"},
                                         QStringList{"--data", "/nonexistent"}}) {
        // SCOPED_TRACE takes a std::string, not a QString.
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        EXPECT_THROW(TSimServer{arguments}, std::runtime_error);
    }
}

// A stop right after start-up once went unnoticed and left the server serving for ever; the
// destructor stops it and fails the test when it does not end.
TEST(MediaServerSim, StopsOnSigtermRightAfterStartUp)
{
    // Each pass constructs a server and at once destroys it, so its stop comes right after
    // start-up; twenty passes give the timing more than one chance.
    for (int i = 0; i < 20; ++i)
        const TSimServer server;
}
