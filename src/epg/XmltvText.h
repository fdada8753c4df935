#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

// Pieces of the XMLTV text the converter writes.

// Appends ` start="S" stop="E" channel="C.DMS"` with S and E as XMLTV time stamps; values unescaped,
// because the server's own escaping is carried through.
void AppendProgrammeAttributes(QByteArray& out, std::string_view start, std::string_view stop,
                               std::string_view channel);

// Two blanks per depth, at most fourteen.
std::string_view Indent(int depth);

// Whether XML content text (references as the converter leaves them) stands for nothing but white
// space, as XMLTV's validator counts an empty title or description.
bool IsBlankXmlText(std::string_view text);

// The document's lines up to and including the tv start tag, CR LF line ends.
QString XmltvDocumentHead();
// One channel element with its display name, CR LF line ends.
QString XmltvChannelElement(const QString& grabFileKey, const QString& displayName);
inline const QString XmltvDocumentTail = QStringLiteral("</tv>\r\n");
