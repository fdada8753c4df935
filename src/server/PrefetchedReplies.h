#pragma once

#include "server/HttpGet.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The replies of a run of requests, in order, fetched while the caller works on earlier ones, so
// that the server and the network work while the caller converts. The requests go out one after
// another over one THttpSession on a thread of their own, a few replies ahead of the caller at
// most; the first failed request ends the run.
class TPrefetchedReplies {
public:
    // url(i) gives the address of request i (0 <= i < count) as the request goes out, on the
    // fetching thread, or none when that request is no longer wanted; what it throws counts as that
    // request's failure. options and stop are as for HttpGet.
    TPrefetchedReplies(qsizetype count, std::function<std::optional<QString>(qsizetype)> url, const THttpOptions& options,
                       const std::atomic<bool>* stop);
    // Abandons the request under way and waits for the fetching thread.
    ~TPrefetchedReplies();
    TPrefetchedReplies(const TPrefetchedReplies&) = delete;
    TPrefetchedReplies& operator=(const TPrefetchedReplies&) = delete;

    // The next reply, once it has arrived, none for a request that was not wanted; throws what its
    // request threw. At most count calls.
    std::optional<QByteArray> Next();

private:
    void Fetch();

    const qsizetype FCount;
    const std::function<std::optional<QString>(qsizetype)> FUrl;
    const std::atomic<bool>* const FStop;
    THttpSession FSession;
    std::mutex FLock;
    std::condition_variable FChanged;
    // Replies the caller has yet to take, then the failure that ended the run.
    std::deque<std::optional<QByteArray>> FReplies;
    qsizetype FWaitingBytes = 0;
    std::exception_ptr FError;
    bool FClosing = false;
    // Last: the thread starts once everything it uses exists.
    std::thread FThread;
};
