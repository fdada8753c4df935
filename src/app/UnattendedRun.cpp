#include "app/UnattendedRun.h"

#include "app/CommandLine.h"
#include "app/RunReport.h"
#include "app/StopSignals.h"
#include "base/MemIniFile.h"
#include "base/RunLog.h"
#include "channels/GrabFile.h"
#include "epg/Genres.h"
#include "epg/GrabThread.h"
#include "epg/ProgressSink.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace {

// Starts the grab; its end, handled on the event loop after the thread's own notification has
// returned, ends the loop.
std::unique_ptr<TGrabThread> SilentGrab(const TCommandLine& commandLine, const TSettings& settings,
                                        const TProgramPlaces& places, const THttpOptions& http, TRunLog& log)
{
    const QString genreFile = GenreFileName(places);
    auto GrabThread = std::make_unique<TGrabThread>(
        TGrabJob{.Channels = GrabEntries(TMemIniFile(commandLine.GrabFileName, TIniEncoding::UTF8)),
                 .Destination = commandLine.DestFileName,
                 .Kind = commandLine.Kind,
                 .Connection = settings.Connection,
                 .Http = http,
                 .Genres = TMemIniFile(genreFile),
                 .GenreFileMissing = !QFileInfo::exists(genreFile),
                 .ReportMemoryLeaksOnShutdown = settings.ReportMemoryLeaksOnShutdown},
        RunLogSink(log));
    QObject::connect(GrabThread.get(), &TGrabThread::GrabFinished, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    GrabThread->start();
    return GrabThread;
}

} // namespace

int RunUnattended(const QStringList& arguments, const TProgramPlaces& places, const THttpOptions& http)
{
    TRunLog log;
    const TRunStart start = StartUnattendedRun(arguments, places, log);
    const QString runLogFileName = start.CommandLine.RunLogFileName();
    // The previous run's log goes at once: a run killed before its end must not leave a log
    // that ends in that run's "Success!". Where it can be neither replaced nor removed, no grab
    // runs whose log would be missing while the earlier one's still stands.
    const TRunLogSave saved = SaveRunLog(log, runLogFileName);
    for (const QString& line : saved.ErrorLines)
        log.Add(line, TLineKind::Error);
    std::optional<TGrabOutcome> outcome;
    if (start.Settings && !saved.EarlierLogLeft) {
        std::unique_ptr<TGrabThread> GrabThread;
        const TStopSignals stopSignals([&GrabThread] {
            if (GrabThread)
                GrabThread->RequestStop();
        });
        try {
            GrabThread = SilentGrab(start.CommandLine, *start.Settings, places, http, log);
        } catch (const std::exception& e) {
            log.Add(ErrorLine(e), TLineKind::Error);
        }
        if (GrabThread) {
            QCoreApplication::exec();
            GrabThread->wait();
            outcome = GrabThread->Outcome();
        }
    }
    FinishGrabReport(log, start.CommandLine, start.ArgumentError, outcome, places);
    return outcome && outcome->Succeeded ? 0 : 1;
}
