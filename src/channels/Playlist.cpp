#include "channels/Playlist.h"

#include "base/AtomicFile.h"
#include "base/Connection.h"
#include "base/IntegerText.h"
#include "base/TextFormat.h"
#include "channels/Channel.h"
#include "channels/ChannelManager.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// M3U has no escapes: a line break would end the entry and a double quote an attribute (IPTV
// Simple also takes the name after the comma for one when it holds a quote), so control
// characters become blanks and double quotes single ones. Players such as IPTV Simple take an
// attribute from the first "key=" anywhere on the line, so no server text may hold an equals sign
// (shown as its full-width form), nor a group title the semicolon they split it at.
enum class TPlaylistField { Text, GroupTitle };

QString PlaylistText(QString text, TPlaylistField field = TPlaylistField::Text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
        else if (c == u'"')
            c = u'\'';
        else if (c == u'=')
            c = u'\uFF1D';
        else if (c == u';' && field == TPlaylistField::GroupTitle)
            c = u',';
    }
    return text;
}

QString Attribute(const char* name, const QString& value, TPlaylistField field = TPlaylistField::Text)
{
    return u' ' + QLatin1StringView(name) + QStringLiteral("=\"") + PlaylistText(value, field) + u'"';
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
    // Looked up by id, so that the time grows with the channels, not with their square.
    std::unordered_map<std::int64_t, std::vector<const TDVBVChannel*>> byId;
    for (const TDVBVChannel* channel : manager.GetAllChannels())
        byId[channel->rEPGChannelID.ID].push_back(channel);
    const TChannelLooks looks(manager);
    QList<TPlaylistChannel> found;
    for (const TGrabEntry& entry : entries) {
        const std::optional<std::int64_t> id = ParseInt64(entry.Key);
        const auto sameId = id ? byId.find(*id) : byId.end();
        if (sameId == byId.end()) {
            missing.append(entry.Key);
            continue;
        }
        const std::vector<const TDVBVChannel*>& candidates = sameId->second;
        const auto named = std::find_if(candidates.begin(), candidates.end(), [&entry](const TDVBVChannel* channel) {
            return OneLine(channel->GrabFileText()) == entry.Value;
        });
        const TDVBVChannel* match = named != candidates.end() ? *named : candidates.front();
        found.append({entry.Key, match, looks.Of(*match)});
    }
    return found;
}

bool PlaylistHoldsCredentials(const TConnection& connection) { return !connection.Password.isEmpty(); }

QByteArray M3uPlaylist(const QList<TPlaylistChannel>& channels, const TConnection& connection)
{
    // A user name alone is the program's default, not a login a player needs.
    const QString server = PlaylistHoldsCredentials(connection) ? connection.BaseURL()
                                                                : BuildBaseURL({}, {}, connection.IP, connection.Port);
    // UTF-8 entry by entry: the whole text in UTF-16 would be twice the file.
    QByteArray text = "#EXTM3U\n";
    for (const TPlaylistChannel& entry : channels) {
        const TDVBVChannel& channel = *entry.Channel;
        text += (QStringLiteral("#EXTINF:-1") + Attribute("tvg-id", XmltvChannelId(entry.Key)) + Attribute("tvg-name", channel.Name)
            + LookAttributes(entry.Look, server) + Attribute("group-title", channel.Category, TPlaylistField::GroupTitle)
            + (channel.IsRadio() ? QStringLiteral(" radio=\"true\"") : QString()) + u',' + PlaylistText(channel.Name) + u'\n' + server
            + QStringLiteral("upnp/channelstream/") + QString::number(channel.ID) + QStringLiteral(".ts\n"))
                    .toUtf8();
    }
    return text;
}

void SavePlaylist(const QString& fileName, const QList<TPlaylistChannel>& channels, const TConnection& connection)
{
    WriteFileAtomically(fileName, M3uPlaylist(channels, connection),
                        PlaylistHoldsCredentials(connection) ? TFileAccess::OwnerOnly : TFileAccess::Default);
}
