/*
 * Shared helpers of both faces: the error line, the number an EPG request is sent with, and the
 * program folder with the paths built on it.
 */
#include "base/Globals.h"

#include "base/Exceptions.h"
#include "base/ProgramFiles.h"

#include <QCoreApplication>

QString ErrorLine(const std::exception& e)
{
    return QStringLiteral("ERROR: MESSAGE:  ") + ExceptionClassName(e) + u':' + ExceptionMessage(e);
}

std::int64_t EPGRequestChannelNumber(std::int64_t epgChannelId, TDMSGetEPG kind)
{
    constexpr std::uint64_t lowerSevenBytes = (std::uint64_t{1} << 56) - 1;
    // The top byte is replaced, not added: id 0x0100000000000012 with deMHW keeps 0x12 and gets
    // Source 5 on top, giving 0x0500000000000012.
    const std::uint64_t id = (static_cast<std::uint64_t>(epgChannelId) & lowerSevenBytes)
        | (static_cast<std::uint64_t>(EPGSource[kind]) << 56);
    return static_cast<std::int64_t>(id);
}

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + u'/'; }

QString HelpFileName() { return DataFileName(QStringLiteral("Tvlistor.html")); }

QString StripProgramFolder(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    // Only a file directly in the program folder loses its folder; a file in a subfolder keeps its
    // whole path.
    if (slash >= 0 && path.left(slash + 1) == ProgramFolder())
        return path.mid(slash + 1);
    return path;
}
