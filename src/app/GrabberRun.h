#pragma once

#include "epg/OwnFiles.h"

#include <QString>
#include <QStringList>

#include <exception>
struct THttpOptions;
struct TProgramPlaces;

// Whether the program was called as the grabber: by that name, or with --grabber first.
bool IsGrabberCall(int argc, char* argv[]);

// Keeps Qt's own warnings (a locale that is not UTF-8, for one) off standard error, where a
// grabber writes nothing but its one failure line, or nothing at all with --quiet. Call it before
// the application object exists.
void SilenceQtMessages();

// The XMLTV grabber face (arguments without the program's name and without --grabber): the
// options of XMLTV's baseline and manualconfig capabilities. Returns the exit code; a failure is
// one line on standard error. Writes nothing but the configuration file and --output.
// --config-file may name a grab file instead: the server is then the settings file's (the one
// --settings named, when settingsGiven), so a service grabs the guide of the window's channels.
int RunGrabber(const QStringList& arguments, const TProgramPlaces& places, const THttpOptions& http, bool settingsGiven);
