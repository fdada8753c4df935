#pragma once

#include <QString>
#include <QStringList>

// What reaches standard error of a run nobody watches (cron, a systemd timer). On a terminal every
// run-log line is shown as it is added; anywhere else only what explains the end is.

// Tells standard error how the run went. Not on a terminal: the run log's error and warning lines,
// then the outcome, one line (on a terminal too when asked). Anywhere: after an error about
// reaching the media server, one sentence on what was tried and what to check; after an argument
// error, the usage.
void ReportRunOnStderr(const QStringList& runLog, const QString& outcome, bool outcomeOnTerminal = false);

// The unattended grab's end: appends its warnings to the run log (after the grab's own lines),
// then reports the run on standard error.
void FinishGrabReport(bool grabRan, bool succeeded);
