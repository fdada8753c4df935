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

// A reply as it came.
struct TFetchedReply {
    QByteArray Body;
    // See THttpSession::LastAnswerOnKeptConnection.
    bool OnKeptConnection = false;
};

// Whether a failed request ends a run of requests, or only stands for itself.
enum class TAfterFailure { Stop, GoOn };

// The replies of a run of requests, in order, fetched while the caller works on earlier ones, so
// that the server and the network work while the caller converts. The requests go out one after
// another over one THttpSession on a thread of their own, a few replies ahead of the caller at
// most; with TAfterFailure::Stop the first failed request ends the run.
class TPrefetchedReplies {
public:
    // url(i) gives the address of request i (0 <= i < count) as the request goes out, on the
    // fetching thread; what it throws counts as that request's failure. options and stop are as
    // for HttpGet.
    TPrefetchedReplies(qsizetype count, std::function<QString(qsizetype)> url, const THttpOptions& options,
                       const std::atomic<bool>* stop, TAfterFailure afterFailure);
    // Abandons the request under way and waits for the fetching thread.
    ~TPrefetchedReplies();
    TPrefetchedReplies(const TPrefetchedReplies&) = delete;
    TPrefetchedReplies& operator=(const TPrefetchedReplies&) = delete;

    // The next reply, once it has arrived; throws what its request threw. At most count calls,
    // none after a throw with TAfterFailure::Stop.
    TFetchedReply Next();
    // The requests not yet sent each get a connection of their own (THttpSession::DistrustConnections).
    void DistrustConnections() { FSession.DistrustConnections(); }

private:
    struct TOutcome {
        TFetchedReply Reply;
        std::exception_ptr Error;
    };
    void Fetch();

    const qsizetype FCount;
    const std::function<QString(qsizetype)> FUrl;
    const std::atomic<bool>* const FStop;
    const TAfterFailure FAfterFailure;
    THttpSession FSession;
    std::mutex FLock;
    std::condition_variable FChanged;
    // What the caller has yet to take.
    std::deque<TOutcome> FOutcomes;
    qsizetype FWaitingBytes = 0;
    bool FClosing = false;
    // Last: the thread starts once everything it uses exists.
    std::thread FThread;
};
