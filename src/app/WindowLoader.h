#pragma once

#include "base/ProgramFiles.h"

#include <QString>

struct THttpOptions;

// The window face lives in a module of its own, loaded only when a window is to be shown, so that
// the faces nobody watches never load the widget libraries. The module's one entry,
// RunWindowSymbol, is RunInteractive.
using TRunWindow = int(int& argc, char** argv, const TProgramPlaces& places, const THttpOptions& http);
inline constexpr char RunWindowSymbol[] = "TvlistorRunWindow";

// The module's file: in the program's module folder of an installed layout, else beside the
// executable.
QString WindowModuleFile(const TProgramPlaces& places);

// Loads the module and runs the window face in it; says why on stderr and returns 1 when the
// module cannot be loaded.
int RunWindowModule(int& argc, char** argv, const TProgramPlaces& places, const THttpOptions& http);
