#pragma once

#include "base/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// Where a request failed.
enum class TGetStep {
    Open,      // no request could be made ("InternetOpen")
    Reply,     // no complete reply: no connection, no answer, too many redirects ("HttpQueryInfo")
    Protocol,  // an answer that is no HTTP reply, or no final one after many interim ones ("HttpQueryInfo")
    Status,    // a reply whose status is neither 200 nor 302
    Read,      // the body broke off ("InternetReadFile")
    TimeLimit, // the reply took longer than TVLISTOR_HTTP_TIMEOUT_SECONDS
    SizeLimit, // the reply grew larger than TVLISTOR_HTTP_MAX_REPLY_MB
};

// The facts of a failed request, for whoever explains it.
struct TGetFailure {
    TGetStep Step = TGetStep::Reply;
    // libcurl's result code (0 when libcurl itself saw no fault, as for a refused status).
    long CurlCode = 0;
    // The reply's status for TGetStep::Status, else 0.
    long HttpStatus = 0;
    // The server the failed request went to, "http://user@host:port/" without the password: after
    // redirects, the last one asked.
    QString Address;
};

// A failed request: "Get Error: ..." with its facts as fields. Its class name is printed as
// "Exception", as every run log and error box has always shown it.
class EGetError : public Exception {
public:
    EGetError(const TGetFailure& failure, const QString& message) : Exception(message), FFailure(failure) {}
    QString ClassName() const override { return QStringLiteral("Exception"); }
    const TGetFailure& Failure() const { return FFailure; }

private:
    TGetFailure FFailure;
};

// How requests are bounded and which proxy they take: read from the environment once, as the program
// starts, and passed down to whatever makes a request; a test builds the value it needs.
struct THttpOptions {
    // TVLISTOR_HTTP_STALL_SECONDS: seconds without data after which a request ends.
    long StallSeconds = 30;
    // TVLISTOR_HTTP_TIMEOUT_SECONDS: far above any real server's reply, low enough that a server
    // sending without end cannot keep a grab alive all night.
    long TotalSeconds = 900;
    // TVLISTOR_HTTP_MAX_REPLY_MB: nor take the machine's memory.
    long MaxReplyMB = 256;
    // http_proxy, lower-cased; from a list such as "http=p1:80;https=p2:443" the entry of http.
    // None means a direct connection.
    std::optional<QString> Proxy = std::nullopt;
    // no_proxy (else NO_PROXY): the hosts reached without the proxy.
    QByteArray NoProxy = {};

    // Unset, empty or non-positive limits keep their defaults. Only start-up calls it.
    static THttpOptions FromEnvironment();
};

// One HTTP GET of a whole URL; returns the reply body byte for byte. Credentials in the URL's user
// information answer the server's Basic or Digest challenge and never travel in the request line.
// Every failure raises EGetError "Get Error: WHAT failed. GetLastError = N", N being the libcurl
// result code. A request ends with an error after 60 s without a connection, or after the options'
// StallSeconds without data, TotalSeconds in all, or once the reply exceeds MaxReplyMB; it goes
// through the options' proxy unless NoProxy names its host. Redirects to http or https URLs are
// followed (at most ten); a 302 that is not followed is the final reply, its body the result. A
// set stop flag abandons the request within about a second with EAbort "Aborted by user". Safe to
// call from any thread.
QByteArray HttpGet(const QString& url, const THttpOptions& options, const std::atomic<bool>* stop = nullptr);

// Requests one after another, as HttpGet makes them, over a connection kept open between them: a
// grab's thousand requests to one server then pay for one connection, not a thousand. Nothing
// else of a request carries over to the next (credentials, challenges, redirects). A kept
// connection never carries stray bytes into the next request: one with unread bytes or closed by
// the server is retired before the request goes out; a request whose reply on a kept connection
// was no reply, or had more behind it, is asked again on a fresh connection. A server that sent
// bytes nobody asked for gets a fresh connection for every later request. One thread at a time.
class THttpSession {
public:
    explicit THttpSession(THttpOptions options);
    ~THttpSession();
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

    QByteArray Get(const QString& url, const std::atomic<bool>* stop = nullptr);
    // Ends the request under way as a set stop flag would, and every later one at once. Any
    // thread may call it.
    void Abandon() { FAbandoned = true; }
    // Whether the last answer came over a connection an earlier request had used: it may then be a
    // reply the server sent unasked, which only its content can tell.
    bool LastAnswerOnKeptConnection() const { return FLastAnswerOnKeptConnection; }
    // Every later request gets a connection of its own, as for a server that sent bytes nobody
    // asked for; for a caller who found such a reply by its content. Any thread may call it.
    void DistrustConnections() { FKeepConnections = false; }

private:
    // Closes the kept connection when it cannot carry a request (see above).
    void RetireUnsoundConnection();

    struct THandleCleanup {
        void operator()(void* handle) const;
    };
    const THttpOptions FOptions;
    // The libcurl handle, which owns the open connections.
    std::unique_ptr<void, THandleCleanup> FHandle;
    std::atomic<bool> FAbandoned = false;
    // False once the server has sent what nobody asked for.
    std::atomic<bool> FKeepConnections = true;
    bool FLastAnswerOnKeptConnection = false;
    // The server kept quiet after a reply for a moment before its connection was first reused.
    bool FServerKeptQuiet = false;
};
