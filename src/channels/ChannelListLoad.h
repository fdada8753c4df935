#pragma once

#include <QString>

#include <atomic>

class TChannelManager;
struct THttpOptions;

// Loads the server's favourites, then its channel list, into the manager. Every failure is
// raised: a failed favourites request fails the whole load before the list is asked for, and a
// faulty channel ends it with the channels before it already in the manager. A raised stop flag
// abandons a request under way (EAbort).
void LoadChannelList(TChannelManager& manager, const QString& baseUrl, const THttpOptions& http,
                     const std::atomic<bool>* stop = nullptr);
// The channel list alone, in one request, with no channel marked a favourite: for whoever needs
// only what the list says of each channel.
void LoadChannelListWithoutFavourites(TChannelManager& manager, const QString& baseUrl, const THttpOptions& http,
                                      const std::atomic<bool>* stop = nullptr);
