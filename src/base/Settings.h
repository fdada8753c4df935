#pragma once

#include "base/Connection.h"

#include <QString>

class TMemIniFile;

// A settings file holds a few hundred bytes: a larger file is refused before it is read.
inline constexpr qint64 SettingsFileMaxBytes = qint64{1} << 20;

// The section every setting of the file lives in.
inline const QString SettingsSection = QStringLiteral("Globals");

// Where Kodi takes remote commands (JSON-RPC): plain TCP without a password, its web server's
// HTTP with one. Read from the keys KodiHost, KodiPort, KodiUserName and KodiPassword, never
// written: only a user who runs Kodi elsewhere sets them.
struct TKodiConnection {
    QString Host = QStringLiteral("127.0.0.1");
    // 0: Kodi's own default, 9090 for TCP, 8080 for HTTP.
    int Port = 0;
    QString UserName;
    QString Password;

    bool UsesHttp() const { return !Password.isEmpty(); }
    int EffectivePort() const { return Port > 0 ? Port : UsesHttp() ? 8080 : 9090; }
};

// What both faces read from the settings file.
struct TSettings {
    TConnection Connection;
    TKodiConnection Kodi{};
    // Read and never written back; a grab logs it when set.
    bool ReportMemoryLeaksOnShutdown = false;
};

// The connection keys UserName, Password, IP, Port and ServerTimeZone of a section of an ini
// document, wherever they are kept (the settings file, the grabber's configuration); a key it lacks
// keeps TConnection's default. A zone the machine does not know raises EConvertError naming the key.
TConnection ReadConnection(const TMemIniFile& file, const QString& section);

// The settings of a settings file's document; a key it lacks keeps its default.
TSettings ReadSettings(const TMemIniFile& file);
// Writes the connection into the document. They come first in the file: a face writes its own
// keys after them.
void WriteSettings(TMemIniFile& file, const TSettings& settings);
