#include "app/InteractiveRun.h"

#include "app/SingleInstance.h"
#include "app/StopSignals.h"
#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "ui/ErrorBox.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QFileInfo>

#include <optional>

TWindowFaceSettings ReadWindowFaceSettings(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return {};
    const TMemIniFile file(fileName, TIniEncoding::UTF8);
    return {ReadSettings(file), ReadWindowPlaces(file)};
}

void WriteWindowFaceSettings(const QString& fileName, const TWindowFaceSettings& settings)
{
    TMemIniFile file(fileName, TIniEncoding::UTF8);
    WriteSettings(file, settings.Shared);
    WriteWindowPlaces(file, settings.Places);
    // It holds the password: readable by its owner only.
    file.UpdateFile(TFileAccess::OwnerOnly);
}

int RunInteractive(int& argc, char** argv)
{
    if (!TakeSingleInstanceMarker())
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tvlistor"));
    QApplication::setWindowIcon(SvgIcon(QStringLiteral("tvlistor")));
    return RunWindows();
}

int RunWindows()
{
    std::optional<TWindowFaceSettings> settings;
    try {
        settings = ReadWindowFaceSettings(SettingsFileName());
    } catch (const std::exception& e) {
        // Nothing is shown and nothing written: the file stays as the user left it.
        ShowErrorBox(ErrorLine(e));
        return 0;
    }
    {
        TfrmMain frmMain(settings->Shared, settings->Places);
        // The main window ends the program, whatever other window is still open.
        QApplication::setQuitOnLastWindowClosed(false);
        // exit(), not quit(): quit() would close every window once more, asking the close question again.
        QObject::connect(&frmMain, &TfrmMain::Terminate, qApp, [] { QCoreApplication::exit(0); });
        const TStopSignals stopSignals([&frmMain] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
            frmMain.close();
        });
        frmMain.show();
        QApplication::exec();
        // Every window hands its geometry over before the settings are written.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    }
    try {
        WriteWindowFaceSettings(SettingsFileName(), *settings);
    } catch (const std::exception& e) {
        ShowErrorBox(ErrorLine(e));
    }
    return 0;
}
