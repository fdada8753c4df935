// The window module's entry and build id, the two symbols it shows the executable.

#include "app/InteractiveRun.h"
#include "app/WindowLoader.h"
#include "base/RunLog.h"

#include "BuildId.h"

#include <cstring>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) const char TvlistorBuildId[] = TVLISTOR_BUILD_ID;

extern "C" __attribute__((visibility("default"))) int TvlistorRunWindow(const char* programBuildId, int& argc,
                                                                         char** argv, const TProgramPlaces& places,
                                                                         const THttpOptions& http)
{
    // A program of another build may lay out places and http otherwise: neither is read then.
    if (std::strcmp(programBuildId, TvlistorBuildId) != 0) {
        PrintOnStandardError(ForeignBuildRefusal(QStringLiteral("tvlistor-window.so"), QString::fromLatin1(programBuildId),
                                                 QString::fromLatin1(TvlistorBuildId)));
        return 1;
    }
    return RunInteractive(argc, argv, places, http);
}

static_assert(std::is_same_v<decltype(TvlistorRunWindow), TRunWindow>, "the loader calls the entry by this type");
