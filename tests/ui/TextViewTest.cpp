/*
 * Drives a TTextView shown in a 300×200 window with mouse, keyboard and text calls, then checks
 * what it selects, copies, counts and scrolls. The fixture waits until the view is exposed before
 * any test sends input. It also empties the clipboard first, so each clipboard check sees only
 * what that test copied. LineHeight turns row numbers into viewport pixel positions for the mouse
 * events.
 */
#include "ui/TextView.h"

#include "QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TextViewTest : public ::testing::Test {
protected:
    TextViewTest()
    {
        FView.resize(300, 200);
        FView.show();
        // Mouse and key events reach the view only once it is on screen, so each test starts after
        // exposure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&FView));
        // Clearing the clipboard means a copy that silently fails cannot pass by finding the
        // previous test's text.
        QGuiApplication::clipboard()->clear();
    }

    // The font's line spacing; LineHeight()/2 is the middle of row 0 and LineHeight()*3/2 the
    // middle of row 1.
    int LineHeight() const { return FView.fontMetrics().lineSpacing(); }

    TTextView FView;
};

TEST_F(TextViewTest, MouseSelectsAndCopyTakesTheSelectedLines)
{
    // Lines are separated by CRLF, yet the selection and the clipboard hold them joined by a
    // single "\n".
    FView.SetText("first\r\nsecond line\r\nthird");
    EXPECT_EQ(FView.LineCount(), 3);
    QWidget* area = FView.viewport();
    // From the start of the first line to beyond the end of the second.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(0, LineHeight() / 2));
    // width()-1 is the last pixel column, beyond the end of "second line", so the selection takes
    // that whole line but not the break after it.
    QTest::mouseMove(area, QPoint(area->width() - 1, LineHeight() * 3 / 2));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(area->width() - 1, LineHeight() * 3 / 2));
    EXPECT_EQ(FView.SelectedText(), "first\nsecond line");
    QTest::keyClick(&FView, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\nsecond line");

    // Ctrl+A followed by Ctrl+C replaces the clipboard with all three lines, with no trailing line
    // break.
    QTest::keyClick(&FView, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&FView, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\nsecond line\nthird");

    // New text: nothing selected.
    FView.SetText("other");
    EXPECT_TRUE(FView.SelectedText().isEmpty());
}

TEST_F(TextViewTest, AppendedLinesFollowALineBreakUnlessTheViewIsEmpty)
{
    // The first line goes into the empty view without a leading break; the empty second line is
    // what makes the "\n\n" below.
    FView.AppendLine("EPG STATUS for x");
    FView.AppendLine("");
    FView.AppendLine("Time");
    EXPECT_EQ(FView.toPlainText(), "EPG STATUS for x\n\nTime");
    EXPECT_EQ(FView.LineCount(), 3);
    FView.Clear();
    EXPECT_EQ(FView.toPlainText(), "");
    // An empty view still counts one (empty) line, not zero.
    EXPECT_EQ(FView.LineCount(), 1);
}

TEST_F(TextViewTest, ScrollsByLinesAndNewTextStartsAtTheTop)
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    text += QString(500, u'x');
    FView.SetText(text);
    EXPECT_EQ(FView.LineCount(), 1001);
    QScrollBar* vertical = FView.verticalScrollBar();
    // Whole rows that fit the viewport; with 10 rows the vertical maximum would be 991, so the
    // scroll bar counts lines, not pixels.
    const int rows = FView.viewport()->height() / LineHeight();
    EXPECT_EQ(vertical->maximum(), 1001 - rows);
    // The longest line sets the horizontal extent.
    EXPECT_GT(FView.horizontalScrollBar()->maximum(), 0);

    // Ctrl+End goes to the last line, PageUp moves back by one page of rows, and plain End scrolls
    // to the right edge of the longest line.
    QTest::keyClick(&FView, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    QTest::keyClick(&FView, Qt::Key_PageUp);
    EXPECT_EQ(vertical->value(), vertical->maximum() - rows);
    QTest::keyClick(&FView, Qt::Key_End);
    EXPECT_EQ(FView.horizontalScrollBar()->value(), FView.horizontalScrollBar()->maximum());

    // New text resets both scroll positions and ranges.
    FView.SetText("short");
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_EQ(vertical->maximum(), 0);
    EXPECT_EQ(FView.horizontalScrollBar()->maximum(), 0);
}

} // namespace
