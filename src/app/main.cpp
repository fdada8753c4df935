#include "base/Globals.h"
#include "app/CommandLine.h"
#include "app/GrabberRun.h"
#include "app/ListChannels.h"
#include "app/InteractiveRun.h"
#include "app/UnattendedRun.h"
#include "app/Usage.h"
#include "base/ProgramFiles.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    const int settingsArguments = TakeSettingsOption(argc, argv);
    if (settingsArguments < 0) {
        std::fprintf(stderr, "tvlistor: --settings needs a FILE.\n\n%s", UsageText);
        return 1;
    }
    // Without arguments the window face; the unattended one never loads a window system.
    const bool grabber = IsGrabberCall(argc, argv);
    if (argc - settingsArguments <= 1 && !grabber)
        return RunInteractive(argc, argv);
    if (grabber)
        SilenceQtMessages();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tvlistor"));
    const QStringList arguments = QCoreApplication::arguments().mid(1 + settingsArguments);
    if (grabber)
        return RunGrabber(arguments.value(0) == QStringLiteral("--grabber") ? arguments.mid(1) : arguments);
    AllowSystemSettingsFile();

    if (arguments == QStringList{QStringLiteral("-h")} || arguments == QStringList{QStringLiteral("--help")}) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (arguments == QStringList{QStringLiteral("--version")}) {
        std::printf("Tvlistor %s\n", ProgramVersion.toUtf8().constData());
        return 0;
    }
    if (arguments.value(0) == QStringLiteral("--list-channels"))
        return RunListChannels(arguments.mid(1));
    if (arguments.value(0) == QStringLiteral("--playlist"))
        return RunPlaylist(arguments.mid(1));
    return RunUnattended(arguments);
}
