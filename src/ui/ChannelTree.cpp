/*
 * Presents the channel manager's roots, categories and channels as a three-level checkable tree,
 * with a view that filters, searches, toggles marks and shows tool tips for cut-off names. The
 * model stores no nodes. Each index's internal id encodes its place: 0 for roots, 1 + root row for
 * categories, and a value derived from the category's first channel for channels. Rebuild
 * refreshes the tables behind these ids. Marks live in the manager's check state, and the model
 * only signals dataChanged. The view caches folded names per channel and clears its caches
 * whenever the model resets.
 */
#include "ui/ChannelTree.h"

#include "channels/ChannelManager.h"
#include "ui/Icons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

// Channel pictures by kind number (radio 1, encrypted 2, favourite 4).
const char* const channelPictures[8] = {
    "tv",           "radio",           "tv-encrypted",           "radio-encrypted",
    "tv-favourite", "radio-favourite", "tv-encrypted-favourite", "radio-encrypted-favourite",
};

// Builds the kind number used to index channelPictures and FChannelIcons, from 0 to 7. For
// example, an encrypted favourite radio channel gives 1 + 2 + 4 = 7, "radio-encrypted-favourite".
int ChannelKind(const TDVBVChannel& channel)
{
    std::uint8_t kind = 0;
    if (channel.IsRadio())
        SetBit(kind, 0);
    if (channel.IsEncrypted())
        SetBit(kind, 1);
    if (channel.IsFavorite)
        SetBit(kind, 2);
    return kind;
}

// One picture whether selected or not; without it Qt would tint the selected one.
QIcon FixedIcon(const QString& picture, const QString& selectedPicture)
{
    // Adds both 16- and 32-pixel versions, so the icon has an exact pixmap at either size the view
    // asks for.
    QIcon icon;
    for (const int size : {16, 32}) {
        icon.addPixmap(SvgPixmap(picture, size), QIcon::Normal);
        icon.addPixmap(SvgPixmap(selectedPicture, size), QIcon::Selected);
    }
    return icon;
}

// Paints item check indicators as two 16-pixel pictures and reports 16 as the indicator size, so
// the delegate's layout and the painting agree.
class TStateImageStyle : public QProxyStyle {
public:
    TStateImageStyle()
        : FUnchecked(SvgPixmap(QStringLiteral("unchecked"), size))
        , FChecked(SvgPixmap(QStringLiteral("checked"), size))
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorItemViewItemCheck) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QPixmap& picture = option->state & State_On ? FChecked : FUnchecked;
        // Centres the picture in the given rect: a 20x18 rect at (4,2) puts it at (4+2, 2+1) =
        // (6,3).
        const QRect target(option->rect.x() + (option->rect.width() - size) / 2,
                           option->rect.y() + (option->rect.height() - size) / 2, size, size);
        painter->drawPixmap(target, picture);
    }

    // Answering with the picture's size makes the delegate reserve exactly the space the picture
    // fills.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return size;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static constexpr int size = 16;
    QPixmap FUnchecked;
    QPixmap FChecked;
};

// Lays a node out exactly as it is painted, so a hit on the check box is a hit on its picture.
class TChannelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Takes the option by value and fills it for the node the way painting does. It then asks the
    // widget's style, which is the proxy style above when set, for the check indicator's
    // rectangle.
    QRect StateImageRect(QStyleOptionViewItem option, const QModelIndex& node) const
    {
        initStyleOption(&option, node);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    }
};

// Redrawing resumes however the scope is left.
class TRedrawSuspension {
public:
    explicit TRedrawSuspension(QWidget& widget) : FWidget(widget) { FWidget.setUpdatesEnabled(false); }
    ~TRedrawSuspension() { FWidget.setUpdatesEnabled(true); }
    TRedrawSuspension(const TRedrawSuspension&) = delete;
    TRedrawSuspension& operator=(const TRedrawSuspension&) = delete;

private:
    QWidget& FWidget;
};

} // namespace

// One more than the kind, so the index runs from 1 for a plain TV channel to 8.
int ChannelImageIndex(const TDVBVChannel& channel) { return ChannelKind(channel) + 1; }

int ChannelSelectedImageIndex(const TDVBVChannel& channel) { return channel.IsFavorite ? 14 : 13; }

TChannelTreeModel::TChannelTreeModel(TChannelManager& manager, QObject* parent)
    : QAbstractItemModel(parent)
    , FManager(manager)
    , FRootIcon(FixedIcon(QStringLiteral("root"), QStringLiteral("root")))
    , FCategoryIcon(FixedIcon(QStringLiteral("category"), QStringLiteral("category")))
{
    // Each of the eight kinds gets its own picture. When selected, favourites show
    // "selected-favourite" and the others show "selected".
    for (int kind = 0; kind < 8; ++kind) {
        const bool favourite = IsBitSet(static_cast<std::uint8_t>(kind), 2);
        FChannelIcons[kind] = FixedIcon(QLatin1String(channelPictures[kind]),
                                        favourite ? QStringLiteral("selected-favourite") : QStringLiteral("selected"));
    }
}

// Flattens the manager's roots into FCategoryRefs, one entry per category in root order, each
// holding the count of channels before it. FFirstCategoryRef gives each root's first entry. For
// example, root 0 with categories of 3 and 0 channels and root 1 with 2 gives refs {0,0,0},
// {0,1,3}, {1,0,3} and first refs 0, 2.
void TChannelTreeModel::Rebuild()
{
    // While the reset is open, views drop all their indexes, so the tables below may change under
    // them.
    beginResetModel();
    const auto& roots = FManager.Roots();
    FRootCount = static_cast<int>(roots.size());
    FCategoryRefs.clear();
    FFirstCategoryRef.clear();
    FChannelCount = 0;
    for (int root = 0; root < FRootCount; ++root) {
        FFirstCategoryRef.push_back(static_cast<int>(FCategoryRefs.size()));
        const int categories = static_cast<int>(roots[static_cast<std::size_t>(root)].Categories.size());
        for (int row = 0; row < categories; ++row) {
            FCategoryRefs.push_back({root, row, FChannelCount});
            FChannelCount += static_cast<int>(
                roots[static_cast<std::size_t>(root)].Categories[static_cast<std::size_t>(row)].Channels.size());
        }
    }
    endResetModel();
}

// All channels of one category share a single id: 1 + FRootCount + 16 × the category's first
// channel. This is always above every root and category id. With 2 roots and a first channel of 3,
// the id is 3 + 48 = 51.
quintptr TChannelTreeModel::ChannelNodeId(int categoryRef) const
{
    const auto first = static_cast<quintptr>(FCategoryRefs[static_cast<std::size_t>(categoryRef)].FirstChannel);
    return static_cast<quintptr>(1 + FRootCount) + 16 * first;
}

int TChannelTreeModel::CategoryRefOf(quintptr channelNodeId) const
{
    // Inverts ChannelNodeId: with 2 roots, id 51 gives (51 − 1 − 2) / 16 = 3.
    const auto firstChannel = static_cast<int>((channelNodeId - 1 - static_cast<quintptr>(FRootCount)) / 16);
    // The last category starting there: empty ones before it share its first channel.
    const auto after = std::upper_bound(FCategoryRefs.cbegin(), FCategoryRefs.cend(), firstChannel,
                                        [](int first, const TCategoryRef& ref) { return first < ref.FirstChannel; });
    // With first channels 0, 3, 3, the value 3 finds the end, so the result is ref 2 rather than
    // the empty category at ref 1.
    return static_cast<int>(after - FCategoryRefs.cbegin()) - 1;
}

// Counts steps up to the invisible root: −1 for an invalid index, 0 for a root, 1 for a category
// and 2 for a channel.
int TChannelTreeModel::Level(const QModelIndex& node)
{
    int level = -1;
    for (QModelIndex up = node; up.isValid(); up = up.parent())
        ++level;
    return level;
}

const std::vector<std::unique_ptr<TDVBVChannel>>* TChannelTreeModel::ChannelsOf(int categoryRef) const
{
    const TCategoryRef& ref = FCategoryRefs[static_cast<std::size_t>(categoryRef)];
    return &FManager.Roots()[static_cast<std::size_t>(ref.Root)].Categories[static_cast<std::size_t>(ref.Row)].Channels;
}

TDVBVChannel* TChannelTreeModel::Channel(const QModelIndex& node) const
{
    // Ids from 0 to FRootCount belong to roots and categories, so only a larger id from this model
    // names a channel; anything else gives nullptr.
    if (!node.isValid() || node.model() != this || node.internalId() <= static_cast<quintptr>(FRootCount))
        return nullptr;
    const auto& channels = *ChannelsOf(CategoryRefOf(node.internalId()));
    return channels[static_cast<std::size_t>(node.row())].get();
}

void TChannelTreeModel::NotifyMarkChanged(const QModelIndex& node)
{
    emit dataChanged(node, node, {Qt::CheckStateRole});
}

void TChannelTreeModel::SetChecked(const QModelIndex& node, bool checked)
{
    if (TDVBVChannel* channel = Channel(node)) {
        FManager.CheckState().SetChecked(*channel, checked);
        NotifyMarkChanged(node);
    }
}

void TChannelTreeModel::ToggleNodeCheck(const QModelIndex& node)
{
    if (TDVBVChannel* channel = Channel(node)) {
        FManager.CheckState().Toggle(*channel);
        NotifyMarkChanged(node);
    }
}

void TChannelTreeModel::CheckNode(const QModelIndex& node) { SetChecked(node, true); }

void TChannelTreeModel::UncheckNode(const QModelIndex& node) { SetChecked(node, false); }

// Asks MarkAction what the pass does to each channel and applies it to the manager's check state
// while one TUpdateScope is held. Each category with at least one change gets a single dataChanged
// covering all its rows.
void TChannelTreeModel::ChangeAllChecking(const TCheckPass& pass)
{
    TCheckState& state = FManager.CheckState();
    const TCheckState::TUpdateScope scope(state);
    for (int ref = 0; ref < static_cast<int>(FCategoryRefs.size()); ++ref) {
        const auto& channels = *ChannelsOf(ref);
        bool touched = false;
        for (const auto& channel : channels) {
            switch (MarkAction(pass, *channel)) {
            case TMarkAction::None:
                continue;
            case TMarkAction::Check:
                state.SetChecked(*channel, true);
                break;
            case TMarkAction::Uncheck:
                state.SetChecked(*channel, false);
                break;
            case TMarkAction::Toggle:
                state.Toggle(*channel);
                break;
            }
            touched = true;
        }
        if (touched) {
            const quintptr id = ChannelNodeId(ref);
            // Because every channel of the category shares this id, one range from row 0 to the
            // last row covers them all.
            emit dataChanged(createIndex(0, 0, id), createIndex(static_cast<int>(channels.size()) - 1, 0, id),
                             {Qt::CheckStateRole});
        }
    }
}

// Row and column are checked first. Under the invisible root the id is 0; under a root it is 1 +
// the root's row; under a category it is the channel id of that category's ref. For example, the
// category in row 1 of root 0 uses ref FFirstCategoryRef[0] + 1.
QModelIndex TChannelTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, quintptr{0});
    const quintptr parentId = parent.internalId();
    if (parentId == 0)
        return createIndex(row, 0, static_cast<quintptr>(1 + parent.row()));
    const int root = static_cast<int>(parentId) - 1;
    const int ref = FFirstCategoryRef[static_cast<std::size_t>(root)] + parent.row();
    return createIndex(row, 0, ChannelNodeId(ref));
}

// Reverses index. A category id k returns root row k − 1. A channel id maps through CategoryRefOf
// back to its category's row and root.
QModelIndex TChannelTreeModel::parent(const QModelIndex& child) const
{
    const quintptr id = child.isValid() ? child.internalId() : 0;
    if (id == 0)
        return {};
    if (id <= static_cast<quintptr>(FRootCount))
        return createIndex(static_cast<int>(id) - 1, 0, quintptr{0});
    const TCategoryRef& ref = FCategoryRefs[static_cast<std::size_t>(CategoryRefOf(id))];
    return createIndex(ref.Row, 0, static_cast<quintptr>(1 + ref.Root));
}

int TChannelTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return FRootCount;
    if (parent.column() != 0)
        return 0;
    const quintptr id = parent.internalId();
    if (id == 0)
        return static_cast<int>(FManager.Roots()[static_cast<std::size_t>(parent.row())].Categories.size());
    if (id <= static_cast<quintptr>(FRootCount)) {
        // A category's ref is its root's first ref plus its own row.
        const int ref = FFirstCategoryRef[id - 1] + parent.row();
        return static_cast<int>(ChannelsOf(ref)->size());
    }
    // Channels have no children.
    return 0;
}

int TChannelTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TChannelTreeModel::data(const QModelIndex& node, int role) const
{
    if (!node.isValid())
        return {};
    const TDVBVChannel* channel = Channel(node);
    if (!channel) {
        const quintptr id = node.internalId();
        // For a root, id 0 and the node's row pick the root. For a category, id − 1 picks the root
        // and the row picks the category.
        const auto& root = FManager.Roots()[static_cast<std::size_t>(id == 0 ? node.row() : static_cast<int>(id) - 1)];
        if (role == Qt::DisplayRole || role == NameRole)
            return id == 0 ? root.Name : root.Categories[static_cast<std::size_t>(node.row())].Name;
        if (role == Qt::DecorationRole)
            return id == 0 ? FRootIcon : FCategoryIcon;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        // For example, channel 12 named News shows as "[12] News".
        return u'[' + QString::number(channel->ChannelNo) + QStringLiteral("] ") + channel->Name;
    case NameRole:
        return channel->Name;
    case Qt::DecorationRole:
        return FChannelIcons[static_cast<std::size_t>(ChannelKind(*channel))];
    case Qt::CheckStateRole:
        return channel->IsChecked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

Qt::ItemFlags TChannelTreeModel::flags(const QModelIndex& node) const
{
    // Not user-checkable: the tree's own input rules decide what toggles a mark.
    return node.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Applies compatibility decomposition, drops non-spacing marks, then case-folds. For example, "É"
// becomes "E" plus a mark, the mark is dropped, and the fold gives "e".
QString FoldedForMatch(const QString& text)
{
    // Decomposed, so that an accent becomes a mark of its own and can be dropped.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    return folded.toCaseFolded();
}

QString PlainToolTip(const QString& text)
{
    // The text is escaped so it shows as written, and white-space:pre keeps the tip from wrapping
    // the name.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

bool IsNodeChecked(const QModelIndex& node)
{
    return node.isValid() && node.data(Qt::CheckStateRole) == QVariant(Qt::Checked);
}

void UseStateImages(QAbstractItemView& view)
{
    auto* style = new TStateImageStyle;
    // As the view's child, the style is deleted along with the view.
    style->setParent(&view);
    view.setStyle(style);
}

TChannelTreeView::TChannelTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setIndentation(19);
    setIconSize(QSize(16, 16));
    setItemDelegate(new TChannelDelegate(this));
    UseStateImages(*this);
}

TChannelTreeModel* TChannelTreeView::ChannelModel() const { return qobject_cast<TChannelTreeModel*>(model()); }

// Returns the first selected index, or an invalid one when nothing is selected or no selection
// model exists.
QModelIndex TChannelTreeView::SelectedNode() const
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return selected.isEmpty() ? QModelIndex() : selected.constFirst();
}

bool TChannelTreeView::IsChannelSelected() const { return TChannelTreeModel::Level(SelectedNode()) == 2; }

QRect TChannelTreeView::StateImageRect(const QModelIndex& node) const
{
    // Roots and categories have no check state, so they get an empty rect. For a channel, the rect
    // is built from the view's item option at the node's visual rect and measured by the delegate.
    if (!node.isValid() || !node.data(Qt::CheckStateRole).isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(node);
    return static_cast<const TChannelDelegate*>(itemDelegate())->StateImageRect(option, node);
}

void TChannelTreeView::ExpandTreeView()
{
    const TRedrawSuspension suspension(*this);
    expandAll();
}

void TChannelTreeView::CollapseTreeView()
{
    const TRedrawSuspension suspension(*this);
    collapseAll();
}

// Expands every category that holds a checked channel, together with its root. The scan of a
// category stops at its first checked channel.
void TChannelTreeView::ExpandChecked()
{
    TChannelTreeModel* tree = ChannelModel();
    if (!tree)
        return;
    for (int r = 0; r < tree->rowCount(); ++r) {
        const QModelIndex root = tree->index(r, 0);
        for (int c = 0; c < tree->rowCount(root); ++c) {
            const QModelIndex category = tree->index(c, 0, root);
            for (int k = 0; k < tree->rowCount(category); ++k) {
                if (tree->Channel(tree->index(k, 0, category))->IsChecked) {
                    expand(root);
                    expand(category);
                    break;
                }
            }
        }
    }
}

void TChannelTreeView::setModel(QAbstractItemModel* model)
{
    // Before switching models, the previous model's reset handler is disconnected, so the replaced
    // model can no longer clear this view's caches.
    if (QAbstractItemModel* previous = this->model())
        disconnect(previous, &QAbstractItemModel::modelReset, this, nullptr);
    QTreeView::setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            // Other channels now: their names are folded anew, and what was open is gone.
            FFoldedNames.clear();
            FExpandedBeforeFilter.clear();
        });
}

// Channel names are folded once and cached by channel pointer. Roots and categories are folded
// again on each call into FScratchName, so the reference returned for them holds only until the
// next call.
const QString& TChannelTreeView::FoldedName(const QModelIndex& node)
{
    const TDVBVChannel* channel = ChannelModel()->Channel(node);
    if (!channel) {
        FScratchName = FoldedForMatch(node.data(TChannelTreeModel::NameRole).toString());
        return FScratchName;
    }
    auto [entry, added] = FFoldedNames.try_emplace(channel);
    if (added)
        entry->second = FoldedForMatch(channel->Name);
    return entry->second;
}

// On the first non-empty filter, records which roots and categories are open. When the filter is
// cleared, collapses everything, reopens exactly those nodes and scrolls back to the current node.
void TChannelTreeView::SetFilterText(const QString& text)
{
    if (text == FFilterText)
        return;
    // Emptiness is judged on the folded text, so a lone combining accent, which folds to nothing,
    // counts as no filter.
    const bool wasFiltering = !FFoldedFilter.isEmpty();
    FFilterText = text;
    FFoldedFilter = FoldedForMatch(text);
    TChannelTreeModel* tree = ChannelModel();
    // Without a model the text is still stored, so a later ApplyFilter uses it.
    if (!tree)
        return;
    if (!wasFiltering && !FFoldedFilter.isEmpty()) {
        FExpandedBeforeFilter.clear();
        for (int r = 0; r < tree->rowCount(); ++r) {
            const QModelIndex root = tree->index(r, 0);
            if (isExpanded(root))
                FExpandedBeforeFilter.emplace_back(root);
            for (int c = 0; c < tree->rowCount(root); ++c)
                if (isExpanded(tree->index(c, 0, root)))
                    FExpandedBeforeFilter.emplace_back(tree->index(c, 0, root));
        }
    }
    ApplyFilter();
    if (wasFiltering && FFoldedFilter.isEmpty()) {
        const TRedrawSuspension suspension(*this);
        collapseAll();
        // The persistent indexes follow their nodes; any that became invalid are skipped.
        for (const QPersistentModelIndex& node : FExpandedBeforeFilter)
            if (node.isValid())
                expand(node);
        FExpandedBeforeFilter.clear();
        if (currentIndex().isValid())
            scrollTo(currentIndex());
    }
}

// With a filter, shows channels whose folded name contains the folded filter, categories with any
// shown channel and roots with any shown category, and expands those categories and roots. With no
// filter, every row is shown.
void TChannelTreeView::ApplyFilter()
{
    TChannelTreeModel* tree = ChannelModel();
    if (!tree)
        return;
    const bool filtering = !FFoldedFilter.isEmpty();
    const auto setShown = [this](int row, const QModelIndex& parent, bool shown) {
        // Only changes: a hidden row costs the view a lasting index, and most rows never change.
        if (isRowHidden(row, parent) == shown)
            setRowHidden(row, parent, !shown);
    };
    {
        const TRedrawSuspension suspension(*this);
        for (int r = 0; r < tree->rowCount(); ++r) {
            const QModelIndex root = tree->index(r, 0);
            bool rootShown = !filtering;
            for (int c = 0; c < tree->rowCount(root); ++c) {
                const QModelIndex category = tree->index(c, 0, root);
                bool categoryShown = !filtering;
                for (int k = 0; k < tree->rowCount(category); ++k) {
                    const bool shown = !filtering || FoldedName(tree->index(k, 0, category)).contains(FFoldedFilter);
                    setShown(k, category, shown);
                    categoryShown = categoryShown || shown;
                }
                setShown(c, root, categoryShown);
                if (filtering && categoryShown)
                    expand(category);
                rootShown = rootShown || categoryShown;
            }
            setShown(r, {}, rootShown);
            if (filtering && rootShown)
                expand(root);
        }
    }
    // If the current node is now hidden, the first visible channel becomes current. When nothing
    // matches, the view is left with no current node.
    if (filtering && !IsInView(currentIndex())) {
        QModelIndex match = FirstVisible();
        while (match.isValid() && TChannelTreeModel::Level(match) != 2)
            match = indexBelow(match);
        if (match.isValid()) {
            setCurrentIndex(match);
            scrollTo(match);
        } else {
            setCurrentIndex({});
        }
    }
}

bool TChannelTreeView::IsInView(const QModelIndex& node) const
{
    // The view lays out first; a node it does not show has no rectangle.
    return node.isValid() && visualRect(node).isValid();
}

// Checks only the top-level rows; the first root that is not hidden is returned.
QModelIndex TChannelTreeView::FirstVisible() const
{
    for (int r = 0; model() && r < model()->rowCount(); ++r)
        if (!isRowHidden(r, {}))
            return model()->index(r, 0);
    return {};
}

void TChannelTreeView::keyboardSearch(const QString& search)
{
    TChannelTreeModel* tree = ChannelModel();
    if (!tree || search.isEmpty()) {
        FSearchInput.clear();
        return;
    }
    // A key typed within the desktop's keyboard input interval extends the search; a later key
    // starts a new one.
    const bool goesOn = FSearchTimer.isValid() && FSearchTimer.elapsed() <= QApplication::keyboardInputInterval();
    FSearchTimer.start();
    FSearchInput = goesOn ? FSearchInput + search : search;
    // The same letter again steps on to the next name that starts with it.
    const bool oneLetter = std::all_of(FSearchInput.cbegin(), FSearchInput.cend(),
                                       [this](QChar c) { return c == FSearchInput.front(); });
    const QString typed = oneLetter ? FSearchInput.left(1) : FSearchInput;
    const QString wanted = FoldedForMatch(typed);
    // A fresh key or a repeated letter skips the start node. For example, pressing "b" twice moves
    // from one name starting with b to the next. A longer continued text such as "br" may keep the
    // current node.
    const bool stepOn = !goesOn || oneLetter;

    const QModelIndex first = FirstVisible();
    const QModelIndex start = IsInView(currentIndex()) ? currentIndex() : first;
    if (!start.isValid())
        return;
    // A name after its "[n] " (the number still finds it as before).
    const auto matches = [&](const QModelIndex& node) {
        // Matches either the folded bare name or the displayed "[n] name" text,
        // case-insensitively.
        return FoldedName(node).startsWith(wanted) || node.data().toString().startsWith(typed, Qt::CaseInsensitive);
    };
    QModelIndex node = start;
    bool atStart = true;
    do {
        if (!(atStart && stepOn) && matches(node)) {
            setCurrentIndex(node);
            scrollTo(node);
            return;
        }
        atStart = false;
        // Walks the nodes the view lays out, wraps from the last one to the first visible root,
        // and stops once it is back at the start.
        node = indexBelow(node);
        if (!node.isValid())
            node = first;
    } while (node != start);
}

bool TChannelTreeView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex node = indexAt(help->pos());
    if (IsNameCut(node))
        QToolTip::showText(help->globalPos(), PlainToolTip(node.data().toString()), viewport(), visualRect(node));
    else
        QToolTip::hideText();
    return true;
}

bool TChannelTreeView::IsNameCut(const QModelIndex& node) const
{
    if (!node.isValid())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect shown = visualRect(node);
    option.rect = shown;
    const int needed = itemDelegate()->sizeHint(option, node).width();
    // Compares the width the delegate wants, measured from the node's left edge, with the nearer
    // of the node's and the viewport's right edges. For example, a node at x = 40 needing 200
    // pixels in a viewport 220 wide is cut, since 240 > 220.
    return shown.left() + needed > std::min(shown.right() + 1, viewport()->width());
}

QItemSelectionModel::SelectionFlags TChannelTreeView::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const
{
    QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    // One node is always the selected one: Ctrl+click selects as a plain click does, so a click
    // with Ctrl on a check box still has a node to toggle.
    if (index.isValid() && command.testFlag(QItemSelectionModel::Deselect))
        command = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    // A click beside the nodes keeps the selection: the commands that need one stay available.
    if (!index.isValid() && event
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseMove))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void TChannelTreeView::ToggleSelected()
{
    if (TChannelTreeModel* tree = ChannelModel())
        tree->ToggleNodeCheck(SelectedNode());
}

void TChannelTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // The node is taken before the base handler runs. Only a left release inside that node's
    // rectangle counts.
    const QModelIndex node = indexAt(position);
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !node.isValid() || !visualRect(node).contains(position))
        return;
    // The press has already selected the node under the mouse.
    if (StateImageRect(node).contains(position))
        ToggleSelected();
    else
        emit ChannelInfoRequested();
}

void TChannelTreeView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Shift+Up or Shift+Down toggles the node being left and then moves, so repeated presses mark
    // each node passed.
    if (modifiers == Qt::ShiftModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        ToggleSelected(); // before the selection moves on
        QTreeView::keyPressEvent(event);
        return;
    }
    // Shift+F10 is the desktop's other key for the pop-up menu, beside the Menu key.
    if (modifiers == Qt::ShiftModifier && key == Qt::Key_F10) {
        const QRect node = visualRect(currentIndex());
        // With no current node, the menu opens at the viewport's top-left corner.
        const QPoint at = node.isValid() ? node.center() : QPoint(0, 0);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at), event->modifiers());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    // Space toggles whatever modifiers are held, but F12 toggles only without modifiers.
    if ((modifiers == Qt::NoModifier && key == Qt::Key_F12) || key == Qt::Key_Space) {
        ToggleSelected();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TChannelTreeView::keyReleaseEvent(QKeyEvent* event)
{
    // A held key repeats only its press: the information follows once the key is let go.
    static const QSet<int> movingKeys{Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End,
                                      Qt::Key_Home,   Qt::Key_Up,       Qt::Key_Down};
    QTreeView::keyReleaseEvent(event);
    // Fires once when a moving key is released.
    if (!event->isAutoRepeat() && movingKeys.contains(event->key()))
        emit ChannelInfoRequested();
}

void TChannelTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // A mouse request first makes the node under the pointer current, so the menu acts on it. When
    // no FPopupMenu is set, nothing pops up.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex node = indexAt(event->pos());
        if (node.isValid())
            setCurrentIndex(node);
    }
    if (FPopupMenu)
        FPopupMenu->popup(event->globalPos());
}

// Expects the view's model to be a TChannelTreeModel. Rebuild resets the model, which also clears
// the view's cached names and remembered expansion. With redrawing off, the first root is then
// opened with all its descendants and made current.
void DisplayTreeView(TChannelTreeView& tree)
{
    TChannelTreeModel* model = tree.ChannelModel();
    {
        const TRedrawSuspension suspension(tree);
        model->Rebuild();
        if (model->rowCount() > 0)
            tree.expandRecursively(model->index(0, 0));
    }
    if (model->rowCount() > 0) {
        const QModelIndex first = model->index(0, 0);
        tree.setCurrentIndex(first);
        tree.scrollTo(first);
    }
    // A filter typed while the list was loading applies to it.
    tree.ApplyFilter();
}
