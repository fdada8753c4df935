#pragma once

#include <QSocketNotifier>

#include <atomic>

#include <functional>
#include <memory>

// Turns SIGTERM, SIGINT, SIGQUIT and SIGHUP into a call on the event loop for as long as the object lives; a
// signal handler itself may do nothing but write a byte.
class TStopSignals {
public:
    explicit TStopSignals(std::function<void()> onStop);
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // Raised by the first signal, also where no event loop runs to make the call.
    const std::atomic<bool>& Arrived() const;

private:
    std::unique_ptr<QSocketNotifier> FNotifier;
};

// For a face without an event loop: SIGTERM, SIGINT, SIGQUIT and SIGHUP raise stop for as long as
// the object lives, and the work under way checks it; a second signal ends the process at once, as
// it would without the object (see TEndSignals). One object at a time.
class TStopFlagSignals {
public:
    explicit TStopFlagSignals(std::atomic<bool>& stop);
    ~TStopFlagSignals();
    TStopFlagSignals(const TStopFlagSignals&) = delete;
    TStopFlagSignals& operator=(const TStopFlagSignals&) = delete;
};

// For a face that has nothing to finish cleanly: SIGTERM, SIGINT, SIGQUIT and SIGHUP end the process
// at once, as without the object, except that a file being written atomically leaves no temporary
// file behind and SIGQUIT dumps no core.
class TEndSignals {
public:
    TEndSignals();
    ~TEndSignals();
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;
};
