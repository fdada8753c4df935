#include "app/WindowLoader.h"

#include "base/RunLog.h"

#include <QFile>

#include <dlfcn.h>

namespace {

const QString moduleName = QStringLiteral("tvlistor-window.so");

} // namespace

QString WindowModuleFile(const TProgramPlaces& places)
{
    // Always a full path: a bare name would send dlopen down the library search path.
    return places.Installed ? places.ProgramFolder + QStringLiteral(TVLISTOR_MODULE_DIR_FROM_BIN "/") + moduleName
                            : places.ProgramFolder + moduleName;
}

int RunWindowModule(int& argc, char** argv, const TProgramPlaces& places, const THttpOptions& http)
{
    const QByteArray file = QFile::encodeName(WindowModuleFile(places));
    // Never unloaded: the window's objects and Qt's hold on them last until the process ends.
    void* module = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    void* entry = module ? dlsym(module, RunWindowSymbol) : nullptr;
    if (!entry) {
        PrintOnStandardError(QStringLiteral("tvlistor: the window cannot be shown: ") + QString::fromLocal8Bit(dlerror()));
        return 1;
    }
    return reinterpret_cast<TRunWindow*>(entry)(argc, argv, places, http);
}
