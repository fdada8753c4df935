#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

// An HTTP server on 127.0.0.1 (port picked by the system) that answers every request with the same
// bytes and closes the connection, or with KeepOpen waits on it for the client's next request, for
// replies the stand-in media server cannot give, such as a redirect with an empty Location. Serves
// every connection at once, as a real server does, for the lifetime of this object; the answerer
// is called for one request at a time.
class TCannedServer {
public:
    enum TConnections { CloseEach, KeepOpen };
    // What the server sends for one request: on a connection that answered before, Early at once;
    // ReplyDelay after the request, the reply; then, Delay later and before it reads the next
    // request, Extra. Early and Extra are bytes nobody asked for (a hostile or broken server: Early
    // stands for those of an earlier exchange that arrive just as the request leaves).
    struct TAnswer {
        QByteArray Reply;
        QByteArray Extra;
        std::chrono::milliseconds Delay{0};
        std::chrono::milliseconds ReplyDelay{0};
        QByteArray Early = {};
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
    void Answer(int connection) const;
    // Takes one request off what the connection brought and gives its request line; false when the
    // client closed first or the server is being destroyed.
    bool ReadRequest(int connection, QByteArray& received, QByteArray& requestLine) const;

    const TAnswerer FAnswerer;
    mutable std::mutex FAnswererLock;
    const TConnections FMode;
    std::atomic<int> FConnections = 0;
    std::atomic<bool> FStopping = false;
    int FListener = -1;
    int FPort = 0;
    std::thread FThread;
};
