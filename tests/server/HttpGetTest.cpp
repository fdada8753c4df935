#include "server/HttpGet.h"
#include "server/PrefetchedReplies.h"

#include "base/Exceptions.h"
#include "support/CannedServer.h"
#include "support/ScopedEnvironment.h"
#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <list>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

// Readable failure messages for Qt's text types.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toPercentEncoding(" <>/=\"?:!.,;-_").toStdString() << '"'; }

namespace {

QString ErrorOf(const QString& url, const THttpOptions& options = {})
{
    try {
        HttpGet(url, options);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

// The facts a failed request carries.
TGetFailure FailureOf(const QString& url)
{
    try {
        HttpGet(url, {});
    } catch (const EGetError& e) {
        return e.Failure();
    }
    ADD_FAILURE() << "no error";
    return {};
}

QByteArray SampleFile(const QString& name)
{
    QFile file(TSimServer::DataFolder() + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The request blocks of the server's log, each its request line and headers.
QStringList RequestBlocks(const TSimServer& server)
{
    return server.RequestLog().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
}

} // namespace

TEST(HttpGet, PrefixesTheSchemeOnlyWhenTheUrlHasNone)
{
    TSimServer server;
    const QString hostAndPath = QStringLiteral("127.0.0.1:%1/api/version.html").arg(server.Port());
    const QByteArray version = SampleFile(QStringLiteral("version.xml"));
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(HttpGet(hostAndPath, {}), version);
    EXPECT_EQ(HttpGet(QStringLiteral("HTTP://") + hostAndPath, {}), version);
    // Prefixed a second time, the scheme would become a host name that cannot be resolved.
    EXPECT_EQ(HttpGet(QStringLiteral("hTtp://") + hostAndPath, {}), version);
}

TEST(HttpGet, AcceptsOnly200And302AndReportsBrokenBodies)
{
    // One channel number per way of answering.
    TSimServer server({"--fault", "api/epg.html?channel=1=empty",            //
                       "--fault", "api/epg.html?channel=2=final302",         //
                       "--fault", "api/epg.html?channel=3=redirect:api/version.html",
                       "--fault", "api/epg.html?channel=4=status:204",       //
                       "--fault", "api/epg.html?channel=5=status:304",       //
                       "--fault", "api/epg.html?channel=6=status:404",       //
                       "--fault", "api/epg.html?channel=7=status:500,cut:3", //
                       "--fault", "api/epg.html?channel=8=cut:20",           //
                       "--fault", "api/epg.html?channel=9=reset:20",         //
                       "--fault", "api/epg.html?channel=10=reset"});
    const QByteArray emptyEpg = SampleFile(QStringLiteral("epg-empty.xml"));
    const struct {
        int Channel;
        QByteArray Body;
        QString Message;
    } cases[] = {
        {1, "", {}},
        {2, emptyEpg, {}},
        {3, SampleFile(QStringLiteral("version.xml")), {}},
        {4, {}, QStringLiteral("Get Error: 204 failed. GetLastError = 0")},
        {5, {}, QStringLiteral("Get Error: 304 failed. GetLastError = 0")},
        {6, {}, QStringLiteral("Get Error: 404 failed. GetLastError = 0")},
        // The status decides before the body is looked at.
        {7, {}, QStringLiteral("Get Error: 500 failed. GetLastError = 18")},
        {8, {}, QStringLiteral("Get Error: InternetReadFile failed. GetLastError = 18")},
        {9, {}, QStringLiteral("Get Error: InternetReadFile failed. GetLastError = 56")},
        {10, {}, QStringLiteral("Get Error: InternetReadFile failed. GetLastError = 56")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Channel);
        const QString url = server.BaseURL() + QStringLiteral("api/epg.html?lvl=2&channel=%1").arg(c.Channel);
        if (c.Message.isEmpty())
            EXPECT_EQ(HttpGet(url, {}), c.Body);
        else
            EXPECT_EQ(ErrorOf(url), c.Message);
    }
}

TEST(HttpGet, A302ThatIsNotFollowedIsTheFinalReply)
{
    const QByteArray body = "<r>the 302's own body</r>";
    const auto reply302 = [&body](const QByteArray& location) {
        return "HTTP/1.1 302 Found\r\nLocation:" + location + "\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
    };
    // Locations this client does not follow: empty, another scheme, no URL at all.
    for (const QByteArray location : {"", " ", " ftp://127.0.0.1/epg.xml", " mailto:tv@example.org", " http://", " //"}) {
        SCOPED_TRACE(location.toStdString());
        const TCannedServer server(reply302(location));
        EXPECT_EQ(HttpGet(QStringLiteral("http://127.0.0.1:%1/api/version.html").arg(server.Port()), {}), body);
    }
    TSimServer sim({"--fault", "api/epg.html=redirect:ftp://127.0.0.1/epg.xml"});
    EXPECT_EQ(HttpGet(sim.BaseURL() + QStringLiteral("api/epg.html?lvl=2&channel=1"), {}), "moved\r\n");
}

TEST(HttpGet, RedirectsKeepCredentialsOnTheirHost)
{
    const QString user = QStringLiteral("tvuser"), password = QStringLiteral("ge@h/e:#im");
    TSimServer server({"--user", user, "--password", password, "--fault", "api/epg.html?channel=1=redirect:api/version.html",
                       "--fault", "api/epg.html?channel=2=redirect:api/epg.html?channel=2"});
    // The stand-in server redirects within its own host: the challenge there is answered.
    EXPECT_EQ(HttpGet(server.BaseURL(user, password) + QStringLiteral("api/epg.html?lvl=2&channel=1"), {}),
              SampleFile(QStringLiteral("version.xml")));
    // Another port is another host: it asks for credentials and gets none.
    const TCannedServer elsewhere("HTTP/1.1 302 Found\r\nLocation: " + server.BaseURL().toUtf8()
                                  + "api/version.html\r\nContent-Length: 0\r\n\r\n");
    const QString before = server.RequestLog();
    EXPECT_EQ(ErrorOf(QStringLiteral("http://tvuser:geheim@127.0.0.1:%1/api/version.html").arg(elsewhere.Port())),
              QStringLiteral("Get Error: 401 failed. GetLastError = 0"));
    const QString after = server.RequestLog().mid(before.size());
    EXPECT_TRUE(after.contains(QStringLiteral("GET /api/version.html"))) << qPrintable(after);
    EXPECT_FALSE(after.contains(QStringLiteral("Authorization"))) << qPrintable(after);
    // A redirect loop ends.
    EXPECT_EQ(ErrorOf(server.BaseURL(user, password) + QStringLiteral("api/epg.html?lvl=2&channel=2")),
              QStringLiteral("Get Error: HttpQueryInfo failed. GetLastError = 47"));
}

// Whoever explains a failure reads these fields, never the message: the step, the status or the
// libcurl code, and the server asked last, without its password.
TEST(HttpGet, AFailureCarriesItsFactsAndTheServerItReached)
{
    int downPort = 0;
    {
        const TSimServer stopped;
        downPort = stopped.Port();
    }
    const TSimServer server({"--user", "tvuser", "--password", "geheim", "--fault", "api/epg.html?channel=1=status:404",
                             "--fault", "api/epg.html?channel=2=cut:20"});
    const QString at = QStringLiteral("http://tvuser@127.0.0.1:%1/").arg(server.Port());
    const QString right = server.BaseURL(QStringLiteral("tvuser"), QStringLiteral("geheim"));
    // Redirected to the server from another host: its credentials stay behind, so the 401 comes
    // from the redirect's target, which is the address to check.
    const TCannedServer elsewhere("HTTP/1.1 302 Found\r\nLocation: " + server.BaseURL().toUtf8()
                                  + "api/version.html\r\nContent-Length: 0\r\n\r\n");
    const struct {
        const char* name;
        QString url;
        TGetStep step;
        long curlCode;
        long status;
        QString address;
    } cases[] = {
        {"refused login", server.BaseURL(QStringLiteral("tvuser"), QStringLiteral("falsch")) + "api/version.html",
         TGetStep::Status, 0, 401, at},
        {"status", right + "api/epg.html?lvl=2&channel=1", TGetStep::Status, 0, 404, at},
        {"broken body", right + "api/epg.html?lvl=2&channel=2", TGetStep::Read, 18, 0, at},
        {"nobody listening", QStringLiteral("http://u:pw@127.0.0.1:%1/api/version.html").arg(downPort), TGetStep::Reply, 7, 0,
         QStringLiteral("http://u@127.0.0.1:%1/").arg(downPort)},
        {"401 behind a redirect", QStringLiteral("http://tvuser:geheim@127.0.0.1:%1/api/version.html").arg(elsewhere.Port()),
         TGetStep::Status, 0, 401, server.BaseURL()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TGetFailure failure = FailureOf(c.url);
        EXPECT_EQ(failure.Step, c.step);
        EXPECT_EQ(failure.CurlCode, c.curlCode);
        EXPECT_EQ(failure.HttpStatus, c.status);
        EXPECT_EQ(failure.Address, c.address);
    }
}

TEST_F(TempDirTest, HttpGetReturnsABodyThatIsNotUtf8ByteForByte)
{
    const QByteArray bytes("<a>\xff\xfe\x00\x80\xc3(\r\n\x1a</a>", 17);
    WriteBytes(Path(QStringLiteral("version.xml")), bytes);
    TSimServer server({"--data", Path(QString())});
    EXPECT_EQ(HttpGet(server.BaseURL() + QStringLiteral("api/version.html"), {}), bytes);
}

TEST(HttpGet, SendsTheAgentNameAndBypassesCaches)
{
    TSimServer server;
    HttpGet(server.BaseURL() + QStringLiteral("api/version.html"), {});
    const QString log = server.RequestLog();
    EXPECT_TRUE(log.contains(QStringLiteral("\nUser-Agent: Kelvo\n"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("\nCache-Control: no-cache\n"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("\nPragma: no-cache\n"))) << qPrintable(log);
}

TEST(HttpGet, AnswersTheChallengeWithTheUrlsCredentials)
{
    for (const bool digest : {false, true}) {
        SCOPED_TRACE(digest ? "Digest" : "Basic");
        // Reserved characters in the password must reach the server as they are.
        QStringList arguments{"--user", "tvuser", "--password", "ge@h/e:#im"};
        if (digest)
            arguments += QStringLiteral("--digest");
        TSimServer server(arguments);
        const QString path = QStringLiteral("api/version.html");

        EXPECT_EQ(HttpGet(server.BaseURL(QStringLiteral("tvuser"), QStringLiteral("ge@h/e:#im")) + path, {}),
                  SampleFile(QStringLiteral("version.xml")));
        EXPECT_EQ(ErrorOf(server.BaseURL(QStringLiteral("tvuser"), QStringLiteral("falsch")) + path),
                  QStringLiteral("Get Error: 401 failed. GetLastError = 0"));
        EXPECT_EQ(ErrorOf(server.BaseURL() + path), QStringLiteral("Get Error: 401 failed. GetLastError = 0"));

        const QStringList blocks = RequestBlocks(server);
        ASSERT_GE(blocks.size(), 2);
        // Nothing is sent before the server asks, and then only in the header.
        EXPECT_FALSE(blocks[0].contains(QStringLiteral("Authorization")));
        EXPECT_TRUE(blocks[1].contains(digest ? QStringLiteral("Authorization: Digest")
                                              : QStringLiteral("Authorization: Basic")));
        for (const QString& line : server.RequestLines())
            EXPECT_EQ(line, QStringLiteral("GET /api/version.html HTTP/1.1"));
    }
}

TEST(HttpGet, ReportsAConnectionThatCannotBeMade)
{
    int port = 0;
    {
        TSimServer stopped;
        port = stopped.Port();
    }
    EXPECT_EQ(ErrorOf(QStringLiteral("http://127.0.0.1:%1/api/version.html").arg(port)),
              QStringLiteral("Get Error: HttpQueryInfo failed. GetLastError = 7"));
    EXPECT_EQ(ErrorOf(QStringLiteral("http://127.0.0.1:%1/a b").arg(port)),
              QStringLiteral("Get Error: HttpQueryInfo failed. GetLastError = 3"));
}

TEST(HttpGet, EndsARequestThatStallsWithinTheBound)
{
    const THttpOptions stall{.StallSeconds = 1};
    TSimServer server({"--fault", "api/version.html=delay:20000", "--fault", "api/getchannelsxml.html=drip:1/20000",
                       "--fault", "api/getconfigfile.html=drip:100/400"});
    // A slow body that keeps coming is no stall.
    EXPECT_EQ(HttpGet(server.BaseURL() + QStringLiteral("api/getconfigfile.html?file=favourites.xml"), stall),
              SampleFile(QStringLiteral("favourites.xml")));
    const struct {
        const char* Path;
        const char* Message;
    } cases[] = {
        {"api/version.html", "Get Error: HttpQueryInfo failed. GetLastError = 28"},
        {"api/getchannelsxml.html?tuner=1", "Get Error: InternetReadFile failed. GetLastError = 28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ErrorOf(server.BaseURL() + QString::fromLatin1(c.Path), stall), QString::fromLatin1(c.Message));
        EXPECT_LT(timer.elapsed(), 10000);
    }
}

// A server that never stops sending, fast or a trickle above the stall bound, meets the size cap or
// the deadline; a stop request abandons any request within about a second.
TEST(HttpGet, EndsEndlessRepliesAndStopsOnRequest)
{
    const THttpOptions bounded{.TotalSeconds = 2, .MaxReplyMB = 1};
    TSimServer server({"--fault", "api/epg.html?channel=1=endless", "--fault", "api/epg.html?channel=2=endless,drip:2/100",
                       "--fault", "api/epg.html?channel=3=delay:20000"});
    const struct {
        int Channel;
        const char* Message;
    } cases[] = {
        {1, "Get Error: the reply is larger than 1 MB (TVLISTOR_HTTP_MAX_REPLY_MB)"},
        {2, "Get Error: the reply took longer than 2 s (TVLISTOR_HTTP_TIMEOUT_SECONDS)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Channel);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ErrorOf(server.BaseURL() + QStringLiteral("api/epg.html?lvl=2&channel=%1").arg(c.Channel), bounded),
                  QString::fromLatin1(c.Message));
        EXPECT_LT(timer.elapsed(), 10000);
    }

    std::atomic<bool> stop = false;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(HttpGet(server.BaseURL() + QStringLiteral("api/epg.html?lvl=2&channel=3"), bounded, &stop), EAbort);
    // About a second is expected; the server would stall for twenty.
    EXPECT_LT(timer.elapsed(), 7000);
    stopper.join();
}

TEST(HttpSession, KeepsItsConnectionOpenBetweenRequests)
{
    const TCannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<r/>", TCannedServer::KeepOpen);
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/version.html").arg(server.Port());
    {
        THttpSession session(THttpOptions{});
        for (int request = 0; request < 3; ++request)
            EXPECT_EQ(session.Get(url), "<r/>");
        EXPECT_EQ(server.Connections(), 1);
    }
    EXPECT_EQ(HttpGet(url, {}), "<r/>");
    EXPECT_EQ(server.Connections(), 2);
}

// Whatever one request of a session left behind (a connection, an answered challenge, credentials,
// a transfer broken off or abandoned) changes neither the next one's result nor where credentials go.
TEST(HttpSession, EachRequestStartsAfreshOnTheKeptConnection)
{
    const QString user = QStringLiteral("tvuser"), password = QStringLiteral("ge@h/e:#im");
    const QByteArray version = SampleFile(QStringLiteral("version.xml"));
    const QString refused = QStringLiteral("Get Error: 401 failed. GetLastError = 0");
    for (const bool digest : {false, true}) {
        SCOPED_TRACE(digest ? "Digest" : "Basic");
        QStringList arguments{"--user", user, "--password", password,                                  //
                              "--fault", "api/epg.html?channel=1=cut:20",                              //
                              "--fault", "api/epg.html?channel=2=reset:20",                            //
                              "--fault", "api/epg.html?channel=3=status:404",                          //
                              "--fault", "api/epg.html?channel=4=endless",                             //
                              "--fault", "api/epg.html?channel=5=redirect:api/version.html",           //
                              "--fault", "api/epg.html?channel=6=delay:20000"};
        if (digest)
            arguments += QStringLiteral("--digest");
        TSimServer server(arguments);
        // Another port is another host, even when it sends the client back.
        const TCannedServer elsewhere("HTTP/1.1 302 Found\r\nLocation: " + server.BaseURL().toUtf8()
                                          + "api/version.html\r\nContent-Length: 0\r\n\r\n",
                                      TCannedServer::KeepOpen);
        const QString login = server.BaseURL(user, password);
        const QString epg = QStringLiteral("api/epg.html?lvl=2&channel=");
        const std::atomic<bool> stopped = true;
        const struct {
            QString Url;
            const std::atomic<bool>* Stop;
            QByteArray Body;
            // Empty when the body is the result.
            QString Message;
            bool SendsCredentials;
        } steps[] = {
            {login + QStringLiteral("api/version.html"), nullptr, version, {}, true},
            {server.BaseURL() + QStringLiteral("api/version.html"), nullptr, {}, refused, false},
            {QStringLiteral("http://tvuser:geheim@127.0.0.1:%1/api/version.html").arg(elsewhere.Port()), nullptr, {}, refused,
             false},
            {login + epg + u'1', nullptr, {}, QStringLiteral("Get Error: InternetReadFile failed. GetLastError = 18"), true},
            {login + epg + u'5', nullptr, version, {}, true},
            {login + epg + u'2', nullptr, {}, QStringLiteral("Get Error: InternetReadFile failed. GetLastError = 56"), true},
            {login + epg + u'4', nullptr, {}, QStringLiteral("Get Error: the reply is larger than 1 MB (TVLISTOR_HTTP_MAX_REPLY_MB)"),
             true},
            {login + epg + u'3', nullptr, {}, QStringLiteral("Get Error: 404 failed. GetLastError = 0"), true},
            {login + epg + u'6', &stopped, {}, QStringLiteral("Aborted by user"), true},
            {login + QStringLiteral("api/version.html"), nullptr, version, {}, true},
            {server.BaseURL() + QStringLiteral("api/version.html"), nullptr, {}, refused, false},
        };
        THttpSession session(THttpOptions{.MaxReplyMB = 1});
        for (const auto& step : steps) {
            SCOPED_TRACE(step.Url.toStdString());
            const qsizetype logged = server.RequestLog().size();
            QByteArray body;
            QString message;
            try {
                body = session.Get(step.Url, step.Stop);
            } catch (const Exception& e) {
                message = e.Message();
            }
            EXPECT_EQ(message, step.Message);
            EXPECT_EQ(body, step.Body);
            const QString sent = server.RequestLog().mid(logged);
            EXPECT_TRUE(step.SendsCredentials || !sent.contains(QStringLiteral("Authorization"))) << qPrintable(sent);
            // Each request waits for its own challenge: a Digest nonce of an earlier one may be stale.
            EXPECT_FALSE(sent.section(QStringLiteral("\n\n"), 0, 0).contains(QStringLiteral("Authorization"))) << qPrintable(sent);
        }
    }
}

// A grab's log must read as if the requests went out one by one: the replies in order, the first
// failure in its place, and no request after it; where failures stand for themselves, the run goes
// on behind one. The first answer is on a fresh connection, the next on the kept one.
TEST(PrefetchedReplies, DeliversRepliesInOrderAndEndsAtTheFirstFailureOrGoesOn)
{
    TSimServer server({"--fault", "api/epg.html?channel=3=status:404", "--fault", "api/epg.html?channel=4=delay:20000"});
    const QStringList paths{"api/version.html", "api/getconfigfile.html?file=favourites.xml",
                            "api/epg.html?lvl=2&channel=3", "api/getchannelsxml.html?tuner=1"};
    for (const TAfterFailure afterFailure : {TAfterFailure::Stop, TAfterFailure::GoOn}) {
        const qsizetype logged = server.RequestLines().size();
        TPrefetchedReplies replies(
            paths.size(), [&](qsizetype i) { return server.BaseURL() + paths[i]; }, {}, nullptr, afterFailure);
        const TFetchedReply first = replies.Next();
        EXPECT_EQ(first.Body, SampleFile(QStringLiteral("version.xml")));
        EXPECT_FALSE(first.OnKeptConnection);
        const TFetchedReply second = replies.Next();
        EXPECT_EQ(second.Body, SampleFile(QStringLiteral("favourites.xml")));
        EXPECT_TRUE(second.OnKeptConnection);
        try {
            replies.Next();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Get Error: 404 failed. GetLastError = 0"));
        }
        if (afterFailure == TAfterFailure::GoOn) {
            EXPECT_EQ(replies.Next().Body, SampleFile(QStringLiteral("channels.xml")));
        } else {
            EXPECT_EQ(server.RequestLines().size() - logged, 3) << qPrintable(server.RequestLog());
        }
    }

    const std::atomic<bool> stopped = true;
    TPrefetchedReplies abandoned(
        1, [&](qsizetype) { return server.BaseURL() + QStringLiteral("api/epg.html?lvl=2&channel=4"); }, {}, &stopped,
        TAfterFailure::Stop);
    EXPECT_THROW(abandoned.Next(), EAbort);
}

// What start-up reads: unset, empty, non-positive or unreadable limits keep their defaults; the proxy
// is http's entry of http_proxy, lower-cased; no_proxy, once set at all, comes before NO_PROXY.
TEST(HttpOptions, FromEnvironmentReadsLimitsAndProxy)
{
    using TVariables = std::vector<std::pair<const char*, QByteArray>>;
    const struct {
        TVariables Set;
        long StallSeconds, TotalSeconds, MaxReplyMB;
        std::optional<QString> Proxy;
        QByteArray NoProxy;
    } cases[] = {
        {{}, 30, 900, 256, std::nullopt, ""},
        {{{"TVLISTOR_HTTP_STALL_SECONDS", "5"}, {"TVLISTOR_HTTP_TIMEOUT_SECONDS", "60"}, {"TVLISTOR_HTTP_MAX_REPLY_MB", "2"}},
         5, 60, 2, std::nullopt, ""},
        {{{"TVLISTOR_HTTP_STALL_SECONDS", "0"}, {"TVLISTOR_HTTP_TIMEOUT_SECONDS", "-3"}, {"TVLISTOR_HTTP_MAX_REPLY_MB", ""}},
         30, 900, 256, std::nullopt, ""},
        {{{"TVLISTOR_HTTP_STALL_SECONDS", "ten"}, {"TVLISTOR_HTTP_MAX_REPLY_MB", "99999999999"}},
         30, 900, 256, std::nullopt, ""},
        {{{"http_proxy", "http=proxy1:8080;https=proxy2:8443"}}, 30, 900, 256, QStringLiteral("proxy1:8080"), ""},
        {{{"http_proxy", "PROXY:3128"}}, 30, 900, 256, QStringLiteral("proxy:3128"), ""},
        {{{"http_proxy", "ftp=f:21 http=h:80"}}, 30, 900, 256, QStringLiteral("h:80"), ""},
        {{{"http_proxy", "https=s:443;HTTP=H:80 ftp=f:21"}}, 30, 900, 256, QStringLiteral("h:80"), ""},
        {{{"http_proxy", "http://Proxy.example:3128/"}}, 30, 900, 256, QStringLiteral("http://proxy.example:3128/"), ""},
        {{{"http_proxy", "http=;https=s:443"}}, 30, 900, 256, std::nullopt, ""},
        {{{"http_proxy", ""}}, 30, 900, 256, std::nullopt, ""},
        {{{"no_proxy", "a.example"}, {"NO_PROXY", "b.example"}}, 30, 900, 256, std::nullopt, "a.example"},
        {{{"no_proxy", ""}, {"NO_PROXY", "b.example"}}, 30, 900, 256, std::nullopt, ""},
        {{{"NO_PROXY", "b.example"}}, 30, 900, 256, std::nullopt, "b.example"},
    };
    for (const auto& c : cases) {
        std::string trace;
        std::list<TScopedEnvironment> environment;
        for (const char* name : {"TVLISTOR_HTTP_STALL_SECONDS", "TVLISTOR_HTTP_TIMEOUT_SECONDS", "TVLISTOR_HTTP_MAX_REPLY_MB",
                                 "http_proxy", "no_proxy", "NO_PROXY"})
            environment.emplace_back(name);
        for (const auto& [name, value] : c.Set) {
            environment.emplace_back(name, value);
            trace += std::string(name) + '=' + value.toStdString() + ' ';
        }
        SCOPED_TRACE(trace);
        const THttpOptions options = THttpOptions::FromEnvironment();
        EXPECT_EQ(options.StallSeconds, c.StallSeconds);
        EXPECT_EQ(options.TotalSeconds, c.TotalSeconds);
        EXPECT_EQ(options.MaxReplyMB, c.MaxReplyMB);
        EXPECT_EQ(options.Proxy, c.Proxy);
        EXPECT_EQ(options.NoProxy, c.NoProxy);
    }
}

// A kept connection never carries what a server sent unasked into the next request: such bytes, or
// a server that closed its side, retire the connection, and the request goes out on a fresh one.
// Only a server that sent stray bytes loses kept connections for the rest of the session.
TEST(HttpSession, StrayBytesRetireTheKeptConnection)
{
    const auto reply = [](const QByteArray& body, const QByteArray& headers = {}) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body;
    };
    const struct {
        const char* Name;
        QByteArray Extra;
        int DelayMs;
        TCannedServer::TConnections Mode;
        int Connections;
    } cases[] = {
        {"well-behaved", {}, 0, TCannedServer::KeepOpen, 1},
        {"closes without saying so", {}, 0, TCannedServer::CloseEach, 4},
        {"a line end after each reply", "\r\n", 5, TCannedServer::KeepOpen, 4},
        {"a line end right behind each reply", "\r\n", 0, TCannedServer::KeepOpen, 4},
        {"a whole reply after each reply", reply("<smuggled/>"), 1, TCannedServer::KeepOpen, 4},
        {"a whole reply right behind each reply", reply("<smuggled/>"), 0, TCannedServer::KeepOpen, 4},
        {"a whole reply that closes the connection", reply("<smuggled/>", "Connection: close\r\n"), 0, TCannedServer::KeepOpen, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A first reply that takes its time earns the session's longest quiet wait, so a stray
        // written a moment behind a reply is seen before the next request on a loaded machine too.
        int answered = 0;
        const TCannedServer server(
            [&](const QByteArray& requestLine) {
                return TCannedServer::TAnswer{.Reply = reply(requestLine.split(' ').value(1)), .Extra = c.Extra,
                                              .Delay = std::chrono::milliseconds(c.DelayMs),
                                              .ReplyDelay = std::chrono::milliseconds(answered++ == 0 ? 30 : 0)};
            },
            c.Mode);
        THttpSession session(THttpOptions{});
        for (int request = 1; request <= 4; ++request) {
            const QByteArray path = "/api/epg.html?lvl=2&channel=" + QByteArray::number(request);
            EXPECT_EQ(session.Get(QStringLiteral("http://127.0.0.1:%1").arg(server.Port()) + QString::fromLatin1(path)), path);
        }
        EXPECT_EQ(server.Connections(), c.Connections);
    }
}

// A request ends with a true reason, whatever the server sends instead of a reply.
TEST(HttpGet, AnAnswerThatIsNoHttpReplyIsSaidSo)
{
    QByteArray interims;
    for (int i = 0; i < 100; ++i)
        interims += "HTTP/1.1 100 Continue\r\n\r\n";
    const struct {
        const char* Name;
        QByteArray Response;
        TGetStep Step;
        long CurlCode;
    } cases[] = {
        {"endless interim replies", interims + "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<r/>", TGetStep::Protocol, 8},
        {"a line end and nothing more", "\r\n", TGetStep::Protocol, 1},
        {"no HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n", TGetStep::Protocol, 1},
        {"nothing", "", TGetStep::Reply, 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCannedServer server(c.Response);
        const TGetFailure failure = FailureOf(QStringLiteral("http://127.0.0.1:%1/api/version.html").arg(server.Port()));
        EXPECT_EQ(failure.Step, c.Step);
        EXPECT_EQ(failure.CurlCode, c.CurlCode);
    }
}
