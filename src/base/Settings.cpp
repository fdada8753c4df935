/*
 * Reads the connection, Kodi and debug settings from an in-memory ini document, and writes the
 * connection back. The four text keys of a connection go through one table of key names and member
 * pointers, so reading and writing walk the same keys in the same order. The zone key is read on
 * its own, trimmed and checked before anything uses it.
 */
#include "base/Settings.h"

#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "base/ServerZone.h"

namespace {

// Pairs a key's name with the TConnection field it fills, so one loop serves every text key.
struct TTextKey {
    const char* Name;
    QString TConnection::*Value;
};

// In the order the file is written.
const TTextKey connectionKeys[] = {
    {"UserName", &TConnection::UserName},
    {"Password", &TConnection::Password},
    {"IP", &TConnection::IP},
    {"Port", &TConnection::Port},
};

} // namespace

TConnection ReadConnection(const TMemIniFile& file, const QString& section)
{
    TConnection connection;
    for (const TTextKey& key : connectionKeys)
        connection.*key.Value = file.ReadString(section, QLatin1String(key.Name), connection.*key.Value);
    // Trimmed before the check, so " Europe/Berlin " passes. An empty value means the machine's
    // zone and always passes.
    connection.ServerTimeZone = file.ReadString(section, ServerTimeZoneKey, QString()).trimmed();
    // Said before any request: a guess would shift every programme by hours without a word.
    if (!IsKnownServerZone(connection.ServerTimeZone))
        throw EConvertError(QStringLiteral("%1 in %2: \"%3\" is no time zone known here; give an IANA name such as "
                                           "Europe/Berlin, or leave it empty for this machine's zone.")
                                .arg(ServerTimeZoneKey, file.FileName(), connection.ServerTimeZone));
    return connection;
}

TSettings ReadSettings(const TMemIniFile& file)
{
    TSettings settings;
    settings.ReportMemoryLeaksOnShutdown
        = file.ReadBool(SettingsSection, QStringLiteral("ReportMemoryLeaksOnShutdown"), false);
    settings.Connection = ReadConnection(file, SettingsSection);
    TKodiConnection& kodi = settings.Kodi;
    kodi.Host = file.ReadString(SettingsSection, QStringLiteral("KodiHost"), kodi.Host);
    kodi.Port = file.ReadInteger(SettingsSection, QStringLiteral("KodiPort"), kodi.Port);
    kodi.UserName = file.ReadString(SettingsSection, QStringLiteral("KodiUserName"), kodi.UserName);
    kodi.Password = file.ReadString(SettingsSection, QStringLiteral("KodiPassword"), kodi.Password);
    return settings;
}

// Writes only the four text keys. ServerTimeZone, the Kodi keys and ReportMemoryLeaksOnShutdown
// are never written here.
void WriteSettings(TMemIniFile& file, const TSettings& settings)
{
    for (const TTextKey& key : connectionKeys)
        file.WriteString(SettingsSection, QLatin1String(key.Name), settings.Connection.*key.Value);
}
