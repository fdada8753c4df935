#include "channels/ChannelManager.h"

#include "base/MemIniFile.h"
#include "channels/GrabFile.h"

#include <utility>

namespace {

// The group of that name, letter case ignored, or a new one appended at the end.
template <typename Group>
Group& GroupNamed(const QString& name, std::vector<Group>& groups, QHash<QString, std::size_t>& index)
{
    const QString folded = name.toCaseFolded();
    if (const auto found = index.constFind(folded); found != index.cend())
        return groups[*found];
    index.insert(folded, groups.size());
    groups.emplace_back();
    groups.back().Name = name;
    return groups.back();
}

} // namespace

void TChannelManager::Clear()
{
    FRoots.clear();
    FRootIndex.clear();
    FCheckState.Reset();
}

void TChannelManager::TakeChannels(TChannelManager& other)
{
    FRoots = std::exchange(other.FRoots, {});
    FRootIndex = std::exchange(other.FRootIndex, {});
    other.FCheckState.Reset();
    FCheckState.Reset();
}

void TChannelManager::Add(std::unique_ptr<TDVBVChannel> ch)
{
    if (!ch)
        return;
    TRoot& root = GroupNamed(ch->Root, FRoots, FRootIndex);
    TCategory& category = GroupNamed(ch->Category, root.Categories, root.CategoryIndex);
    category.Channels.push_back(std::move(ch));
}

QStringList TChannelManager::GetRoots() const
{
    QStringList names;
    for (const TRoot& root : FRoots)
        names.append(root.Name);
    return names;
}

QStringList TChannelManager::GetCategories(const QString& root) const
{
    QStringList names;
    const auto found = FRootIndex.constFind(root.toCaseFolded());
    if (found != FRootIndex.cend())
        for (const TCategory& category : FRoots[*found].Categories)
            names.append(category.Name);
    return names;
}

std::vector<TDVBVChannel*> TChannelManager::GetAllChannels() const
{
    std::vector<TDVBVChannel*> channels;
    for (const TRoot& root : FRoots)
        for (const TCategory& category : root.Categories)
            for (const auto& channel : category.Channels)
                channels.push_back(channel.get());
    return channels;
}

// A grab file holds each EPG id once. Channels that share one (the same programme on two tuners, a
// favourites copy) keep the line of the first in tree order, name and all: a later one must not
// put its name on the first one's line.
void TChannelManager::CheckedToMemIniFile(TMemIniFile& iniFile) const
{
    for (const TDVBVChannel* channel : GetAllChannels()) {
        const QString key = channel->rEPGChannelID.StoredIdText();
        if (channel->IsChecked && !iniFile.ValueExists(GrabFileSection, key))
            iniFile.WriteString(GrabFileSection, key, channel->GrabFileText());
    }
}
