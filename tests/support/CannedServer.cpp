/*
 * Implements the test HTTP server. The constructor binds a loopback listener on a port the system
 * picks and starts a thread running Serve. Serve accepts connections until the listener is shut
 * down and gives each one its own thread running Answer. Answer takes requests off the connection
 * with ReadRequest and writes the answerer's bytes, calling the answerer under a mutex. The
 * destructor sets FStopping, shuts the listener down and joins, so every thread has ended before
 * the members go.
 */
#include "support/CannedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A client that has gone must not end the test process with SIGPIPE.
void WriteAll(int connection, const QByteArray& bytes)
{
    // Loops because send may take only part of the bytes; on an error or zero it stops quietly,
    // and the client then sees a short reply.
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t written = send(connection, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (written <= 0)
            return;
        sent += written;
    }
}

} // namespace

TCannedServer::TCannedServer(QByteArray response, TConnections connections)
    : TCannedServer([response = std::move(response)](const QByteArray&) { return TAnswer{.Reply = response, .Extra = {}, .Delay = {}, .ReplyDelay = {}, .Early = {}}; }, connections)
{
}

TCannedServer::TCannedServer(TAnswerer answerer, TConnections connections)
    : FAnswerer(std::move(answerer)), FMode(connections)
{
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Any failed step closes the socket and throws, so no object is left half-built.
    if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr*>(&address), size) != 0
        || listen(FListener, 8) != 0 || getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (FListener >= 0)
            close(FListener);
        throw std::runtime_error("canned server: cannot listen on loopback");
    }
    FPort = ntohs(address.sin_port);
    // Started last, once the listener is ready and FPort is set.
    FThread = std::thread([this] { Serve(); });
}

TCannedServer::~TCannedServer()
{
    FStopping = true;
    // Wakes the accept that waits for the next request.
    shutdown(FListener, SHUT_RDWR);
    // Serve returns only after every connection thread has joined, and a kept-open connection ends
    // only once it sees FStopping.
    FThread.join();
    // Closed only after the join, so accept never runs on a closed descriptor.
    close(FListener);
}

bool TCannedServer::ReadRequest(int connection, QByteArray& received, QByteArray& requestLine) const
{
    // The request ends with its blank line; GET carries no body.
    char buffer[4096];
    qsizetype end;
    // Bytes past the blank line stay in received, so a second request sent along with the first is
    // found on the next call without another read.
    while ((end = received.indexOf("\r\n\r\n")) < 0) {
        const ssize_t got = read(connection, buffer, sizeof buffer);
        // A client that keeps its connection open must not keep the destructor waiting.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !FStopping)
            continue;
        if (got <= 0)
            return false;
        received.append(buffer, got);
    }
    requestLine = received.left(received.indexOf("\r\n"));
    received.remove(0, end + 4);
    return true;
}

void TCannedServer::Serve()
{
    std::vector<std::thread> connections;
    // accept4 fails once the listener is shut down, which ends the loop; SOCK_CLOEXEC keeps the
    // connections out of child processes.
    for (int connection; (connection = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        ++FConnections;
        connections.emplace_back([this, connection] {
            Answer(connection);
            close(connection);
        });
    }
    for (std::thread& connection : connections)
        connection.join();
}

void TCannedServer::Answer(int connection) const
{
    // A 100 ms receive timeout makes read return EAGAIN, so ReadRequest gets the chance to check
    // FStopping.
    const timeval wake{.tv_sec = 0, .tv_usec = 100'000};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
    QByteArray received, requestLine;
    bool answered = false;
    // CloseEach answers a single request; KeepOpen goes on until the client closes or the server
    // stops.
    while ((!answered || FMode == KeepOpen) && ReadRequest(connection, received, requestLine)) {
        TAnswer answer;
        {
            const std::lock_guard lock(FAnswererLock);
            answer = FAnswerer(requestLine);
        }
        // Early goes out only before later replies on the same connection, never before the first.
        if (answered)
            WriteAll(connection, answer.Early);
        answered = true;
        std::this_thread::sleep_for(answer.ReplyDelay);
        WriteAll(connection, answer.Reply);
        if (!answer.Extra.isEmpty()) {
            std::this_thread::sleep_for(answer.Delay);
            WriteAll(connection, answer.Extra);
        }
    }
}
