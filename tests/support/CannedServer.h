#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// An HTTP server on 127.0.0.1 (port picked by the system) that answers every request with the same
// bytes and closes the connection, or with KeepOpen waits on it for the client's next request, for
// replies the stand-in media server cannot give, such as a redirect with an empty Location. Serves
// one connection at a time, for the lifetime of this object.
class TCannedServer {
public:
    enum TConnections { CloseEach, KeepOpen };
    // What the server sends for one request: ReplyDelay after the request, the reply, then, Delay
    // later and before it reads the next request, Extra bytes nobody asked for (a hostile or broken
    // server).
    struct TAnswer {
        QByteArray Reply;
        QByteArray Extra;
        std::chrono::milliseconds Delay{0};
        std::chrono::milliseconds ReplyDelay{0};
    };
    // Gets the request line ("GET /api/... HTTP/1.1").
    using TAnswerer = std::function<TAnswer(const QByteArray& requestLine)>;

    explicit TCannedServer(QByteArray response, TConnections connections = CloseEach);
    TCannedServer(TAnswerer answerer, TConnections connections);
    ~TCannedServer();
    TCannedServer(const TCannedServer&) = delete;
    TCannedServer& operator=(const TCannedServer&) = delete;

    int Port() const { return FPort; }
    // The connections accepted so far.
    int Connections() const { return FConnections; }

private:
    void Serve();
    // Takes one request off what the connection brought and gives its request line; false when the
    // client closed first or the server is being destroyed.
    bool ReadRequest(int connection, QByteArray& received, QByteArray& requestLine) const;

    const TAnswerer FAnswerer;
    const TConnections FMode;
    std::atomic<int> FConnections = 0;
    std::atomic<bool> FStopping = false;
    int FListener = -1;
    int FPort = 0;
    std::thread FThread;
};
