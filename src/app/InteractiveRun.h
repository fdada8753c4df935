#pragma once

#include "base/Settings.h"
#include "ui/WindowGeometry.h"

#include <QString>

// What the window face keeps in the settings file: the settings both faces share, then the
// windows' places.
struct TWindowFaceSettings {
    TSettings Shared;
    TWindowPlaces Places;
};

// The settings file's values; a missing file gives the defaults. Raises when the file cannot be
// read.
TWindowFaceSettings ReadWindowFaceSettings(const QString& fileName);
// Writes them over what the file held, readable by its owner only, keeping keys and sections it
// does not know. Raises when the file cannot be written; the old file then stays.
void WriteWindowFaceSettings(const QString& fileName, const TWindowFaceSettings& settings);

// The window face, started without arguments: one instance at a time (a second one ends at once
// with 0), the main window until the user closes it, the settings written at the end.
int RunInteractive(int& argc, char** argv);

// The same inside an application object that already exists: reads the settings (an unreadable
// file is shown and ends the run unwritten), shows the main window, runs the event loop and
// writes the settings. SIGTERM and SIGINT close the windows as the user would.
int RunWindows();
