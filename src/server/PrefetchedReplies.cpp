/*
 * Fetches a run of URLs in order on a background thread through one session, queueing each body or
 * exception for Next to take. The queue and its byte total are shared under FLock; FChanged wakes
 * the fetcher when Next takes a reply, and wakes Next when one arrives. The destructor sets
 * FClosing, abandons the session, then joins.
 */
#include "server/PrefetchedReplies.h"

namespace {

// Enough to ride out a reply that is slow to come or slow to convert without the other side
// waiting; little enough that large replies do not pile up: one waiting reply is always allowed.
constexpr std::size_t RepliesAhead = 4;
constexpr qsizetype BytesAhead = 4 * 1024 * 1024;

} // namespace

TPrefetchedReplies::TPrefetchedReplies(qsizetype count, std::function<QString(qsizetype)> url, const THttpOptions& options,
                                       const std::atomic<bool>* stop, TAfterFailure afterFailure)
    : FCount(count), FUrl(std::move(url)), FStop(stop), FAfterFailure(afterFailure), FSession(options), FThread([this] { Fetch(); })
{
}

TPrefetchedReplies::~TPrefetchedReplies()
{
    {
        const std::lock_guard lock(FLock);
        FClosing = true;
    }
    FChanged.notify_all();
    // Without this, join would wait for the request under way to finish.
    FSession.Abandon();
    FThread.join();
}

void TPrefetchedReplies::Fetch()
{
    for (qsizetype i = 0; i < FCount; ++i) {
        TOutcome outcome;
        try {
            outcome.Reply.Body = FSession.Get(FUrl(i), FStop);
            outcome.Reply.OnKeptConnection = FSession.LastAnswerOnKeptConnection();
        } catch (...) {
            outcome.Error = std::current_exception();
        }
        // A failure under Stop is still queued so Next rethrows it; the thread then ends.
        const bool ends = outcome.Error && FAfterFailure == TAfterFailure::Stop;
        std::unique_lock lock(FLock);
        FWaitingBytes += outcome.Reply.Body.size();
        FOutcomes.push_back(std::move(outcome));
        FChanged.notify_all();
        if (ends)
            return;
        FChanged.wait(lock, [this] {
            // An empty queue always lets the next request go, even behind a 5 MB reply; three
            // small replies waiting still let a fourth go.
            return FOutcomes.empty() || (FOutcomes.size() < RepliesAhead && FWaitingBytes < BytesAhead) || FClosing;
        });
        if (FClosing)
            return;
    }
}

TFetchedReply TPrefetchedReplies::Next()
{
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return !FOutcomes.empty(); });
    TOutcome outcome = std::move(FOutcomes.front());
    FOutcomes.pop_front();
    FWaitingBytes -= outcome.Reply.Body.size();
    FChanged.notify_all();
    if (outcome.Error)
        std::rethrow_exception(outcome.Error);
    return std::move(outcome.Reply);
}
