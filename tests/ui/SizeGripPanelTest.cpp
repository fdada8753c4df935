#include "ui/SizeGripPanel.h"

#include <QSizeGrip>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window with a size-grip panel along its bottom edge, as the dialogs use it.
class SizeGripPanelTest : public ::testing::Test {
protected:
    SizeGripPanelTest()
    {
        auto* layout = new QVBoxLayout(&FWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        FPanel = new TSizeGripPanel(&FWindow);
        FPanel->setFixedHeight(51);
        layout->addWidget(FPanel);
        FWindow.setGeometry(100, 100, 400, 300);
        FWindow.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&FWindow));
    }

    QWidget FWindow;
    TSizeGripPanel* FPanel;
};

TEST_F(SizeGripPanelTest, OnlyTheCornerSquareResizes)
{
    const QRect grip = FPanel->GripRect();
    EXPECT_EQ(grip.bottomRight(), FPanel->rect().bottomRight());
    EXPECT_GT(grip.width(), 1);
    EXPECT_GT(grip.height(), 1);

    const auto* corner = qobject_cast<QSizeGrip*>(FPanel->childAt(grip.topLeft()));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner, FPanel->childAt(grip.bottomRight()));
    EXPECT_EQ(corner->cursor().shape(), Qt::SizeFDiagCursor);
    // One pixel left of or above the square the panel is a plain panel.
    EXPECT_EQ(FPanel->childAt(grip.topLeft() - QPoint(1, 0)), nullptr);
    EXPECT_EQ(FPanel->childAt(grip.topLeft() - QPoint(0, 1)), nullptr);
    EXPECT_EQ(FPanel->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SizeGripPanelTest, DraggingTheGripResizesTheWindowAndTheGripFollows)
{
    auto* corner = qobject_cast<QSizeGrip*>(FPanel->childAt(FPanel->GripRect().center()));
    ASSERT_NE(corner, nullptr);
    const QPoint from = corner->rect().center();
    QTest::mousePress(corner, Qt::LeftButton, {}, from);
    QTest::mouseMove(corner, from + QPoint(40, 30));
    QTest::mouseRelease(corner, Qt::LeftButton, {}, from + QPoint(40, 30));
    EXPECT_EQ(FWindow.size(), QSize(440, 330));
    EXPECT_EQ(FWindow.geometry().topLeft(), QPoint(100, 100));

    // Resized by any means, the grip stands in the new corner.
    FWindow.resize(300, 200);
    EXPECT_EQ(corner->geometry(), FPanel->GripRect());
    EXPECT_EQ(FPanel->GripRect().bottomRight(), FPanel->rect().bottomRight());
    EXPECT_EQ(FPanel->width(), 300);
}

} // namespace
