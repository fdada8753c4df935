/*
 * Checks that HttpGet sends its request through the HTTP proxy named in its options. The test puts
 * a tinyproxy on a free loopback port in front of a TSimServer that requires credentials. The
 * fixture writes tinyproxy's configuration and log into the test's temporary folder, starts it in
 * the foreground and stops it after the test. The test skips when tinyproxy is not installed.
 */
#include "server/HttpGet.h"

#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port nobody listens on right now; tinyproxy cannot be told to pick one itself.
int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// True when a connect to the port succeeds, that is, when something listens on it.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

class ProxyTest : public TempDirTest {
protected:
    void TearDown() override
    {
        // SIGTERM, then a wait, so no proxy outlives the test; when the proxy never started, both
        // calls return at once.
        FProxy.terminate();
        FProxy.waitForFinished();
    }

    // Starts tinyproxy on loopback and returns its port, or 0.
    int StartTinyproxy(const QString& executable)
    {
        const int port = FreeLoopbackPort();
        const QString config = Path(QStringLiteral("tinyproxy.conf"));
        WriteBytes(config, QStringLiteral("Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 4\n"
                                          "LogLevel Info\nLogFile \"%2\"\n")
                               .arg(port)
                               .arg(Path(QStringLiteral("tinyproxy.log")))
                               .toUtf8());
        FProxy.setProcessChannelMode(QProcess::ForwardedChannels);
        // -d keeps tinyproxy in the foreground, so the process QProcess holds is the one that
        // serves and the one terminate stops.
        FProxy.start(executable, {QStringLiteral("-d"), QStringLiteral("-c"), config});
        const QDeadlineTimer deadline(10000);
        // Polls every 20 ms for up to 10 s; a proxy that has already exited, for instance over its
        // configuration, returns 0 at once.
        while (!Accepts(port)) {
            if (deadline.hasExpired() || FProxy.state() == QProcess::NotRunning)
                return 0;
            QThread::msleep(20);
        }
        return port;
    }

    QProcess FProxy;
};

TEST_F(ProxyTest, HttpGetGoesThroughTheOptionsProxy)
{
    const QString tinyproxy = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"), {"/usr/bin", "/usr/sbin"});
    if (tinyproxy.isEmpty())
        GTEST_SKIP() << "tinyproxy is not installed (Debian package tinyproxy)";
    const int proxyPort = StartTinyproxy(tinyproxy);
    ASSERT_NE(proxyPort, 0) << "tinyproxy did not start";
    TSimServer server({"--user", "tvuser", "--password", "geheim"});

    // The credentials go in the URL, and the Proxy option sends the request to tinyproxy.
    const QByteArray reply = HttpGet(server.BaseURL(QStringLiteral("tvuser"), QStringLiteral("geheim")) + QStringLiteral("api/version.html"),
                                     {.Proxy = QStringLiteral("127.0.0.1:%1").arg(proxyPort)});

    EXPECT_TRUE(reply.contains("<version iver="));
    // tinyproxy names itself in the Via header it adds.
    const QString log = server.RequestLog();
    EXPECT_TRUE(log.contains(QStringLiteral("tinyproxy"))) << qPrintable(log);
    // The proxy saw the request line; the credentials went only into the header it passed on.
    const QByteArray proxyLog = ReadBytes(Path(QStringLiteral("tinyproxy.log")));
    EXPECT_TRUE(proxyLog.contains("GET http://127.0.0.1:")) << proxyLog.constData();
    EXPECT_FALSE(proxyLog.contains("geheim")) << proxyLog.constData();
}
