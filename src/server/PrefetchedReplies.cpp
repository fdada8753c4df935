#include "server/PrefetchedReplies.h"

namespace {

// Enough to ride out a reply that is slow to come or slow to convert without the other side
// waiting; little enough that large replies do not pile up: one waiting reply is always allowed.
constexpr std::size_t RepliesAhead = 4;
constexpr qsizetype BytesAhead = 4 * 1024 * 1024;

} // namespace

TPrefetchedReplies::TPrefetchedReplies(qsizetype count, std::function<std::optional<QString>(qsizetype)> url,
                                       const THttpOptions& options, const std::atomic<bool>* stop)
    : FCount(count), FUrl(std::move(url)), FStop(stop), FSession(options), FThread([this] { Fetch(); })
{
}

TPrefetchedReplies::~TPrefetchedReplies()
{
    {
        const std::lock_guard lock(FLock);
        FClosing = true;
    }
    FChanged.notify_all();
    FSession.Abandon();
    FThread.join();
}

void TPrefetchedReplies::Fetch()
{
    for (qsizetype i = 0; i < FCount; ++i) {
        std::optional<QByteArray> reply;
        std::exception_ptr error;
        try {
            if (const std::optional<QString> url = FUrl(i))
                reply = FSession.Get(*url, FStop);
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock lock(FLock);
        if (error) {
            FError = error;
            FChanged.notify_all();
            return;
        }
        FWaitingBytes += reply ? reply->size() : 0;
        FReplies.push_back(std::move(reply));
        FChanged.notify_all();
        FChanged.wait(lock, [this] {
            return FReplies.empty() || (FReplies.size() < RepliesAhead && FWaitingBytes < BytesAhead) || FClosing;
        });
        if (FClosing)
            return;
    }
}

std::optional<QByteArray> TPrefetchedReplies::Next()
{
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return !FReplies.empty() || FError; });
    if (FReplies.empty())
        std::rethrow_exception(FError);
    std::optional<QByteArray> reply = std::move(FReplies.front());
    FReplies.pop_front();
    FWaitingBytes -= reply ? reply->size() : 0;
    FChanged.notify_all();
    return reply;
}
