#pragma once

#include "epg/ChannelPreview.h"

#include <QObject>

#include <utility>
#include <vector>

class QAction;
struct TMainActions;

// What the preview pane shows, as the View menu's three radio groups say: the view, the EPG kind
// (also the kind a test grab fetches) and the range. Adding a view is one more row in the view
// table of the constructor and one more case in ChannelPreviewText.
class TPreviewChooser : public QObject {
    Q_OBJECT
public:
    TPreviewChooser(const TMainActions& actions, QObject* parent = nullptr);

    TPreviewChoice Choice() const;
    TDMSGetEPG Kind() const { return Choice().Kind; }

signals:
    // The user chose another view, kind or range; the pane shows the selected channel anew.
    void Changed();

private:
    template <typename Value>
    using TTable = std::vector<std::pair<QAction*, Value>>;
    template <typename Value>
    static Value Checked(const TTable<Value>& table);
    template <typename Value>
    void Watch(const TTable<Value>& table);

    TTable<TPreviewView> FViews;
    TTable<TDMSGetEPG> FKinds;
    TTable<TPreviewRange> FRanges;
};
