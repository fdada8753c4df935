#include "app/InteractiveRun.h"

#include "app/SingleInstance.h"
#include "app/StopSignals.h"
#include "app/WindowStartup.h"
#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"
#include "epg/Genres.h"
#include "ui/ErrorBox.h"
#include "ui/GrabFileDocument.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

void RunMainWindow(TWindowFaceSettings& settings, const TProgramPlaces& places, const TMemIniFile& genres,
                   const QString& exposedPassword, TfrmMain*& shown)
{
    TGrabFileDocument document;
    TfrmMain frmMain(document, genres, settings.Shared, settings.Places, places);
    shown = &frmMain;
    const auto gone = qScopeGuard([&shown] { shown = nullptr; });
    TWindowStartup startup(frmMain, settings.Shared.Connection, settings.Places);
    const auto secondInstances = WatchForSecondInstances([&frmMain] {
        frmMain.setWindowState(frmMain.windowState() & ~Qt::WindowMinimized);
        frmMain.raise();
        frmMain.activateWindow();
    });
    // The main window ends the program, whatever other window is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    // exit(), not quit(): quit() would close every window once more, asking the close question again.
    const auto end = [] { QCoreApplication::exit(0); };
    QObject::connect(&frmMain, &TfrmMain::Terminate, qApp, end);
    QObject::connect(&startup, &TWindowStartup::Cancelled, qApp, end);
    frmMain.show();
    // Once per run, over the window, which writes the file back readable by its owner alone.
    if (!exposedPassword.isEmpty())
        QTimer::singleShot(0, &frmMain, [&exposedPassword] { ShowInfo(exposedPassword); });
    startup.Start();
    QApplication::exec();
    // Every window hands its geometry over before the settings are written.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
}

} // namespace

TWindowFaceSettings ReadWindowFaceSettings(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return {};
    const TMemIniFile file(fileName, TIniEncoding::UTF8);
    return {ReadSettings(file), ReadWindowPlaces(file)};
}

void WriteWindowFaceSettings(const QString& fileName, const TWindowFaceSettings& settings)
{
    CreateSettingsFolders(fileName);
    TMemIniFile file(fileName, TIniEncoding::UTF8);
    WriteSettings(file, settings.Shared);
    WriteWindowPlaces(file, settings.Places);
    // It holds the password: readable by its owner only.
    file.UpdateFile(TFileAccess::OwnerOnly);
}

namespace {

// A second window program of the same user and display brings the first one forward and says so;
// a message box only where a window system shows it (not for the offscreen platform, nor without a
// display, where even starting the application object would fail).
int TellFirstInstanceIsRunning(int& argc, char** argv)
{
    const QString text = QStringLiteral("Tvlistor is already running for this user and display.");
    std::fprintf(stderr, "tvlistor: %s\n", text.toLocal8Bit().constData());
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (display && !platform.startsWith("offscreen") && !platform.startsWith("minimal")) {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tvlistor"));
        ShowInfo(text);
    }
    return 0;
}

} // namespace

int RunInteractive(int& argc, char** argv, const TProgramPlaces& places)
{
    if (!TakeSingleInstanceMarker())
        return TellFirstInstanceIsRunning(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tvlistor"));
    QApplication::setWindowIcon(SvgIcon(QStringLiteral("tvlistor")));
    return RunWindows(places);
}

int RunWindows(const TProgramPlaces& places)
{
    // From the start on, SIGTERM closes whatever is up as the user would, a start-up error box
    // included, and ends the main window without its question.
    TfrmMain* window = nullptr;
    const TStopSignals stopSignals([&window] {
        if (window)
            window->EndWithoutAsking();
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    std::optional<TWindowFaceSettings> settings;
    std::optional<TMemIniFile> genres;
    try {
        settings = ReadWindowFaceSettings(places.SettingsFile);
        // Read here, with the settings, so a bad genre file (not UTF-8, a folder of that name) ends
        // the start with the error box as a bad settings file does, never with an abort.
        genres.emplace(GenreFileName());
    } catch (const std::exception& e) {
        // Nothing is shown and nothing written: the file stays as the user left it.
        ShowErrorBox(ErrorLine(e));
        return 0;
    }
    const QString exposedPassword = ExposedPasswordWarning(places.SettingsFile, settings->Shared.Connection.Password);
    RunMainWindow(*settings, places, *genres, exposedPassword, window);
    try {
        WriteWindowFaceSettings(places.SettingsFile, *settings);
    } catch (const std::exception& e) {
        ShowErrorBox(ErrorLine(e));
    }
    return 0;
}
