#pragma once

#include "base/ProgramFiles.h"

#include <QString>

struct THttpOptions;

// The window face lives in a module of its own, loaded only when a window is to be shown, so that
// the faces nobody watches never load the widget libraries. The module's one entry,
// RunWindowSymbol, is RunInteractive; it takes the program's build id first. The module shows its
// own id as BuildIdSymbol. A module and a program of different builds may differ in every
// structure they pass, so each refuses the other before anything else.
using TRunWindow = int(const char* programBuildId, int& argc, char** argv, const TProgramPlaces& places,
                       const THttpOptions& http);
inline constexpr char RunWindowSymbol[] = "TvlistorRunWindow";
inline constexpr char BuildIdSymbol[] = "TvlistorBuildId";

// The line on standard error when the program and the module file come from different builds.
QString ForeignBuildRefusal(const QString& moduleFile, const QString& programBuildId, const QString& moduleBuildId);

// Loads the module and runs the window face in it; says why on stderr and returns 1 when the
// module cannot be loaded or comes from another build than buildId.
int RunWindowModule(int& argc, char** argv, const TProgramPlaces& places, const THttpOptions& http, const char* buildId);
