/*
 * Turns a list of EPG asks into converted replies, one per call, on the calling thread. The
 * constructor gives the prefetcher a way to build each ask's URL by index. ConvertNext takes the
 * next prefetched reply and parses it into the caller's converter under the channel that was asked
 * for. A kept-connection reply that looks stray is fetched again on a fresh connection. FNext
 * counts the asks handed out and stays in step with FReplies.Next(), which is called once per ask.
 */
#include "epg/GrabPipeline.h"

#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "epg/DMSEpgReaders.h"
#include "server/EpgRequest.h"
#include "xmlreader/XmlEntities.h"

TGrabPipeline::TGrabPipeline(const QString& baseURL, const QString& serverZone, const THttpOptions& http, TDMSGetEPG kind,
                             QList<TEpgAsk> asks, const std::atomic<bool>& stop, TAfterFailure afterFailure)
    : FBaseURL(baseURL),
      FServerZone(serverZone),
      FHttp(http),
      FKind(kind),
      FAsks(std::move(asks)),
      FStop(stop),
      FReplies(FAsks.size(), [this](qsizetype i) { return URL(i); }, http, &stop, afterFailure)
{
}

QString TGrabPipeline::URL(qsizetype i) const
{
    const TEpgAsk& ask = FAsks[i];
    // The key is converted here, so a key that is no number fails when its URL is built. A missing
    // Start means now, read when the URL is built, so the refetch below asks from a later moment.
    return EpgRequestURL(FBaseURL, StrToInt64(ask.ChannelKey), FKind, ask.Start.value_or(QDateTime::currentDateTime()), FServerZone,
                         FLocale, ask.End);
}

std::optional<qsizetype> TGrabPipeline::ConvertNext(TDMSEpgToXmltv& converter)
{
    if (FNext >= FAsks.size())
        return std::nullopt;
    if (FStop)
        RaiseAborted();
    // FNext moves on before anything can raise, so an ask whose fetch or parse fails still counts
    // as done.
    const qsizetype i = FNext++;
    const TFetchedReply reply = FReplies.Next();
    const QString& key = FAsks[i].ChannelKey;
    // Only replies from a kept connection are marked unconfirmed; a fresh connection's answer is
    // taken as the server's own.
    TAskedChannel asked{.EpgId = StrToInt64(key), .Id = EncodeXmlEntities(key).toStdString(), .Unconfirmed = reply.OnKeptConnection};
    converter.Clear();
    converter.SetAskedChannel(asked);
    if (!reply.OnKeptConnection) {
        converter.ParseUTF8String(reply.Body, &FStop);
        return i;
    }
    try {
        converter.ParseUTF8String(reply.Body, &FStop);
        // A reply without programmes shows nobody's channel: it may be an unasked one.
        if (converter.ProgrammeCount() > 0)
            return i;
    } catch (const Exception&) {
        // Only failures that the converter puts down to a stray reply lead to a refetch; any other
        // failure propagates.
        if (!converter.SuspectsStrayReply())
            throw;
        FReplies.DistrustConnections();
    }
    // The refetch bypasses the prefetcher, and anything it raises propagates.
    const QByteArray fresh = HttpGet(URL(i), FHttp, &FStop);
    asked.Unconfirmed = false;
    converter.Clear();
    converter.SetAskedChannel(asked);
    converter.ParseUTF8String(fresh, &FStop);
    return i;
}

QString ChannelsNamedOtherwiseText(int channels)
{
    // For example, 1 gives "1 channel" and 3 gives "3 channels".
    return QStringLiteral("The programmes the server sent for %1 %2 named another channel; they are written under the "
                          "channel asked for.")
        .arg(channels)
        .arg(channels == 1 ? QStringLiteral("channel") : QStringLiteral("channels"));
}
