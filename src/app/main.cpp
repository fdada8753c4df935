#include "base/Globals.h"
#include "app/InteractiveRun.h"
#include "app/UnattendedRun.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char usage[] =
    "Usage: tvlistor GRABFILE DESTFILE [0|1|2]\n"
    "       tvlistor            (the window program)\n"
    "\n"
    "Grabs the EPG of the channels listed in GRABFILE from the DVBViewer Media Server named in\n"
    "tvlistor.ini (beside the executable) and writes it as one XMLTV file DESTFILE.\n"
    "The third argument selects the EPG kind: 0 DVB (default), 1 MHW, 2 Extern.\n"
    "A name without a folder is taken from the program's folder.\n"
    "The run log is written to GRABFILE.LOG. Exit code 0 when the grab succeeded, 1 otherwise.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

} // namespace

int main(int argc, char* argv[])
{
    // Without arguments the window face; the unattended one never loads a window system.
    if (argc <= 1)
        return RunInteractive(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tvlistor"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    if (arguments == QStringList{QStringLiteral("-h")} || arguments == QStringList{QStringLiteral("--help")}) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arguments == QStringList{QStringLiteral("--version")}) {
        std::printf("Tvlistor %s\n", ProgramVersion.toUtf8().constData());
        return 0;
    }
    return RunUnattended(arguments);
}
