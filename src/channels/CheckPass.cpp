/*
 * Decides what one check pass does to one channel's mark without changing it; the caller applies
 * the returned action, and None leaves the mark as it is.
 */
#include "channels/CheckPass.h"

#include "channels/Channel.h"

TMarkAction MarkAction(const TCheckPass& pass, const TDVBVChannel& channel)
{
    switch (pass.Mode) {
    case tmUnCheckAll:
        return TMarkAction::Uncheck;
    case tmCheckAll:
        return TMarkAction::Check;
    case tmToggleAll:
        return TMarkAction::Toggle;
    case tmFileOpened:
        // An opened grab file ticks exactly the channels whose EPG id it names and unticks every
        // other one.
        return pass.OpenedChannels.contains(channel.rEPGChannelID.ID) ? TMarkAction::Check : TMarkAction::Uncheck;
    case tmCheckCategories:
    case tmUncheckCategories:
        if (channel.Root != pass.Root || !pass.TickedCategories.contains(channel.Category, Qt::CaseInsensitive))
            return TMarkAction::None;
        return pass.Mode == tmCheckCategories ? TMarkAction::Check : TMarkAction::Uncheck;
    }
    return TMarkAction::None;
}
