#pragma once

#include "base/RunLog.h"

#include <QPointer>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// Where a grab's progress lines go. Add runs on the grab thread.
class TProgressSink {
public:
    virtual ~TProgressSink();
    virtual void Add(const QString& line, TLineKind kind) = 0;
    // The run is being torn down: stop waiting for anyone who has not taken a line yet.
    virtual void Release() {}
};

// Lines appended to a run log by the grab thread itself (unattended face); the log outlives the
// grab and nobody else touches it while the grab runs.
std::unique_ptr<TProgressSink> RunLogSink(TRunLog& log);
// Lines handed to a function on the grab thread.
std::unique_ptr<TProgressSink> CallbackSink(std::function<void(const QString&)> take);

// Lines handed to a function on the receiver's thread; Add waits until the receiver has taken the
// line, so a window's log never lags behind the run, unless Release lets the run go on without it.
class TBlockingHandOver : public TProgressSink {
public:
    TBlockingHandOver(QObject* receiver, std::function<void(const QString&)> take);
    void Add(const QString& line, TLineKind kind) override;
    void Release() override;

private:
    struct TState {
        std::mutex Mutex;
        std::condition_variable Taken;
        unsigned long long Posted = 0;
        unsigned long long Done = 0;
        bool Released = false;
    };
    QPointer<QObject> FReceiver;
    std::function<void(const QString&)> FTake;
    // Shared with the queued calls, which may run after the sink is gone.
    std::shared_ptr<TState> FState = std::make_shared<TState>();
};
