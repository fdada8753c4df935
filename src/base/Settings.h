#pragma once

#include "base/Connection.h"

#include <QString>

class TMemIniFile;

// A settings file holds a few hundred bytes: a larger file is refused before it is read.
inline constexpr qint64 SettingsFileMaxBytes = qint64{1} << 20;

// The section every setting of the file lives in.
inline const QString SettingsSection = QStringLiteral("Globals");

// What both faces read from the settings file.
struct TSettings {
    TConnection Connection;
    // Read and never written back; a grab logs it when set.
    bool ReportMemoryLeaksOnShutdown = false;
};

// The connection keys UserName, Password, IP and Port of a section of an ini document, wherever
// they are kept (the settings file, the grabber's configuration); a key it lacks keeps
// TConnection's default.
TConnection ReadConnection(const TMemIniFile& file, const QString& section);

// The settings of a settings file's document; a key it lacks keeps its default.
TSettings ReadSettings(const TMemIniFile& file);
// Writes the connection into the document. They come first in the file: a face writes its own
// keys after them.
void WriteSettings(TMemIniFile& file, const TSettings& settings);
