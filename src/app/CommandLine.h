#pragma once

#include <QStringList>

// Reads the arguments (without the program's name) into the shared command-line values, records
// each check in the run log, and loads the settings unless an argument was bad.
void ParseCommandLine(const QStringList& arguments);

// Ends a run: the unattended run log is written beside the grab file (errors ignored), an
// interactive run saves its settings.
void FinishRun();

// Replaces the run log file with the lines so far in one step (errors ignored).
void SaveRunLog();

// The run log's file name: the grab file's name followed by ".LOG".
QString RunLogFileName();

// "--settings FILE" or "--settings=FILE" before the other arguments, in any face, names the settings
// file. Returns how many of argv's arguments it took (0, 1 or 2), or -1 when FILE is missing.
int TakeSettingsOption(int argc, char** argv);
