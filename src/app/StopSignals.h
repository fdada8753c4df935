#pragma once

#include <QSocketNotifier>

#include <atomic>

#include <functional>
#include <memory>

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop for as long as the object lives; a
// signal handler itself may do nothing but write a byte.
class TStopSignals {
public:
    explicit TStopSignals(std::function<void()> onStop);
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> FNotifier;
};

// For a face without an event loop: SIGTERM, SIGINT, SIGQUIT and SIGHUP raise stop for as long as
// the object lives, and the work under way checks it; a second signal ends the process at once, as
// it would without the object. One object at a time.
class TStopFlagSignals {
public:
    explicit TStopFlagSignals(std::atomic<bool>& stop);
    ~TStopFlagSignals();
    TStopFlagSignals(const TStopFlagSignals&) = delete;
    TStopFlagSignals& operator=(const TStopFlagSignals&) = delete;
};
