/*
 * Works out where one run finds its settings file, data files and window module, from the
 * executable's real location and the files the machine holds. ResolveProgramPlaces gathers the
 * facts through CurrentSettingsPlaces and lets ChooseSettingsFile pick among them. The
 * TProgramPlaces it returns turns bare names into paths through NamedFile and DataFile. The
 * remaining functions prepare and check the settings file and name the help page and the window
 * module.
 */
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

// The installed data folder as seen from the executable's folder, so that an install moved with
// --prefix still finds its data, and as configured.
const QString dataFolderFromBinary = QStringLiteral(TVLISTOR_DATA_DIR_FROM_BIN);
const QString configuredDataFolder = QStringLiteral(TVLISTOR_DATA_DIR);

// The running executable, links resolved as the kernel sees it; readable before Qt's application
// object exists, which the places are resolved before.
QFileInfo Executable() { return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()); }

QString ExecutableFolder() { return Executable().path() + u'/'; }

// Whether the data folder stands where an installed layout puts it, relative to the binary folder;
// this alone tells an installed program from a portable one.
bool InstalledLayout(const QString& programFolder) { return QFileInfo(programFolder + dataFolderFromBinary).isDir(); }

QString InstalledDataFolder(const QString& programFolder)
{
    // cleanPath drops any trailing slash, so exactly one is added.
    return QDir::cleanPath(InstalledLayout(programFolder) ? programFolder + dataFolderFromBinary : configuredDataFolder) + u'/';
}

// A folder that does not exist counts as not writable.
bool Writable(const QString& folder) { return ::access(QFile::encodeName(folder).constData(), W_OK) == 0; }

// The executable's name with ".ini" for its extension.
QString BesideExecutableName()
{
    const QFileInfo executable = Executable();
    const QString name = executable.fileName();
    // dot > 0 keeps a name whose only dot comes first whole: ".tv" becomes ".tv.ini".
    const qsizetype dot = name.lastIndexOf(u'.');
    return executable.path() + u'/' + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

} // namespace

QString TProgramPlaces::NamedFile(const QString& name) const
{
    if (name.contains(u'/'))
        return name;
    // When installed, a bare name follows whatever the current folder is at the time of the call.
    return (Installed ? QDir::currentPath() + u'/' : ProgramFolder) + name;
}

QString TProgramPlaces::DataFile(const QString& name) const
{
    // The executable's folder is tried first, so a copy there shadows the installed one.
    for (const QString& candidate : {ProgramFolder + name, DataFolder + name})
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    return ProgramFolder + name;
}

TProgramPlaces ResolveProgramPlaces(const TPlacesRequest& request)
{
    const QString programFolder = ExecutableFolder();
    return {.SettingsFile = ChooseSettingsFile(CurrentSettingsPlaces(request)),
            .ProgramFolder = programFolder,
            .DataFolder = InstalledDataFolder(programFolder),
            .Installed = InstalledLayout(programFolder)};
}

TSettingsPlaces CurrentSettingsPlaces(const TPlacesRequest& request)
{
    const QString programFolder = ExecutableFolder();
    TSettingsPlaces places;
    places.Override = request.SettingsOverride.isEmpty() ? QString() : QFileInfo(request.SettingsOverride).absoluteFilePath();
    places.BesideExecutable = BesideExecutableName();
    places.BesideExists = QFileInfo::exists(places.BesideExecutable);
    // A writable folder of an installed layout is still not portable, so an install run by its
    // owner keeps using the user's file.
    places.PortableFolder = Writable(programFolder) && !InstalledLayout(programFolder);
    places.UserFile = UserSettingsFileName();
    places.UserFileExists = QFileInfo::exists(places.UserFile);
    places.SystemFile = QStringLiteral(TVLISTOR_SYSTEM_SETTINGS_FILE);
    places.SystemFileExists = QFileInfo::exists(places.SystemFile);
    places.SystemFileAllowed = request.SystemSettingsAllowed;
    return places;
}

QString ChooseSettingsFile(const TSettingsPlaces& places)
{
    if (!places.Override.isEmpty())
        return places.Override;
    if (places.BesideExists || places.PortableFolder)
        return places.BesideExecutable;
    // A grab on a machine with only the system file reads that file, while the window there gets
    // the user's path even though it does not exist yet.
    if (places.SystemFileAllowed && !places.UserFileExists && places.SystemFileExists)
        return places.SystemFile;
    return places.UserFile;
}

QString UserSettingsFileName()
{
    // XDG base directories ignore a relative path here.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable gives an empty, relative path and falls back too.
    if (!QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(configHome + QStringLiteral("/tvlistor/tvlistor.ini"));
}

void CreateSettingsFolders(const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    QString path;
    // The path is rebuilt from the root one part at a time, so every missing level is made; the
    // first failure other than an existing folder stops the loop.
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
    // No warning without a password, for a file that cannot be examined, or when neither group nor
    // others may read it.
    if (password.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &file) != 0
        || (file.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return {};
    return QStringLiteral("WARNING: %1 holds a password and other users can read it: make it readable by its "
                          "owner alone (chmod 600 %1).")
        .arg(fileName);
}

QString HelpFileName(const TProgramPlaces& places) { return places.DataFile(QStringLiteral("Tvlistor.html")); }

QString WindowModuleFileName(const TProgramPlaces& places)
{
    const QString name = QStringLiteral("tvlistor-window.so");
    // Always a full path: a bare name would send dlopen down the library search path.
    return places.Installed ? places.ProgramFolder + QStringLiteral(TVLISTOR_MODULE_DIR_FROM_BIN "/") + name
                            : places.ProgramFolder + name;
}
