#include "app/CommandLine.h"

#include "base/AtomicFile.h"
#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"
#include "base/ProgramFolder.h"
#include "base/RunLog.h"
#include "base/TextFormat.h"
#include "channels/GrabFile.h"
#include "epg/Genres.h"
#include "epg/OwnFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TDMSGetEPG EPGTypeArgument(const QStringList& arguments)
{
    if (arguments.size() != 3)
        return deDVB;
    const int value = ParseDecimalInt32(arguments[2]).value_or(0);
    return value >= deDVB && value <= deExtern ? static_cast<TDMSGetEPG>(value) : deDVB;
}

} // namespace

namespace {

// The careless user's mistakes that would destroy a file before anything else could stop them:
// swapped arguments, the grab file named twice or one of the program's own files named as the
// destination, a grab file without a channel section (an empty section is a grab of no channel).
// Returns whether one was found.
bool CheckGrabAgainstDestination(const TCommandLine& commandLine, const TProgramPlaces& places, TRunLog& log)
{
    bool wrong = false;
    if (!TMemIniFile(commandLine.GrabFileName, TIniEncoding::UTF8).SectionExists(GrabFileSection)) {
        log.Add(commandLine.GrabFileName + QStringLiteral("  HOLDS NO [Channels] ENTRY ERROR!!!!"), TLineKind::Error);
        wrong = true;
    }
    const QList<TOwnFile> kept = QList<TOwnFile>{{commandLine.GrabFileName, QStringLiteral("grab file")},
                                                 {commandLine.RunLogFileName(), QStringLiteral("run log")}}
        + ProgramFiles(places);
    if (const std::optional<TOwnFile> own = OwnFileAt(commandLine.DestFileName, kept)) {
        log.Add(QStringLiteral("DESTINATION FILE WOULD OVERWRITE THE %1 ERROR!!!!!").arg(own->What.toUpper()), TLineKind::Error);
        wrong = true;
    }
    return wrong;
}

// Removes the log under a run log's name, or empties it where its folder forbids removing; returns
// why neither worked. Only a regular file can hold a log; a link goes, never what it points to.
QString RemoveEarlierLog(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || !(S_ISREG(named.st_mode) || S_ISLNK(named.st_mode))
        || ::unlink(path.constData()) == 0)
        return {};
    const int removeError = errno;
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat file {};
        const bool ours = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_nlink == 1
            && file.st_uid == ::geteuid();
        const bool emptied = ours && ::ftruncate(fd, 0) == 0;
        ::close(fd);
        if (emptied)
            return {};
    }
    return SystemErrorText(removeError);
}

} // namespace

QString TCommandLine::RunLogFileName() const { return GrabFileName + QStringLiteral(".LOG"); }

TRunStart StartUnattendedRun(const QStringList& arguments, const TProgramPlaces& places, TRunLog& log)
{
    TRunStart start;
    TCommandLine& commandLine = start.CommandLine;
    try {
        commandLine.GrabFileName = places.NamedFile(arguments.value(0));
        log.Add(QStringLiteral("GrabFile: ") + commandLine.GrabFileName);
        const bool grabFileFound = QFileInfo(commandLine.GrabFileName).isFile();
        if (!grabFileFound) {
            log.Add(commandLine.GrabFileName + QStringLiteral("  NOT FOUND ERROR!!!!"), TLineKind::Error);
            start.ArgumentError = true;
        }
        const QString destination = arguments.value(1);
        commandLine.DestFileName = places.NamedFile(destination);
        log.Add(QStringLiteral("DestFile: ") + commandLine.DestFileName);
        if (destination.isEmpty()) {
            log.Add(QStringLiteral("NO DESTINATION FILE NAME ERROR!!!!!"), TLineKind::Error);
            start.ArgumentError = true;
        } else if (destination.startsWith(QStringLiteral("--"))) {
            // An option where a file name goes is a mistake, never a file to write.
            log.Add(destination + QStringLiteral(" IS AN OPTION, NOT A DESTINATION FILE NAME ERROR!!!!!"), TLineKind::Error);
            start.ArgumentError = true;
        }
        commandLine.Kind = EPGTypeArgument(arguments);
        log.Add(QStringLiteral("Grab type: ") + EPGTypeNames[commandLine.Kind]);
        if (grabFileFound && !start.ArgumentError)
            start.ArgumentError = CheckGrabAgainstDestination(commandLine, places, log);
    } catch (const std::exception& e) {
        log.Add(ErrorLine(e), TLineKind::Error);
        return start;
    }
    if (!start.ArgumentError)
        start.Settings = ReadSettingsOrLog(places.SettingsFile, log);
    return start;
}

std::optional<TSettings> ReadSettingsOrLog(const QString& fileName, TRunLog& log)
{
    if (!QFileInfo::exists(fileName)) {
        log.Add(fileName + QStringLiteral(" not found"), TLineKind::Error);
        return std::nullopt;
    }
    try {
        TSettings settings = ReadSettings(TMemIniFile(fileName, TIniEncoding::UTF8, SettingsFileMaxBytes));
        // Said where cron and the journal see it; the run goes ahead.
        if (const QString warning = ExposedPasswordWarning(fileName, settings.Connection.Password); !warning.isEmpty())
            PrintOnStandardError(QStringLiteral("tvlistor: ") + warning);
        return settings;
    } catch (const std::exception& e) {
        log.Add(ErrorLine(e), TLineKind::Error);
        return std::nullopt;
    }
}

TRunLogSave SaveRunLog(const TRunLog& log, const QString& fileName)
{
    TRunLogSave saved;
    try {
        const QByteArray text = log.Texts().join(CrLf).toUtf8();
        WriteFileAtomically(fileName, Utf8Bom + text + (text.isEmpty() ? QByteArray() : CrLf.toUtf8()));
        return saved;
    } catch (const std::exception& e) {
        saved.ErrorLines.append(ErrorLine(e));
    }
    if (const QString reason = RemoveEarlierLog(fileName); !reason.isEmpty()) {
        saved.ErrorLines.append(
            ErrorLine(EInOutError(QStringLiteral("Cannot remove the earlier run log \"%1\". %2").arg(fileName, reason))));
        saved.EarlierLogLeft = true;
    }
    return saved;
}

TSettingsOption TakeSettingsOption(int argc, char** argv)
{
    if (argc < 2)
        return {};
    const QString first = QFile::decodeName(argv[1]);
    if (first == QStringLiteral("--settings")) {
        if (argc < 3 || argv[2][0] == '\0')
            return {-1, {}};
        return {2, QFile::decodeName(argv[2])};
    }
    const QString joined = QStringLiteral("--settings=");
    if (!first.startsWith(joined))
        return {};
    if (first.size() == joined.size())
        return {-1, {}};
    return {1, first.mid(joined.size())};
}

QString MisplacedOption(const QStringList& arguments)
{
    // --list-channels and --playlist take --force and their files; every other option goes alone.
    const bool listChannels = arguments.value(0) == QStringLiteral("--list-channels") || arguments.value(0) == QStringLiteral("--playlist");
    // A grab's destination is the run's to refuse, with its run log; what follows is no option.
    const qsizetype optionPlaces = listChannels ? arguments.size() : std::min<qsizetype>(arguments.size(), 1);
    for (qsizetype i = 0; i < optionPlaces; ++i) {
        const QString& argument = arguments[i];
        const bool option = argument.startsWith(QStringLiteral("--"));
        const bool alone = arguments.size() == 1
            && (argument == QStringLiteral("--help") || argument == QStringLiteral("--version"));
        const bool listing = listChannels && (i == 0 || argument == QStringLiteral("--force"));
        if (option && !alone && !listing)
            return argument;
    }
    return {};
}
