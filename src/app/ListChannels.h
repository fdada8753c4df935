#pragma once

#include <QStringList>

// tvlistor --list-channels [FILE]: fetches the favourites and the channel list of the settings
// file's server, as the window does, and writes a grab file of every channel, favourites first, to
// FILE (named as a grab file is on the command line) or to standard output. Errors go to standard
// error as for a grab; returns the exit code, 0 only when the grab file was written.
int RunListChannels(const QStringList& arguments);
