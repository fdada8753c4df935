/*
 * Turns a run's log and ending into what standard error shows. FinishGrabReport closes an
 * unattended grab: it puts the warnings its outcome calls for ahead of the verdict line, saves the
 * run log, adds any save errors to the log once, then builds a TRunEnd and passes it to
 * ReportRunOnStderr. ReportRunOnStderr prints only off a terminal, skipping progress lines. It
 * places the connection hint right after the last error line, or after all lines when there is
 * none, then prints the outcome and usage as the end asks.
 */
#include "app/RunReport.h"

#include "app/CommandLine.h"
#include "app/Usage.h"
#include "base/AtomicFile.h"
#include "base/RunLog.h"
#include "epg/Genres.h"
#include "epg/GrabThread.h"
#include "server/ConnectionHint.h"
#include "server/EpgKind.h"

#include <cstdio>

namespace {

const QString warningMark = QStringLiteral("WARNING: ");

// The grab's lines end in its verdict; the warnings go before it.
void AddGrabWarnings(TRunLog& log, const TCommandLine& commandLine, const TGrabOutcome& outcome,
                     const TProgramPlaces& places)
{
    if (outcome.GenreFileMissing)
        log.AddBeforeVerdict(warningMark + GenreFileName(places) + QStringLiteral(" not found, so the guide has no categories."),
                             TLineKind::Warning);
    // With ChannelsDone at 0 only this warning can fire, since the every-channel-empty one below
    // needs ChannelsDone above 0.
    if (outcome.Succeeded && outcome.ChannelsDone == 0)
        log.AddBeforeVerdict(warningMark + commandLine.GrabFileName + QStringLiteral(" lists no channel, so the guide holds none."),
                             TLineKind::Warning);
    // Example: 5 channels done, 5 empty gives the warning; 5 done, 4 empty gives none.
    if (outcome.Succeeded && outcome.ChannelsDone > 0 && outcome.ChannelsEmpty == outcome.ChannelsDone)
        log.AddBeforeVerdict(warningMark
                    + QStringLiteral("Every channel came back empty. Check that the keys of %1 are the channels' EPG ids "
                                     "(tvlistor --list-channels lists them) and that the server has %2 EPG for them.")
                          .arg(commandLine.GrabFileName, EPGTypeNames[commandLine.Kind]),
                         TLineKind::Warning);
    if (outcome.Succeeded && outcome.GroupLost)
        log.AddBeforeVerdict(warningMark + GroupNotKeptWarning(commandLine.DestFileName, *outcome.GroupLost), TLineKind::Warning);
}

} // namespace

void ReportRunOnStderr(const TRunLog& log, const TRunEnd& end, const QString& settingsFile)
{
    // On a terminal every run-log line was shown as it was added.
    const bool terminal = StandardErrorIsTerminal();
    const QString hint = end.RequestFailure ? ConnectionHint(*end.RequestFailure, settingsFile) : QString();
    // Ends as the index of the last Error line, -1 when there is none; kinds Warning, Error,
    // Error, Progress give 2.
    qsizetype lastError = -1;
    for (qsizetype i = 0; i < log.Lines().size(); ++i)
        lastError = log.Lines()[i].Kind == TLineKind::Error ? i : lastError;
    for (qsizetype i = 0; i < log.Lines().size(); ++i) {
        const TRunLog::TLine& line = log.Lines()[i];
        // On a terminal nothing is printed again here, since each line was already shown when it
        // was added.
        if (!terminal && line.Kind != TLineKind::Progress)
            PrintOnStandardError(line.Text);
        if (i == lastError && !hint.isEmpty())
            PrintOnStandardError(QStringLiteral("tvlistor: ") + hint);
    }
    // A failed request that logged no error line still gets its hint, after every log line.
    if (lastError < 0 && !hint.isEmpty())
        PrintOnStandardError(QStringLiteral("tvlistor: ") + hint);
    // Off a terminal only a failed run prints its outcome, so a clean success prints nothing for
    // cron to mail.
    if (terminal ? end.OutcomeOnTerminal : !end.Succeeded)
        PrintOnStandardError(end.Outcome);
    if (end.ArgumentError)
        std::fprintf(stderr, "\n%s", UsageText);
}

void FinishGrabReport(TRunLog& log, const TCommandLine& commandLine, bool argumentError,
                      const std::optional<TGrabOutcome>& outcome, const TProgramPlaces& places)
{
    if (outcome)
        AddGrabWarnings(log, commandLine, *outcome, places);
    const TRunLogSave saved = SaveRunLog(log, commandLine.RunLogFileName());
    // Said once, though the start of the run may have failed to write the log as well.
    for (const QString& line : saved.ErrorLines)
        if (!log.Texts().contains(line))
            log.Add(line, TLineKind::Error);
    // A grab that succeeded says so in its run log only: on a terminal that was shown line by line.
    TRunEnd end{.Succeeded = outcome && outcome->Succeeded,
                .Outcome = saved.Written()
                    ? QStringLiteral("tvlistor: the grab failed (exit code 1), run log %1").arg(commandLine.RunLogFileName())
                    : QStringLiteral("tvlistor: the grab failed (exit code 1), no run log written"),
                .ArgumentError = argumentError};
    // Copied only when the grab started; without an outcome there is no request failure and so no
    // hint.
    if (outcome)
        end.RequestFailure = outcome->RequestFailure;
    ReportRunOnStderr(log, end, places.SettingsFile);
}
