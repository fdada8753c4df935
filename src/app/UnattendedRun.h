#pragma once

#include <QStringList>

struct THttpOptions;
struct TProgramPlaces;

// The unattended face: checks the arguments, runs one grab on a worker thread while the event loop
// runs, writes the run log and returns the exit code: 0 only for a run that ended in "Success!".
// SIGTERM, SIGINT, SIGQUIT and SIGHUP cancel the grab after its current channel, like the dialog's Cancel.
int RunUnattended(const QStringList& arguments, const TProgramPlaces& places, const THttpOptions& http);
