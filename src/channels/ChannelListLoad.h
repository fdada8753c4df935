#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

class TChannelManager;
struct THttpOptions;

// Loads the server's favourites, then its channel list, into the manager, and returns the warnings
// of channels left out (TDMSChannelReader). A server without favourites (404 or an empty file) has
// none; every other failure is raised: a failed favourites request fails the whole load before the
// list is asked for, and a faulty channel ends it with the channels before it already in the
// manager. A raised stop flag abandons a request under way (EAbort).
QStringList LoadChannelList(TChannelManager& manager, const QString& baseUrl, const THttpOptions& http,
                            const std::atomic<bool>* stop = nullptr);
// The channel list alone, in one request, with no channel marked a favourite: for whoever needs
// only what the list says of each channel. Returns the warnings as LoadChannelList does.
QStringList LoadChannelListWithoutFavourites(TChannelManager& manager, const QString& baseUrl, const THttpOptions& http,
                                             const std::atomic<bool>* stop = nullptr);
