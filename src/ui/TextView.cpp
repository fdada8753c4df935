/*
 * A read-only, non-wrapping plain-text viewer built on QAbstractScrollArea. The text is one
 * QString. FLineStarts holds the offset of each line's first character, and FWidestRow holds the
 * longest line by character count; IndexLines extends both as text is added. The vertical bar
 * scrolls by whole lines and the horizontal one by pixels, while painting and hit testing lay out
 * a single line at a time with QTextLayout. A selection is two offsets, anchor and end, in either
 * order, and text leaves the view with CRLF turned into LF.
 */
#include "ui/TextView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace {

// Pixels before the text. The horizontal range adds the same amount on the right.
constexpr int Margin = 4;

// Line ends are stored as written; only CR followed by LF is changed, and a lone CR stays.
QString WithoutCarriageReturns(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

} // namespace

TTextView::TTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(tr("&Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    // Fires only while this view has focus, so the shortcut does not take Ctrl+C from other
    // widgets.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &TTextView::Copy);
    auto* selectAll = new QAction(tr("Select &All"), this);
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WidgetShortcut);
    connect(selectAll, &QAction::triggered, this, &TTextView::SelectAll);
    addActions({copy, selectAll});
}

void TTextView::SetText(const QString& text)
{
    FText = text;
    // The first line starts at offset 0 even for empty text, so there is always at least one line.
    FLineStarts.assign(1, 0);
    FWidestRow = 0;
    IndexLines(0);
    // Old offsets mean nothing in the new text, so the selection is emptied.
    FSelectionAnchor = FSelectionEnd = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void TTextView::AppendLine(const QString& line)
{
    // The new separator lands at `from`, where IndexLines starts looking. For example, "ab" plus
    // "cd" gives "ab\ncd"; the search finds '\n' at 2 and adds a line start at 3.
    const qsizetype from = FText.size();
    // No separator before the first line, so an empty pane does not start with a blank line.
    if (!FText.isEmpty())
        FText += u'\n';
    FText += line;
    IndexLines(from);
    UpdateScrollBars();
    viewport()->update();
}

// Indexes the lines of the text from offset `from` on, which lies in the last line indexed so far.
void TTextView::IndexLines(qsizetype from)
{
    // The last line indexed so far may have grown, so widths are checked again from it on.
    const int firstChanged = LineCount() - 1;
    for (qsizetype i = FText.indexOf(u'\n', from); i >= 0; i = FText.indexOf(u'\n', i + 1))
        FLineStarts.push_back(i + 1);
    for (int row = firstChanged; row < LineCount(); ++row)
        if (LineLength(row) > LineLength(FWidestRow))
            FWidestRow = row;
}

qsizetype TTextView::LineLength(int row) const
{
    const qsizetype start = LineStart(row);
    // The end excludes the '\n', and the last line runs to the end of the text.
    qsizetype end = row + 1 < LineCount() ? LineStart(row + 1) - 1 : FText.size();
    // A CR before the LF is neither drawn nor measured. For example, "ab\r\n" gives a length of 2.
    if (end > start && FText.at(end - 1) == u'\r')
        --end;
    return end - start;
}

int TTextView::LineHeight() const { return fontMetrics().lineSpacing(); }

void TTextView::LayOutLine(QTextLayout& layout, int row) const
{
    layout.setText(FText.mid(LineStart(row), LineLength(row)));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

void TTextView::UpdateScrollBars()
{
    // Counts whole lines that fit, at least 1. For example, a 200-pixel viewport with 16-pixel
    // lines gives 12 rows and a maximum of LineCount − 12, so the last line can reach the bottom.
    const int rows = std::max(1, viewport()->height() / LineHeight());
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setRange(0, std::max(0, LineCount() - rows));
    QTextLayout widest;
    LayOutLine(widest, FWidestRow);
    // The widest line is chosen by character count, then measured in pixels, with the margin on
    // both sides.
    const int width = static_cast<int>(widest.lineAt(0).naturalTextWidth()) + 2 * Margin;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
}

void TTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const qsizetype selectionStart = std::min(FSelectionAnchor, FSelectionEnd);
    const qsizetype selectionEnd = std::max(FSelectionAnchor, FSelectionEnd);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const int x = Margin - horizontalScrollBar()->value();
    const int height = LineHeight();
    int y = 0;
    // The vertical value is a line number, so drawing starts at that row and stops below the
    // viewport's bottom.
    for (int row = verticalScrollBar()->value(); row < LineCount() && y < viewport()->height(); ++row, y += height) {
        QTextLayout layout;
        LayOutLine(layout, row);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype start = LineStart(row);
        const qsizetype from = std::max(selectionStart, start);
        // Clips the selection to this line's characters; a selected line break is not drawn.
        const qsizetype to = std::min(selectionEnd, start + LineLength(row));
        if (from < to)
            selections.append({static_cast<int>(from - start), static_cast<int>(to - from), selected});
        layout.draw(&painter, QPointF(x, y), selections);
    }
}

qsizetype TTextView::OffsetAt(const QPoint& point) const
{
    // A click below the last line or above the first falls on that line.
    const int row = std::clamp(verticalScrollBar()->value() + point.y() / LineHeight(), 0, LineCount() - 1);
    QTextLayout layout;
    LayOutLine(layout, row);
    const int x = point.x() - Margin + horizontalScrollBar()->value();
    // xToCursor stays within the line, so the offset never points past it.
    return LineStart(row) + layout.lineAt(0).xToCursor(x);
}

void TTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    FSelectionEnd = OffsetAt(event->position().toPoint());
    // Shift keeps the old anchor and extends the selection to the click.
    if (!(event->modifiers() & Qt::ShiftModifier))
        FSelectionAnchor = FSelectionEnd;
    viewport()->update();
}

void TTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    FSelectionEnd = OffsetAt(event->position().toPoint());
    viewport()->update();
}

void TTextView::keyPressEvent(QKeyEvent* event)
{
    // There is no caret, so these keys only scroll.
    if (event->matches(QKeySequence::MoveToStartOfDocument)) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        horizontalScrollBar()->setValue(0);
    } else if (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

QString TTextView::toPlainText() const { return WithoutCarriageReturns(FText); }

QString TTextView::SelectedText() const
{
    const qsizetype start = std::min(FSelectionAnchor, FSelectionEnd);
    return WithoutCarriageReturns(FText.mid(start, std::max(FSelectionAnchor, FSelectionEnd) - start));
}

void TTextView::SelectAll()
{
    FSelectionAnchor = 0;
    FSelectionEnd = FText.size();
    viewport()->update();
}

void TTextView::Copy() const
{
    // An empty selection leaves the clipboard as it was.
    if (FSelectionAnchor != FSelectionEnd)
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Both page steps and the scroll ranges depend on the viewport's size.
    UpdateScrollBars();
}

void TTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Line height and line widths depend on the font.
    if (event->type() == QEvent::FontChange)
        UpdateScrollBars();
}

// paintEvent reads the scroll values itself, so a repaint is all that is needed and the deltas go
// unused.
void TTextView::scrollContentsBy(int, int) { viewport()->update(); }
