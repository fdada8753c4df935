/*
 * Keeps each request's stop flag in a shared state, and FCurrent points to the wanted one. Run
 * raises the old flag, installs a new state and queues the work on a single-thread pool. Deliver
 * steps and the final Finish come back as queued calls on the runner's thread and take effect only
 * while their state is still FCurrent. Finish clears FCurrent and reports an error, while Abandon
 * clears it without waiting for the thread.
 */
#include "ui/RequestRunner.h"

#include <stdexcept>

struct TRequestRunner::TRequest::TState {
    // Written on the owner's thread and read on the request thread, hence atomic.
    std::atomic<bool> Stop{false};
};

TRequestRunner::TRequest::TRequest(TRequestRunner& runner, std::shared_ptr<TState> state)
    : FRunner(runner), FState(std::move(state))
{
}

const std::atomic<bool>* TRequestRunner::TRequest::StopFlag() const { return &FState->Stop; }

void TRequestRunner::TRequest::Deliver(std::function<void()> step) const
{
    QMetaObject::invokeMethod(
        &FRunner,
        [runner = &FRunner, state = FState, step = std::move(step)] {
            // The check runs when the step is dequeued, not when it is sent, so steps of a request
            // that was replaced in between are dropped.
            if (runner->FCurrent == state)
                step();
        },
        Qt::QueuedConnection);
}

TRequestRunner::TRequestRunner(QObject* parent) : QObject(parent)
{
    // One at a time: a request's readers are reused by the next one.
    FPool.setMaxThreadCount(1);
}

TRequestRunner::~TRequestRunner()
{
    Abandon();
    // Waits so that no queued work, which holds `this`, runs after the runner is gone.
    FPool.waitForDone();
}

void TRequestRunner::Run(TWork work, TFailure failed)
{
    // Read before FCurrent is replaced, so replacing a running request emits no second
    // BusyChanged(true).
    const bool wasBusy = Busy();
    if (FCurrent)
        FCurrent->Stop = true;
    auto state = std::make_shared<TRequest::TState>();
    FCurrent = state;
    if (!wasBusy)
        emit BusyChanged(true);
    FPool.start([this, state, work = std::move(work), failed = std::move(failed)] {
        // Replaced before it began: nobody waits for it.
        if (state->Stop)
            return;
        std::exception_ptr error;
        try {
            work(TRequest(*this, state));
        } catch (...) {
            error = std::current_exception();
        }
        // Queued on success as well, because Finish is what clears the busy state.
        QMetaObject::invokeMethod(
            this, [this, state, error, failed] { Finish(state, error, failed); }, Qt::QueuedConnection);
    });
}

void TRequestRunner::Finish(const std::shared_ptr<TRequest::TState>& state, const std::exception_ptr& error,
                            const TFailure& failed)
{
    // A replaced or abandoned request ending late reports nothing: the busy state now belongs to
    // the newer request or to idleness.
    if (FCurrent != state)
        return;
    FCurrent.reset();
    emit BusyChanged(false);
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        failed(e);
    } catch (...) {
        // Exceptions not derived from std::exception still reach the handler, as a runtime_error.
        failed(std::runtime_error("unknown error"));
    }
}

void TRequestRunner::Abandon()
{
    if (!FCurrent)
        return;
    FCurrent->Stop = true;
    // The thread is not waited for. Its later Finish is ignored because FCurrent no longer equals
    // its state.
    FCurrent.reset();
    emit BusyChanged(false);
}
