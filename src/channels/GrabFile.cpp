#include "channels/GrabFile.h"

#include "base/IntegerText.h"
#include "base/MemIniFile.h"

QList<TGrabEntry> GrabEntries(const TMemIniFile& grabFile)
{
    QList<TGrabEntry> entries;
    for (const TIniLine& line : grabFile.ReadSectionValues(GrabFileSection))
        entries.append(line.IsEntry ? TGrabEntry{line.Key, line.Value} : TGrabEntry{});
    return entries;
}

QSet<std::int64_t> ReadGrabFileChannelIds(const QString& fileName)
{
    QSet<std::int64_t> ids;
    for (const TGrabEntry& entry : GrabEntries(TMemIniFile(fileName, TIniEncoding::UTF8)))
        ids.insert(StrToInt64(entry.Key));
    return ids;
}
