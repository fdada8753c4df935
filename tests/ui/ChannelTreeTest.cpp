// The channel tree over a channel manager and the check-mark operations, without a window.

#include "channels/ChannelManager.h"
#include "ui/ChannelTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::uint8_t videoFlag = 8;
constexpr std::uint8_t encryptedFlag = 1;

std::unique_ptr<TDVBVChannel> NewChannel(const QString& root, const QString& category, const QString& name,
                                         std::int64_t epgId = 0, std::uint8_t flags = videoFlag, bool favourite = false)
{
    auto channel = std::make_unique<TDVBVChannel>();
    channel->Root = root;
    channel->Category = category;
    channel->Name = name;
    channel->rEPGChannelID.ID = epgId;
    channel->Flags = flags;
    channel->IsFavorite = favourite;
    channel->ChannelNo = static_cast<std::int32_t>(epgId);
    return channel;
}

class ChannelTreeTest : public ::testing::Test {
protected:
    ChannelTreeTest()
    {
        FManager.Add(NewChannel(QStringLiteral("Sat"), QStringLiteral("News"), QStringLiteral("A"), 1));
        FManager.Add(NewChannel(QStringLiteral("SAT"), QStringLiteral("news"), QStringLiteral("B"), 2));
        FManager.Add(NewChannel(QStringLiteral("Sat"), QStringLiteral("Sports"), QStringLiteral("C"), 3));
        FManager.Add(NewChannel(QStringLiteral("Cable"), QStringLiteral("News"), QStringLiteral("D"), 4));
        FTree.Rebuild();
    }

    TDVBVChannel& ChannelNamed(const QString& name) const
    {
        for (TDVBVChannel* channel : FManager.GetAllChannels())
            if (channel->Name == name)
                return *channel;
        throw std::runtime_error("no such channel");
    }
    QModelIndex Node(int root, int category = -1, int channel = -1) const
    {
        QModelIndex node = FTree.index(root, 0);
        if (category >= 0)
            node = FTree.index(category, 0, node);
        if (channel >= 0)
            node = FTree.index(channel, 0, node);
        return node;
    }

    TChannelManager FManager;
    TChannelTreeModel FTree{FManager};
};

TEST_F(ChannelTreeTest, ShowsRootsCategoriesAndChannelsInTheManagersOrder)
{
    ASSERT_EQ(FTree.rowCount(), 2);
    EXPECT_EQ(Node(0).data().toString(), QStringLiteral("Sat"));
    EXPECT_EQ(Node(1).data().toString(), QStringLiteral("Cable"));
    ASSERT_EQ(FTree.rowCount(Node(0)), 2);
    ASSERT_EQ(FTree.rowCount(Node(0, 0)), 2);
    EXPECT_EQ(Node(0, 0, 0).data().toString(), QStringLiteral("[1] A"));
    EXPECT_EQ(Node(0, 0, 1).data().toString(), QStringLiteral("[2] B"));
    EXPECT_EQ(Node(0, 1, 0).data().toString(), QStringLiteral("[3] C"));
    EXPECT_EQ(Node(1, 0, 0).data().toString(), QStringLiteral("[4] D"));
    EXPECT_EQ(FTree.rowCount(Node(1, 0, 0)), 0);

    for (const QModelIndex& node : {Node(0), Node(0, 1), Node(0, 1, 0), Node(1, 0, 0)}) {
        EXPECT_EQ(TChannelTreeModel::Level(node.parent()) + 1, TChannelTreeModel::Level(node));
        EXPECT_EQ(node.parent().isValid() ? FTree.index(node.row(), 0, node.parent()) : FTree.index(node.row(), 0), node);
    }
    EXPECT_EQ(TChannelTreeModel::Level(QModelIndex()), -1);
    EXPECT_EQ(FTree.Channel(Node(0, 1, 0)), &ChannelNamed(QStringLiteral("C")));
    EXPECT_EQ(FTree.Channel(Node(0, 1)), nullptr);
    EXPECT_EQ(FTree.Channel(Node(0)), nullptr);
    // Only channels carry a check box, unticked after building.
    EXPECT_FALSE(Node(0).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(Node(0, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(Node(0, 0, 0).data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_EQ(FManager.CheckState().CheckedCount(), 0);
    EXPECT_FALSE(FManager.CheckState().Modified());
}

TEST_F(ChannelTreeTest, AnEmptyManagerGivesAnEmptyTree)
{
    FManager.Clear();
    FTree.Rebuild();
    EXPECT_EQ(FTree.rowCount(), 0);
    EXPECT_FALSE(FTree.index(0, 0).isValid());
}

TEST_F(ChannelTreeTest, RootsAndCategoriesIgnoreEveryCheckOperation)
{
    QSignalSpy changed(&FManager.CheckState(), &TCheckState::Changed);
    for (const QModelIndex& node : {Node(0), Node(0, 0), Node(1, 0), QModelIndex()}) {
        FTree.ToggleNodeCheck(node);
        FTree.CheckNode(node);
        FTree.UncheckNode(node);
        EXPECT_FALSE(IsNodeChecked(node));
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(FManager.CheckState().CheckedCount(), 0);
    EXPECT_FALSE(FManager.CheckState().Modified());
}

TEST_F(ChannelTreeTest, MarksCountAndModifiedStayInStep)
{
    const QModelIndex a = Node(0, 0, 0);
    FTree.CheckNode(a);
    FTree.CheckNode(a); // ticking a ticked channel counts as a change, not as one more
    EXPECT_TRUE(IsNodeChecked(a));
    EXPECT_TRUE(ChannelNamed(QStringLiteral("A")).IsChecked);
    EXPECT_EQ(FManager.CheckState().CheckedCount(), 1);
    FManager.CheckState().SetModified(false);
    FTree.ToggleNodeCheck(a);
    FTree.ToggleNodeCheck(a);
    EXPECT_TRUE(IsNodeChecked(a));
    EXPECT_EQ(FManager.CheckState().CheckedCount(), 1);
    EXPECT_TRUE(FManager.CheckState().Modified());
    FTree.UncheckNode(a);
    FTree.UncheckNode(a);
    EXPECT_FALSE(ChannelNamed(QStringLiteral("A")).IsChecked);
    EXPECT_EQ(FManager.CheckState().CheckedCount(), 0);
}

TEST_F(ChannelTreeTest, APassTellsItsListenersOnceAndRedrawsWhatItTouched)
{
    QSignalSpy changed(&FManager.CheckState(), &TCheckState::Changed);
    QSignalSpy redrawn(&FTree, &QAbstractItemModel::dataChanged);
    TCheckPass pass;
    pass.Mode = tmCheckAll;
    FTree.ChangeAllChecking(pass);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(FManager.CheckState().CheckedCount(), 4);
    EXPECT_EQ(redrawn.count(), 3); // one per category
    for (const QList<QVariant>& range : redrawn)
        EXPECT_EQ(TChannelTreeModel::Level(range[0].toModelIndex()), 2);
    EXPECT_TRUE(IsNodeChecked(Node(1, 0, 0)));
}

TEST_F(ChannelTreeTest, ACategoryPassThatMatchesNothingIsNoChange)
{
    TCheckPass pass;
    pass.Mode = tmCheckCategories;
    pass.Root = QStringLiteral("Cable");
    pass.TickedCategories = {QStringLiteral("Sports")};
    QSignalSpy changed(&FManager.CheckState(), &TCheckState::Changed);
    FTree.ChangeAllChecking(pass);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(FManager.CheckState().Modified());
}

TEST(MarkActionTest, EachModeActsOnTheChannelsItNames)
{
    const auto sat = NewChannel(QStringLiteral("Sat"), QStringLiteral("News"), QStringLiteral("A"), 100);
    const auto upper = NewChannel(QStringLiteral("SAT"), QStringLiteral("News"), QStringLiteral("B"), 200);
    const auto sports = NewChannel(QStringLiteral("Sat"), QStringLiteral("Sports"), QStringLiteral("C"), 300);
    struct TCase {
        TCheckMode Mode;
        TMarkAction Sat;
        TMarkAction Upper;
        TMarkAction Sports;
    };
    const TCase cases[] = {
        {tmUnCheckAll, TMarkAction::Uncheck, TMarkAction::Uncheck, TMarkAction::Uncheck},
        {tmCheckAll, TMarkAction::Check, TMarkAction::Check, TMarkAction::Check},
        {tmToggleAll, TMarkAction::Toggle, TMarkAction::Toggle, TMarkAction::Toggle},
        // Opened: ids 100 and 300 are in the file.
        {tmFileOpened, TMarkAction::Check, TMarkAction::Uncheck, TMarkAction::Check},
        // Root "Sat" exactly, category "NEWS" in any case: "SAT" is another root for a pass.
        {tmCheckCategories, TMarkAction::Check, TMarkAction::None, TMarkAction::None},
        {tmUncheckCategories, TMarkAction::Uncheck, TMarkAction::None, TMarkAction::None},
    };
    for (const TCase& c : cases) {
        TCheckPass pass;
        pass.Mode = c.Mode;
        pass.OpenedChannels = {100, 300, 999};
        pass.Root = QStringLiteral("Sat");
        pass.TickedCategories = {QStringLiteral("NEWS")};
        SCOPED_TRACE(static_cast<int>(c.Mode));
        EXPECT_EQ(MarkAction(pass, *sat), c.Sat);
        EXPECT_EQ(MarkAction(pass, *upper), c.Upper);
        EXPECT_EQ(MarkAction(pass, *sports), c.Sports);
    }
}

TEST(ChannelImageTest, KindsGiveImagesOneToEightAndFavouritesTheirOwnSelectedImage)
{
    struct TCase {
        std::uint8_t Flags;
        bool Favourite;
        int Image;
        int Selected;
    };
    const TCase cases[] = {
        {videoFlag, false, 1, 13},
        {0, false, 2, 13},
        {videoFlag | encryptedFlag, false, 3, 13},
        {encryptedFlag, false, 4, 13},
        {videoFlag, true, 5, 14},
        {0, true, 6, 14},
        {videoFlag | encryptedFlag, true, 7, 14},
        {encryptedFlag, true, 8, 14},
    };
    for (const TCase& c : cases) {
        const auto channel = NewChannel(QStringLiteral("r"), QStringLiteral("c"), QStringLiteral("n"), 1, c.Flags, c.Favourite);
        SCOPED_TRACE(c.Image);
        EXPECT_EQ(ChannelImageIndex(*channel), c.Image);
        EXPECT_EQ(ChannelSelectedImageIndex(*channel), c.Selected);
    }
}

} // namespace
