#pragma once

#include "server/HttpGet.h"

#include <QString>

#include <optional>

class TRunLog;
struct TCommandLine;
struct TGrabOutcome;
struct TProgramPlaces;

// What reaches standard error of a run nobody watches (cron, a systemd timer). On a terminal every
// run-log line is shown as it is added; anywhere else only what explains the end is, and nothing
// at all after a run that succeeded without a warning, since cron mails whatever a run prints.
struct TRunEnd {
    bool Succeeded = false;
    // One line on how the run ended: for a failed run always; for one that succeeded only on a
    // terminal, and only when OutcomeOnTerminal asks.
    QString Outcome;
    bool OutcomeOnTerminal = false;
    // The request that failed the run: a sentence on what was tried and what to check follows the
    // last error line.
    std::optional<TGetFailure> RequestFailure = std::nullopt;
    // An argument was wrong: the usage ends the report.
    bool ArgumentError = false;
};

// Tells standard error how the run went: not on a terminal the run log's error and warning lines,
// then the hint (naming the run's settings file), the outcome and the usage as the end asks.
void ReportRunOnStderr(const TRunLog& log, const TRunEnd& end, const QString& settingsFile);

// The unattended grab's end: adds the warnings its outcome calls for to the run log (before the
// grab's last line, its verdict), writes the run log, then reports the run on standard error, a run log that
// could not be written among the errors. A grab that never started has no outcome. places name the
// run's settings file and genre file.
void FinishGrabReport(TRunLog& log, const TCommandLine& commandLine, bool argumentError,
                      const std::optional<TGrabOutcome>& outcome, const TProgramPlaces& places);
