#include "base/Settings.h"

#include "base/MemIniFile.h"

namespace {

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

TSettings ReadSettings(const TMemIniFile& file)
{
    TSettings settings;
    settings.ReportMemoryLeaksOnShutdown
        = file.ReadBool(SettingsSection, QStringLiteral("ReportMemoryLeaksOnShutdown"), false);
    for (const TTextKey& key : connectionKeys)
        settings.Connection.*key.Value
            = file.ReadString(SettingsSection, QLatin1String(key.Name), settings.Connection.*key.Value);
    TKodiConnection& kodi = settings.Kodi;
    kodi.Host = file.ReadString(SettingsSection, QStringLiteral("KodiHost"), kodi.Host);
    kodi.Port = file.ReadInteger(SettingsSection, QStringLiteral("KodiPort"), kodi.Port);
    kodi.UserName = file.ReadString(SettingsSection, QStringLiteral("KodiUserName"), kodi.UserName);
    kodi.Password = file.ReadString(SettingsSection, QStringLiteral("KodiPassword"), kodi.Password);
    return settings;
}

void WriteSettings(TMemIniFile& file, const TSettings& settings)
{
    for (const TTextKey& key : connectionKeys)
        file.WriteString(SettingsSection, QLatin1String(key.Name), settings.Connection.*key.Value);
}
