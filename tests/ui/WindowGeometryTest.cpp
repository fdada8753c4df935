// Where a remembered window goes: fitted into the available area of a screen.

#include "ui/WindowGeometry.h"

#include "QtPrinters.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(PlaceFrameTest, AFrameIsShrunkIntoTheScreenItOverlapsMostAndMovedOntoIt)
{
    // A screen with a panel along its top, and a second one to its right.
    const QRect left(0, 30, 1280, 994);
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
    EXPECT_EQ(PlaceFrame({1, 2, 3, 4}, {}), QRect(1, 2, 3, 4));
}

TEST(WindowGeometryTest, ASavedSizeLargerThanTheScreenIsShrunkIntoIt)
{
    int left = -200, top = 100, height = 16384, width = 16384;
    const TWindowGeometry geometry{left, top, height, width};
    QWidget window;
    ApplyWindowGeometry(window, geometry);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Frame included (the offscreen platform draws a thin one).
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == screen; }));
    window.hide();
    KeepWindowGeometry(window, geometry);
    EXPECT_EQ(QRect(left, top, width, height), QRect(screen.topLeft(), window.size()));
}

} // namespace
