/*
 * Builds the pieces of XMLTV text the converter writes: channel elements with escaped id, names
 * and icon, and programme start-tag attributes with times turned into XMLTV stamps. It also
 * supplies indentation, the document head, and a test of whether a text stands only for white
 * space.
 */
#include "epg/XmltvText.h"

#include "base/TextFormat.h"
#include "channels/Channel.h"
#include "channels/GrabFile.h"
#include "epg/EpgTime.h"
#include "xml/EntityReferences.h"
#include "xml/Utf8.h"
#include "xmlreader/XmlEntities.h"

#include <algorithm>
#include <string>

// The single display name is the entry's grab-file text.
QString XmltvChannelElement(const TGrabEntry& entry) { return XmltvChannelElement(entry, {entry.Value}); }

QString XmltvChannelElement(const TGrabEntry& entry, const QStringList& displayNames, const QString& iconAddress)
{
    QString element = QStringLiteral("  <channel id=\"") + EncodeXmlEntities(XmltvChannelId(entry.Key)) + QStringLiteral("\">") + CrLf;
    for (const QString& name : displayNames)
        element += QStringLiteral("    <display-name>") + EncodeXmlEntities(name) + QStringLiteral("</display-name>") + CrLf;
    if (!iconAddress.isEmpty())
        element += QStringLiteral("    <icon src=\"") + EncodeXmlEntities(iconAddress) + QStringLiteral("\"/>") + CrLf;
    return element + QStringLiteral("  </channel>") + CrLf;
}

void AppendProgrammeAttributes(std::string& out, std::string_view start, std::string_view stop,
                               std::string_view channel, TLocalZone& zone)
{
    out.append(" start=\"");
    AppendDMSTimeToXmltv(out, start, zone);
    out.append("\" stop=\"");
    AppendDMSTimeToXmltv(out, stop, zone);
    out.append("\" channel=\"");
    // The channel value is written as given, followed by ".DMS", so channel 5 becomes "5.DMS".
    out.append(channel);
    out.append(".DMS\"");
}

std::string_view Indent(int depth)
{
    static constexpr std::string_view blanks = "              ";
    // Negative depths give no indent, and depth 3 gives six blanks.
    return blanks.substr(0, static_cast<std::size_t>(std::clamp(depth, 0, 7)) * 2);
}

namespace {

// White_Space characters of Unicode, which the validator's \s matches in decoded text.
bool IsWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

bool IsBlankXmlText(std::string_view text)
{
    // Most texts start with a letter: no decoding for them.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n')
            continue;
        if (byte != '&' && byte < 0x80)
            return false;
        break;
    }
    const std::string decoded = DecodeReferences(text);
    // Walks the decoded text one UTF-8 character at a time, so a reference such as "&#160;" counts
    // as white space; an empty text never enters the loop and counts as blank.
    for (std::string_view rest = decoded; !rest.empty();) {
        const std::size_t length = Utf8CharLength(rest);
        if (!IsWhiteSpace(DecodeFirstUtf8(rest)))
            return false;
        rest.remove_prefix(length);
    }
    return true;
}

QString XmltvDocumentHead()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<tv generator-info-name=\"Tvlistor\" source-info-name=\"DVBViewer Media Server\">\r\n");
}

