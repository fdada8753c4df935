#include "base/Globals.h"
#include "app/ListChannels.h"
#include "app/UnattendedRun.h"
#include "app/Usage.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tvlistor"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);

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
    if (arguments.isEmpty()) {
        std::fputs("tvlistor: the window program is not part of this build.\n\n", stderr);
        std::fputs(UsageText, stderr);
        return 2;
    }
    return RunUnattended(arguments);
}
