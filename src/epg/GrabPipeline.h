#pragma once

#include "server/EpgKind.h"
#include "server/PrefetchedReplies.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <atomic>
#include <optional>

class TDMSEpgToXmltv;

// One EPG request of a grab: the programmes of the channel whose EPG id is ChannelKey (a grab
// file's key, converted as the request goes out) that end after Start, or after the moment the
// request goes out when Start is none, and with End, only those that start before it.
struct TEpgAsk {
    QString ChannelKey;
    std::optional<QDateTime> Start;
    std::optional<QDateTime> End = std::nullopt;
};

// The road every grab takes to the server, whichever face runs it: the requests go out in order
// over one kept-alive connection on a thread of their own, a few replies ahead of the conversion,
// and each reply is converted by the face's own converter under the channel it was asked for. A
// reply that came over a kept connection and either names another channel or has no programme to
// show whose it is may be one the server sent unasked: it is asked for again on a fresh
// connection, whose answer is the server's own. A set stop flag ends the run within about a second
// with EAbort "Aborted by user"; a failed request (or a key that is no number) raises what it
// raised, and with TAfterFailure::Stop nothing is asked after it. One thread converts.
class TGrabPipeline {
public:
    // Starts and ends are sent as the server's clock in serverZone shows them (base/ServerZone.h).
    TGrabPipeline(const QString& baseURL, const QString& serverZone, const THttpOptions& http, TDMSGetEPG kind,
                  QList<TEpgAsk> asks, const std::atomic<bool>& stop, TAfterFailure afterFailure);

    // Clears converter and converts into it the reply to the next ask; returns that ask's index,
    // none once every ask is done. What it raises for an ask, that ask is done.
    std::optional<qsizetype> ConvertNext(TDMSEpgToXmltv& converter);

private:
    QString URL(qsizetype i) const;

    const QString FBaseURL;
    const QString FServerZone;
    const THttpOptions FHttp;
    const TDMSGetEPG FKind;
    const QList<TEpgAsk> FAsks;
    const std::atomic<bool>& FStop;
    const QLocale FLocale = QLocale::system();
    qsizetype FNext = 0;
    // Last: its thread starts asking at once.
    TPrefetchedReplies FReplies;
};

// What both grab faces say when the server's own answers for some channels named other channels
// in their programmes.
QString ChannelsNamedOtherwiseText(int channels);
