#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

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

// The programmes of XMLTV programme elements as the EPG converter writes them for a preview, in
// their order; the first title of each. A failed parse raises EXmlParseError "XML Error:...".
std::vector<TGuideProgramme> ReadGuideProgrammes(const QByteArray& programmeElements);
