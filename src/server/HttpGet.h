#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// One HTTP GET of a whole URL; returns the reply body byte for byte. Credentials in the URL's user
// information answer the server's Basic or Digest challenge and never travel in the request line.
// Every failure raises Exception "Get Error: WHAT failed. GetLastError = N", N being the libcurl
// result code. A request ends with an error after 60 s without a connection, or after
// TVLISTOR_HTTP_STALL_SECONDS (default 30) without data, after TVLISTOR_HTTP_TIMEOUT_SECONDS
// (default 900) in all, or once the reply exceeds TVLISTOR_HTTP_MAX_REPLY_MB (default 256).
// Redirects to http or https URLs are followed (at most ten); a 302 that is not followed is the
// final reply, its body the result. A set stop flag abandons the request within about a second
// with EAbort "Aborted by user". Safe to call from any thread.
QByteArray HttpGet(const QString& url, const std::atomic<bool>* stop = nullptr);

// Requests one after another, as HttpGet makes them, over connections kept open between them: a
// grab's thousand requests to one server then pay for one connection, not a thousand. Nothing
// else of a request carries over to the next (credentials, challenges, redirects). One thread at a
// time.
class THttpSession {
public:
    THttpSession();
    ~THttpSession();
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

    QByteArray Get(const QString& url, const std::atomic<bool>* stop = nullptr);
    // Ends the request under way as a set stop flag would, and every later one at once. Any
    // thread may call it.
    void Abandon() { FAbandoned = true; }

private:
    struct THandleCleanup {
        void operator()(void* handle) const;
    };
    // The libcurl handle, which owns the open connections.
    std::unique_ptr<void, THandleCleanup> FHandle;
    std::atomic<bool> FAbandoned = false;
};

// The proxy the system names for a scheme: the "<scheme>_proxy" environment variable, lower-cased;
// from a list such as "http=p1:80;https=p2:443" the entry of that scheme. Empty means none.
std::optional<QString> SystemHttpProxy(const QString& scheme);

[[noreturn]] void RaiseGetError(const QString& what, long code);
