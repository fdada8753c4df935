#include "support/CannedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

TCannedServer::TCannedServer(QByteArray response) : FResponse(std::move(response))
{
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr*>(&address), size) != 0
        || listen(FListener, 8) != 0 || getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (FListener >= 0)
            close(FListener);
        throw std::runtime_error("canned server: cannot listen on loopback");
    }
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Serve(); });
}

TCannedServer::~TCannedServer()
{
    // Wakes the accept that waits for the next request.
    shutdown(FListener, SHUT_RDWR);
    FThread.join();
    close(FListener);
}

void TCannedServer::Serve() const
{
    for (int connection; (connection = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; close(connection)) {
        // The request ends with its blank line; GET carries no body.
        QByteArray request;
        char buffer[4096];
        ssize_t got;
        while (!request.contains("\r\n\r\n") && (got = read(connection, buffer, sizeof buffer)) > 0)
            request.append(buffer, got);
        for (qsizetype sent = 0; sent < FResponse.size();) {
            const ssize_t written = write(connection, FResponse.constData() + sent, static_cast<std::size_t>(FResponse.size() - sent));
            if (written <= 0)
                break;
            sent += written;
        }
    }
}
