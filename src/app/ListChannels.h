#pragma once

#include "base/MemIniFile.h"

#include <QByteArray>
#include <QStringList>

class TChannelManager;
struct THttpOptions;
struct TProgramPlaces;

// A grab file of every channel of a loaded manager, favourites first.
struct TChannelList {
    TMemIniFile GrabFile;
    qsizetype Channels = 0;
    qsizetype Favourites = 0;
};
TChannelList EveryChannel(TChannelManager& manager);

// Writes to standard output; a terminal is shown the server's texts with their control characters
// escaped, a pipe or file gets the bytes. Raises EInOutError when the bytes cannot be written.
void WriteToStandardOutput(QByteArray bytes);

// tvlistor --list-channels [FILE]: fetches the favourites and the channel list of the settings
// file's server, as the window does, and writes a grab file of every channel, favourites first, to
// FILE (named as a grab file is on the command line) or to standard output. Errors go to standard
// error as for a grab; returns the exit code, 0 only when the grab file was written. SIGTERM,
// SIGINT, SIGQUIT and SIGHUP end it at once, leaving no half-written file.
int RunListChannels(const QStringList& arguments, const TProgramPlaces& places, const THttpOptions& http);

// tvlistor --playlist [--force] FILE [GRABFILE]: fetches the settings file's channel list and writes
// an M3U playlist of GRABFILE's channels in its order (of every channel, as --list-channels lists
// them, without GRABFILE) to FILE, whose tvg-id values are the guide's channel ids. Keys the server
// no longer lists are warned about and left out; a playlist with the server's password in its
// addresses is readable by its owner only. Returns the exit code, 0 only when FILE was written.
// Signals end it as they end --list-channels.
int RunPlaylist(const QStringList& arguments, const TProgramPlaces& places, const THttpOptions& http);
