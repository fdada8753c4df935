#include "base/ProgramFiles.h"

#include "base/ProgramFolder.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString settingsOverride;
bool systemSettingsAllowed = false;

// The installed data folder as seen from the executable's folder, so that an install moved with
// --prefix still finds its data, and as configured.
const QString dataFolderFromBinary = QStringLiteral(TVLISTOR_DATA_DIR_FROM_BIN);
const QString configuredDataFolder = QStringLiteral(TVLISTOR_DATA_DIR);

bool InstalledLayout() { return QFileInfo(ProgramFolder() + dataFolderFromBinary).isDir(); }

bool Writable(const QString& folder) { return ::access(QFile::encodeName(folder).constData(), W_OK) == 0; }

// The executable's name with ".ini" for its extension.
QString BesideExecutableName()
{
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    const QString name = executable.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return executable.path() + u'/' + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

} // namespace

void SetSettingsFileOverride(const QString& fileName)
{
    settingsOverride = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
}

void AllowSystemSettingsFile() { systemSettingsAllowed = true; }

TSettingsPlaces CurrentSettingsPlaces()
{
    TSettingsPlaces places;
    places.Override = settingsOverride;
    places.BesideExecutable = BesideExecutableName();
    places.BesideExists = QFileInfo::exists(places.BesideExecutable);
    places.PortableFolder = Writable(ProgramFolder()) && !InstalledLayout();
    places.UserFile = UserSettingsFileName();
    places.UserFileExists = QFileInfo::exists(places.UserFile);
    places.SystemFile = QStringLiteral(TVLISTOR_SYSTEM_SETTINGS_FILE);
    places.SystemFileExists = QFileInfo::exists(places.SystemFile);
    places.SystemFileAllowed = systemSettingsAllowed;
    return places;
}

QString ChooseSettingsFile(const TSettingsPlaces& places)
{
    if (!places.Override.isEmpty())
        return places.Override;
    if (places.BesideExists || places.PortableFolder)
        return places.BesideExecutable;
    if (places.SystemFileAllowed && !places.UserFileExists && places.SystemFileExists)
        return places.SystemFile;
    return places.UserFile;
}

QString SettingsFileName() { return ChooseSettingsFile(CurrentSettingsPlaces()); }

QString UserSettingsFileName()
{
    // XDG base directories ignore a relative path here.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(configHome + QStringLiteral("/tvlistor/tvlistor.ini"));
}

void CreateSettingsFolders(const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    QString path;
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        // Existing folders keep their modes; new ones hold a password file.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

QString ExposedPasswordWarning(const QString& fileName, const QString& password)
{
    struct stat file {};
    if (password.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &file) != 0
        || (file.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return {};
    return QStringLiteral("WARNING: %1 holds a password and other users can read it: make it readable by its "
                          "owner alone (chmod 600 %1).")
        .arg(fileName);
}

QString DataFileName(const QString& name)
{
    const QString candidates[] = {ProgramFolder() + name, ProgramFolder() + dataFolderFromBinary + u'/' + name,
                                  configuredDataFolder + u'/' + name};
    for (const QString& candidate : candidates)
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    return candidates[0];
}
