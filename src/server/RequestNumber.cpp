#include "server/RequestNumber.h"

std::int64_t EPGRequestChannelNumber(std::int64_t epgChannelId, TDMSGetEPG kind)
{
    constexpr std::uint64_t lowerSevenBytes = (std::uint64_t{1} << 56) - 1;
    const std::uint64_t id = (static_cast<std::uint64_t>(epgChannelId) & lowerSevenBytes)
        | (static_cast<std::uint64_t>(EPGSource[kind]) << 56);
    return static_cast<std::int64_t>(id);
}
