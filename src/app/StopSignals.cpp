#include "app/StopSignals.h"

#include "base/AtomicFile.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
std::atomic<bool> signalArrived = false;

void WriteSignalByte(int)
{
    signalArrived = true;
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(signalPipe[1], &byte, 1);
}

std::atomic<bool>* stopFlag = nullptr;
// A closed terminal, a stopped session or Ctrl+\ end a run as cleanly as SIGTERM does.
const int stopSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};

void Handle(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : stopSignals)
        ::sigaction(signal, &action, nullptr);
}

void HandleNoMore()
{
    for (const int signal : stopSignals)
        std::signal(signal, SIG_DFL);
}

// Ends the process as the signal would without a handler, but removes a file being written under
// a temporary name first, and SIGQUIT, like SIGTERM, dumps no core.
void EndBySignal(int signal)
{
    RemoveFileBeingWritten();
    if (signal == SIGQUIT)
        ::_exit(128 + SIGQUIT);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void RaiseStopFlag(int signal)
{
    if (stopFlag->exchange(true))
        EndBySignal(signal);
}

} // namespace

TStopSignals::TStopSignals(std::function<void()> onStop)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [onStop = std::move(onStop)] {
        char byte;
        [[maybe_unused]] const auto ignored = ::read(signalPipe[0], &byte, 1);
        onStop();
    });
    Handle(WriteSignalByte);
}

const std::atomic<bool>& TStopSignals::Arrived() const { return signalArrived; }

TStopSignals::~TStopSignals()
{
    if (!FNotifier)
        return;
    HandleNoMore();
    FNotifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
}

TStopFlagSignals::TStopFlagSignals(std::atomic<bool>& stop)
{
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");
    stopFlag = &stop;
    Handle(RaiseStopFlag);
}

TStopFlagSignals::~TStopFlagSignals()
{
    HandleNoMore();
    stopFlag = nullptr;
}

TEndSignals::TEndSignals() { Handle(EndBySignal); }

TEndSignals::~TEndSignals() { HandleNoMore(); }
