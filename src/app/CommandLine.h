#pragma once

#include "base/Globals.h"
#include "base/Settings.h"

#include <QString>
#include <QStringList>

#include <optional>

class TRunLog;

// The command line of an unattended grab, names without a folder taken from the program's.
struct TCommandLine {
    QString GrabFileName;
    QString DestFileName;
    TDMSGetEPG Kind = deDVB;

    // The run log's file name: the grab file's name followed by ".LOG".
    QString RunLogFileName() const;
};

// What the checks at the start of an unattended grab found.
struct TRunStart {
    TCommandLine CommandLine;
    // Present only when every check passed and the settings were read: the grab may run.
    std::optional<TSettings> Settings;
    // An argument was wrong: its error line is followed by the usage.
    bool ArgumentError = false;
};

// Reads the arguments (without the program's name), records each check in the run log, and reads
// the settings unless an argument was bad.
TRunStart StartUnattendedRun(const QStringList& arguments, TRunLog& log);

// The settings for a face without a window: a missing or unreadable settings file is an error line
// in the log, and no settings.
std::optional<TSettings> ReadSettingsOrLog(TRunLog& log);

// Replaces the run log file with the lines so far in one step (errors ignored).
void SaveRunLog(const TRunLog& log, const QString& fileName);
