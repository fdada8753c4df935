#include "epg/GrabPipeline.h"

#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "epg/DMSEpgReaders.h"
#include "server/EpgRequest.h"

TGrabPipeline::TGrabPipeline(const QString& baseURL, const QString& serverZone, const THttpOptions& http, TDMSGetEPG kind,
                             QList<TEpgAsk> asks, const std::atomic<bool>& stop)
    : FBaseURL(baseURL),
      FServerZone(serverZone),
      FKind(kind),
      FAsks(std::move(asks)),
      FStop(stop),
      FSkipped(static_cast<std::size_t>(FAsks.size()), false),
      FReplies(FAsks.size(), [this](qsizetype i) { return URL(i); }, http, &stop)
{
}

std::optional<QString> TGrabPipeline::URL(qsizetype i)
{
    {
        const std::lock_guard lock(FSkipLock);
        if (FSkipped[static_cast<std::size_t>(i)])
            return std::nullopt;
    }
    const TEpgAsk& ask = FAsks[i];
    return EpgRequestURL(FBaseURL, StrToInt64(ask.ChannelKey), FKind, ask.Start.value_or(QDateTime::currentDateTime()), FServerZone,
                         FLocale);
}

void TGrabPipeline::Skip(qsizetype first, qsizetype end)
{
    const std::lock_guard lock(FSkipLock);
    std::fill(FSkipped.begin() + first, FSkipped.begin() + end, true);
}

std::optional<qsizetype> TGrabPipeline::ConvertNext(TDMSEpgToXmltv& converter)
{
    while (FNext < FAsks.size()) {
        if (FStop)
            RaiseAborted();
        const qsizetype i = FNext++;
        const std::optional<QByteArray> reply = FReplies.Next();
        bool skipped = false;
        {
            const std::lock_guard lock(FSkipLock);
            skipped = FSkipped[static_cast<std::size_t>(i)];
        }
        // A reply fetched before its ask was skipped is dropped unread.
        if (!reply || skipped)
            continue;
        converter.Clear();
        converter.ParseUTF8String(*reply, &FStop);
        return i;
    }
    return std::nullopt;
}
