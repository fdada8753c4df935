/*
 * Works out the logo and number each channel shows, filling gaps in a channel's own values from
 * the first channel with the same ID that has them. Also builds logo addresses on the server. A
 * TChannelLooks is built once from the manager and then asked about each channel.
 */
#include "channels/ChannelLook.h"

#include "channels/Channel.h"
#include "channels/ChannelManager.h"
#include "channels/Playlist.h"

#include <QByteArray>

#include <string_view>
#include <vector>

namespace {

// A zero or negative number shows as 0, which means none.
TChannelLook OwnLook(const TDVBVChannel& channel) { return {channel.Logo, channel.ChannelNo > 0 ? channel.ChannelNo : 0}; }

} // namespace

TChannelLooks::TChannelLooks(const TChannelManager& manager)
{
    const std::vector<TDVBVChannel*> channels = manager.GetAllChannels();
    for (const TDVBVChannel* channel : channels) {
        const TChannelLook own = OwnLook(*channel);
        // For each ID, the first channel in list order with a logo, and the first with a positive
        // number, set the shared look. Later channels fill only what is still empty.
        TChannelLook& kept = FById[channel->ID];
        if (kept.LogoPath.isEmpty())
            kept.LogoPath = own.LogoPath;
        if (kept.Number == 0)
            kept.Number = own.Number;
    }
}

TChannelLook TChannelLooks::Of(const TDVBVChannel& channel) const
{
    // The channel's own logo and number win; only the empty ones take the shared values.
    TChannelLook look = OwnLook(channel);
    const TChannelLook shared = FById.value(channel.ID);
    if (look.LogoPath.isEmpty())
        look.LogoPath = shared.LogoPath;
    if (look.Number == 0)
        look.Number = shared.Number;
    return look;
}

QHash<QString, TChannelLook> EntryLooks(const TChannelManager& manager, const QList<TGrabEntry>& entries)
{
    QStringList missing;
    QHash<QString, TChannelLook> looks;
    // Entries the server no longer lists get no look.
    for (const TPlaylistChannel& channel : PlaylistChannels(manager, entries, missing))
        looks.insert(channel.Key, channel.Look);
    return looks;
}

QString LogoAddress(const QString& serverAddress, const QString& logoPath)
{
    // Surrounding blanks and leading slashes are removed, so "/logos/x.png" and "logos/x.png" give
    // the same address.
    QString path = logoPath.trimmed();
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.isEmpty())
        return {};
    // Everything a path or query may hold stays, '%' included, so the server's own escapes pass;
    // but '=', which a playlist reader would take for the start of an attribute of its own.
    static constexpr std::string_view kept = "!$&'()*+,;:@/%?#[]-._~";
    QByteArray address = serverAddress.toUtf8();
    for (const char c : path.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || kept.find(c) != kept.npos)
            address += c;
        else
            address += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
    }
    return QString::fromUtf8(address);
}
