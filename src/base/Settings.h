#pragma once

#include <QString>

// The settings file: the executable's path with its extension replaced by ".ini" in a portable
// program folder, otherwise the user's or the system's (base/ProgramFiles.h).
QString SettingsFileName();

// Fills the shared connection settings and window geometry from the settings file. A missing file
// keeps the defaults (unattended: logged as not found and fatal); an unreadable one is fatal.
void LoadSettings();
// Writes them back, unless the run is unattended or fatal, creating the folders it needs.
void SaveSettings();
