/*
 * A modeless dialog lets the user pick a root in a combo box, lists that root's categories as flat
 * check-box nodes, and hands the ticked category names with a check mode to the pass callback.
 * When the window is shown by the program (not restored from minimised), the combo is refilled
 * from the manager and the list is rebuilt by FillCategories. Every refill starts with all boxes
 * unticked and both action buttons disabled. A tick reaches UpdateButtons through itemChanged,
 * which enables Check and Uncheck while at least one box is ticked. Geometry is restored before
 * the window appears and stored when the program hides it.
 */
#include "ui/CheckCategories.h"

#include "channels/ChannelManager.h"
#include "ui/ChannelTree.h"
#include "ui/SizeGripPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton* PanelButton(const QString& caption, const QString& name, const QString& hint, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    // Auto-default is off so that a button does not become the dialog's default on gaining focus
    // and get pressed by Enter.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TfrmCheckCategories::TfrmCheckCategories(const TChannelManager& manager, TCategoryPass pass, TWindowPlaces& places,
                                         QWidget* parent)
    : QDialog(parent), FManager(manager), FPass(std::move(pass)), FPlaces(places)
{
    setObjectName(QStringLiteral("frmCheckCategories"));
    setWindowTitle(tr(" Tick Categories to check or uncheck (Ctrl+R)"));
    setModal(false);

    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    auto* Label1 = new QLabel(tr("Select &Root:"), Panel1);
    cboRoot = new QComboBox(Panel1);
    cboRoot->setObjectName(QStringLiteral("cboRoot"));
    cboRoot->setEditable(false);
    Label1->setBuddy(cboRoot);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(8, 8, 8, 8);
    top->addWidget(Label1);
    top->addWidget(cboRoot, 1);

    tvCategories = new QTreeWidget(this);
    tvCategories->setObjectName(QStringLiteral("tvCategories"));
    tvCategories->setHeaderHidden(true);
    // Categories form a flat list, so no expand decoration is drawn at the left.
    tvCategories->setRootIsDecorated(false);
    tvCategories->setSelectionMode(QAbstractItemView::SingleSelection);
    UseStateImages(*tvCategories);
    // Key presses pass through eventFilter first, so Shift+Up/Down can toggle before the tree
    // moves the selection.
    tvCategories->installEventFilter(this);

    SizeGripPanel1 = new TSizeGripPanel(this);
    SizeGripPanel1->setObjectName(QStringLiteral("SizeGripPanel1"));
    SizeGripPanel1->setFixedHeight(58);
    btnCheck = PanelButton(tr("&Check"), QStringLiteral("btnCheck"),
                           tr("Check channels in ticked category/categories"), SizeGripPanel1);
    btnUncheck = PanelButton(tr("&Uncheck"), QStringLiteral("btnUncheck"),
                             tr("Uncheck channels in ticked category/categories"), SizeGripPanel1);
    btnClose = PanelButton(tr("Cl&ose"), QStringLiteral("btnClose"), QString(), SizeGripPanel1);
    auto* buttons = new QHBoxLayout(SizeGripPanel1);
    buttons->setContentsMargins(8, 16, 24, 16);
    buttons->addWidget(btnCheck);
    buttons->addWidget(btnUncheck);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(tvCategories, 1);
    layout->addWidget(SizeGripPanel1);

    // Picking another root rebuilds the list, so the ticks made under the previous root are
    // dropped.
    connect(cboRoot, &QComboBox::currentIndexChanged, this, &TfrmCheckCategories::FillCategories);
    // The check box of a category node turns by mouse and Space through the tree itself.
    connect(tvCategories, &QTreeWidget::itemChanged, this, &TfrmCheckCategories::UpdateButtons);
    connect(btnCheck, &QPushButton::clicked, this, [this] { btnCheckClick(tmCheckCategories); });
    connect(btnUncheck, &QPushButton::clicked, this, [this] { btnCheckClick(tmUncheckCategories); });
    connect(btnClose, &QPushButton::clicked, this, &TfrmCheckCategories::reject);
    // Nothing is ticked yet, so there is nothing to check or uncheck.
    SetButtonsEnabled(false);
}

void TfrmCheckCategories::setVisible(bool visible)
{
    // Before the window system sees it, so that its frame goes where it was.
    if (visible && !isVisible())
        ApplyWindowGeometry(*this, FPlaces.CheckCategories);
    QDialog::setVisible(visible);
}

void TfrmCheckCategories::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restored from minimised: the window is as it was, ticks included.
    if (event->spontaneous())
        return;
    // Recorded as open for the next start; only reject clears it.
    FPlaces.CheckCategoriesVisible = true;
    {
        // The blocker keeps clear, addItems and setCurrentIndex from each calling FillCategories;
        // it runs once, after the block.
        const QSignalBlocker blocker(cboRoot);
        cboRoot->clear();
        cboRoot->addItems(FManager.GetRoots());
        // With no roots the index stays -1, and FillCategories then shows an empty list.
        cboRoot->setCurrentIndex(cboRoot->count() > 0 ? 0 : -1);
    }
    FillCategories();
}

void TfrmCheckCategories::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A spontaneous hide comes from the window system (as when minimising); only the program's own
    // hides store the geometry.
    if (!event->spontaneous())
        KeepWindowGeometry(*this, FPlaces.CheckCategories);
}

void TfrmCheckCategories::reject()
{
    FPlaces.CheckCategoriesVisible = false;
    QDialog::reject();
}

void TfrmCheckCategories::FillCategories()
{
    {
        // Without the blocker, each new node's setCheckState would emit itemChanged into
        // UpdateButtons; the buttons are disabled once afterwards instead.
        const QSignalBlocker blocker(tvCategories);
        tvCategories->clear();
        // Index -1 (no roots) gives an empty list instead of asking the manager for the categories
        // of an empty name.
        const QStringList categories =
            cboRoot->currentIndex() >= 0 ? FManager.GetCategories(cboRoot->currentText()) : QStringList();
        for (const QString& category : categories) {
            auto* node = new QTreeWidgetItem(tvCategories, QStringList{category});
            // Not editable, so names cannot be renamed in place; user-checkable, so a mouse click
            // and Space toggle the box.
            node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            node->setCheckState(0, Qt::Unchecked);
        }
    }
    SetButtonsEnabled(false);
}

// Shift+Up/Down turns the selected node's box before the selection moves on, so holding Shift and
// pressing Down ticks one node after the other.
bool TfrmCheckCategories::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvCategories && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ShiftModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down))
            ToggleSelectedCategory();
    }
    // The base result is returned, so the key still reaches the tree and moves the selection after
    // the toggle: Shift+Down on the second of five nodes ticks the second and selects the third.
    return QDialog::eventFilter(watched, event);
}

void TfrmCheckCategories::ToggleSelectedCategory()
{
    // No current item when the root has no categories.
    if (QTreeWidgetItem* node = tvCategories->currentItem())
        node->setCheckState(0, node->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TfrmCheckCategories::UpdateButtons()
{
    bool ticked = false;
    // The loop stops at the first ticked node.
    for (int i = 0; i < tvCategories->topLevelItemCount() && !ticked; ++i)
        ticked = tvCategories->topLevelItem(i)->checkState(0) == Qt::Checked;
    SetButtonsEnabled(ticked);
}

void TfrmCheckCategories::SetButtonsEnabled(bool enabled)
{
    btnCheck->setEnabled(enabled);
    btnUncheck->setEnabled(enabled);
}

void TfrmCheckCategories::btnCheckClick(TCheckMode mode)
{
    QStringList TickedCategories;
    {
        // Unticking under the blocker avoids one itemChanged per node; the buttons are disabled
        // explicitly afterwards.
        const QSignalBlocker blocker(tvCategories);
        for (int i = 0; i < tvCategories->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = tvCategories->topLevelItem(i);
            if (node->checkState(0) == Qt::Checked) {
                TickedCategories.append(node->text(0));
                node->setCheckState(0, Qt::Unchecked);
            }
        }
    }
    SetButtonsEnabled(false);
    // Ticking "News" and "Sports" under root "Sat" and pressing Check calls
    // FPass(tmCheckCategories, "Sat", {"News", "Sports"}) and leaves every box unticked.
    FPass(mode, cboRoot->currentText(), TickedCategories);
}
