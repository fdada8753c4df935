#include "server/HttpGet.h"

#include "support/SimServer.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace {

constexpr std::int64_t DasErsteEpgId = 562954315180093;

QString EpgPath(std::int64_t requestNumber, const QString& start = {})
{
    QString path = QStringLiteral("api/epg.html?lvl=2&channel=%1").arg(requestNumber);
    if (!start.isEmpty())
        path += QStringLiteral("&start=") + start;
    return path;
}

std::int64_t RequestNumber(int kind, std::int64_t epgId) { return (std::int64_t{kind} << 56) | epgId; }

QStringList Starts(const QByteArray& reply)
{
    QStringList starts;
    static const QRegularExpression start(QStringLiteral("<programme start=\"(\\d{14})\""));
    for (const auto& match : start.globalMatch(QString::fromUtf8(reply)))
        starts += match.captured(1);
    return starts;
}

bool IsWellFormed(const QByteArray& xml)
{
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
    xmllint.write(xml);
    xmllint.closeWriteChannel();
    return xmllint.waitForFinished() && xmllint.exitCode() == 0;
}

} // namespace

TEST(MediaServerSim, SendsTheSampleProgrammesThatEndAfterStart)
{
    TSimServer server;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        const QByteArray reply = HttpGet(server.BaseURL() + EpgPath(RequestNumber(c.Kind, DasErsteEpgId),
                                                                    QString::fromLatin1(c.Start)));
        EXPECT_EQ(Starts(reply), c.Starts);
        EXPECT_TRUE(IsWellFormed(reply));
    }
    // Channels the map does not name have no programmes.
    EXPECT_EQ(Starts(HttpGet(server.BaseURL() + EpgPath(RequestNumber(6, 562954320948981)))), QStringList());
}

TEST(MediaServerSim, TodayMovesTheSampleByWholeDays)
{
    TSimServer server({"--today"});
    // 2026-12-12 12:00: the sample's night programmes move to the next morning.
    const QByteArray reply = HttpGet(server.BaseURL() + EpgPath(RequestNumber(6, DasErsteEpgId), "46368.5"));
    EXPECT_EQ(Starts(reply), QStringList({"20261213013000", "20261213023000", "20261213040000", "20261213050000"}));
    EXPECT_TRUE(reply.contains("stop=\"20261213053000\""));
}

TEST(MediaServerSim, GeneratesDeterministicWellFormedReplies)
{
    TSimServer server({"--generate", "120,30"});
    const QByteArray channels = HttpGet(server.BaseURL() + QStringLiteral("api/getchannelsxml.html?tuner=1"));
    static const QRegularExpression epgId(QStringLiteral("<channel nr=\"(\\d+)\" EPGID=\"(\\d+)\""));
    QStringList ids;
    for (const auto& match : epgId.globalMatch(QString::fromUtf8(channels)))
        ids += match.captured(2);
    ASSERT_EQ(ids.size(), 120);
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 120);
    EXPECT_TRUE(IsWellFormed(channels));
    EXPECT_TRUE(IsWellFormed(HttpGet(server.BaseURL() + QStringLiteral("api/getconfigfile.html?file=favourites.xml"))));

    const QString path = EpgPath(RequestNumber(5, ids.last().toLongLong()), QStringLiteral("46368,5"));
    const QByteArray epg = HttpGet(server.BaseURL() + path);
    const QStringList starts = Starts(epg);
    ASSERT_EQ(starts.size(), 30);
    EXPECT_EQ(starts.first(), QStringLiteral("20261212120000"));
    EXPECT_TRUE(IsWellFormed(epg));
    EXPECT_TRUE(epg.contains("&amp;") && epg.contains("<![CDATA[") && epg.contains("\xF0\x9F")) << epg.left(2000).constData();
    EXPECT_EQ(HttpGet(server.BaseURL() + path), epg);
    EXPECT_EQ(Starts(HttpGet(server.BaseURL() + EpgPath(RequestNumber(6, 1)))), QStringList());
}

TEST(MediaServerSim, RefusesOptionsItCannotHonour)
{
    for (const QStringList& arguments : {QStringList{"--fault", "api/version.html=explode"},
                                         QStringList{"--generate", "ten"},
                                         QStringList{"--data", "/nonexistent"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        EXPECT_THROW(TSimServer{arguments}, std::runtime_error);
    }
}

// A stop right after start-up once went unnoticed and left the server serving for ever; the
// destructor stops it and fails the test when it does not end.
TEST(MediaServerSim, StopsOnSigtermRightAfterStartUp)
{
    for (int i = 0; i < 20; ++i)
        const TSimServer server;
}
