#include "app/CommandLine.h"

#include "base/AtomicFile.h"
#include "base/IntegerText.h"
#include "base/MemIniFile.h"
#include "base/RunLog.h"
#include "base/TextFormat.h"
#include "channels/GrabFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

TDMSGetEPG EPGTypeArgument(const QStringList& arguments)
{
    if (arguments.size() != 3)
        return deDVB;
    const int value = ParseDecimalInt32(arguments[2]).value_or(0);
    return value >= deDVB && value <= deExtern ? static_cast<TDMSGetEPG>(value) : deDVB;
}

// Whether two names reach one file: the same inode when both exist, otherwise the same name in the
// same folder once links are resolved (a run log not written yet).
bool SameFile(const QString& a, const QString& b)
{
    struct stat fileA {};
    struct stat fileB {};
    const bool aExists = ::stat(QFile::encodeName(a).constData(), &fileA) == 0;
    const bool bExists = ::stat(QFile::encodeName(b).constData(), &fileB) == 0;
    if (aExists || bExists)
        return aExists && bExists && fileA.st_dev == fileB.st_dev && fileA.st_ino == fileB.st_ino;
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    const QString folder = QFileInfo(infoA.absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && folder == QFileInfo(infoB.absolutePath()).canonicalFilePath()
        && infoA.fileName() == infoB.fileName();
}

// The careless user's mistakes that would destroy a file before anything else could stop them:
// swapped arguments, the grab file named twice, a grab file that lists nothing to grab. Returns
// whether one was found.
bool CheckGrabAgainstDestination(const TCommandLine& commandLine, TRunLog& log)
{
    bool wrong = false;
    if (GrabEntries(TMemIniFile(commandLine.GrabFileName, TIniEncoding::UTF8)).isEmpty()) {
        log.Add(commandLine.GrabFileName + QStringLiteral("  HOLDS NO [Channels] ENTRY ERROR!!!!"), TLineKind::Error);
        wrong = true;
    }
    const struct {
        QString file;
        QString line;
    } kept[] = {
        {commandLine.GrabFileName, QStringLiteral("DESTINATION FILE WOULD OVERWRITE THE GRAB FILE ERROR!!!!!")},
        {commandLine.RunLogFileName(), QStringLiteral("DESTINATION FILE WOULD OVERWRITE THE RUN LOG ERROR!!!!!")},
    };
    const QString& destination = commandLine.DestFileName;
    for (const auto& k : kept) {
        if (SameFile(destination, k.file) || SameFile(destination + QStringLiteral(".writing"), k.file)) {
            log.Add(k.line, TLineKind::Error);
            wrong = true;
        }
    }
    return wrong;
}

} // namespace

QString TCommandLine::RunLogFileName() const { return GrabFileName + QStringLiteral(".LOG"); }

TRunStart StartUnattendedRun(const QStringList& arguments, TRunLog& log)
{
    TRunStart start;
    TCommandLine& commandLine = start.CommandLine;
    try {
        commandLine.GrabFileName = ExpandToProgramFolder(arguments.value(0));
        log.Add(QStringLiteral("GrabFile: ") + commandLine.GrabFileName);
        const bool grabFileFound = QFileInfo(commandLine.GrabFileName).isFile();
        if (!grabFileFound) {
            log.Add(commandLine.GrabFileName + QStringLiteral("  NOT FOUND ERROR!!!!"), TLineKind::Error);
            start.ArgumentError = true;
        }
        const QString destination = arguments.value(1);
        commandLine.DestFileName = ExpandToProgramFolder(destination);
        log.Add(QStringLiteral("DestFile: ") + commandLine.DestFileName);
        if (destination.isEmpty()) {
            log.Add(QStringLiteral("NO DESTINATION FILE NAME ERROR!!!!!"), TLineKind::Error);
            start.ArgumentError = true;
        }
        commandLine.Kind = EPGTypeArgument(arguments);
        log.Add(QStringLiteral("Grab type: ") + EPGTypeNames[commandLine.Kind]);
        if (grabFileFound && !destination.isEmpty())
            start.ArgumentError = CheckGrabAgainstDestination(commandLine, log);
    } catch (const std::exception& e) {
        log.Add(ErrorLine(e), TLineKind::Error);
        return start;
    }
    if (!start.ArgumentError)
        start.Settings = ReadSettingsOrLog(log);
    return start;
}

std::optional<TSettings> ReadSettingsOrLog(TRunLog& log)
{
    const QString fileName = SettingsFileName();
    if (!QFileInfo::exists(fileName)) {
        log.Add(fileName + QStringLiteral(" not found"), TLineKind::Error);
        return std::nullopt;
    }
    try {
        return ReadSettings(TMemIniFile(fileName, TIniEncoding::UTF8));
    } catch (const std::exception& e) {
        log.Add(ErrorLine(e), TLineKind::Error);
        return std::nullopt;
    }
}

void SaveRunLog(const TRunLog& log, const QString& fileName)
{
    try {
        const QByteArray text = log.Texts().join(CrLf).toUtf8();
        WriteFileAtomically(fileName, Utf8Bom + text + (text.isEmpty() ? QByteArray() : CrLf.toUtf8()));
    } catch (const std::exception&) {
        // A log that cannot be written cannot report that either; the exit code still tells.
    }
}
