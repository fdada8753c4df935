#include "app/WindowStartup.h"

#include "channels/ChannelListLoad.h"
#include "server/VersionProbe.h"
#include "ui/ErrorBox.h"
#include "ui/GrabFileDocument.h"
#include "ui/MainWindow.h"
#include "ui/Options.h"
#include "ui/Prompts.h"

#include <memory>

TWindowStartup::TWindowStartup(TfrmMain& window, TConnection& connection, const TWindowPlaces& places, QObject* parent)
    : QObject(parent), FWindow(window), FConnection(connection), FPlaces(places)
{
}

void TWindowStartup::Start() { QMetaObject::invokeMethod(this, &TWindowStartup::Probe, Qt::QueuedConnection); }

void TWindowStartup::Probe()
{
    FRunner.Run(
        [this, connection = FConnection, &http = FWindow.Http()](const TRequestRunner::TRequest& request) {
            QString failure;
            const bool answered = ServerVersionProbe(connection, http, request.StopFlag(), &failure);
            request.Deliver([this, answered, failure] {
                FProbeFailure = failure;
                ProbeAnswered(answered);
            });
        },
        // The probe raises nothing.
        [](const std::exception&) {});
}

void TWindowStartup::ProbeAnswered(bool answered)
{
    if (answered) {
        LoadChannelList();
        return;
    }
    QMetaObject::invokeMethod(this, &TWindowStartup::AskForSettings, Qt::QueuedConnection);
    // Beside the settings dialog, whose modal run shows it.
    ReopenCategoryWindow();
}

void TWindowStartup::AskForSettings()
{
    // Closed in the meantime: the program is ending.
    if (!FWindow.isVisible())
        return;
    // The address without the password: the dialog shows it.
    const QString why = tr("Could not reach the media server at %1: %2. Correct the settings below, then press Test Connection.")
                            .arg(BuildBaseURL(FConnection.UserName, {}, FConnection.IP, FConnection.Port), FProbeFailure);
    if (TfrmOptions::Execute(&FWindow, FConnection, FWindow.Http(), why))
        LoadChannelList();
    else
        emit Cancelled();
}

void TWindowStartup::LoadChannelList()
{
    FWindow.UpdateCaption();
    TGrabFileDocument& document = FWindow.Document();
    FRunner.Run(
        [this, &document, baseUrl = FConnection.BaseURL(), &http = FWindow.Http()](const TRequestRunner::TRequest& request) {
            auto loaded = std::make_shared<TChannelManager>();
            const QStringList warnings = ::LoadChannelList(*loaded, baseUrl, http, request.StopFlag());
            request.Deliver([this, &document, loaded, warnings] {
                document.ReplaceChannels(*loaded);
                ReopenCategoryWindow();
                emit Finished();
                if (!warnings.isEmpty())
                    ShowInfo(warnings.join(u'\n'));
            });
        },
        [this, &document](const std::exception& error) {
            // What a broken list handed over so far is not shown, so it is not kept either.
            document.ClearChannels();
            ShowCommandError(error, FWindow.ProgramPlaces().SettingsFile);
            ReopenCategoryWindow();
            emit Finished();
        });
}

void TWindowStartup::ReopenCategoryWindow()
{
    if (!FPlaces.CheckCategoriesVisible)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FWindow.isVisible())
                FWindow.ShowCategoryWindow();
        },
        Qt::QueuedConnection);
}
