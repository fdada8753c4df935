#include "channels/GrabFile.h"

#include "base/IntegerText.h"
#include "base/MemIniFile.h"

#include <QHash>

QList<TGrabEntry> GrabEntries(const TMemIniFile& grabFile)
{
    QList<TGrabEntry> entries;
    QHash<QString, qsizetype> placeOfKey; // key as a number, else folded -> index in entries
    for (const TIniLine& line : grabFile.ReadSectionValues(GrabFileSection)) {
        const TGrabEntry entry = line.IsEntry ? TGrabEntry{line.Key, line.Value} : TGrabEntry{};
        // "+5", "05" and "$5" name one channel; a key that is no number fails later, on its own.
        const std::optional<std::int64_t> id = ParseInt64(entry.Key);
        const QString folded = id ? QString::number(*id) : u'\'' + entry.Key.toCaseFolded();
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
