/*
 * Builds the replies that non-Tvlistor clients get: a version document, fixed status and empty
 * list documents, a filtered copy of the channel list, and the channel ID a stream request names.
 * The functions keep no state. Query flags are read through Asks, and the channel list is filtered
 * line by line, so it relies on one element per line.
 */
#include "ClientReplies.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";

// A flag counts as set when any of its values is exactly "1". "logo=true", or no logo parameter at
// all, leaves it unset.
bool Asks(const TQuery& query, const std::string& name)
{
    const auto [first, last] = query.equal_range(name);
    return std::any_of(first, last, [](const auto& pair) { return pair.second == "1"; });
}

bool IsDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view Trimmed(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

} // namespace

std::optional<std::string> VersionReply(const std::string& version)
{
    // iver packs the four numbers as bytes, the first one highest.
    std::uint32_t packed = 0;
    const char* at = version.data();
    const char* const end = version.data() + version.size();
    for (int part = 0; part < 4; ++part) {
        // A dot must come before every part but the first. A missing part or any other separator
        // gives nullopt.
        if (part > 0 && (at == end || *at++ != '.'))
            return std::nullopt;
        unsigned number = 256;
        const auto [next, ec] = std::from_chars(at, end, number);
        if (ec != std::errc() || number > 255)
            return std::nullopt;
        packed = packed << 8 | number;
        at = next;
    }
    // Anything after the fourth number, as in "1.2.3.4.5", makes the version invalid.
    if (at != end)
        return std::nullopt;
    return std::string(Declaration) + "<version iver=\"" + std::to_string(packed) + "\">DVBViewer Media Server "
        + version + "</version>\r\n";
}

std::optional<std::string> ClientDocument(const std::string& path)
{
    // The add-on reads where recordings go from recfolders and gives up without one.
    if (path == "api/status2.html")
        return std::string(Declaration)
            + "<status>\r\n  <rights>full</rights>\r\n  <recfolders>\r\n"
              "    <folder size=\"1000000000000\" free=\"500000000000\">/rec</folder>\r\n"
              "  </recfolders>\r\n</status>\r\n";
    if (path == "api/searchlist.html")
        return std::string(Declaration) + "<Searches/>\r\n";
    if (path == "api/timerlist.html")
        return std::string(Declaration) + "<Timers/>\r\n";
    if (path == "api/recordings.html")
        return std::string(Declaration) + "<recordings/>\r\n";
    return std::nullopt;
}

std::string ChannelListFor(const std::string& list, const TQuery& query)
{
    if (Asks(query, "tuner"))
        return list;
    const bool logos = Asks(query, "logo");
    const bool subchannels = Asks(query, "subchannels");
    const bool favourites = Asks(query, "fav");
    // The lists this server sends carry one element per line.
    std::string reply;
    bool inFavourites = false;
    std::size_t at = 0;
    while (at < list.size()) {
        // The line ends just after its newline, or at the end of the list when the last line has
        // none. The min stops npos + 1 from wrapping to zero: for "a\nb" with at = 2, end becomes
        // 3.
        const std::size_t end = std::min(list.find('\n', at), list.size() - 1) + 1;
        const std::string_view line(list.data() + at, end - at);
        at = end;
        const std::string_view text = Trimmed(line);
        // The favourites root line is marked before the keep test, so without fav=1 it is dropped
        // along with its contents. Its closing line is unmarked only after the test, so that line
        // is dropped too.
        if (text.starts_with("<root name=\"Favourites\""))
            inFavourites = true;
        // Kept lines are copied with their own line breaks. A line is dropped when it opens a
        // tuner element, or when it is a logo or sub-channel whose flag is unset.
        const bool keep = !(inFavourites && !favourites) && !text.starts_with("<tuner ")
            && !(text.starts_with("<logo>") && !logos) && !(text.starts_with("<subchannel ") && !subchannels);
        if (keep)
            reply += line;
        if (inFavourites && text.starts_with("</root>"))
            inFavourites = false;
    }
    return reply;
}

std::optional<std::string> StreamChannel(const std::string& path, const TQuery& query)
{
    constexpr std::string_view upnp = "upnp/channelstream/";
    if (path.starts_with(upnp) && path.ends_with(".ts")) {
        // Strips the prefix and ".ts". "upnp/channelstream/.ts" leaves an empty id, which IsDigits
        // rejects.
        const std::string id = path.substr(upnp.size(), path.size() - upnp.size() - 3);
        return IsDigits(id) ? std::optional(id) : std::nullopt;
    }
    if (path == "flashstream/stream.ts") {
        // Only the first chid value is looked at.
        const auto found = query.find("chid");
        if (found != query.end() && IsDigits(found->second))
            return found->second;
    }
    return std::nullopt;
}

bool ChannelListHasId(const std::string& list, const std::string& id)
{
    // The leading space keeps the search from matching inside an EPGID attribute. An empty or
    // non-numeric id is rejected before any search.
    return IsDigits(id) && list.find(" ID=\"" + id + "\"") != std::string::npos;
}
