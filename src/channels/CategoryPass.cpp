/*
 * Ticks or unticks, as one grouped update, every channel whose root matches exactly and whose
 * category matches with letter case ignored.
 */
#include "channels/CategoryPass.h"

#include "channels/ChannelManager.h"

bool InCategoryPass(const TDVBVChannel& channel, const QString& root, const QStringList& categories)
{
    return channel.Root == root && categories.contains(channel.Category, Qt::CaseInsensitive);
}

void ApplyCategoryPass(TChannelManager& manager, bool check, const QString& root, const QStringList& categories)
{
    TCheckState& state = manager.CheckState();
    // The scope spans the whole loop, so all the ticks land as one change.
    const TCheckState::TUpdateScope scope(state);
    for (TDVBVChannel* channel : manager.GetAllChannels())
        if (InCategoryPass(*channel, root, categories))
            state.SetChecked(*channel, check);
}
