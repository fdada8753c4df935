// Where a remembered window goes: fitted into the available area of a screen.

#include "ui/WindowGeometry.h"

#include "base/MemIniFile.h"

#include "QtPrinters.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// PlaceFrame picks the screen the saved frame overlaps most, or the first screen when it overlaps
// none. It shrinks the frame to fit that screen's available area, then moves it inside. Example:
// 1200..1900 overlaps the left screen by 80 pixels and the right one by 620, so it goes right, at
// x 1280.
TEST(PlaceFrameTest, AFrameIsShrunkIntoTheScreenItOverlapsMostAndMovedOntoIt)
{
    // A screen with a panel along its top, and a second one to its right.
    const QRect left(0, 30, 1280, 994);
    // The right screen has no panel, so "too tall" is shrunk to a height of 600 at top 0.
    const QRect right(1280, 0, 800, 600);
    const struct {
        const char* Case;
        QRect Saved;
        QRect Placed;
    } cases[] = {
        {"fits", {100, 120, 600, 400}, {100, 120, 600, 400}},
        {"above the panel", {100, 0, 600, 400}, {100, 30, 600, 400}},
        {"off the bottom", {100, 900, 600, 400}, {100, 624, 600, 400}},
        {"larger than the screen", {50, 50, 5000, 3000}, {0, 30, 1280, 994}},
        {"mostly on the second screen", {1200, 100, 700, 400}, {1280, 100, 700, 400}},
        {"too tall for the second screen", {1500, 100, 400, 900}, {1500, 0, 400, 600}},
        {"on no screen: the first one", {-3000, -3000, 300, 200}, {0, 30, 300, 200}},
        {"far to the right: the first one", {9000, 100, 300, 200}, {980, 100, 300, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceFrame(c.Saved, {left, right}), c.Placed) << c.Case;
    // With no screens the frame comes back unchanged.
    EXPECT_EQ(PlaceFrame({1, 2, 3, 4}, {}), QRect(1, 2, 3, 4));
}

TEST(WindowGeometryTest, ASavedSizeLargerThanTheScreenIsShrunkIntoIt)
{
    // The saved client size is far larger than any screen; it is the same 16384 cap used when
    // reading places below.
    TWindowPlace place{-200, 100, 16384, 16384};
    QWidget window;
    ApplyWindowGeometry(window, place);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Frame included (the offscreen platform draws a thin one).
    const QRect screen = window.screen()->availableGeometry();
    // It is the outer frame, not the client area, that is fitted to the available area; the check
    // polls until the frame has settled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == screen; }));
    window.hide();
    // KeepWindowGeometry stores the top-left corner and the client size, not the frame, as the
    // expected rectangle shows.
    KeepWindowGeometry(window, place);
    EXPECT_EQ(QRect(place.Left, place.Top, place.ClientWidth, place.ClientHeight), QRect(screen.topLeft(), window.size()));
}

TEST(WindowPlacesTest, ValuesBeyondAnyScreenAreReadAsTheNearestSaneOne)
{
    // A window as large as such a value would take gigabytes before it could be fitted to a screen.
    TMemIniFile file;
    // Extreme and negative values, one in-range width and one in-range position, and keys left out
    // so that defaults apply.
    file.SetText(QStringLiteral("[Globals]\nfrmMainClientWidth=2147483647\nfrmMainClientHeight=2147483647\n"
                                "frmCheckCategoriesClientHeight=-5\ntvChannelsWidth=99999\nfrmTaskDialogClientWidth=700\n"
                                "frmMainLeft=-2147483648\nfrmMainTop=-1200\nfrmTaskDialogTop=40000\n"));
    // Sizes are clamped to 0..16384 and positions to -16384..16384: 2147483647 becomes 16384, -5
    // becomes 0, -2147483648 becomes -16384 and 40000 becomes 16384. Values in range, such as 700
    // and -1200, are kept as they are.
    const TWindowPlaces places = ReadWindowPlaces(file);
    const struct {
        const char* Key;
        int Read;
        int Expected;
    } cases[] = {
        {"frmMainClientWidth", places.Main.ClientWidth, 16384},
        {"frmMainClientHeight", places.Main.ClientHeight, 16384},
        {"frmCheckCategoriesClientHeight", places.CheckCategories.ClientHeight, 0},
        {"tvChannelsWidth", places.ChannelTreeWidth, 16384},
        {"frmTaskDialogClientWidth", places.TaskDialog.ClientWidth, 700},
        {"frmMainLeft", places.Main.Left, -16384},
        {"frmMainTop", places.Main.Top, -1200},
        {"frmTaskDialogTop", places.TaskDialog.Top, 16384},
        {"frmCheckCategoriesLeft (default)", places.CheckCategories.Left, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Read, c.Expected) << c.Key;
}

} // namespace
