#include "channels/GrabFile.h"

#include "base/IntegerText.h"
#include "base/MemIniFile.h"

#include <QHash>

QList<TGrabEntry> GrabEntries(const TMemIniFile& grabFile)
{
    QList<TGrabEntry> entries;
    QHash<QString, qsizetype> placeOfKey; // folded key -> index in entries
    for (const TIniLine& line : grabFile.ReadSectionValues(GrabFileSection)) {
        const TGrabEntry entry = line.IsEntry ? TGrabEntry{line.Key, line.Value} : TGrabEntry{};
        const QString folded = entry.Key.toCaseFolded();
        if (const auto found = placeOfKey.constFind(folded); found != placeOfKey.cend()) {
            entries[*found].Value = entry.Value;
            continue;
        }
        placeOfKey.insert(folded, entries.size());
        entries.append(entry);
    }
    return entries;
}

QSet<std::int64_t> ReadGrabFileChannelIds(const QString& fileName)
{
    QSet<std::int64_t> ids;
    for (const TGrabEntry& entry : GrabEntries(TMemIniFile(fileName, TIniEncoding::UTF8)))
        ids.insert(StrToInt64(entry.Key));
    return ids;
}
