#pragma once

#include "channels/ChannelLook.h"
#include "channels/GrabFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TChannelManager;
class TDVBVChannel;
struct TConnection;

// A channel of a playlist: the grab-file key the guide knows it by, and the server's channel.
struct TPlaylistChannel {
    QString Key;
    const TDVBVChannel* Channel = nullptr;
    TChannelLook Look{};
};

// The channels of grab-file entries in their order, each found among the server's channels by
// its key (the EPG id); of several channels with that id, the one the entry's text names (as a
// grab file writes "name\category\root"), else the first in tree order. The keys of entries the
// server no longer lists are added to missing.
QList<TPlaylistChannel> PlaylistChannels(const TChannelManager& manager, const QList<TGrabEntry>& entries, QStringList& missing);

// An extended M3U playlist of the channels: "#EXTM3U", then per channel an "#EXTINF" line with
// tvg-id (the guide's channel id, so playlist and guide match with no mapping), tvg-name,
// tvg-chno (a positive channel number), tvg-logo (the logo's address on the server, with the
// credentials the stream addresses carry), group-title (the category) and radio="true" for radio channels, then its stream address on the
// server. UTF-8 without byte-order mark, LF line ends, as players read "#EXTM3U" as the first bytes.
QByteArray M3uPlaylist(const QList<TPlaylistChannel>& channels, const TConnection& connection);

// Whether M3uPlaylist writes the server's credentials into the stream addresses (a password is
// set), so the file must be readable by its owner only.
bool PlaylistHoldsCredentials(const TConnection& connection);

// Replaces the file with M3uPlaylist in one step, readable by its owner only when it holds
// credentials. Raises EFCreateError when it cannot be written; the old file then stays.
void SavePlaylist(const QString& fileName, const QList<TPlaylistChannel>& channels, const TConnection& connection);
