#pragma once

#include "base/ProgramFiles.h"
#include "base/Settings.h"
#include "server/EpgKind.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TRunLog;

// The command line of an unattended grab, names without a folder resolved as TProgramPlaces::NamedFile does.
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
TRunStart StartUnattendedRun(const QStringList& arguments, const TProgramPlaces& places, TRunLog& log);

// The settings for a face without a window: a missing or unreadable settings file is an error line
// in the log, and no settings.
std::optional<TSettings> ReadSettingsOrLog(const QString& settingsFile, TRunLog& log);

// What became of writing a run log: no error lines when it was written. A log that cannot be
// written must not leave an earlier run's under its name: that one is removed (or emptied where
// its folder forbids removing); EarlierLogLeft when even that failed.
struct TRunLogSave {
    QStringList ErrorLines;
    bool EarlierLogLeft = false;
    bool Written() const { return ErrorLines.isEmpty(); }
};
// Replaces the run log file with the lines so far in one step.
TRunLogSave SaveRunLog(const TRunLog& log, const QString& fileName);

// "--settings FILE" or "--settings=FILE" before the other arguments, in any face, names the settings
// file: how many of argv's arguments it took (0, 1 or 2), or -1 when FILE is missing.
struct TSettingsOption {
    int Arguments = 0;
    QString FileName;
};
TSettingsOption TakeSettingsOption(int argc, char** argv);

// The first argument that starts with "--" and is no option where it stands (an unknown option, or
// one that goes alone given with others), which is an argument error, never a file name; empty
// when there is none. In a grab only the first argument is looked at: the grab's own checks refuse
// an option as its destination (with a run log), and a third argument is the EPG kind, whatever it
// reads. Arguments after --settings, without the program's name.
QString MisplacedOption(const QStringList& arguments);
