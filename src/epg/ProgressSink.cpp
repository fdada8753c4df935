/*
 * Supplies the sinks that a grab's progress lines go to. One appends to a run log, and one calls a
 * function on the grab thread. A hand-over queues each line to a receiver's thread and blocks the
 * grab until that line is taken or the sink is released. Its counters live in a shared state
 * object, so queued calls that outlive the sink still have somewhere to count.
 */
#include "epg/ProgressSink.h"

#include <QMetaObject>

TProgressSink::~TProgressSink() = default;

namespace {

class TRunLogSink : public TProgressSink {
public:
    explicit TRunLogSink(TRunLog& log) : FLog(log) {}
    void Add(const QString& line, TLineKind kind) override { FLog.Add(line, kind); }

private:
    TRunLog& FLog;
};

class TCallbackSink : public TProgressSink {
public:
    explicit TCallbackSink(std::function<void(const QString&)> take) : FTake(std::move(take)) {}
    void Add(const QString& line, TLineKind) override { FTake(line); }

private:
    std::function<void(const QString&)> FTake;
};

} // namespace

std::unique_ptr<TProgressSink> RunLogSink(TRunLog& log) { return std::make_unique<TRunLogSink>(log); }

std::unique_ptr<TProgressSink> CallbackSink(std::function<void(const QString&)> take)
{
    return std::make_unique<TCallbackSink>(std::move(take));
}

TBlockingHandOver::TBlockingHandOver(QObject* receiver, std::function<void(const QString&)> take)
    : FReceiver(receiver), FTake(std::move(take))
{
}

void TBlockingHandOver::Add(const QString& line, TLineKind)
{
    QObject* receiver = FReceiver.data();
    // A receiver that is already destroyed takes no lines, so the line is dropped without waiting.
    if (!receiver)
        return;
    std::unique_lock lock(FState->Mutex);
    if (FState->Released)
        return;
    const unsigned long long ticket = ++FState->Posted;
    const auto done = [state = FState] {
        {
            const std::lock_guard guard(state->Mutex);
            ++state->Done;
        }
        state->Taken.notify_all();
    };
    // Posted while holding the lock, so the receiver's call cannot count itself done before the
    // ticket exists; it takes the lock only after the line is in.
    QMetaObject::invokeMethod(receiver, [take = FTake, line, done] {
        take(line);
        done();
    }, Qt::QueuedConnection);
    // Returns once the done count reaches this ticket (ticket 3 waits for the third posted call to
    // finish) or once Release has set Released.
    FState->Taken.wait(lock, [&] { return FState->Released || FState->Done >= ticket; });
}

void TBlockingHandOver::Release()
{
    {
        const std::lock_guard guard(FState->Mutex);
        FState->Released = true;
    }
    FState->Taken.notify_all();
}
