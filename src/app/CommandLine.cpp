#include "app/CommandLine.h"

#include "base/AtomicFile.h"
#include "base/Globals.h"
#include "base/IntegerText.h"
#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"
#include "base/Settings.h"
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
// swapped arguments, the grab file named twice, a grab file that lists nothing to grab.
void CheckGrabAgainstDestination()
{
    if (GrabEntries(TMemIniFile(GrabFileName, TIniEncoding::UTF8)).isEmpty()) {
        AddRunLogLine(GrabFileName + QStringLiteral("  HOLDS NO [Channels] ENTRY ERROR!!!!"));
        FatalError = true;
    }
    const struct {
        QString file;
        QString line;
    } kept[] = {
        {GrabFileName, QStringLiteral("DESTINATION FILE WOULD OVERWRITE THE GRAB FILE ERROR!!!!!")},
        {RunLogFileName(), QStringLiteral("DESTINATION FILE WOULD OVERWRITE THE RUN LOG ERROR!!!!!")},
    };
    for (const auto& k : kept) {
        if (SameFile(DestFileName, k.file) || SameFile(DestFileName + QStringLiteral(".writing"), k.file)) {
            AddRunLogLine(k.line);
            FatalError = true;
        }
    }
}

} // namespace

void ParseCommandLine(const QStringList& arguments)
{
    Unattended = !arguments.isEmpty();
    if (Unattended) {
        try {
            RunLog.emplace();
            GrabFileName = ExpandToProgramFolder(arguments[0]);
            AddRunLogLine(QStringLiteral("GrabFile: ") + GrabFileName);
            const bool grabFileFound = QFileInfo(GrabFileName).isFile();
            if (!grabFileFound) {
                AddRunLogLine(GrabFileName + QStringLiteral("  NOT FOUND ERROR!!!!"));
                FatalError = true;
            }
            const QString destination = arguments.value(1);
            DestFileName = ExpandToProgramFolder(destination);
            AddRunLogLine(QStringLiteral("DestFile: ") + DestFileName);
            if (destination.isEmpty()) {
                AddRunLogLine(QStringLiteral("NO DESTINATION FILE NAME ERROR!!!!!"));
                FatalError = true;
            }
            CommandLineEPGType = EPGTypeArgument(arguments);
            AddRunLogLine(QStringLiteral("Grab type: ") + EPGTypeNames[CommandLineEPGType]);
            if (grabFileFound && !destination.isEmpty())
                CheckGrabAgainstDestination();
        } catch (const std::exception& e) {
            FatalError = true;
            ReportError(e);
        }
        if (FatalError)
            return;
    }
    LoadSettings();
}

QString RunLogFileName() { return GrabFileName + QStringLiteral(".LOG"); }

void FinishRun()
{
    if (!Unattended) {
        try {
            SaveSettings();
        } catch (const std::exception& e) {
            ReportError(e);
        }
        return;
    }
    SaveRunLog();
    RunLog.reset();
}

void SaveRunLog()
{
    try {
        const QByteArray text = RunLog.value().join(CrLf).toUtf8();
        WriteFileAtomically(RunLogFileName(), Utf8Bom + text + (text.isEmpty() ? QByteArray() : CrLf.toUtf8()));
    } catch (const std::exception&) {
        // A log that cannot be written cannot report that either; the exit code still tells.
    }
}

int TakeSettingsOption(int argc, char** argv)
{
    if (argc < 2)
        return 0;
    const QString first = QFile::decodeName(argv[1]);
    if (first == QStringLiteral("--settings")) {
        if (argc < 3 || argv[2][0] == '\0')
            return -1;
        SetSettingsFileOverride(QFile::decodeName(argv[2]));
        return 2;
    }
    const QString joined = QStringLiteral("--settings=");
    if (!first.startsWith(joined))
        return 0;
    if (first.size() == joined.size())
        return -1;
    SetSettingsFileOverride(first.mid(joined.size()));
    return 1;
}
