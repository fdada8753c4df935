/*
 * Builds and recognises the channel numbers of EPG requests. The low seven bytes carry the
 * channel's EPG id, and the top byte carries the Source code for the request kind. NamesEpgChannel
 * parses the server's decimal text and compares only those low bytes, so a request number matches
 * its own channel.
 */
#include "server/RequestNumber.h"

#include <charconv>

namespace {

constexpr std::uint64_t LowerSevenBytes = (std::uint64_t{1} << 56) - 1;

} // namespace

std::int64_t EPGRequestChannelNumber(std::int64_t epgChannelId, TDMSGetEPG kind)
{
    const std::uint64_t id = (static_cast<std::uint64_t>(epgChannelId) & LowerSevenBytes)
        | (static_cast<std::uint64_t>(EPGSource[kind]) << 56);
    return static_cast<std::int64_t>(id);
}

bool NamesEpgChannel(std::string_view number, std::int64_t epgChannelId)
{
    const bool negative = number.starts_with('-');
    if (negative || number.starts_with('+'))
        number.remove_prefix(1);
    std::uint64_t value = 0;
    const char* end = number.data() + number.size();
    const auto [at, error] = std::from_chars(number.data(), end, value);
    if (number.empty() || error != std::errc() || at != end)
        return false;
    if (negative)
        value = ~value + 1;
    return ((value ^ static_cast<std::uint64_t>(epgChannelId)) & LowerSevenBytes) == 0;
}
