#pragma once

#include "base/Version.h"

#include <QString>

#include <array>
#include <cstdint>
#include <exception>

// What both faces of the program share and never change: the EPG kinds, the error line, the
// program folder. Settings and run state are values their start-up owns and passes on.

enum TDMSGetEPG : std::uint8_t { deDVB = 0, deMHW = 1, deExtern = 2 };
inline const std::array<QString, 3> EPGTypeNames{QStringLiteral("DVB"), QStringLiteral("MHW"),
                                                 QStringLiteral("Extern")};
// The Source code that selects the EPG kind on the server: the top byte of the request number.
inline constexpr std::array<std::uint8_t, 3> EPGSource{6, 5, 3};

// "ERROR: MESSAGE:  " + class name + ":" + message.
QString ErrorLine(const std::exception& e);

// The channel number of an EPG request: the channel's EPG id with its top (Source) byte replaced.
std::int64_t EPGRequestChannelNumber(std::int64_t epgChannelId, TDMSGetEPG kind);

// The executable's folder, ending in "/".
QString ProgramFolder();
// The user guide the window opens: "Tvlistor.html" in the program folder.
QString HelpFileName();
QString StripProgramFolder(const QString& path);
