#include "epg/XmltvText.h"

#include "epg/EpgTime.h"

#include <algorithm>

void AppendProgrammeAttributes(std::string& out, std::string_view start, std::string_view stop,
                               std::string_view channel)
{
    out.append(" start=\"");
    AppendDMSTimeToXmltv(out, start);
    out.append("\" stop=\"");
    AppendDMSTimeToXmltv(out, stop);
    out.append("\" channel=\"");
    out.append(channel);
    out.append(".DMS\"");
}

std::string_view Indent(int depth)
{
    static constexpr std::string_view blanks = "              ";
    return blanks.substr(0, static_cast<std::size_t>(std::clamp(depth, 0, 7)) * 2);
}
