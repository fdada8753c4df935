#include "app/CommandLine.h"

#include "base/AtomicFile.h"
#include "base/Globals.h"
#include "base/IntegerText.h"
#include "base/Settings.h"

#include <QFileInfo>

namespace {

TDMSGetEPG EPGTypeArgument(const QStringList& arguments)
{
    if (arguments.size() != 3)
        return deDVB;
    const int value = ParseDecimalInt32(arguments[2]).value_or(0);
    return value >= deDVB && value <= deExtern ? static_cast<TDMSGetEPG>(value) : deDVB;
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
            if (!QFileInfo(GrabFileName).isFile()) {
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
    try {
        const QByteArray text = RunLog.value().join(QStringLiteral("\r\n")).toUtf8();
        WriteFileAtomically(RunLogFileName(), QByteArray("\xEF\xBB\xBF") + text + (text.isEmpty() ? "" : "\r\n"));
    } catch (const std::exception&) {
        // A log that cannot be written cannot report that either; the exit code still tells.
    }
    RunLog.reset();
}
