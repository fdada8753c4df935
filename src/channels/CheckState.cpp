/*
 * Keeps the ticked count in step with the channels' marks and reports each change through Changed,
 * which an open TUpdateScope holds back and sends once.
 */
#include "channels/CheckState.h"

#include "channels/Channel.h"

void TCheckState::Toggle(TDVBVChannel& channel)
{
    SetChecked(channel, !channel.IsChecked);
}

void TCheckState::SetChecked(TDVBVChannel& channel, bool checked)
{
    // The count moves only when the mark really flips, while Modified is set either way.
    if (channel.IsChecked != checked)
        FCheckedCount += checked ? 1 : -1;
    channel.IsChecked = checked;
    FModified = true;
    Notify();
}

void TCheckState::SetModified(bool modified)
{
    FModified = modified;
    Notify();
}

void TCheckState::Reset()
{
    FCheckedCount = 0;
    FModified = false;
    Notify();
}

void TCheckState::Notify()
{
    if (FUpdateDepth > 0)
        FPending = true;
    else
        emit Changed();
}

TCheckState::TUpdateScope::TUpdateScope(TCheckState& state) : FState(state)
{
    ++FState.FUpdateDepth;
}

TCheckState::TUpdateScope::~TUpdateScope()
{
    // With nested scopes only the outermost one sends, and only if some change came in meanwhile.
    if (--FState.FUpdateDepth == 0 && FState.FPending) {
        FState.FPending = false;
        emit FState.Changed();
    }
}
