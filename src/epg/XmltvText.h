#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

struct TGrabEntry;
class TLocalZone;

// Pieces of the XMLTV text the converter writes.

// The channel element of a grab-file entry, CR LF line ends: the key as its id, the display text as
// its name, each made fit for XML whatever the grab file holds.
QString XmltvChannelElement(const TGrabEntry& entry);
// The same with display names of one's own choice, in that order, and an icon when an address is given.
QString XmltvChannelElement(const TGrabEntry& entry, const QStringList& displayNames, const QString& iconAddress = {});

// Appends ` start="S" stop="E" channel="C.DMS"` with S and E as XMLTV time stamps of the zone's
// wall-clock times; values unescaped, because the server's own escaping is carried through.
void AppendProgrammeAttributes(std::string& out, std::string_view start, std::string_view stop,
                               std::string_view channel, TLocalZone& zone);

// Two blanks per depth, at most fourteen.
std::string_view Indent(int depth);

// Whether XML content text (references as the converter leaves them) stands for nothing but white
// space, as XMLTV's validator counts an empty title or description.
bool IsBlankXmlText(std::string_view text);

// The document's lines up to and including the tv start tag, CR LF line ends.
QString XmltvDocumentHead();
inline const QString XmltvDocumentTail = QStringLiteral("</tv>\r\n");
