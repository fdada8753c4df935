/*
 * TAlteredReplies wraps another TReplySource and copies its channel-list and favourites replies
 * once, at construction. It then rewrites these copies according to TAlterations. It can move the
 * last channel's ID to BigChannelId. It can drop or empty the favourites, taking the Favourites
 * root out of the channel list. Or it can add an "8bit" section listing channels with non-ASCII
 * names and re-encode the favourites as Windows-1252. The helpers work by plain string search, not
 * XML parsing, so they find attributes only when written as name="value" after a blank.
 */
#include "Replies.h"

#include <algorithm>
#include <string_view>

namespace {

// Windows-1252 for the Latin-1 letters a channel name holds; anything else beyond ASCII as "?".
std::string Windows1252(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            // Only two-byte sequences led by \xC2 or \xC3 are mapped. Their code point is the low
            // two bits of the lead byte times 64 plus the low six bits of the next byte. For
            // example, \xC3 \xA4 gives 0xC0 | 0x24 = 0xE4.
            out += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            // Any other lead byte yields one "?", and the loop then skips that byte's continuation
            // bytes.
            out += '?';
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

std::optional<std::string> AttributeOf(std::string_view tag, std::string_view name)
{
    // The key needs a blank before the name and a double quote after "=". So "ID" does not match
    // inside "xID", and a single-quoted value is not found. The value ends at the next double
    // quote. nullopt means either no such attribute or no closing quote.
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t from = at + key.size();
    const std::size_t to = tag.find('"', from);
    return to == std::string_view::npos ? std::nullopt : std::optional(std::string(tag.substr(from, to - from)));
}

// The channel start tags of a channel list, in order.
std::vector<std::string_view> ChannelTags(std::string_view list)
{
    std::vector<std::string_view> tags;
    for (std::size_t at = list.find("<channel "); at != std::string_view::npos; at = list.find("<channel ", at + 1))
        tags.push_back(list.substr(at, list.find('>', at) - at));
    return tags;
}

// A server without favourites lists no favourites root either.
void RemoveFavouritesRoot(std::string& list)
{
    const std::size_t at = list.find("<root name=\"Favourites\"");
    const std::size_t end = at == std::string::npos ? at : list.find("</root>", at);
    if (end == std::string::npos)
        return;
    // With no newline before the root, rfind returns npos, and npos + 1 wraps to 0, the start of
    // the list. The erase removes whole lines, from the root's start tag through its end tag and
    // the line break after it.
    const std::size_t lineStart = list.rfind('\n', at) + 1;
    const std::size_t lineEnd = list.find('\n', end);
    list.erase(lineStart, (lineEnd == std::string::npos ? list.size() : lineEnd + 1) - lineStart);
}

} // namespace

TAlteredReplies::TAlteredReplies(std::unique_ptr<TReplySource> inner, const TAlterations& alterations)
    : FInner(std::move(inner))
{
    // The alterations below work only on these copies.
    FChannels = FInner->Channels();
    FFavourites = FInner->Favourites();
    if (alterations.BigChannelId && FChannels) {
        // The last channel's ID moves above 2^63, where only an unsigned reading holds it.
        const std::vector<std::string_view> tags = ChannelTags(*FChannels);
        if (!tags.empty()) {
            const std::string tag(tags.back());
            // rfind locates the last place this tag's text occurs, which is the last channel tag
            // itself.
            const std::size_t at = FChannels->rfind(tag);
            std::string changed = tag;
            const std::optional<std::string> id = AttributeOf(tag, "ID");
            if (id)
                changed.replace(changed.find(" ID=\"" + *id + "\""), 6 + id->size(), " ID=\"" + std::string(BigChannelId) + "\"");
            FChannels->replace(at, tag.size(), changed);
        }
    }
    switch (alterations.Favourites) {
    case TFavouritesForm::AsIs:
        break;
    // Missing drops the favourites reply altogether, while Empty keeps it with an empty body. Both
    // take the Favourites root out of the channel list.
    case TFavouritesForm::Missing:
        FFavourites.reset();
        if (FChannels)
            RemoveFavouritesRoot(*FChannels);
        break;
    case TFavouritesForm::Empty:
        FFavourites = std::string();
        if (FChannels)
            RemoveFavouritesRoot(*FChannels);
        break;
    case TFavouritesForm::EightBit: {
        // Every channel whose name is not plain ASCII becomes a favourite too, so that a client
        // that reads the bytes as UTF-8 misses it.
        std::string file = FFavourites.value_or("<?xml version=\"1.0\"?>\r\n<settings>\r\n</settings>\r\n");
        std::string section = "  <section name=\"8bit\">\r\n";
        int n = 0;
        const std::string list = FChannels.value_or(std::string());
        for (const std::string_view tag : ChannelTags(list)) {
            const std::optional<std::string> name = AttributeOf(tag, "name");
            const std::optional<std::string> id = AttributeOf(tag, "ID");
            const bool plainAscii = name && std::all_of(name->begin(), name->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            // Entries are numbered from 0 in list order and hold ID|name. A channel with a
            // plain-ASCII name, or without both attributes, is skipped.
            if (name && id && !plainAscii)
                section += "    <entry name=\"" + std::to_string(n++) + "\">" + *id + "|" + *name + "</entry>\r\n";
        }
        section += "  </section>\r\n";
        const std::size_t end = file.rfind("</settings>");
        // The section goes before the last "</settings>", or at the end when there is none.
        file.insert(end == std::string::npos ? file.size() : end, section);
        // The whole file is converted, so non-ASCII text already in the favourites changes
        // encoding too.
        FFavourites = Windows1252(file);
        break;
    }
    }
}
