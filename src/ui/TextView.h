#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

class QTextLayout;

// A read-only view of plain text that stays fast with replies of many megabytes: it keeps the text
// as one string with the start of every line and lays out only the lines in sight, where a text
// document would build a block per line up front. Markup is shown as written, never interpreted.
// Lines end at "\n"; a "\r" before it is not shown and not copied. Mouse selection, Ctrl+A, Ctrl+C
// and a context menu with both.
class TTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TTextView(QWidget* parent = nullptr);

    // Replaces the text, scrolled to its start, nothing selected.
    void SetText(const QString& text);
    // Adds a line at the end: after a line break, unless the view is empty.
    void AppendLine(const QString& line);
    void Clear() { SetText(QString()); }
    // The lines joined by "\n", as QPlainTextEdit gives them.
    QString toPlainText() const;
    int LineCount() const { return static_cast<int>(FLineStarts.size()); }

    QString SelectedText() const;
    void SelectAll();
    void Copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Where line `row` starts and how many characters it shows.
    qsizetype LineStart(int row) const { return FLineStarts[static_cast<std::size_t>(row)]; }
    qsizetype LineLength(int row) const;
    void IndexLines(qsizetype from);
    void LayOutLine(QTextLayout& layout, int row) const;
    // The text offset under a point of the viewport.
    qsizetype OffsetAt(const QPoint& point) const;
    int LineHeight() const;
    void UpdateScrollBars();

    QString FText;
    std::vector<qsizetype> FLineStarts{0};
    // The line with the most characters: it sets the horizontal extent.
    int FWidestRow = 0;
    qsizetype FSelectionAnchor = 0;
    qsizetype FSelectionEnd = 0;
};
