#pragma once

#include "base/MemIniFile.h"
#include "channels/ChannelLook.h"
#include "channels/GrabFile.h"
#include "epg/DMSEpgReaders.h"
#include "server/EpgKind.h"
#include "server/HttpGet.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Converts server EPG replies as the grab does, for the XMLTV grabber face, whose consumers reject
// what the grab passes on or want more of it: blank sub-titles and descriptions are left out too,
// texts carry the server's language as an ISO 639-1 `lang` where it names one, a text repeated
// within one programme is written once, every genre code gives a category (in reply order, each
// once; one without a name its content class's), and programmes are cut from a window of days. Parse a reply (after Clear),
// then take its programmes with AppendWindow.
class TGrabberProgrammes : public TDMSEpgToXmltv {
public:
    explicit TGrabberProgrammes(const TMemIniFile& EnglishGenres);
    void Clear() override;

    // Appends the programme elements of the last reply that start at or after from and before to
    // (wall-clock seconds, as DMSWallClockSeconds counts them), per channel in order of their
    // start. Of programmes that start together only the first in the reply is kept, and a stop
    // outside the programme's start and the next programme's start is moved to the nearer one, so
    // that no two programmes of a channel overlap. Returns how many were appended. The texts are
    // made well-formed as they are appended, a megabyte at a time: take, when given, gets out
    // whenever it holds a megabyte (out is emptied then), and a set stop ends with EAbort.
    int AppendWindow(QByteArray& out, std::int64_t from, std::optional<std::int64_t> to,
                     const std::function<void(const QByteArray&)>& take = {}, const std::atomic<bool>* stop = nullptr) const;

protected:
    void EndProgramme() override;
    std::string TextAttributes() const override;

private:
    struct TProgramme {
        std::int64_t Start;
        std::int64_t Stop;
        std::string Channel;
        std::string StartText;
        std::string StopText;
        // In FElements: the start tag's attributes, then the lines inside the element, their
        // texts as the server wrote them (FTexts from TextsAt to TextsEnd).
        std::size_t At;
        std::size_t AttributesSize;
        std::size_t ContentSize;
        std::size_t TextsAt;
        std::size_t TextsEnd;
    };
    std::vector<TProgramme> FProgrammes;
    // One buffer for the whole reply: an allocation per programme costs more than its text.
    std::string FElements;
    std::vector<TTextPlace> FTexts;
};

// The grabber face's channel element: the server's channel name (the grab-file text up to its
// category and root), which back-ends match channels by, then the whole grab-file text, then the
// channel's number (XMLTV has no element of its own for it; back-ends take a number among the
// display names as the channel's), then its logo on the server at logoServer ("http://host:port/").
QString GrabberChannelElement(const TGrabEntry& entry, const TChannelLook& look = {}, const QString& logoServer = {});

// One run of the grabber face.
struct TGrabberJob {
    QString BaseURL;
    // The zone of the server's clock (base/ServerZone.h), which the days are counted in.
    QString ServerZone;
    THttpOptions Http;
    TDMSGetEPG Kind = deDVB;
    QList<TGrabEntry> Channels;
    // Midnight of this day on the server's clock starts the guide.
    QDate FirstDay;
    // Whole days from FirstDay; none for everything the server has.
    std::optional<int> Days;
    // The genre file's document, loaded by the face.
    TMemIniFile Genres;
    // Per grab-file key, what the channel element shows beside the names; the logos lie on
    // LogoServer, an address without credentials, as a guide is read by others.
    QHash<QString, TChannelLook> Looks{};
    QString LogoServer{};
};

// A channel of the job that is not in the guide because its request failed, and why.
struct TLeftOutChannel {
    TGrabEntry Entry;
    QString Reason;
};

// What a grab found: the document's head, up to and including the channel elements, which can
// only be written once every channel has been asked for.
struct TGrabberGuide {
    QByteArray Head;
    int Channels = 0;
    int Programmes = 0;
    // In the job's order.
    QList<TLeftOutChannel> LeftOut;
    // Channels whose reply, as the server meant it, named another channel (or none) in its programmes.
    int ChannelsNamedOtherwise = 0;
};

// The job's XMLTV document: no byte-order mark, CR LF line ends, a channel element for each channel
// that has programmes in it, every channel asked for once. The programme elements go to take
// channel after channel as they come, a megabyte at a time within a channel, so that neither the
// guide nor a channel's programmes are ever held in memory whole; the document is Head, those,
// then XmltvDocumentTail. Each channel is asked for once, from the first day's midnight and, with
// Days, to the midnight after the last day, and gives only the programmes that start in that
// window. The requests take the grab's road (TGrabPipeline), stop included. A channel whose request
// fails is left out and the others are asked for; a request that gets no reply at all leaves out
// the channels not yet asked for as well. Raises the first failed request's error when no channel
// could be fetched, and what the conversion and take raise.
TGrabberGuide GrabberGuide(const TGrabberJob& job, const std::function<void(const QByteArray&)>& take,
                           const std::atomic<bool>& stop);
