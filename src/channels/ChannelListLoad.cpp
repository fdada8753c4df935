/*
 * Fetches the favourites file and then the channel list over HTTP, and feeds both to a
 * TDMSChannelReader that fills the manager. The favourites go first because the reader marks each
 * channel as a favourite while reading it. A missing favourites file counts as having none.
 */
#include "channels/ChannelListLoad.h"

#include "channels/ChannelListReader.h"
#include "server/HttpGet.h"
#include "server/RequestPaths.h"

namespace {

// A server where no favourites were ever defined has no favourites file.
QByteArray FavouritesReply(const QString& baseUrl, const THttpOptions& http, const std::atomic<bool>* stop)
{
    try {
        return HttpGet(baseUrl + FavouritesRequestPath, http, stop);
    } catch (const EGetError& e) {
        // Only a 404 status means there is no favourites file. Every other failure, other statuses
        // included, goes up to the caller.
        if (e.Failure().Step == TGetStep::Status && e.Failure().HttpStatus == 404)
            return {};
        throw;
    }
}

QStringList ReadChannelList(TChannelManager& manager, const QByteArray& favouritesReply, const QString& baseUrl,
                            const THttpOptions& http, const std::atomic<bool>* stop)
{
    TDMSChannelReader reader(manager, favouritesReply);
    reader.EvaluateEnteties = true;
    // Channels reach the manager as they are read, so a failure here leaves the earlier ones
    // already added.
    reader.ParseUTF8String(HttpGet(baseUrl + ChannelListRequestPath, http, stop));
    return reader.Warnings();
}

} // namespace

QStringList LoadChannelList(TChannelManager& manager, const QString& baseUrl, const THttpOptions& http, const std::atomic<bool>* stop)
{
    return ReadChannelList(manager, FavouritesReply(baseUrl, http, stop), baseUrl, http, stop);
}

QStringList LoadChannelListWithoutFavourites(TChannelManager& manager, const QString& baseUrl, const THttpOptions& http,
                                             const std::atomic<bool>* stop)
{
    // A favourites document without entries.
    return ReadChannelList(manager, QByteArrayLiteral("<favourites/>"), baseUrl, http, stop);
}
