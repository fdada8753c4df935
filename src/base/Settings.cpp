#include "base/Settings.h"

#include "base/Globals.h"
#include "base/MemIniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString globals = QStringLiteral("Globals");

// Larger than any desktop, small enough that no window of that size can exhaust the memory: the
// windows fit themselves to the screen, so a value read only has to be sane.
constexpr int maxCoordinate = 16384;
constexpr int maxSize = 16384;

struct TGeometryKey {
    const char* Name;
    int* Value;
    int Min;
    int Max;
};

constexpr TGeometryKey Position(const char* name, int* value) { return {name, value, -maxCoordinate, maxCoordinate}; }
constexpr TGeometryKey Size(const char* name, int* value) { return {name, value, 0, maxSize}; }

// In the order the file is written.
const TGeometryKey geometryKeys[] = {
    Position("frmMainTop", &frmMainTop),
    Position("frmMainLeft", &frmMainLeft),
    Size("frmMainClientHeight", &frmMainClientHeight),
    Size("frmMainClientWidth", &frmMainClientWidth),
    Position("frmCheckCategoriesLeft", &frmCheckCategoriesLeft),
    Position("frmCheckCategoriesTop", &frmCheckCategoriesTop),
    Size("frmCheckCategoriesClientHeight", &frmCheckCategoriesClientHeight),
    Size("frmCheckCategoriesClientWidth", &frmCheckCategoriesClientWidth),
    Size("tvChannelsWidth", &tvChannelsWidth),
};

const TGeometryKey taskDialogKeys[] = {
    Position("frmTaskDialogTop", &frmTaskDialogTop),
    Position("frmTaskDialogLeft", &frmTaskDialogLeft),
    Size("frmTaskDialogClientHeight", &frmTaskDialogClientHeight),
    Size("frmTaskDialogClientWidth", &frmTaskDialogClientWidth),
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

void ReadGeometry(const TMemIniFile& ini, const auto& keys)
{
    for (const TGeometryKey& key : keys)
        *key.Value = std::clamp(ini.ReadInteger(globals, QLatin1String(key.Name), *key.Value), key.Min, key.Max);
}

void WriteIntegers(TMemIniFile& ini, const auto& keys)
{
    for (const auto& key : keys)
        ini.WriteInteger(globals, QLatin1String(key.Name), *key.Value);
}

} // namespace

QString SettingsFileName()
{
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    const QString name = executable.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return executable.path() + u'/' + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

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
        ReadGeometry(ini, geometryKeys);
        frmCheckCategoriesVisible = ini.ReadBool(globals, QStringLiteral("frmCheckCategoriesVisible"), frmCheckCategoriesVisible);
        ReadGeometry(ini, taskDialogKeys);
    } catch (const std::exception& e) {
        FatalError = true;
        ReportError(e);
    }
}

void SaveSettings()
{
    if (Unattended || FatalError)
        return;
    TMemIniFile ini(SettingsFileName(), TIniEncoding::UTF8);
    for (const TTextKey& key : connectionKeys)
        ini.WriteString(globals, QLatin1String(key.Name), *key.Value);
    WriteIntegers(ini, geometryKeys);
    ini.WriteBool(globals, QStringLiteral("frmCheckCategoriesVisible"), frmCheckCategoriesVisible);
    WriteIntegers(ini, taskDialogKeys);
    // It holds the password: readable by its owner only.
    ini.UpdateFile(TFileAccess::OwnerOnly);
}
