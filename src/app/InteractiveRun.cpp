#include "app/InteractiveRun.h"

#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/StopSignals.h"
#include "base/Globals.h"
#include "base/ProgramFiles.h"
#include "base/Settings.h"
#include "ui/ErrorBox.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QTimer>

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
    SetErrorBox(ShowErrorBox);
    TfrmMain frmMain;
    ParseCommandLine({});
    if (!FatalError) {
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
        // Once per run, over the window, which writes the file back readable by its owner alone.
        if (const QString warning = ExposedPasswordWarning(SettingsFileName(), Password); !warning.isEmpty())
            QTimer::singleShot(0, &frmMain, [warning] { ShowInfo(warning); });
        QApplication::exec();
        // Every window hands its geometry over before the settings are written.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    }
    FinishRun();
    return 0;
}
