#include "channels/CategoryPass.h"
#include "channels/ChannelManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList Ticked(const TChannelManager& manager)
{
    QStringList names;
    for (const TDVBVChannel* channel : manager.GetAllChannels())
        if (channel->IsChecked)
            names.append(channel->Name);
    return names;
}

// The tree shows "SAT" and "sat" under "Sat", and "news" under "News".
void Fill(TChannelManager& manager)
{
    const struct {
        const char* root;
        const char* category;
        const char* name;
    } channels[] = {
        {"Sat", "News", "a"}, {"SAT", "News", "b"}, {"Sat", "news", "c"}, {"Sat", "Sport", "d"},
        {"Cable", "News", "e"}, {"sat", "NEWS", "f"}, {"Sat", "Movies", "g"},
    };
    for (const auto& c : channels) {
        auto channel = std::make_unique<TDVBVChannel>();
        channel->Root = c.root;
        channel->Category = c.category;
        channel->Name = c.name;
        manager.Add(std::move(channel));
    }
}

TEST(CategoryPass, ExactRootAndCategoryInAnyCase)
{
    const struct {
        QString root;
        QStringList categories;
        QStringList ticked;
    } cases[] = {
        {"Sat", {"News"}, {"a", "c"}},
        {"Sat", {"NEWS", "sport"}, {"a", "c", "d"}},
        {"SAT", {"news"}, {"b"}},
        {"Cable", {"News"}, {"e"}},
        {"Sat", {}, {}},
        {"Terrestrial", {"News"}, {}},
    };
    for (const auto& c : cases) {
        TChannelManager manager;
        Fill(manager);
        ApplyCategoryPass(manager, true, c.root, c.categories);
        EXPECT_EQ(Ticked(manager), c.ticked) << c.root.toStdString();
        EXPECT_EQ(manager.CheckState().CheckedCount(), c.ticked.size());
    }
}

TEST(CategoryPass, UncheckLeavesOtherRootsAndCountsAsOneChange)
{
    TChannelManager manager;
    Fill(manager);
    for (TDVBVChannel* channel : manager.GetAllChannels())
        manager.CheckState().SetChecked(*channel, true);
    manager.CheckState().SetModified(false);
    QSignalSpy changed(&manager.CheckState(), &TCheckState::Changed);
    ApplyCategoryPass(manager, false, "Sat", {"news", "Movies"});
    EXPECT_EQ(Ticked(manager), QStringList({"b", "f", "d", "e"}));
    EXPECT_EQ(manager.CheckState().CheckedCount(), 4);
    EXPECT_EQ(changed.size(), 1);

    // A pass that finds its channels already as wanted changes no mark, yet counts as a change.
    manager.CheckState().SetModified(false);
    ApplyCategoryPass(manager, false, "Sat", {"News"});
    EXPECT_EQ(manager.CheckState().CheckedCount(), 4);
    EXPECT_TRUE(manager.CheckState().Modified());
}

} // namespace
