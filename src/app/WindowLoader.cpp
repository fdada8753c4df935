#include "app/WindowLoader.h"

#include "base/RunLog.h"

#include <QFile>

#include <dlfcn.h>

#include <cstring>

QString ForeignBuildRefusal(const QString& moduleFile, const QString& programBuildId, const QString& moduleBuildId)
{
    return QStringLiteral("tvlistor: the window module %1 comes from another build than this program (module build %2, "
                          "program build %3): install the program and its module together.")
        .arg(moduleFile, moduleBuildId.isEmpty() ? QStringLiteral("unknown") : moduleBuildId, programBuildId);
}

int RunWindowModule(int& argc, char** argv, const TProgramPlaces& places, const THttpOptions& http, const char* buildId)
{
    const QString moduleFile = WindowModuleFileName(places);
    // Never unloaded: the window's objects and Qt's hold on them last until the process ends.
    void* module = dlopen(QFile::encodeName(moduleFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        PrintOnStandardError(QStringLiteral("tvlistor: the window cannot be shown: ") + QString::fromLocal8Bit(dlerror()));
        return 1;
    }
    // Another build's entry may take other arguments: it is never called.
    const auto* moduleBuildId = static_cast<const char*>(dlsym(module, BuildIdSymbol));
    const QString moduleId = moduleBuildId ? QString::fromLatin1(moduleBuildId, static_cast<qsizetype>(::strnlen(moduleBuildId, 64)))
                                           : QString();
    if (moduleId != QLatin1StringView(buildId)) {
        PrintOnStandardError(ForeignBuildRefusal(moduleFile, QString::fromLatin1(buildId), moduleId));
        return 1;
    }
    void* entry = dlsym(module, RunWindowSymbol);
    if (!entry) {
        PrintOnStandardError(QStringLiteral("tvlistor: the window cannot be shown: ") + QString::fromLocal8Bit(dlerror()));
        return 1;
    }
    return reinterpret_cast<TRunWindow*>(entry)(buildId, argc, argv, places, http);
}
