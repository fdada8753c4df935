#include "channels/ChannelListLoad.h"

#include "channels/ChannelListReader.h"
#include "server/HttpGet.h"
#include "server/RequestPaths.h"

void LoadChannelList(TChannelManager& manager, const QString& baseUrl, const std::atomic<bool>* stop)
{
    TDMSChannelReader reader(manager, HttpGet(baseUrl + FavouritesRequestPath, stop));
    reader.EvaluateEnteties = true;
    reader.ParseUTF8String(HttpGet(baseUrl + ChannelListRequestPath, stop));
}
