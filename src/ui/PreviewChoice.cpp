/*
 * Maps three groups of checkable main-window actions to the preview's view, EPG kind and range.
 * Choice reads the checked action of each group, and a trigger on any of the actions emits
 * Changed.
 */
#include "ui/PreviewChoice.h"

#include "ui/MainActions.h"

#include <QAction>

TPreviewChooser::TPreviewChooser(const TMainActions& actions, QObject* parent)
    : QObject(parent)
    , FViews{{actions.actViewChannelInfo, TPreviewView::ChannelInfo},
             {actions.actViewDMSEPG, TPreviewView::ServerEpg},
             {actions.actViewXmltvEPG, TPreviewView::XmltvEpg},
             {actions.actViewGuide, TPreviewView::Guide}}
    , FKinds{{actions.actGrabDVB, deDVB}, {actions.actGrabMHW, deMHW}, {actions.actGrabExtern, deExtern}}
    , FRanges{{actions.actViewFromNow, TPreviewRange::FromNow}, {actions.actViewAll, TPreviewRange::All}}
{
    Watch(FViews);
    Watch(FKinds);
    Watch(FRanges);
}

TPreviewChoice TPreviewChooser::Choice() const
{
    TPreviewChoice choice;
    choice.View = Checked(FViews);
    choice.Kind = Checked(FKinds);
    choice.Range = Checked(FRanges);
    return choice;
}

template <typename Value>
Value TPreviewChooser::Checked(const TTable<Value>& table)
{
    // The first checked row wins.
    for (const auto& [action, value] : table)
        if (action->isChecked())
            return value;
    // With nothing checked, the first row's value is used: ChannelInfo, deDVB or FromNow.
    return table.front().second;
}

template <typename Value>
void TPreviewChooser::Watch(const TTable<Value>& table)
{
    // Triggered, not toggled: choosing the choice already on still shows the channel anew.
    for (const auto& row : table)
        connect(row.first, &QAction::triggered, this, &TPreviewChooser::Changed);
}
