#pragma once

#include "server/EpgKind.h"

#include <array>
#include <cstdint>
#include <string_view>

// The Source code that selects the EPG kind on the server: the top byte of the request number.
inline constexpr std::array<std::uint8_t, 3> EPGSource{6, 5, 3};

// The channel number of an EPG request: the channel's EPG id with its top (Source) byte replaced.
std::int64_t EPGRequestChannelNumber(std::int64_t epgChannelId, TDMSGetEPG kind);

// Whether a channel number as a server writes it (decimal, signed or not, a request number
// included) names the channel of that EPG id: the two agree below the Source byte.
bool NamesEpgChannel(std::string_view number, std::int64_t epgChannelId);
