#pragma once

#include <QByteArray>

#include <thread>

// An HTTP server on 127.0.0.1 (port picked by the system) that answers every request with the same
// bytes and closes the connection, for replies the stand-in media server cannot give, such as a
// redirect with an empty Location. Runs for the lifetime of this object.
class TCannedServer {
public:
    explicit TCannedServer(QByteArray response);
    ~TCannedServer();
    TCannedServer(const TCannedServer&) = delete;
    TCannedServer& operator=(const TCannedServer&) = delete;

    int Port() const { return FPort; }

private:
    void Serve() const;

    const QByteArray FResponse;
    int FListener = -1;
    int FPort = 0;
    std::thread FThread;
};
