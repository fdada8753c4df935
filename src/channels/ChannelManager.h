#pragma once

#include "channels/Channel.h"
#include "channels/CheckState.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class TMemIniFile;

// Owns every channel of the server's list, grouped as the tree shows them: roots, their
// categories, their channels. Groups keep the order in which they first appeared and the letter
// case of the channel that created them; channels keep list order.
class TChannelManager {
public:
    struct TCategory {
        QString Name;
        std::vector<std::unique_ptr<TDVBVChannel>> Channels;
    };
    struct TRoot {
        QString Name;
        std::vector<TCategory> Categories;
        QHash<QString, std::size_t> CategoryIndex; // case-folded name -> index in Categories
    };

    // Drops every channel; nothing is ticked afterwards.
    void Clear();
    // Takes ownership; a null channel changes nothing.
    void Add(std::unique_ptr<TDVBVChannel> ch);
    // Takes every channel of another manager, a list just loaded and not ticked yet, in place of
    // its own in one cheap step; `other` is left empty.
    void TakeChannels(TChannelManager& other);

    const std::vector<TRoot>& Roots() const { return FRoots; }
    QStringList GetRoots() const;
    // Empty when no root of that name (letter case ignored) exists.
    QStringList GetCategories(const QString& root) const;
    // Tree order: roots, within each its categories, within each its channels.
    std::vector<TDVBVChannel*> GetAllChannels() const;
    // Writes the ticked channels, in tree order, into section "Channels" as grab-file entries. Equal
    // EPG ids make one entry: the place of the first, the value of the last, as writing a key that
    // exists replaces its value in place.
    void CheckedToMemIniFile(TMemIniFile& iniFile) const;
    // The ticked channels as grab entries, key and "name\category\root", in tree order, one per EPG
    // id as the grab file has them; the texts as the server sent them, line breaks included, for a
    // grab that never goes through a file.
    std::vector<std::pair<QString, QString>> CheckedEntries() const;

    // Every change of a channel's mark goes through it.
    TCheckState& CheckState() { return FCheckState; }
    const TCheckState& CheckState() const { return FCheckState; }

private:
    std::vector<TRoot> FRoots;
    QHash<QString, std::size_t> FRootIndex; // case-folded name -> index in FRoots
    TCheckState FCheckState;
};

// Writes the manager's ticked channels as a new grab file, whatever the file held, in one atomic
// step. Raises EFCreateError when the file cannot be written; the old file then stays.
void SaveGrabFile(const TChannelManager& manager, const QString& fileName);
