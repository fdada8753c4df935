#include "app/StopSignals.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void WriteSignalByte(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(signalPipe[1], &byte, 1);
}

std::atomic<bool>* stopFlag = nullptr;
const int stopFlagSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};

void RaiseStopFlag(int signal)
{
    if (!stopFlag->exchange(true))
        return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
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
    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // A closed terminal or a stopped session ends the run as cleanly as SIGTERM does.
    ::sigaction(SIGHUP, &action, nullptr);
}

TStopSignals::~TStopSignals()
{
    if (!FNotifier)
        return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    FNotifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
}

TStopFlagSignals::TStopFlagSignals(std::atomic<bool>& stop)
{
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");
    stopFlag = &stop;
    struct sigaction action {};
    action.sa_handler = RaiseStopFlag;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : stopFlagSignals)
        ::sigaction(signal, &action, nullptr);
}

TStopFlagSignals::~TStopFlagSignals()
{
    for (const int signal : stopFlagSignals)
        std::signal(signal, SIG_DFL);
    stopFlag = nullptr;
}
