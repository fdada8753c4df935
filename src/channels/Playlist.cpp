#include "channels/Playlist.h"

#include "base/AtomicFile.h"
#include "base/Connection.h"
#include "base/IntegerText.h"
#include "base/TextFormat.h"
#include "channels/Channel.h"
#include "channels/ChannelManager.h"

#include <optional>

namespace {

// M3U has no escapes: a line break would end the entry and a double quote the attribute, so
// control characters become blanks and double quotes single ones.
QString PlaylistText(QString text, bool inAttribute)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
        else if (inAttribute && c == u'"')
            c = u'\'';
    }
    return text;
}

QString Attribute(const char* name, const QString& value)
{
    return u' ' + QLatin1StringView(name) + QStringLiteral("=\"") + PlaylistText(value, true) + u'"';
}

QString LookAttributes(const TChannelLook& look, const QString& server)
{
    QString attributes;
    if (look.Number > 0)
        attributes += Attribute("tvg-chno", QString::number(look.Number));
    if (const QString logo = LogoAddress(server, look.LogoPath); !logo.isEmpty())
        attributes += Attribute("tvg-logo", logo);
    return attributes;
}

} // namespace

QList<TPlaylistChannel> PlaylistChannels(const TChannelManager& manager, const QList<TGrabEntry>& entries, QStringList& missing)
{
    const std::vector<TDVBVChannel*> channels = manager.GetAllChannels();
    const TChannelLooks looks(manager);
    QList<TPlaylistChannel> found;
    for (const TGrabEntry& entry : entries) {
        const std::optional<std::int64_t> id = ParseInt64(entry.Key);
        const TDVBVChannel* match = nullptr;
        for (const TDVBVChannel* channel : channels) {
            if (!id || channel->rEPGChannelID.ID != *id)
                continue;
            const bool named = OneLine(channel->GrabFileText()) == entry.Value;
            if (!match || named)
                match = channel;
            if (named)
                break;
        }
        if (match)
            found.append({entry.Key, match, looks.Of(*match)});
        else
            missing.append(entry.Key);
    }
    return found;
}

bool PlaylistHoldsCredentials(const TConnection& connection) { return !connection.Password.isEmpty(); }

QByteArray M3uPlaylist(const QList<TPlaylistChannel>& channels, const TConnection& connection)
{
    // A user name alone is the program's default, not a login a player needs.
    const QString server = PlaylistHoldsCredentials(connection) ? connection.BaseURL()
                                                                : BuildBaseURL({}, {}, connection.IP, connection.Port);
    QString text = QStringLiteral("#EXTM3U\n");
    for (const TPlaylistChannel& entry : channels) {
        const TDVBVChannel& channel = *entry.Channel;
        text += QStringLiteral("#EXTINF:-1") + Attribute("tvg-id", XmltvChannelId(entry.Key)) + Attribute("tvg-name", channel.Name)
            + LookAttributes(entry.Look, server) + Attribute("group-title", channel.Category) + (channel.IsRadio() ? QStringLiteral(" radio=\"true\"") : QString()) + u','
            + PlaylistText(channel.Name, false) + u'\n' + server + QStringLiteral("upnp/channelstream/") + QString::number(channel.ID)
            + QStringLiteral(".ts\n");
    }
    return text.toUtf8();
}

void SavePlaylist(const QString& fileName, const QList<TPlaylistChannel>& channels, const TConnection& connection)
{
    WriteFileAtomically(fileName, M3uPlaylist(channels, connection),
                        PlaylistHoldsCredentials(connection) ? TFileAccess::OwnerOnly : TFileAccess::Default);
}
