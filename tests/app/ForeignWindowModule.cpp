// A window module of another build: its id differs and its entry takes other arguments, so the
// program must never call it.

#include <cstdio>

extern "C" __attribute__((visibility("default"))) const char TvlistorBuildId[] = "another-build";

extern "C" __attribute__((visibility("default"))) int TvlistorRunWindow()
{
    std::puts("the foreign module ran");
    return 0;
}
