#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>

class TMemIniFile;

// A grab file is an ini document whose one section lists the channels to grab: key the channel's
// stored EPG id text, value "Name\Category\Root" for display.
inline const QString GrabFileSection = QStringLiteral("Channels");

struct TGrabEntry {
    QString Key;
    QString Value;
};

// The entries of the channel section in file order, one per channel: a repeated key (compared as
// the number it is, so "+5" and "05" are one) keeps the place and text of its first line and takes
// the value of its last, so a channel is never grabbed twice. A line without "=" is an entry with
// an empty key, so it fails the key conversion instead of vanishing.
QList<TGrabEntry> GrabEntries(const TMemIniFile& grabFile);

// The EPG channel ids a grab file names (a missing file names none). Every key is converted
// before anything is returned, so one bad key fails the whole open with EConvertError.
QSet<std::int64_t> ReadGrabFileChannelIds(const QString& fileName);
