#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <string_view>
#include <vector>

// One programme of the guide view, read back from the converter's XMLTV programme elements.
struct TGuideProgramme {
    // In local time; invalid when the stamp is not one (then the stamp itself is shown).
    QDateTime Start;
    QDateTime Stop;
    QString StartStamp;
    QString StopStamp;
    QString Title;
    // The programme's categories, joined by ", ".
    QString Category;
    // The first line of its first description.
    QString Description;
};

// The instant of an XMLTV time stamp "YYYYMMDDhhmmss +hhmm" (seconds and offset optional, no offset
// meaning UTC), in local time; invalid for anything else.
QDateTime XmltvTime(std::string_view stamp);

// Most of a text a cell of the guide shows (then "…"): a line holds far fewer, and laying out or
// measuring megabytes of one title stalls the window.
inline constexpr qsizetype GuideCellLimit = 1000;
// Most bytes of a server text the guide needs converted: a character takes ten at most (a reference
// such as "&#1114111;"), so a text cut here still fills a cell.
inline constexpr std::size_t GuideTextLimit = 10 * GuideCellLimit + 10;

// Appends the programmes of XMLTV programme elements as the EPG converter writes them for a
// preview, in their order; the first title of each. A failed parse raises EXmlParseError "XML Error:...".
void ReadGuideProgrammes(QByteArrayView programmeElements, std::vector<TGuideProgramme>& programmes);
