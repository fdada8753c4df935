#include "app/RunReport.h"

#include "app/CommandLine.h"
#include "app/Usage.h"
#include "base/Globals.h"
#include "base/Settings.h"
#include "epg/Genres.h"
#include "server/ConnectionHint.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace {

const QString warningMark = QStringLiteral("WARNING: ");
const QString errorLinePrefix = QStringLiteral("ERROR: MESSAGE:  ");

// A grab's own lines start with a time stamp; the checks' lines do not.
QString WithoutProgressStamp(const QString& line)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d+-\\d+-\\d+ \\d\\d:\\d\\d:\\d\\d\\.\\d{3}   "));
    return QString(line).remove(stamp);
}

void PrintLine(const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

bool IsArgumentError(const QString& text)
{
    return text == GrabFileName + QStringLiteral("  NOT FOUND ERROR!!!!")
        || text == QStringLiteral("NO DESTINATION FILE NAME ERROR!!!!!");
}

bool IsErrorLine(const QString& text)
{
    return text.startsWith(QStringLiteral("ERROR:")) || IsArgumentError(text)
        || text == SettingsFileName() + QStringLiteral(" not found");
}

// The message of an error line "ERROR: MESSAGE:  CLASS:MESSAGE".
QString ErrorMessage(const QString& text)
{
    if (!text.startsWith(errorLinePrefix))
        return {};
    const QString rest = text.mid(errorLinePrefix.size());
    return rest.mid(rest.indexOf(u':') + 1);
}

// After "EPG type: " the grab logs one line per channel, "EMPTY: " in front when the server sent
// no programme for it.
bool EveryChannelEmpty(const QStringList& runLog)
{
    static const QRegularExpression channelLine(QStringLiteral("^(EMPTY: )?\\d+="));
    qsizetype channels = 0;
    qsizetype empty = 0;
    bool grabbing = false;
    for (const QString& line : runLog) {
        const QString text = WithoutProgressStamp(line);
        grabbing = grabbing || text.startsWith(QStringLiteral("EPG type: "));
        if (const QRegularExpressionMatch match = channelLine.match(text); grabbing && match.hasMatch()) {
            ++channels;
            empty += match.captured(1).isEmpty() ? 0 : 1;
        }
    }
    return channels > 0 && empty == channels;
}

void AddGrabWarnings(bool succeeded)
{
    if (!QFileInfo::exists(GenreFileName()))
        AddRunLogLine(warningMark + GenreFileName() + QStringLiteral(" not found, so the guide has no categories."));
    if (succeeded && EveryChannelEmpty(RunLog.value()))
        AddRunLogLine(warningMark + QStringLiteral("Every channel came back empty. Check that the keys of %1 are the "
                                                   "channels' EPG ids (tvlistor --list-channels lists them) and that "
                                                   "the server has %2 EPG for them.")
                                        .arg(GrabFileName, EPGTypeNames[CommandLineEPGType]));
}

} // namespace

void ReportRunOnStderr(const QStringList& runLog, const QString& outcome, bool outcomeOnTerminal)
{
    // On a terminal every run-log line was shown as it was added.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    bool argumentError = false;
    for (const QString& line : runLog) {
        const QString text = WithoutProgressStamp(line);
        const bool error = IsErrorLine(text);
        argumentError = argumentError || IsArgumentError(text);
        if (!terminal && (error || text.startsWith(warningMark)))
            PrintLine(line);
        if (const QString hint = error ? ConnectionHint(ErrorMessage(text)) : QString(); !hint.isEmpty())
            PrintLine(QStringLiteral("tvlistor: ") + hint);
    }
    if (!terminal || outcomeOnTerminal)
        PrintLine(outcome);
    if (argumentError)
        std::fprintf(stderr, "\n%s", UsageText);
}

void FinishGrabReport(bool grabRan, bool succeeded)
{
    if (grabRan)
        AddGrabWarnings(succeeded);
    const QString outcome = succeeded
        ? QStringLiteral("tvlistor: Success! %1 written, run log %2").arg(DestFileName, RunLogFileName())
        : QStringLiteral("tvlistor: the grab failed (exit code 1), run log %1").arg(RunLogFileName());
    ReportRunOnStderr(RunLog.value(), outcome);
}
