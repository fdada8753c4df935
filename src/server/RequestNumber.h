#pragma once

#include "server/EpgKind.h"

#include <array>
#include <cstdint>

// The Source code that selects the EPG kind on the server: the top byte of the request number.
inline constexpr std::array<std::uint8_t, 3> EPGSource{6, 5, 3};

// The channel number of an EPG request: the channel's EPG id with its top (Source) byte replaced.
std::int64_t EPGRequestChannelNumber(std::int64_t epgChannelId, TDMSGetEPG kind);
