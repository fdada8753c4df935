#pragma once

#include "base/Connection.h"

#include <QString>

class TMemIniFile;

// The section every setting of the file lives in.
inline const QString SettingsSection = QStringLiteral("Globals");

// What both faces read from the settings file.
struct TSettings {
    TConnection Connection;
    // Read and never written back; a grab logs it when set.
    bool ReportMemoryLeaksOnShutdown = false;
};

// The settings of a settings file's document; a key it lacks keeps its default.
TSettings ReadSettings(const TMemIniFile& file);
// Writes the connection into the document. They come first in the file: a face writes its own
// keys after them.
void WriteSettings(TMemIniFile& file, const TSettings& settings);
