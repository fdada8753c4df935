/*
 * A Unix socket in a temporary folder that listens but never accepts or writes, so a D-Bus client
 * given Address() connects and then waits for a reply that never comes. The destructor closes the
 * socket, then the folder goes.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A Unix socket that takes every connection and never says a word: a session bus that hangs.
class TSilentBus {
public:
    TSilentBus()
        : FSocket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const QByteArray path = QFile::encodeName(FFolder.filePath(QStringLiteral("bus")));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(FSocket, 64) != 0)
            throw std::runtime_error("the silent bus cannot listen");
        FAddress = "unix:path=" + path;
    }
    ~TSilentBus() { ::close(FSocket); }
    TSilentBus(const TSilentBus&) = delete;
    TSilentBus& operator=(const TSilentBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS.
    QByteArray Address() const { return FAddress; }

private:
    // Declared before FSocket, so the folder exists when the socket is bound; its removal takes
    // the socket file with it.
    QTemporaryDir FFolder;
    int FSocket;
    QByteArray FAddress;
};
