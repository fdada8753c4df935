#include "channels/ChannelListLoad.h"

#include "channels/ChannelListReader.h"
#include "server/HttpGet.h"
#include "server/RequestPaths.h"

void LoadChannelList(TChannelManager& manager, const QString& baseUrl, const THttpOptions& http, const std::atomic<bool>* stop)
{
    TDMSChannelReader reader(manager, HttpGet(baseUrl + FavouritesRequestPath, http, stop));
    reader.EvaluateEnteties = true;
    reader.ParseUTF8String(HttpGet(baseUrl + ChannelListRequestPath, http, stop));
}
