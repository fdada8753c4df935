#pragma once

#include "base/ProgramFiles.h"
#include "base/Settings.h"
#include "ui/WindowGeometry.h"

#include <QSet>
#include <QString>

#include <atomic>

struct THttpOptions;

// What the window face keeps in the settings file: the settings both faces share, then the
// windows' places.
struct TWindowFaceSettings {
    TSettings Shared;
    TWindowPlaces Places;
    // The keys the file held when it was read, case-folded: one it lacks when the session ends was
    // removed by hand since.
    QSet<QString> KeysInFile;
};

// The settings file's values; a missing file gives the defaults. Raises when the file cannot be
// read.
TWindowFaceSettings ReadWindowFaceSettings(const QString& fileName);
// Merges a session's settings into the file, readable by its owner only: under a lock on a file
// beside it (FILE.lock) the file is read again, and only the keys whose values differ from those
// the session read at its start (asRead), or that the file lacked then and lacks now, are written;
// whatever another window or a hand edit wrote or removed since stays, as do keys, sections and
// comments the program does not know. A FILE that is a symbolic link stays one: the file it leads
// to is replaced. Creates the folders it needs. Raises when the file cannot be read or written; the old file then stays.
// A lock another process keeps is waited for a few seconds, half a second at most once hurry is raised.
void WriteWindowFaceSettings(const QString& fileName, const TWindowFaceSettings& settings,
                             const TWindowFaceSettings& asRead, const std::atomic<bool>* hurry = nullptr);

// The window face, started without arguments: one instance per user and display (a second one
// brings the first forward, says that it runs and ends with 0), the main window until the user
// closes it, the settings written at the end.
int RunInteractive(int& argc, char** argv, const TProgramPlaces& places, const THttpOptions& http);

// The same inside an application object that already exists: reads places' settings file and the genre
// file (an unreadable one is shown and ends the run with the settings unwritten), shows the main
// window (its requests as http says) and starts it, runs the event loop and writes the settings.
// SIGTERM, SIGINT, SIGQUIT and SIGHUP close the windows as the user would, except that unsaved ticks are not
// asked about.
int RunWindows(const TProgramPlaces& places, const THttpOptions& http);
