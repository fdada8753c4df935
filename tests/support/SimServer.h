#pragma once

#include "base/Connection.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The stand-in media server (tools/mediaserver-sim) on 127.0.0.1 with a port the system picks,
// running for the lifetime of this object.
//
//   TSimServer server;                                    // the sample data folder
//   TSimServer server({"--generate", "10,5"});            // generated channels and programmes
//   TSimServer server({"--user", "u", "--password", "p", "--digest"});
//   TSimServer server({"--fault", "api/version.html=status:404"});
//   HttpGet(server.BaseURL() + "api/version.html");
//   server.RequestLines();                                // {"GET /api/version.html HTTP/1.1"}
//
// The arguments are those of mediaserver-sim --help; --port and --log are set here. The
// constructor returns once the server listens and throws std::runtime_error if it cannot start.
// The destructor stops it with SIGTERM.
class TSimServer {
public:
    explicit TSimServer(const QStringList& arguments = {});
    ~TSimServer();
    TSimServer(const TSimServer&) = delete;
    TSimServer& operator=(const TSimServer&) = delete;

    int Port() const { return FPort; }
    // "http://127.0.0.1:PORT/"
    QString BaseURL() const;
    // The same with user information in front of the host, built as the program builds it.
    QString BaseURL(const QString& user, const QString& password) const;
    // The connection settings that name this server, with these credentials.
    TConnection Connection(const QString& user = {}, const QString& password = {}) const;

    // Every request line and header received so far, blank line after each request.
    QString RequestLog() const;
    // Only the request lines, e.g. "GET /api/version.html HTTP/1.1", in arrival order.
    QStringList RequestLines() const;
    // How many connections have carried a request so far; those that only asked this are not counted.
    int Connections() const;

    // The sample data folder the server reads by default.
    static QString DataFolder();
    static QString Executable();

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
};
