#pragma once

#include <map>
#include <optional>
#include <string>

// What the server answers to clients other than Tvlistor, as far as Kodi's DVBViewer add-on needs
// it to show channels, their guide and play them: status, empty lists of searches, timers and
// recordings, the channel list as its query asks for it, and a stream per channel.

using TQuery = std::multimap<std::string, std::string>;

// The version document of a server of this version, "3.2.0.0"; nullopt when that is not four
// numbers from 0 to 255.
std::optional<std::string> VersionReply(const std::string& version);

// The reply to one of the status and list documents, in its smallest well-formed form; nullopt for
// any other path.
std::optional<std::string> ClientDocument(const std::string& path);

// The channel list as the query asks for it. "tuner=1" gets the list as it is (what Tvlistor
// asks for); otherwise no tuner elements, logos only with "logo=1", sub-channels only with
// "subchannels=1" and the favourites root only with "fav=1".
std::string ChannelListFor(const std::string& list, const TQuery& query);

// The channel a stream request names: upnp/channelstream/<ID>.ts, or flashstream/stream.ts?chid=<ID>
// (the transcoded form); nullopt for any other request.
std::optional<std::string> StreamChannel(const std::string& path, const TQuery& query);

// Whether the channel list holds a channel (or sub-channel) with this ID.
bool ChannelListHasId(const std::string& list, const std::string& id);
