#include "app/UnattendedRun.h"

#include "app/CommandLine.h"
#include "app/RunReport.h"
#include "base/Globals.h"
#include "epg/GrabThread.h"
#include "epg/ProgressSink.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void WriteSignalByte(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(signalPipe[1], &byte, 1);
}

// Turns SIGTERM, SIGINT and SIGHUP into an event on the event loop; a signal handler itself may do
// nothing but write a byte.
class TStopSignals {
public:
    explicit TStopSignals(std::function<void()> onStop)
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
    ~TStopSignals()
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
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> FNotifier;
};

// Starts the grab; its end, handled on the event loop after the thread's own notification has
// returned, ends the loop.
std::unique_ptr<TGrabThread> SilentGrab()
{
    auto GrabThread = std::make_unique<TGrabThread>(RunLogSink());
    QObject::connect(GrabThread.get(), &TGrabThread::GrabFinished, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    GrabThread->start();
    return GrabThread;
}

} // namespace

int RunUnattended(const QStringList& arguments)
{
    ParseCommandLine(arguments);
    // The previous run's log goes at once: a run killed before its end must not leave a log
    // that ends in that run's "Success!".
    SaveRunLog();
    bool grabRan = false;
    bool succeeded = false;
    if (!FatalError) {
        std::unique_ptr<TGrabThread> GrabThread;
        const TStopSignals stopSignals([&GrabThread] {
            if (GrabThread)
                GrabThread->RequestStop();
        });
        try {
            GrabThread = SilentGrab();
        } catch (const std::exception& e) {
            ReportError(e);
        }
        if (GrabThread) {
            QCoreApplication::exec();
            GrabThread->wait();
            grabRan = true;
            succeeded = GrabThread->Succeeded();
        }
    }
    FinishGrabReport(grabRan, succeeded);
    FinishRun();
    return succeeded ? 0 : 1;
}
