#include "app/UnattendedRun.h"

#include "app/CommandLine.h"
#include "app/RunReport.h"
#include "app/StopSignals.h"
#include "base/Globals.h"
#include "epg/GrabThread.h"
#include "epg/ProgressSink.h"

#include <QCoreApplication>

#include <memory>

namespace {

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
