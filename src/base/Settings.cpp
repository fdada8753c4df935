#include "base/Settings.h"

#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"

#include <QFileInfo>

#include <cstdio>

namespace {

const QString globals = QStringLiteral("Globals");

struct TGeometryKey {
    const char* Name;
    int* Value;
};

// In the order the file is written.
const TGeometryKey geometryKeys[] = {
    {"frmMainTop", &frmMainTop},
    {"frmMainLeft", &frmMainLeft},
    {"frmMainClientHeight", &frmMainClientHeight},
    {"frmMainClientWidth", &frmMainClientWidth},
    {"frmCheckCategoriesLeft", &frmCheckCategoriesLeft},
    {"frmCheckCategoriesTop", &frmCheckCategoriesTop},
    {"frmCheckCategoriesClientHeight", &frmCheckCategoriesClientHeight},
    {"frmCheckCategoriesClientWidth", &frmCheckCategoriesClientWidth},
    {"tvChannelsWidth", &tvChannelsWidth},
};

const TGeometryKey taskDialogKeys[] = {
    {"frmTaskDialogTop", &frmTaskDialogTop},
    {"frmTaskDialogLeft", &frmTaskDialogLeft},
    {"frmTaskDialogClientHeight", &frmTaskDialogClientHeight},
    {"frmTaskDialogClientWidth", &frmTaskDialogClientWidth},
};

struct TTextKey {
    const char* Name;
    QString* Value;
};

const TTextKey connectionKeys[] = {
    {"UserName", &UserName},
    {"Password", &Password},
    {"IP", &IP},
    {"Port", &Port},
};

void ReadIntegers(const TMemIniFile& ini, const auto& keys)
{
    for (const auto& key : keys)
        *key.Value = ini.ReadInteger(globals, QLatin1String(key.Name), *key.Value);
}

void WriteIntegers(TMemIniFile& ini, const auto& keys)
{
    for (const auto& key : keys)
        ini.WriteInteger(globals, QLatin1String(key.Name), *key.Value);
}

} // namespace

void LoadSettings()
{
    const QString fileName = SettingsFileName();
    if (!QFileInfo::exists(fileName)) {
        if (Unattended) {
            AddRunLogLine(fileName + QStringLiteral(" not found"));
            FatalError = true;
        }
        return;
    }
    try {
        const TMemIniFile ini(fileName, TIniEncoding::UTF8);
        ReportMemoryLeaksOnShutdown = ini.ReadBool(globals, QStringLiteral("ReportMemoryLeaksOnShutdown"), false);
        for (const TTextKey& key : connectionKeys)
            *key.Value = ini.ReadString(globals, QLatin1String(key.Name), *key.Value);
        ReadIntegers(ini, geometryKeys);
        frmCheckCategoriesVisible = ini.ReadBool(globals, QStringLiteral("frmCheckCategoriesVisible"), frmCheckCategoriesVisible);
        ReadIntegers(ini, taskDialogKeys);
        // The window shows it; a run nobody watches says it where cron and the journal see it.
        if (const QString warning = ExposedPasswordWarning(fileName, Password); Unattended && !warning.isEmpty())
            std::fprintf(stderr, "tvlistor: %s\n", warning.toLocal8Bit().constData());
    } catch (const std::exception& e) {
        FatalError = true;
        ReportError(e);
    }
}

void SaveSettings()
{
    if (Unattended || FatalError)
        return;
    const QString fileName = SettingsFileName();
    CreateSettingsFolders(fileName);
    TMemIniFile ini(fileName, TIniEncoding::UTF8);
    for (const TTextKey& key : connectionKeys)
        ini.WriteString(globals, QLatin1String(key.Name), *key.Value);
    WriteIntegers(ini, geometryKeys);
    ini.WriteBool(globals, QStringLiteral("frmCheckCategoriesVisible"), frmCheckCategoriesVisible);
    WriteIntegers(ini, taskDialogKeys);
    // It holds the password: readable by its owner only.
    ini.UpdateFile(TFileAccess::OwnerOnly);
}
