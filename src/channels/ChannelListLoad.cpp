#include "channels/ChannelListLoad.h"

#include "channels/ChannelListReader.h"
#include "server/HttpGet.h"
#include "server/RequestPaths.h"

namespace {

void ReadChannelList(TChannelManager& manager, const QByteArray& favouritesReply, const QString& baseUrl,
                     const THttpOptions& http, const std::atomic<bool>* stop)
{
    TDMSChannelReader reader(manager, favouritesReply);
    reader.EvaluateEnteties = true;
    reader.ParseUTF8String(HttpGet(baseUrl + ChannelListRequestPath, http, stop));
}

} // namespace

void LoadChannelList(TChannelManager& manager, const QString& baseUrl, const THttpOptions& http, const std::atomic<bool>* stop)
{
    ReadChannelList(manager, HttpGet(baseUrl + FavouritesRequestPath, http, stop), baseUrl, http, stop);
}

void LoadChannelListWithoutFavourites(TChannelManager& manager, const QString& baseUrl, const THttpOptions& http,
                                      const std::atomic<bool>* stop)
{
    // A favourites document without entries.
    ReadChannelList(manager, QByteArrayLiteral("<favourites/>"), baseUrl, http, stop);
}
