#pragma once

#include "channels/CheckPass.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QAbstractItemView;
class QMenu;
class TChannelManager;
class TDVBVChannel;

// The pictures of a channel node: 1 to 8 by kind (radio +1, encrypted +2, favourite +4), and the one
// shown while it is selected: 14 for a favourite, 13 otherwise.
int ChannelImageIndex(const TDVBVChannel& channel);
int ChannelSelectedImageIndex(const TDVBVChannel& channel);

// The channel tree over a channel manager: level 0 roots, level 1 categories, level 2 channels, in
// the manager's order. A node is a QModelIndex; only channel nodes carry a check box, whose mark is
// the channel's IsChecked. Texts and pictures are derived when shown, so building the tree costs
// next to nothing even for tens of thousands of channels.
class TChannelTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // A channel's name without its "[n] "; the label of any other node.
    static constexpr int NameRole = Qt::UserRole;

    explicit TChannelTreeModel(TChannelManager& manager, QObject* parent = nullptr);

    TChannelManager& ChannelManager() const { return FManager; }

    // Shows the manager's channels as they are now; call it after the manager changed.
    void Rebuild();

    // -1 for no node.
    static int Level(const QModelIndex& node);
    // The channel of a channel node; null for any other node.
    TDVBVChannel* Channel(const QModelIndex& node) const;

    // The check-mark operations. On anything but a channel node they do nothing; on a channel node
    // they mark the channel set as changed, also when the mark stays as it was.
    void ToggleNodeCheck(const QModelIndex& node);
    void CheckNode(const QModelIndex& node);
    void UncheckNode(const QModelIndex& node);
    // Applies a pass to every channel node; listeners hear of the new count once, at the end.
    void ChangeAllChecking(const TCheckPass& pass);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& node, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& node) const override;

private:
    struct TCategoryRef {
        int Root;
        int Row;
        // Channels of the categories before it.
        int FirstChannel;
    };

    const std::vector<std::unique_ptr<TDVBVChannel>>* ChannelsOf(int categoryRef) const;
    // The id of a category's channel nodes, and back. Qt hashes a node as (row << 4) + id without
    // mixing, and its hash tables pick buckets by the low bits: ids 16 channels apart give every
    // channel its own value, so the view's lasting indexes (one per row a filter hides) do not pile
    // up in a few buckets and make hiding and showing rows quadratic.
    quintptr ChannelNodeId(int categoryRef) const;
    int CategoryRefOf(quintptr channelNodeId) const;
    void SetChecked(const QModelIndex& node, bool checked);
    void NotifyMarkChanged(const QModelIndex& node);

    TChannelManager& FManager;
    // Node ids: 0 for roots, 1 + root row for categories, ChannelNodeId(category ref) for channels.
    int FRootCount = 0;
    int FChannelCount = 0;
    std::vector<TCategoryRef> FCategoryRefs;
    std::vector<int> FFirstCategoryRef; // per root: its first entry in FCategoryRefs
    std::array<QIcon, 8> FChannelIcons;
    QIcon FRootIcon;
    QIcon FCategoryIcon;
};

// Text as a user types it to find a name: letter case and accents do not count ("Ö" finds "o").
QString FoldedForMatch(const QString& text);

// Text for QToolTip, which would render markup in a name: shown as written, on one line.
QString PlainToolTip(const QString& text);

// True when a node is given and its check box is ticked; works on any item model.
bool IsNodeChecked(const QModelIndex& node);

// Draws the program's own check-box pictures (unticked, ticked) in an item view.
void UseStateImages(QAbstractItemView& view);

// The main window's channel tree: a check-box click only toggles (with Ctrl too); Space, F12 and
// Shift+Up/Down toggle the selected channel (Shift before moving on); a click on a node and the
// release of a moving key ask for the channel's information; a right click selects before the menu
// opens. Typing finds a node by its name; a filter text shows only the channels whose name holds
// it, with their roots and categories, and changes no mark. A cut name shows whole as a tool tip.
class TChannelTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TChannelTreeView(QWidget* parent = nullptr);

    TChannelTreeModel* ChannelModel() const;
    QModelIndex SelectedNode() const;
    bool IsChannelSelected() const;
    // Where a node's check box is drawn, in viewport coordinates; empty for a node without one.
    QRect StateImageRect(const QModelIndex& node) const;
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
    // With redrawing suspended meanwhile.
    void ExpandTreeView();
    void CollapseTreeView();
    // Opens the categories (and their roots) that hold a ticked channel; closes nothing.
    void ExpandChecked();

    // Shows only the channels whose name holds the text (FoldedForMatch), every branch with a match
    // open; an empty text shows all again, opened as before filtering, the selection in sight. A
    // selected node the filter hides gives way to the first match.
    void SetFilterText(const QString& text);
    const QString& FilterText() const { return FFilterText; }
    // Applies the filter text anew, after the tree was rebuilt.
    void ApplyFilter();
    // True when the node's label does not fit where it is drawn (it is shown cut, with "…").
    bool IsNameCut(const QModelIndex& node) const;

    void setModel(QAbstractItemModel* model) override;
    void keyboardSearch(const QString& search) override;

signals:
    void ChannelInfoRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void ToggleSelected();
    // The node's name folded for matching; kept per channel until the tree is rebuilt.
    const QString& FoldedName(const QModelIndex& node);
    // Shown as a row of the tree now: not filtered out, every branch above it open.
    bool IsInView(const QModelIndex& node) const;
    QModelIndex FirstVisible() const;

    QMenu* FPopupMenu = nullptr;
    QString FFilterText;
    QString FFoldedFilter;
    std::unordered_map<const void*, QString> FFoldedNames;
    QString FScratchName;
    // What was open before filtering began.
    std::vector<QPersistentModelIndex> FExpandedBeforeFilter;
    QString FSearchInput;
    QElapsedTimer FSearchTimer;
};

// Rebuilds the tree from its manager: every channel unticked, the first root expanded with all it
// holds, the others collapsed, the first root selected and scrolled into view.
void DisplayTreeView(TChannelTreeView& tree);
