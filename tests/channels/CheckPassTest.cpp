// Which channels a check pass ticks, unticks or toggles.

#include "channels/Channel.h"
#include "channels/CheckPass.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckPass, EachModeActsOnTheChannelsItNames)
{
    // Builds a channel with only root, category and EPG id set. sat and upper differ only in the
    // letter case of the root, and sat and sports only in the category.
    const auto channel = [](const char* root, const char* category, std::int64_t epgId) {
        TDVBVChannel made;
        made.Root = QString::fromLatin1(root);
        made.Category = QString::fromLatin1(category);
        made.rEPGChannelID.ID = epgId;
        return made;
    };
    const TDVBVChannel sat = channel("Sat", "News", 100);
    const TDVBVChannel upper = channel("SAT", "News", 200);
    const TDVBVChannel sports = channel("Sat", "Sports", 300);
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
        // Every pass gets the same inputs, so each row shows which inputs its mode uses. The
        // all-channel modes ignore them, the opened mode reads only the id set (999 matches no
        // channel), and the category modes read the root and the ticked categories.
        pass.OpenedChannels = {100, 300, 999};
        pass.Root = QStringLiteral("Sat");
        pass.TickedCategories = {QStringLiteral("NEWS")};
        // Labels any failing expectation with the number of the mode.
        SCOPED_TRACE(static_cast<int>(c.Mode));
        EXPECT_EQ(MarkAction(pass, sat), c.Sat);
        EXPECT_EQ(MarkAction(pass, upper), c.Upper);
        EXPECT_EQ(MarkAction(pass, sports), c.Sports);
    }
}

} // namespace
