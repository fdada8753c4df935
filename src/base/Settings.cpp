#include "base/Settings.h"

#include "base/MemIniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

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

QString SettingsFileName()
{
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    const QString name = executable.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return executable.path() + u'/' + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

TSettings ReadSettings(const TMemIniFile& file)
{
    TSettings settings;
    settings.ReportMemoryLeaksOnShutdown
        = file.ReadBool(SettingsSection, QStringLiteral("ReportMemoryLeaksOnShutdown"), false);
    for (const TTextKey& key : connectionKeys)
        settings.Connection.*key.Value
            = file.ReadString(SettingsSection, QLatin1String(key.Name), settings.Connection.*key.Value);
    return settings;
}

void WriteSettings(TMemIniFile& file, const TSettings& settings)
{
    for (const TTextKey& key : connectionKeys)
        file.WriteString(SettingsSection, QLatin1String(key.Name), settings.Connection.*key.Value);
}
