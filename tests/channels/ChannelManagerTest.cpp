/*
 * Exercises TChannelManager directly on channels built by MakeChannel. It covers how Add files
 * channels into roots and categories, how Clear and TakeChannels reset it, and how
 * CheckedToMemIniFile writes the ticked channels. It also checks how the TCheckState the manager
 * owns counts marks and signals changes. Grouping compares root and category names without letter
 * case and keeps the spelling seen first. GetAllChannels returns channels in that tree order
 * rather than the order they were added.
 */
#include "base/MemIniFile.h"
#include "channels/ChannelManager.h"
#include "support/Channels.h"

#include <gtest/gtest.h>

namespace {

// Root/category/name of each channel, in the order given.
QStringList Names(const std::vector<TDVBVChannel*>& channels)
{
    QStringList names;
    for (const TDVBVChannel* channel : channels)
        names.append(channel->Root + u'/' + channel->Category + u'/' + channel->Name);
    return names;
}

TEST(ChannelManager, GroupsByFirstAppearanceIgnoringCase)
{
    TChannelManager manager;
    manager.Add(MakeChannel("Sat", "News", "a"));
    manager.Add(MakeChannel("Cable", "", "b"));
    manager.Add(MakeChannel("SAT", "Sport", "c"));
    manager.Add(MakeChannel("sat", "NEWS", "d"));
    manager.Add(MakeChannel("", "x", "e"));
    manager.Add(MakeChannel("Sat", "News", "a")); // equal names stay separate channels
    // A null channel is ignored; the expectations below count six channels.
    manager.Add(nullptr);

    // The empty root name is a root like any other, and an unknown root gives an empty category
    // list.
    EXPECT_EQ(manager.GetRoots(), QStringList({"Sat", "Cable", ""}));
    EXPECT_EQ(manager.GetCategories("SAT"), QStringList({"News", "Sport"}));
    EXPECT_EQ(manager.GetCategories("cable"), QStringList({""}));
    EXPECT_TRUE(manager.GetCategories("Terrestrial").isEmpty());
    // Channels keep their own letter case; the group keeps the first one's.
    EXPECT_EQ(Names(manager.GetAllChannels()),
              QStringList({"Sat/News/a", "sat/NEWS/d", "Sat/News/a", "SAT/Sport/c", "Cable//b", "/x/e"}));
}

TEST(ChannelManager, EmptyAndCleared)
{
    TChannelManager manager;
    EXPECT_TRUE(manager.GetRoots().isEmpty());
    EXPECT_TRUE(manager.GetCategories("").isEmpty());
    manager.Add(MakeChannel("Sat", "News", "a"));
    // Clear empties roots and channels, and the manager takes new channels afterwards as if
    // freshly made.
    manager.Clear();
    EXPECT_TRUE(manager.GetRoots().isEmpty());
    EXPECT_TRUE(manager.GetAllChannels().empty());
    manager.Add(MakeChannel("Cable", "News", "b"));
    EXPECT_EQ(manager.GetRoots(), QStringList({"Cable"}));
}

// A list loaded elsewhere replaces the channels, and with them the ticks and the unsaved changes;
// its groups stay findable under any letter case.
TEST(ChannelManager, TakesTheChannelsOfAnotherManager)
{
    TChannelManager manager;
    manager.Add(MakeChannel("Sat", "News", "old"));
    // A tick made before the takeover, which must not survive it.
    manager.CheckState().Toggle(*manager.GetAllChannels().front());
    TChannelManager loaded;
    loaded.Add(MakeChannel("Cable", "Sport", "a"));
    loaded.Add(MakeChannel("Cable", "Films", "b"));
    // TakeChannels moves everything out of loaded: the groups come along, the old tick and the
    // modified flag are reset, and loaded is left empty but still usable.
    manager.TakeChannels(loaded);
    EXPECT_EQ(manager.GetRoots(), QStringList({"Cable"}));
    EXPECT_EQ(manager.GetCategories("CABLE"), QStringList({"Sport", "Films"}));
    EXPECT_EQ(manager.GetAllChannels().size(), 2u);
    EXPECT_EQ(manager.CheckState().CheckedCount(), 0);
    EXPECT_FALSE(manager.CheckState().Modified());
    EXPECT_TRUE(loaded.GetRoots().isEmpty());
    loaded.Add(MakeChannel("Sat", "News", "c"));
    EXPECT_EQ(loaded.GetRoots(), QStringList({"Sat"}));
}

TEST(ChannelManager, CheckedChannelsBecomeGrabEntriesInTreeOrder)
{
    TChannelManager manager;
    manager.Add(MakeChannel("Sat", "News", "n1", 10));
    manager.Add(MakeChannel("Cable", "Sport", "s1", -20));
    manager.Add(MakeChannel("Sat", "Movies", "m1", 30));
    manager.Add(MakeChannel("Sat", "News", "n2", 10)); // same EPG id as n1
    manager.Add(MakeChannel("Sat", "News", "two\r\nlines", 40));

    TMemIniFile unticked;
    // With nothing ticked the file holds only the byte order mark, without even a section header.
    manager.CheckedToMemIniFile(unticked);
    EXPECT_TRUE(unticked.ReadSectionValues("Channels").isEmpty());
    EXPECT_EQ(unticked.ToBytes(), QByteArray("\xEF\xBB\xBF"));

    // Every channel but m1 is ticked. The output follows tree order (Sat News, then Cable Sport)
    // rather than insertion order, and each value is name\category\root with CR LF turned into two
    // spaces.
    for (TDVBVChannel* channel : manager.GetAllChannels())
        channel->IsChecked = channel->Name != "m1";
    TMemIniFile ini;
    manager.CheckedToMemIniFile(ini);
    // Equal keys: one entry, at the first one's place, with the last one's value. A line break in a
    // name must not split the line.
    EXPECT_EQ(ini.ToBytes(), QByteArray("\xEF\xBB\xBF[Channels]\r\n"
                                         "10=n2\\News\\Sat\r\n"
                                         "40=two  lines\\News\\Sat\r\n"
                                         "-20=s1\\Sport\\Cable\r\n"
                                         "\r\n"));
}

} // namespace

namespace {

TEST(CheckState, CountFollowsTheMarksAndEveryMarkSetsModified)
{
    TChannelManager manager;
    manager.Add(MakeChannel("Sat", "News", "a"));
    manager.Add(MakeChannel("Sat", "News", "b"));
    const std::vector<TDVBVChannel*> channels = manager.GetAllChannels();
    TCheckState& state = manager.CheckState();
    int changes = 0;
    // Counts every Changed signal the state emits.
    QObject::connect(&state, &TCheckState::Changed, [&changes] { ++changes; });

    state.Toggle(*channels[0]);
    EXPECT_EQ(state.CheckedCount(), 1);
    EXPECT_TRUE(channels[0]->IsChecked);
    // Clears the modified flag so the next SetChecked, which keeps the mark, can be seen to set it
    // again.
    state.SetModified(false);
    state.SetChecked(*channels[0], true); // no change of the mark, still a change to save
    EXPECT_EQ(state.CheckedCount(), 1);
    EXPECT_TRUE(state.Modified());
    state.Toggle(*channels[0]);
    state.Toggle(*channels[0]);
    state.SetChecked(*channels[1], false);
    EXPECT_EQ(state.CheckedCount(), 1);
    // Six calls above give six Changed signals, including the calls that left a mark as it was.
    EXPECT_EQ(changes, 6);

    {
        // While a TUpdateScope lives, Changed is held back; leaving the scope emits it once for
        // all the marks set inside.
        const TCheckState::TUpdateScope scope(state);
        for (TDVBVChannel* channel : channels)
            state.SetChecked(*channel, true);
        EXPECT_EQ(changes, 6);
    }
    EXPECT_EQ(changes, 7);
    EXPECT_EQ(state.CheckedCount(), 2);

    // Clear also resets the check state the manager owns, leaving no marks and nothing to save.
    manager.Clear();
    EXPECT_EQ(state.CheckedCount(), 0);
    EXPECT_FALSE(state.Modified());
}

} // namespace
