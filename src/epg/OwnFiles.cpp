/*
 * Keeps runs from writing over the program's own files. ProgramFiles lists those files with the
 * words messages use for them. OwnFileAt checks a destination, and its ".writing" twin, against
 * each through SameFile. OwnFileRefusal turns the first match into a sentence. SameFile compares
 * inodes when either name exists and otherwise compares resolved folder names.
 */
#include "epg/OwnFiles.h"

#include "epg/Genres.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QString DefaultGrabberConfigFile() { return QDir::homePath() + QStringLiteral("/.xmltv/") + GrabberName + QStringLiteral(".conf"); }

bool SameFile(const QString& a, const QString& b)
{
    struct stat fileA {};
    struct stat fileB {};
    const bool aExists = ::stat(QFile::encodeName(a).constData(), &fileA) == 0;
    const bool bExists = ::stat(QFile::encodeName(b).constData(), &fileB) == 0;
    // If only one of the names exists they cannot be one file, so stat alone decides whenever
    // either exists; the names are compared only when neither exists.
    if (aExists || bExists)
        return aExists && bExists && fileA.st_dev == fileB.st_dev && fileA.st_ino == fileB.st_ino;
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    // canonicalFilePath of the folder resolves links, so "/a/link/x" and "/a/real/x" match when
    // link points to real; it is empty when the folder does not exist.
    const QString folderA = QFileInfo(infoA.absolutePath()).canonicalFilePath();
    const QString folderB = QFileInfo(infoB.absolutePath()).canonicalFilePath();
    // A folder not made yet has no links to resolve: the names themselves decide.
    if (folderA.isEmpty() || folderB.isEmpty())
        return QDir::cleanPath(infoA.absoluteFilePath()) == QDir::cleanPath(infoB.absoluteFilePath());
    return folderA == folderB && infoA.fileName() == infoB.fileName();
}

TOwnFile GrabberConfigFile(const QString& fileName) { return {fileName, QStringLiteral("grabber's configuration file")}; }

QList<TOwnFile> ProgramFiles(const TProgramPlaces& places)
{
    const QString program = QCoreApplication::applicationFilePath();
    return {{places.SettingsFile, QStringLiteral("settings file")},
            {program, QStringLiteral("program")},
            // A link that is not there yet is still the grabber's name, never a guide's.
            {QFileInfo(program).path() + u'/' + GrabberName, QStringLiteral("program")},
            {GenreFileName(places), QStringLiteral("genre file")},
            {HelpFileName(places), QStringLiteral("help page")},
            {WindowModuleFileName(places), QStringLiteral("window module")},
            GrabberConfigFile(DefaultGrabberConfigFile())};
}

std::optional<TOwnFile> OwnFileAt(const QString& destination, const QList<TOwnFile>& files)
{
    for (const TOwnFile& own : files)
        if (SameFile(destination, own.FileName) || SameFile(destination + QStringLiteral(".writing"), own.FileName))
            return own;
    return std::nullopt;
}

QString OwnFileRefusal(const QString& writer, const QString& destination, const QList<TOwnFile>& files)
{
    const std::optional<TOwnFile> own = OwnFileAt(destination, files);
    // For example, writer "The grab" aimed at the settings file gives "The grab would overwrite
    // the settings file" followed by that file's name.
    return own ? QStringLiteral("%1 would overwrite the %2 %3.").arg(writer, own->What, own->FileName) : QString();
}
