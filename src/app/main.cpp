#include "app/CommandLine.h"
#include "app/GrabberRun.h"
#include "app/ListChannels.h"
#include "app/UnattendedRun.h"
#include "app/Usage.h"
#include "app/WindowLoader.h"
#include "base/ProgramFiles.h"
#include "base/RunLog.h"
#include "base/Version.h"
#include "server/HttpGet.h"

#include "BuildId.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    const TSettingsOption settingsOption = TakeSettingsOption(argc, argv);
    if (settingsOption.Arguments < 0) {
        std::fprintf(stderr, "tvlistor: --settings needs a FILE.\n\n%s", UsageText);
        return 1;
    }
    // Without arguments the window face; the unattended one never loads a window system.
    const bool grabber = IsGrabberCall(argc, argv);
    const bool window = argc - settingsOption.Arguments <= 1 && !grabber;
    // Resolved once, before any face starts: the window never reads the service's settings file.
    const TProgramPlaces places = ResolveProgramPlaces(
        {.SettingsOverride = settingsOption.FileName, .SystemSettingsAllowed = !window && !grabber});
    // Read here and nowhere else: every request of the run is bounded and proxied alike.
    const THttpOptions http = THttpOptions::FromEnvironment();
    if (window)
        return RunWindowModule(argc, argv, places, http, TVLISTOR_BUILD_ID);
    if (grabber)
        SilenceQtMessages();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tvlistor"));
    const QStringList arguments = QCoreApplication::arguments().mid(1 + settingsOption.Arguments);
    if (grabber)
        return RunGrabber(arguments.value(0) == QStringLiteral("--grabber") ? arguments.mid(1) : arguments, places, http,
                          settingsOption.Arguments > 0);

    if (const QString option = MisplacedOption(arguments); !option.isEmpty()) {
        PrintOnStandardError(QStringLiteral("tvlistor: %1 is not an option here.").arg(option));
        std::fprintf(stderr, "\n%s", UsageText);
        return 1;
    }
    if (arguments == QStringList{QStringLiteral("-h")} || arguments == QStringList{QStringLiteral("--help")}) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (arguments == QStringList{QStringLiteral("--version")}) {
        std::printf("Tvlistor %s\n", ProgramVersion.toUtf8().constData());
        return 0;
    }
    if (arguments.value(0) == QStringLiteral("--list-channels"))
        return RunListChannels(arguments.mid(1), places, http);
    if (arguments.value(0) == QStringLiteral("--playlist"))
        return RunPlaylist(arguments.mid(1), places, http);
    return RunUnattended(arguments, places, http);
}
