#pragma once

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

// Runs the window's server requests on a thread of their own, one after the other, and hands what
// they produce back to the thread that owns the runner, so the window stays responsive while a
// server is slow. Only the latest request is wanted: running another one, Abandon() or destroying
// the runner raises the stop flag of the one in flight (HttpGet gives up within about a second)
// and drops whatever it still delivers.
class TRequestRunner : public QObject {
    Q_OBJECT
public:
    // What a request's work gets: the stop flag for HttpGet, and a way back to the owner's thread.
    class TRequest {
    public:
        const std::atomic<bool>* StopFlag() const;
        // Runs `step` on the owner's thread, in order, unless the request is no longer wanted then.
        void Deliver(std::function<void()> step) const;

    private:
        friend class TRequestRunner;
        struct TState;
        TRequest(TRequestRunner& runner, std::shared_ptr<TState> state);
        TRequestRunner& FRunner;
        std::shared_ptr<TState> FState;
    };
    // Runs on the request thread; an exception it raises goes to the failure handler.
    using TWork = std::function<void(const TRequest& request)>;
    // Runs on the owner's thread when the wanted request failed.
    using TFailure = std::function<void(const std::exception& error)>;

    explicit TRequestRunner(QObject* parent = nullptr);
    // Abandons the request in flight and waits for its thread.
    ~TRequestRunner() override;

    // Replaces any request in flight.
    void Run(TWork work, TFailure failed);
    void Abandon();
    bool Busy() const { return FCurrent != nullptr; }

signals:
    // From idle to a request in flight and back; a replaced request keeps it busy.
    void BusyChanged(bool busy);

private:
    void Finish(const std::shared_ptr<TRequest::TState>& state, const std::exception_ptr& error, const TFailure& failed);

    std::shared_ptr<TRequest::TState> FCurrent;
    QThreadPool FPool;
};
