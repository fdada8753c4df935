#pragma once

#include <QList>
#include <QString>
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

// Whether two names reach one file: the same inode when both exist, otherwise the same name in the
// same folder once links are resolved (a file not written yet).
bool SameFile(const QString& a, const QString& b);

// The program's own files, which no run may write over: the settings file, the executable, the
// genre file and the help page; What names each in messages ("settings file").
struct TOwnFile {
    QString FileName;
    QString What;
};
QList<TOwnFile> ProgramFiles();
