// The window module's entry, the one symbol it shows the executable.

#include "app/InteractiveRun.h"
#include "app/WindowLoader.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int TvlistorRunWindow(int& argc, char** argv,
                                                                         const TProgramPlaces& places,
                                                                         const THttpOptions& http)
{
    return RunInteractive(argc, argv, places, http);
}

static_assert(std::is_same_v<decltype(TvlistorRunWindow), TRunWindow>, "the loader calls the entry by this type");
