#include "app/InteractiveRun.h"

#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/StopSignals.h"
#include "app/WindowStartup.h"
#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "epg/Genres.h"
#include "ui/ErrorBox.h"
#include "ui/GrabFileDocument.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QScopeGuard>

#include <optional>

namespace {

// Read where every other start-up error is handled, so a bad genre file (not UTF-8, a folder of
// that name) ends the run with the error box, never with an uncaught exception.
std::optional<TMemIniFile> ReadGenreFile()
{
    try {
        return TMemIniFile(GenreFileName());
    } catch (const std::exception& e) {
        FatalError = true;
        ReportError(e);
        return std::nullopt;
    }
}

void RunMainWindow(const TMemIniFile& genres, TfrmMain*& shown)
{
    TGrabFileDocument document;
    TfrmMain frmMain(document, genres);
    shown = &frmMain;
    const auto gone = qScopeGuard([&shown] { shown = nullptr; });
    TWindowStartup startup(frmMain);
    // The main window ends the program, whatever other window is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    // exit(), not quit(): quit() would close every window once more, asking the close question again.
    const auto end = [] { QCoreApplication::exit(0); };
    QObject::connect(&frmMain, &TfrmMain::Terminate, qApp, end);
    QObject::connect(&startup, &TWindowStartup::Cancelled, qApp, end);
    frmMain.show();
    startup.Start();
    QApplication::exec();
    // Every window hands its geometry over before the settings are written.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
}

} // namespace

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
    // From the start on, SIGTERM closes whatever is up as the user would, a start-up error box
    // included, and ends the main window without its question.
    TfrmMain* window = nullptr;
    const TStopSignals stopSignals([&window] {
        if (window)
            window->EndWithoutAsking();
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    ParseCommandLine({});
    if (!FatalError) {
        if (const std::optional<TMemIniFile> genres = ReadGenreFile())
            RunMainWindow(*genres, window);
    }
    FinishRun();
    return 0;
}
