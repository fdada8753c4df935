#include "app/InteractiveRun.h"

#include "app/SingleInstance.h"
#include "app/StopSignals.h"
#include "app/WindowStartup.h"
#include "base/AtomicFile.h"
#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"
#include "epg/Genres.h"
#include "ui/ErrorBox.h"
#include "ui/GrabFileDocument.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <utility>
#include <sys/file.h>
#include <unistd.h>

namespace {

void RunMainWindow(TWindowFaceSettings& settings, const TProgramPlaces& places, const THttpOptions& http,
                   const TMemIniFile& genres, const QString& exposedPassword, TfrmMain*& shown)
{
    TGrabFileDocument document;
    TfrmMain frmMain(document, genres, settings.Shared, settings.Places, places, http);
    shown = &frmMain;
    const auto gone = qScopeGuard([&shown] { shown = nullptr; });
    TWindowStartup startup(frmMain, settings.Shared.Connection, settings.Places);
    bool ending = false;
    const auto secondInstances = WatchForSecondInstances([&frmMain, &ending](const std::string& activationToken) {
        if (ending)
            return false;
        // On Wayland only a token from the compositor lets a window come forward; Qt's xdg-shell
        // takes it from the environment when the window asks to be activated.
        if (!activationToken.empty())
            qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
        frmMain.setWindowState(frmMain.windowState() & ~Qt::WindowMinimized);
        frmMain.show();
        frmMain.raise();
        frmMain.activateWindow();
        return true;
    });
    // The main window ends the program, whatever other window is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    // exit(), not quit(): quit() would close every window once more, asking the close question again.
    const auto end = [&ending] {
        ending = true;
        QCoreApplication::exit(0);
    };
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
    const TMemIniFile file(fileName, TIniEncoding::UTF8, SettingsFileMaxBytes);
    TWindowFaceSettings settings{ReadSettings(file), ReadWindowPlaces(file), {}};
    for (const TIniLine& line : file.ReadSectionValues(SettingsSection))
        if (line.IsEntry)
            settings.KeysInFile.insert(line.Key.toCaseFolded());
    return settings;
}

namespace {

// The settings as the file holds them, to compare a session's end with its start key by key.
TMemIniFile SettingsDocument(const TWindowFaceSettings& settings)
{
    TMemIniFile document;
    WriteSettings(document, settings.Shared);
    WriteWindowPlaces(document, settings.Places);
    return document;
}

// Held while the settings file is read again and replaced, so that windows ending at once take
// turns. A lock that stays taken (a stopped process holds it) delays the write by a few seconds,
// never forever: the merge then goes ahead without it; once the system asks the program to end
// (hurry), by half a second at most.
class TSettingsFileLock {
public:
    TSettingsFileLock(const QString& fileName, const std::atomic<bool>* hurry)
        : FHandle(::open(QFile::encodeName(fileName + QStringLiteral(".lock")).constData(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
        QDeadlineTimer deadline(10000);
        bool hurried = false;
        while (FHandle >= 0 && ::flock(FHandle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK && !deadline.hasExpired()) {
            if (hurry && *hurry && !std::exchange(hurried, true))
                deadline = qMin(deadline, QDeadlineTimer(500));
            QThread::msleep(20);
        }
    }
    ~TSettingsFileLock()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    TSettingsFileLock(const TSettingsFileLock&) = delete;
    TSettingsFileLock& operator=(const TSettingsFileLock&) = delete;

private:
    int FHandle;
};

} // namespace

void WriteWindowFaceSettings(const QString& fileName, const TWindowFaceSettings& settings,
                             const TWindowFaceSettings& asRead, const std::atomic<bool>* hurry)
{
    CreateSettingsFolders(fileName);
    const TSettingsFileLock lock(fileName, hurry);
    // A dotfile manager's link keeps leading to the settings.
    TMemIniFile file(LinkedFile(fileName), TIniEncoding::UTF8, SettingsFileMaxBytes);
    const TMemIniFile before = SettingsDocument(asRead);
    for (const TIniLine& line : SettingsDocument(settings).ReadSectionValues(SettingsSection)) {
        const bool changed = line.Value != before.ReadString(SettingsSection, line.Key, QString());
        const bool neverThere = !file.ValueExists(SettingsSection, line.Key) && !asRead.KeysInFile.contains(line.Key.toCaseFolded());
        if (changed || neverThere)
            file.WriteString(SettingsSection, line.Key, line.Value);
    }
    // It holds the password: readable by its owner only.
    file.UpdateFile(TFileAccess::OwnerOnly);
}

namespace {

// A second window program of the same user and display has brought the first one forward; it says
// so and ends at once, with no box to wait on: a launcher's second start is done.
int TellFirstInstanceIsRunning()
{
    std::fprintf(stderr, "tvlistor: Tvlistor is already running for this user and display.\n");
    return 0;
}

} // namespace

int RunInteractive(int& argc, char** argv, const TProgramPlaces& places, const THttpOptions& http)
{
    if (!TakeSingleInstanceMarker())
        return TellFirstInstanceIsRunning();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tvlistor"));
    QApplication::setWindowIcon(SvgIcon(QStringLiteral("tvlistor")));
    const TTranslations translations(QLocale::system());
    return RunWindows(places, http);
}

int RunWindows(const TProgramPlaces& places, const THttpOptions& http)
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
        genres.emplace(GenreFileName(places));
    } catch (const std::exception& e) {
        // Nothing is shown and nothing written: the file stays as the user left it.
        ShowErrorBox(ErrorLine(e));
        return 0;
    }
    const QString exposedPassword = ExposedPasswordWarning(places.SettingsFile, settings->Shared.Connection.Password);
    const TWindowFaceSettings asRead = *settings;
    RunMainWindow(*settings, places, http, *genres, exposedPassword, window);
    // The settings are merged under a lock of their own: a window started now may come up.
    ReleaseSingleInstanceMarker();
    try {
        WriteWindowFaceSettings(places.SettingsFile, *settings, asRead, &stopSignals.Arrived());
    } catch (const std::exception& e) {
        ShowErrorBox(ErrorLine(e));
    }
    return 0;
}
