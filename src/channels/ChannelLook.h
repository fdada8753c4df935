#pragma once

#include "channels/GrabFile.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

class TChannelManager;
class TDVBVChannel;

// What players and back-ends show of a channel beside its name: its logo (a path on the server's
// web port, as the server wrote it) and its number, 0 when it has none to show.
struct TChannelLook {
    QString LogoPath;
    std::int32_t Number = 0;
};

// The looks of a server's channels. A favourite is a copy of a channel that the server may send
// without logo or with a negative number: it shows what the channel of the same ID shows.
class TChannelLooks {
public:
    explicit TChannelLooks(const TChannelManager& manager);
    TChannelLook Of(const TDVBVChannel& channel) const;

private:
    QHash<std::int64_t, TChannelLook> FById;
};

// The looks of grab-file entries by key, each found as a playlist finds its channel; an entry the
// server no longer lists has none.
QHash<QString, TChannelLook> EntryLooks(const TChannelManager& manager, const QList<TGrabEntry>& entries);

// The logo's address on the server (serverAddress is "http://host:port/", with credentials only
// where the file may hold them). The server's percent-encoding is kept; what a URL may not hold
// as it is (blanks, quotes, control and non-ASCII characters) is encoded, so the address stays one
// token in a playlist line and a valid address in a guide. Empty without a logo.
QString LogoAddress(const QString& serverAddress, const QString& logoPath);
