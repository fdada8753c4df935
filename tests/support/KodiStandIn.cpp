/*
 * Fakes a Kodi server on loopback. The constructor binds port 0 so the system picks one, reads the
 * port back, makes a stop pipe and starts a thread running Serve. Serve takes one connection at a
 * time. Converse reads one request, records it under FMutex, then answers or misbehaves according
 * to FBehaviour. Every wait polls the socket together with the stop pipe, whose read end is never
 * drained: after the destructor writes its byte, any wait in accept, read, write or hang-up
 * returns false.
 */
#include "support/KodiStandIn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Has no id, as an unsolicited Kodi notification; a client must skip it to find its answer.
const QByteArray Notification = R"({"jsonrpc":"2.0","method":"Player.OnPlay","params":{"data":{}}})";

// Waits until fd is ready for events or the stop pipe is written; false on stop.
bool WaitFor(int fd, short events, int stopFd)
{
    // Waits without a timeout and retries poll when it fails, e.g. on EINTR. It returns true when
    // fd is ready or has an error or hang-up, which the caller's recv or send then reports.
    pollfd ready[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    while (::poll(ready, 2, -1) < 0) {
    }
    return (ready[1].revents & POLLIN) == 0;
}

// Gives the full length the request must reach, or -1 while the header is incomplete. Without
// Content-Length the body is empty. E.g. "\r\n\r\n" at index 100 with "Content-Length: 27" gives
// 100 + 4 + 27 = 131. The 15 skips the field name "content-length:".
qsizetype HttpRequestLength(const QByteArray& request)
{
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return -1;
    const qsizetype field = request.toLower().indexOf("content-length:");
    const qsizetype length = field < 0 ? 0 : request.mid(field + 15, request.indexOf('\r', field) - field - 15).trimmed().toLongLong();
    return headEnd + 4 + length;
}

bool IsWholeJson(const QByteArray& text)
{
    // Takes the text as whole JSON when it ends in '}' and its braces balance; empty text never
    // counts.
    return text.trimmed().endsWith('}') && text.count('{') == text.count('}');
}

} // namespace

TKodiStandIn::TKodiStandIn(TBehaviour behaviour, const QString& password)
    : FBehaviour(behaviour)
    , FPassword(password)
{
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address has port 0, so bind takes a free port. getsockname then fills in the port
    // that was chosen.
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(FListener, 16) != 0 || ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(FStopPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("the Kodi stand-in cannot listen");
    FPort = ntohs(address.sin_port);
    // Started last, once every descriptor it uses is valid.
    FThread = std::thread([this] { Serve(); });
}

TKodiStandIn::~TKodiStandIn()
{
    const char byte = 1;
    // The byte wakes whatever the serving thread waits on. The descriptors are closed only after
    // join, so the thread never polls a closed one.
    [[maybe_unused]] const auto written = ::write(FStopPipe[1], &byte, 1);
    FThread.join();
    ::close(FListener);
    ::close(FStopPipe[0]);
    ::close(FStopPipe[1]);
}

TKodiConnection TKodiStandIn::Connection() const
{
    TKodiConnection kodi;
    kodi.Port = FPort;
    // Without a password the connection has no user name, matching the plain TCP mode.
    if (!FPassword.isEmpty()) {
        kodi.UserName = QStringLiteral("user");
        kodi.Password = FPassword;
    }
    return kodi;
}

QList<QByteArray> TKodiStandIn::Requests() const
{
    // The serving thread appends concurrently, so a copy is returned under the lock.
    const std::lock_guard lock(FMutex);
    return FRequests;
}

void TKodiStandIn::Serve()
{
    while (WaitFor(FListener, POLLIN, FStopPipe[0])) {
        // Non-blocking, so recv and send never block outside WaitFor and the stop pipe always gets
        // a chance.
        const int connection = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;
        Converse(connection);
        ::close(connection);
    }
}

bool TKodiStandIn::ReadRequest(int connection, QByteArray& request) const
{
    char buffer[4096];
    for (;;) {
        // The test depends on the mode. Plain TCP needs balanced JSON; HTTP needs the header plus
        // Content-Length bytes. It is checked before each read, so bytes already received are
        // enough.
        if (FPassword.isEmpty() ? IsWholeJson(request) : (HttpRequestLength(request) >= 0 && request.size() >= HttpRequestLength(request)))
            return true;
        if (!WaitFor(connection, POLLIN, FStopPipe[0]))
            return false;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        // Zero means the caller closed the connection; EAGAIN and EINTR only mean trying again.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (got > 0)
            request.append(buffer, got);
    }
}

void TKodiStandIn::Converse(int connection)
{
    QByteArray request;
    if (!ReadRequest(connection, request))
        return;
    {
        // Recorded before any behaviour, so calls that get no answer show up in Requests too.
        const std::lock_guard lock(FMutex);
        FRequests += request;
    }
    const bool http = !FPassword.isEmpty();
    const auto send = [&](const QByteArray& bytes) {
        // Loops over partial writes. MSG_NOSIGNAL turns a closed peer into an error instead of
        // SIGPIPE ending the test process.
        for (qsizetype sent = 0; sent < bytes.size();) {
            if (!WaitFor(connection, POLLOUT, FStopPipe[0]))
                return false;
            const ssize_t wrote = ::send(connection, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (wrote < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            sent += qMax<ssize_t>(wrote, 0);
        }
        return true;
    };
    // Until the caller hangs up (or the stand-in ends).
    const auto waitForHangUp = [&] {
        // Discards whatever the caller sends meanwhile; only end of stream or the stop pipe ends
        // the loop.
        char byte;
        while (WaitFor(connection, POLLIN, FStopPipe[0]) && ::recv(connection, &byte, 1, 0) != 0) {
        }
    };
    // Misbehaving HTTP answers have no Content-Length, so the body ends only when the connection
    // closes.
    const QByteArray head = http ? "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" : "";
    // Each misbehaviour returns from here; only Answering and a pinged SilentButForPings go on to
    // a real answer.
    switch (FBehaviour) {
    case Answering:
        break;
    case SilentButForPings:
        if (request.contains("JSONRPC.Ping"))
            break;
        [[fallthrough]];
    case Silent:
        waitForHangUp();
        return;
    case Endless:
        if (send(head))
            while (send(Notification.repeated(100))) {
            }
        return;
    case Huge:
        // 2 << 20 is 2,097,152 bytes of 'x' inside the result string.
        send(head + R"({"jsonrpc":"2.0","id":1,"result":")" + QByteArray(2 << 20, 'x') + "\"}");
        return;
    case WrongId:
        // Over TCP the connection stays open until the caller hangs up. Over HTTP it closes at
        // once, which ends the body.
        if (send(head + R"({"jsonrpc":"2.0","id":7,"result":"pong"})") && !http)
            waitForHangUp();
        return;
    case ClosesMidAnswer:
        // The HTTP header announces 40 bytes but only 29 follow before the connection closes.
        send(http ? "HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"resu" : "{\"jsonrpc\":\"2.0\",\"id\":1,\"resu");
        return;
    }
    if (http) {
        // Must match one header line exactly; e.g. password "pw" needs Base64 of "user:pw".
        const QByteArray credentials = "Authorization: Basic " + ("user:" + FPassword.toUtf8()).toBase64() + "\r\n";
        if (!request.contains(credentials)) {
            send("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Kodi\"\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        // The JSON body starts right after the blank line that ends the header.
        const QByteArray body = Answer(request.mid(request.indexOf("\r\n\r\n") + 4));
        send("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
             + "\r\n\r\n" + body);
        return;
    }
    // Kodi tells its clients what happens, unasked, on the same connection.
    send(Notification + Answer(request));
}

QByteArray TKodiStandIn::Answer(const QByteArray& request)
{
    const QJsonObject call = QJsonDocument::fromJson(request).object();
    // The call's id is echoed. A method not handled below gets neither result nor error.
    QJsonObject answer{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), call[QLatin1String("id")]}};
    const QString method = call[QLatin1String("method")].toString();
    if (method == QLatin1String("JSONRPC.Ping")) {
        answer.insert(QStringLiteral("result"), QStringLiteral("pong"));
    } else if (method == QLatin1String("PVR.GetChannels")) {
        QJsonArray channels;
        // Only the "alltv" group has channels; any other group gets an empty array.
        if (call[QLatin1String("params")][QLatin1String("channelgroupid")] == QLatin1String("alltv"))
            channels = {QJsonObject{{QStringLiteral("label"), QStringLiteral("Das Erste HD")}, {QStringLiteral("channelid"), 1}},
                        QJsonObject{{QStringLiteral("label"), QStringLiteral("arte HD")}, {QStringLiteral("channelid"), 2}}};
        answer.insert(QStringLiteral("result"), QJsonObject{{QStringLiteral("channels"), channels}});
    } else if (method == QLatin1String("Player.Open")) {
        // Atomic because Opened() reads it from the test's thread.
        ++FOpened;
        // Only channel 2 plays; any other id gets JSON-RPC error -32602.
        if (call[QLatin1String("params")][QLatin1String("item")][QLatin1String("channelid")] == 2)
            answer.insert(QStringLiteral("result"), QStringLiteral("OK"));
        else
            answer.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -32602},
                                                               {QStringLiteral("message"), QStringLiteral("Invalid params.")}});
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}
