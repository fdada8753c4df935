#pragma once

#include "server/EpgKind.h"
#include "server/PrefetchedReplies.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class TDMSEpgToXmltv;

// One EPG request of a grab: the programmes of the channel whose EPG id is ChannelKey (a grab
// file's key, converted as the request goes out) that end after Start, or after the moment the
// request goes out when Start is none.
struct TEpgAsk {
    QString ChannelKey;
    std::optional<QDateTime> Start;
};

// The road every grab takes to the server, whichever face runs it: the requests go out in order
// over one kept-alive connection on a thread of their own, a few replies ahead of the conversion,
// and each reply is converted by the face's own converter. A set stop flag ends the run within
// about a second with EAbort "Aborted by user", the first failed request (or a key that is no
// number) with what it raised; nothing is asked after it. One thread converts.
class TGrabPipeline {
public:
    // Starts are sent as the server's clock in serverZone shows them (base/ServerZone.h).
    TGrabPipeline(const QString& baseURL, const QString& serverZone, const THttpOptions& http, TDMSGetEPG kind,
                  QList<TEpgAsk> asks, const std::atomic<bool>& stop);

    // Clears converter and converts into it the reply to the next ask not skipped; returns that
    // ask's index, none once every ask is done.
    std::optional<qsizetype> ConvertNext(TDMSEpgToXmltv& converter);
    // The asks from first to before end are not wanted any more: those not yet sent never go out.
    void Skip(qsizetype first, qsizetype end);

private:
    std::optional<QString> URL(qsizetype i);

    const QString FBaseURL;
    const QString FServerZone;
    const TDMSGetEPG FKind;
    const QList<TEpgAsk> FAsks;
    const std::atomic<bool>& FStop;
    const QLocale FLocale = QLocale::system();
    std::mutex FSkipLock;
    std::vector<bool> FSkipped;
    qsizetype FNext = 0;
    // Last: its thread starts asking at once.
    TPrefetchedReplies FReplies;
};
