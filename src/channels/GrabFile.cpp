#include "channels/GrabFile.h"

#include "base/IntegerText.h"
#include "base/MemIniFile.h"
#include "channels/ChannelManager.h"

QList<TGrabEntry> GrabEntries(const TMemIniFile& grabFile)
{
    QList<TGrabEntry> entries;
    for (const TIniLine& line : grabFile.ReadSectionValues(GrabFileSection))
        entries.append(line.IsEntry ? TGrabEntry{line.Key, line.Value} : TGrabEntry{});
    return entries;
}

void SaveGrabFile(const TChannelManager& manager, const QString& fileName)
{
    TMemIniFile grabFile; // never read from the target: a save replaces the whole file
    manager.CheckedToMemIniFile(grabFile);
    WriteFileAtomically(fileName, grabFile.ToBytes());
}

QSet<std::int64_t> ReadGrabFileChannelIds(const QString& fileName)
{
    QSet<std::int64_t> ids;
    for (const TGrabEntry& entry : GrabEntries(TMemIniFile(fileName, TIniEncoding::UTF8)))
        ids.insert(StrToInt64(entry.Key));
    return ids;
}
