#include "epg/XmltvText.h"

#include "base/TextFormat.h"
#include "channels/Channel.h"
#include "channels/GrabFile.h"
#include "epg/EpgTime.h"
#include "xmlreader/XmlEntities.h"

#include <algorithm>

QString XmltvChannelElement(const TGrabEntry& entry)
{
    return QStringLiteral("  <channel id=\"") + EncodeXmlEntities(XmltvChannelId(entry.Key)) + QStringLiteral("\">") + CrLf
        + QStringLiteral("    <display-name>") + EncodeXmlEntities(entry.Value) + QStringLiteral("</display-name>") + CrLf
        + QStringLiteral("  </channel>") + CrLf;
}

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
