/*
 * Tests the category tick dialog. Its pass callback runs ChangeAllChecking on a tree model over
 * the same manager, as the main window does. Each test opens the dialog through Show, ticks
 * categories by mouse or key, and presses buttons. It then reads the dialog's widgets, found by
 * object name, and the channels' IsChecked flags. FPlaces holds the window place and visible flag,
 * which the dialog writes when it hides or closes and reads when it shows.
 */
#include "channels/ChannelManager.h"
#include "support/Channels.h"
#include "ui/ChannelTree.h"
#include "ui/CheckCategories.h"

#include "QtPrinters.h"

#include <QComboBox>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class CheckCategoriesTest : public ::testing::Test {
protected:
    CheckCategoriesTest()
    {
        // "SAT" is shown under "Sat", yet a pass for "Sat" must leave it.
        const struct {
            const char* root;
            const char* category;
            const char* name;
        } channels[] = {
            {"Sat", "News", "a"}, {"SAT", "News", "b"}, {"Sat", "Sport", "c"}, {"Sat", "Movies", "d"},
            {"Cable", "News", "e"},
        };
        for (const auto& c : channels) {
            FManager.Add(MakeChannel(c.root, c.category, c.name));
        }
        // The tree model serves only the pass callback; the dialog reads the manager itself.
        FTree.Rebuild();
    }

    void Show()
    {
        FDialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FDialog));
        // Focus on the tree so that key clicks reach it.
        Tree()->setFocus();
    }

    QTreeWidget* Tree() { return FDialog.findChild<QTreeWidget*>("tvCategories"); }
    QComboBox* Roots() { return FDialog.findChild<QComboBox*>("cboRoot"); }
    QPushButton* Button(const char* name) { return FDialog.findChild<QPushButton*>(name); }
    QTreeWidgetItem* Node(int row) { return Tree()->topLevelItem(row); }

    QStringList Categories()
    {
        QStringList names;
        for (int row = 0; row < Tree()->topLevelItemCount(); ++row)
            names.append(Node(row)->text(0) + (Node(row)->checkState(0) == Qt::Checked ? "+" : ""));
        return names;
    }

    QStringList Ticked() const
    {
        QStringList names;
        for (const TDVBVChannel* channel : FManager.GetAllChannels())
            if (channel->IsChecked)
                names.append(channel->Name);
        return names;
    }

    bool ButtonsEnabled()
    {
        // Both buttons must agree; a mismatch fails the test, and the result is that of btnCheck.
        EXPECT_EQ(Button("btnCheck")->isEnabled(), Button("btnUncheck")->isEnabled());
        return Button("btnCheck")->isEnabled();
    }

    // A click on the node's check box, where the style draws it.
    void ClickBox(int row)
    {
        QTreeWidgetItem* node = Node(row);
        QStyleOptionViewItem option;
        option.initFrom(Tree()->viewport());
        option.rect = Tree()->visualItemRect(node);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = node->text(0);
        // The box position depends on the style, so the style is asked with an option built like
        // the tree's own item.
        const QRect box = Tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, Tree());
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, box.center());
    }

    TChannelManager FManager;
    TWindowPlaces FPlaces;
    // The pass as the main window runs it, on the tree over the same channels.
    TChannelTreeModel FTree{FManager};
    // Passes the mode, root and ticked categories straight into a TCheckPass.
    TfrmCheckCategories FDialog{FManager, [this](TCheckMode mode, const QString& root, const QStringList& categories) {
                                    TCheckPass pass;
                                    pass.Mode = mode;
                                    pass.Root = root;
                                    pass.TickedCategories = categories;
                                    FTree.ChangeAllChecking(pass);
                                }, FPlaces};
};

TEST_F(CheckCategoriesTest, PassForARootLeavesItsOtherSpellings)
{
    Show();
    EXPECT_EQ(FDialog.windowTitle(), " Tick Categories to check or uncheck (Ctrl+R)");
    EXPECT_EQ(Roots()->currentText(), "Sat");
    // Two roots: "Sat" and "Cable", with "SAT" folded into "Sat".
    EXPECT_EQ(Roots()->count(), 2);
    EXPECT_EQ(Categories(), QStringList({"News", "Sport", "Movies"}));
    EXPECT_FALSE(ButtonsEnabled());

    ClickBox(0);
    EXPECT_EQ(Categories(), QStringList({"News+", "Sport", "Movies"}));
    EXPECT_TRUE(ButtonsEnabled());
    // Ticking changes no channel until a button is pressed.
    EXPECT_TRUE(Ticked().isEmpty());

    QTest::mouseClick(Button("btnCheck"), Qt::LeftButton);
    // Only a is ticked. b is under "SAT", which the pass for "Sat" leaves.
    EXPECT_EQ(Ticked(), QStringList({"a"}));
    // Ready for the next pass: ticks cleared, buttons off, still open.
    EXPECT_EQ(Categories(), QStringList({"News", "Sport", "Movies"}));
    EXPECT_FALSE(ButtonsEnabled());
    EXPECT_TRUE(FDialog.isVisible());

    ClickBox(1);
    ClickBox(2);
    QTest::mouseClick(Button("btnCheck"), Qt::LeftButton);
    // c and d are added and a stays; a pass only adds the ticked categories.
    EXPECT_EQ(Ticked(), QStringList({"a", "c", "d"}));
    ClickBox(0);
    ClickBox(1);
    QTest::mouseClick(Button("btnUncheck"), Qt::LeftButton);
    // Unticking News and Sport leaves d from Movies.
    EXPECT_EQ(Ticked(), QStringList({"d"}));
}

TEST_F(CheckCategoriesTest, KeysTickTheSelectedNode)
{
    Show();
    Tree()->setCurrentItem(Node(0));
    QTest::keyClick(Tree(), Qt::Key_Space);
    EXPECT_EQ(Categories(), QStringList({"News+", "Sport", "Movies"}));
    // Shift+Down ticks the node it leaves, so holding Shift ticks one node after the other.
    QTest::keyClick(Tree(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(Tree(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Tree()->currentItem(), Node(2));
    EXPECT_EQ(Categories(), QStringList({"News", "Sport+", "Movies"}));
    QTest::keyClick(Tree(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Categories(), QStringList({"News", "Sport+", "Movies+"}));
    EXPECT_TRUE(ButtonsEnabled());
    // Down alone moves without ticking; ticking and unticking the same node leaves nothing ticked.
    QTest::keyClick(Tree(), Qt::Key_Space);
    QTest::keyClick(Tree(), Qt::Key_Down);
    QTest::keyClick(Tree(), Qt::Key_Space);
    EXPECT_EQ(Categories(), QStringList({"News", "Sport", "Movies"}));
    EXPECT_FALSE(ButtonsEnabled());
    EXPECT_TRUE(Ticked().isEmpty());
}

TEST_F(CheckCategoriesTest, AnotherRootClearsTheTicks)
{
    Show();
    ClickBox(1);
    EXPECT_TRUE(ButtonsEnabled());
    // Cable shows only News, and the tick on Sport is dropped; going back to Sat does not bring it
    // back.
    Roots()->setCurrentIndex(1);
    EXPECT_EQ(Categories(), QStringList({"News"}));
    EXPECT_FALSE(ButtonsEnabled());
    Roots()->setCurrentIndex(0);
    EXPECT_EQ(Categories(), QStringList({"News", "Sport", "Movies"}));
    EXPECT_FALSE(ButtonsEnabled());
}

TEST_F(CheckCategoriesTest, EmptyChannelListGivesEmptyListsAndNoButtons)
{
    TChannelManager empty;
    // The callback fails the test if an empty dialog ever runs a pass.
    TfrmCheckCategories dialog(empty, [](TCheckMode, const QString&, const QStringList&) { ADD_FAILURE() << "a pass ran"; },
                               FPlaces);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QComboBox*>("cboRoot")->count(), 0);
    EXPECT_EQ(dialog.findChild<QTreeWidget*>("tvCategories")->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btnCheck")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btnUncheck")->isEnabled());
    dialog.hide();
}

TEST_F(CheckCategoriesTest, ClosingHidesAndForgetsItHidingAtTheEndKeepsIt)
{
    const struct {
        const char* how;
        std::function<void()> close;
        bool visibleAtNextStart;
    } cases[] = {
        {"Esc in the tree", [this] { QTest::keyClick(Tree(), Qt::Key_Escape); }, false},
        {"Esc in the root list", [this] { QTest::keyClick(Roots(), Qt::Key_Escape); }, false},
        {"Cl&ose", [this] { QTest::mouseClick(Button("btnClose"), Qt::LeftButton); }, false},
        {"the frame", [this] { FDialog.close(); }, false},
        {"program end", [this] { FDialog.hide(); }, true},
    };
    for (const auto& c : cases) {
        Show();
        EXPECT_TRUE(FPlaces.CheckCategoriesVisible);
        c.close();
        EXPECT_FALSE(FDialog.isVisible()) << c.how;
        EXPECT_EQ(FPlaces.CheckCategoriesVisible, c.visibleAtNextStart) << c.how;
    }
}

TEST_F(CheckCategoriesTest, ReopensWhereAndAsLargeAsItWasLastHidden)
{
    // Within the offscreen platform's screen of 800 by 600, frame included.
    FPlaces.CheckCategories = {200, 20, 565, 417};
    Show();
    EXPECT_EQ(FDialog.pos(), QPoint(200, 20));
    EXPECT_EQ(FDialog.size(), QSize(417, 565));
    // A tick set before closing, to show below that it is dropped when shown again.
    ClickBox(0);
    FDialog.move(250, 120);
    FDialog.resize(500, 400);
    QTest::mouseClick(Button("btnClose"), Qt::LeftButton);
    EXPECT_EQ(FPlaces.CheckCategories.Left, 250);
    EXPECT_EQ(FPlaces.CheckCategories.Top, 120);
    EXPECT_EQ(FPlaces.CheckCategories.ClientWidth, 500);
    EXPECT_EQ(FPlaces.CheckCategories.ClientHeight, 400);
    Show();
    EXPECT_EQ(FDialog.pos(), QPoint(250, 120));
    EXPECT_EQ(FDialog.size(), QSize(500, 400));
    // Ticks do not survive a hide and show.
    EXPECT_EQ(Categories(), QStringList({"News", "Sport", "Movies"}));
}

TEST_F(CheckCategoriesTest, MinimisedAndRestoredItKeepsItsTicks)
{
    Show();
    ClickBox(1);
    ASSERT_EQ(Categories(), QStringList({"News", "Sport+", "Movies"}));
    // Minimising is not hiding: ticks, buttons and the visible flag all stay.
    FDialog.showMinimized();
    FDialog.showNormal();
    EXPECT_EQ(Categories(), QStringList({"News", "Sport+", "Movies"}));
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_TRUE(FPlaces.CheckCategoriesVisible);
}

} // namespace
