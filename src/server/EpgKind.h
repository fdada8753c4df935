#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The kinds of EPG a server keeps per channel.
enum TDMSGetEPG : std::uint8_t { deDVB = 0, deMHW = 1, deExtern = 2 };
inline const std::array<QString, 3> EPGTypeNames{QStringLiteral("DVB"), QStringLiteral("MHW"),
                                                 QStringLiteral("Extern")};
