// The channel tree over a channel manager and the check-mark operations, without a window.

#include "channels/ChannelManager.h"
#include "support/Channels.h"
#include "ui/ChannelTree.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Bits of TDVBVChannel::Flags that ChannelImageIndex reads. The table in ChannelImageTest shows
// each one changes the image.
constexpr std::uint8_t videoFlag = 8;
constexpr std::uint8_t encryptedFlag = 1;

// Also copies epgId into ChannelNo, which the tree shows in front of the name: epgId 3 and name
// "C" give the label "[3] C".
std::unique_ptr<TDVBVChannel> NewChannel(const QString& root, const QString& category, const QString& name,
                                         std::int64_t epgId = 0, std::uint8_t flags = videoFlag, bool favourite = false)
{
    auto channel = MakeChannel(root, category, name, epgId);
    channel->Flags = flags;
    channel->IsFavorite = favourite;
    channel->ChannelNo = static_cast<std::int32_t>(epgId);
    return channel;
}

// The manager holds four channels under two roots. "SAT"/"news" differ only in letter case from
// "Sat"/"News", and the tests expect B in the same root and category as A.
class ChannelTreeTest : public ::testing::Test {
protected:
    ChannelTreeTest()
    {
        FManager.Add(NewChannel(QStringLiteral("Sat"), QStringLiteral("News"), QStringLiteral("A"), 1));
        FManager.Add(NewChannel(QStringLiteral("SAT"), QStringLiteral("news"), QStringLiteral("B"), 2));
        FManager.Add(NewChannel(QStringLiteral("Sat"), QStringLiteral("Sports"), QStringLiteral("C"), 3));
        FManager.Add(NewChannel(QStringLiteral("Cable"), QStringLiteral("News"), QStringLiteral("D"), 4));
        // The model does not follow Add by itself; it shows the manager's channels only after
        // Rebuild.
        FTree.Rebuild();
    }

    TDVBVChannel& ChannelNamed(const QString& name) const
    {
        for (TDVBVChannel* channel : FManager.GetAllChannels())
            if (channel->Name == name)
                return *channel;
        // Throwing makes a misspelled name fail the test instead of returning a reference to
        // nothing.
        throw std::runtime_error("no such channel");
    }
    // Each -1 stops the walk one level higher, e.g. Node(0) is root "Sat", Node(0, 1) is "Sports"
    // and Node(0, 1, 0) is channel C.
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
    // Two roots, not three, because "SAT" is grouped under the first-seen "Sat".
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

    // For each level, Level grows by one from parent to child, and index() rebuilds the same index
    // from its row and parent.
    for (const QModelIndex& node : {Node(0), Node(0, 1), Node(0, 1, 0), Node(1, 0, 0)}) {
        EXPECT_EQ(TChannelTreeModel::Level(node.parent()) + 1, TChannelTreeModel::Level(node));
        EXPECT_EQ(node.parent().isValid() ? FTree.index(node.row(), 0, node.parent()) : FTree.index(node.row(), 0), node);
    }
    // With an invalid parent at -1, roots are level 0, categories 1 and channels 2.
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
    // The invalid index is included, so an empty selection is ignored as well.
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
    // Cleared here so that the next two toggles alone must set Modified again.
    FManager.CheckState().SetModified(false);
    FTree.ToggleNodeCheck(a);
    // Two toggles end ticked, as before, yet still count as a change.
    FTree.ToggleNodeCheck(a);
    EXPECT_TRUE(IsNodeChecked(a));
    EXPECT_EQ(FManager.CheckState().CheckedCount(), 1);
    EXPECT_TRUE(FManager.CheckState().Modified());
    FTree.UncheckNode(a);
    // A second untick leaves the count at 0; it does not go below.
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
    // The three categories are Sat/News (A and B), Sat/Sports and Cable/News. Each range starts at
    // a channel, which is why the loop below checks for level 2.
    EXPECT_EQ(redrawn.count(), 3); // one per category
    for (const QList<QVariant>& range : redrawn)
        EXPECT_EQ(TChannelTreeModel::Level(range[0].toModelIndex()), 2);
    EXPECT_TRUE(IsNodeChecked(Node(1, 0, 0)));
}

TEST_F(ChannelTreeTest, ACategoryPassThatMatchesNothingIsNoChange)
{
    TCheckPass pass;
    pass.Mode = tmCheckCategories;
    // Cable has only News, so ticking Sports under it matches no channel.
    pass.Root = QStringLiteral("Cable");
    pass.TickedCategories = {QStringLiteral("Sports")};
    QSignalSpy changed(&FManager.CheckState(), &TCheckState::Changed);
    FTree.ChangeAllChecking(pass);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(FManager.CheckState().Modified());
}

TEST(ChannelImageTest, KindsGiveImagesOneToEightAndFavouritesTheirOwnSelectedImage)
{
    struct TCase {
        std::uint8_t Flags;
        bool Favourite;
        int Image;
        int Selected;
    };
    // Favourites add 4 to the image of the same kind (1 to 4 become 5 to 8) and use selected image
    // 14 instead of 13.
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

TEST(FoldedForMatchTest, LetterCaseAndAccentsDoNotCount)
{
    // Folding lowers the case and drops accents; other characters such as '-' and digits stay.
    const struct {
        const char* Text;
        const char* Folded;
    } cases[] = {
        {"Sport", "sport"}, {"SPORT1", "sport1"}, {"Télé 5", "tele 5"}, {"ÄRZTE TV", "arzte tv"},
        {"Čeština", "cestina"}, {"n-tv", "n-tv"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldedForMatch(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Folded)) << c.Text;
}

// The main window's tree view over a few channels, on the screen (offscreen platform).
class ChannelTreeViewTest : public ::testing::Test {
protected:
    ChannelTreeViewTest()
    {
        const struct {
            const char* Root;
            const char* Category;
            const char* Name;
        } channels[] = {
            {"Astra", "Sport", "Eurosport 1"}, {"Astra", "Sport", "Sky Sport News"}, {"Astra", "Sport", "SPORT1"},
            {"Astra", "Kultur", "arte HD"},    {"Astra", "Kultur", "Télé 5"},        {"Cable", "News", "n-tv"},
            {"Cable", "News", "Sportdigital"},
        };
        // Channel n is labelled "[n] …", which is the order that Channel(number) relies on.
        int number = 0;
        for (const auto& c : channels)
            FManager.Add(NewChannel(QString::fromUtf8(c.Root), QString::fromUtf8(c.Category),
                                    QString::fromUtf8(c.Name), ++number));
        FView.setModel(&FTree);
        FView.resize(300, 400);
        FView.show();
        // Waiting for exposure lets visualRect and indexBelow reflect a laid-out view.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&FView));
        DisplayTreeView(FView);
    }

    // Channel 1 to 7 in the order above.
    QModelIndex Channel(int number) const
    {
        // Each row is root, category and channel row: number 6 is {1, 0, 0}, Cable/News/n-tv.
        static const int places[7][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}};
        const int* place = places[number - 1];
        return FTree.index(place[2], 0, FTree.index(place[1], 0, FTree.index(place[0], 0)));
    }
    QModelIndex Node(int root, int category = -1) const
    {
        const QModelIndex node = FTree.index(root, 0);
        return category < 0 ? node : FTree.index(category, 0, node);
    }
    // The labels of the rows the view shows now, top to bottom.
    QStringList Shown() const
    {
        QStringList labels;
        // indexBelow walks only rows under open branches. Rows with an empty visualRect are not
        // counted, so the list holds what the view lays out.
        for (QModelIndex row = FTree.index(0, 0); row.isValid(); row = FView.indexBelow(row))
            if (FView.visualRect(row).isValid())
                labels.append(row.data().toString());
        return labels;
    }
    QString Selected() const { return FView.SelectedNode().data().toString(); }

    TChannelManager FManager;
    TChannelTreeModel FTree{FManager};
    TChannelTreeView FView;
};

TEST_F(ChannelTreeViewTest, AFilterShowsTheMatchingChannelsWithTheirBranchesAndChangesNoMark)
{
    // Channel 4 is ticked and Modified cleared, so that each filter below can be checked to leave
    // both as they are.
    FTree.CheckNode(Channel(4));
    FManager.CheckState().SetModified(false);
    const struct {
        const char* Filter;
        QStringList Shown;
    } cases[] = {
        {"sport", {"Astra", "Sport", "[1] Eurosport 1", "[2] Sky Sport News", "[3] SPORT1", "Cable", "News",
                   "[7] Sportdigital"}},
        {"TELE", {"Astra", "Kultur", "[5] Télé 5"}},
        {"é", {"Astra", "Sport", "[1] Eurosport 1", "[2] Sky Sport News", "Kultur", "[4] arte HD", "[5] Télé 5"}},
        // The number is not part of the name.
        {"[6]", {}},
        {"Kultur", {}},
    };
    for (const auto& c : cases) {
        FView.SetFilterText(QString::fromUtf8(c.Filter));
        EXPECT_EQ(Shown(), c.Shown) << c.Filter;
        EXPECT_EQ(FManager.CheckState().CheckedCount(), 1) << c.Filter;
        EXPECT_TRUE(FTree.Channel(Channel(4))->IsChecked) << c.Filter;
        EXPECT_FALSE(FManager.CheckState().Modified()) << c.Filter;
    }
    // A pass over all channels reaches the hidden ones as well.
    FView.SetFilterText(QStringLiteral("sport"));
    TCheckPass pass;
    pass.Mode = tmCheckAll;
    FTree.ChangeAllChecking(pass);
    // All seven are ticked, though the filter shows only four channels.
    EXPECT_EQ(FManager.CheckState().CheckedCount(), 7);
}

TEST_F(ChannelTreeViewTest, ASelectionTheFilterHidesGivesWayAndAnEmptyFilterOpensTheTreeAsBefore)
{
    // As loaded: Astra open with its categories, Cable closed.
    const QStringList asLoaded{"Astra", "Sport", "[1] Eurosport 1", "[2] Sky Sport News", "[3] SPORT1", "Kultur",
                               "[4] arte HD", "[5] Télé 5", "Cable"};
    ASSERT_EQ(Shown(), asLoaded);
    // arte HD is not shown under "sport", so the selection moves to "[1] Eurosport 1", the first
    // channel shown.
    FView.setCurrentIndex(Channel(4));
    FView.SetFilterText(QStringLiteral("sport"));
    EXPECT_EQ(Selected(), "[1] Eurosport 1");
    FView.SetFilterText(QString());
    EXPECT_EQ(Shown(), asLoaded);
    EXPECT_EQ(Selected(), "[1] Eurosport 1");

    // A channel chosen while filtering stays chosen and in sight.
    FView.SetFilterText(QStringLiteral("n-"));
    EXPECT_EQ(Selected(), "[6] n-tv");
    FView.SetFilterText(QString());
    EXPECT_EQ(Shown(), asLoaded + QStringList({"News", "[6] n-tv", "[7] Sportdigital"}));
    EXPECT_EQ(Selected(), "[6] n-tv");
}

TEST_F(ChannelTreeViewTest, TypingFindsANodeByTheNameAfterItsNumber)
{
    const struct {
        const char* Typed;
        const char* Found;
    } cases[] = {
        {"sky", "[2] Sky Sport News"},
        {"sport1", "[3] SPORT1"},
        {"tele", "[5] Télé 5"},
        {"k", "Kultur"},
        {"[7", "[7] Sportdigital"},
        {"n-t", "[6] n-tv"},
    };
    // Typing looks through what is shown.
    FView.expandAll();
    for (const auto& c : cases) {
        // Each case starts at Astra with the search reset by an empty string.
        FView.setCurrentIndex(Node(0));
        FView.keyboardSearch(QString()); // a new search
        for (const QChar letter : QString::fromUtf8(c.Typed))
            FView.keyboardSearch(letter);
        EXPECT_EQ(Selected(), QString::fromUtf8(c.Found)) << c.Typed;
    }
    // The same letter again steps on to the next name that starts with it.
    FView.setCurrentIndex(Node(0));
    FView.keyboardSearch(QString());
    // From Astra, "s" reaches the category "Sport" first, then skips Eurosport 1, whose name does
    // not start with s. Letter case is ignored, so "SPORT1" is next.
    FView.keyboardSearch(QStringLiteral("s"));
    EXPECT_EQ(Selected(), "Sport");
    FView.keyboardSearch(QStringLiteral("s"));
    EXPECT_EQ(Selected(), "[2] Sky Sport News");
    FView.keyboardSearch(QStringLiteral("s"));
    EXPECT_EQ(Selected(), "[3] SPORT1");
}

TEST_F(ChannelTreeViewTest, OpensTheBranchesOfTickedChannelsAndClosesNone)
{
    // Kultur is opened while Astra is closed, to check that ExpandChecked keeps that expanded
    // state.
    FView.collapseAll();
    FView.expand(Node(0, 1));
    FTree.CheckNode(Channel(7));
    // Only channel 7 is ticked, so Cable and its News open, and Astra and its Sport stay closed.
    FView.ExpandChecked();
    EXPECT_TRUE(FView.isExpanded(Node(1)));
    EXPECT_TRUE(FView.isExpanded(Node(1, 0)));
    EXPECT_FALSE(FView.isExpanded(Node(0)));
    EXPECT_FALSE(FView.isExpanded(Node(0, 0)));
    EXPECT_TRUE(FView.isExpanded(Node(0, 1)));
}

TEST_F(ChannelTreeViewTest, OnlyACutNameIsCut)
{
    EXPECT_FALSE(FView.IsNameCut(Channel(2)));
    FView.resize(90, 400);
    // At 300 pixels "Sky Sport News" fits. After narrowing, the test waits because the view lays
    // itself out again later.
    EXPECT_TRUE(QTest::qWaitFor([this] { return FView.IsNameCut(Channel(2)); }));
    EXPECT_FALSE(FView.IsNameCut(QModelIndex()));
    // PlainToolTip escapes markup and keeps the whitespace, so tool-tip text shows literally.
    EXPECT_EQ(PlainToolTip(QStringLiteral("<b>a & b</b>")),
              QStringLiteral("<p style='white-space:pre'>&lt;b&gt;a &amp; b&lt;/b&gt;</p>"));
}

} // namespace
