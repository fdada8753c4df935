/*
 * Turns a list of guide programmes into a read-only table of five columns and sizes the columns to
 * their texts. TGuideModel holds the programmes and formats each cell when asked: it shows the day
 * only where the day changes and cuts long texts. TGuideTable owns one model. After each new list
 * and after each resize, it measures a sample of rows to fit the day, time, category and title
 * columns. The description column is the stretched last one and takes the rest.
 */
#include "ui/GuideTable.h"

#include "ui/ChannelTree.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QStyleOptionViewItem>

#include <algorithm>

// Each end uses its parsed instant when that is valid and its raw stamp text otherwise, so a start
// of 20:15 with an unparsable stop reads "20:15–" followed by the stop's stamp as written.
QString GuideTimeText(const TGuideProgramme& programme)
{
    const auto time = [](const QDateTime& instant, const QString& stamp) {
        return instant.isValid() ? instant.time().toString(QStringLiteral("HH:mm")) : stamp;
    };
    return time(programme.Start, programme.StartStamp) + QStringLiteral("\u2013") + time(programme.Stop, programme.StopStamp);
}

QString GuideDayText(const TGuideProgramme& programme, const QLocale& locale)
{
    return programme.Start.isValid() ? locale.toString(programme.Start.date(),
                                                        // The day's layout follows the window's language; its names, the locale.
                                                        QCoreApplication::translate("TGuideModel", "ddd d MMM")) : QString();
}

// This is a model reset, not row inserts, so attached views drop every index and selection and
// read the whole list anew.
void TGuideModel::SetProgrammes(std::vector<TGuideProgramme> programmes)
{
    beginResetModel();
    FProgrammes = std::move(programmes);
    endResetModel();
}

int TGuideModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has rows, so no cell ever has children.
    return parent.isValid() ? 0 : static_cast<int>(FProgrammes.size());
}

int TGuideModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TGuideModel::data(const QModelIndex& index, int role) const
{
    // Only the display and tool-tip roles get text. Every other role, such as font or alignment,
    // gets an empty variant and so the view's default.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    // The row comes from a valid index of this model, so it lies within the list.
    const TGuideProgramme& programme = FProgrammes[row];
    QString text;
    switch (index.column()) {
    // The day shows when the row is the first, or the previous start is invalid, or the previous
    // start falls on another date. A row whose own start is invalid gets an empty day anyway.
    case ColumnDay:
        // Once per day: on the first programme that starts on it.
        if (row == 0 || !FProgrammes[row - 1].Start.isValid()
            || FProgrammes[row - 1].Start.date() != programme.Start.date())
            text = GuideDayText(programme, QLocale());
        break;
    case ColumnTime:
        text = GuideTimeText(programme);
        break;
    case ColumnTitle:
        text = programme.Title;
        break;
    case ColumnCategory:
        text = programme.Category;
        break;
    case ColumnDescription:
        text = programme.Description;
        break;
    default:
        break;
    }
    // A longer text keeps GuideCellLimit characters, or one fewer when the last kept one is a high
    // surrogate, so a character outside the basic plane is never split in half. The ellipsis is
    // added after the cut.
    if (text.size() > GuideCellLimit)
        text = text.left(text[GuideCellLimit - 1].isHighSurrogate() ? GuideCellLimit - 1 : GuideCellLimit) + u'\u2026';
    // A tool tip would render markup in the text.
    return role == Qt::ToolTipRole ? QVariant(PlainToolTip(text)) : QVariant(text);
}

QVariant TGuideModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and the roles other than display keep the base class's answers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString titles[ColumnCount] = {tr("Day"), tr("Time"), tr("Title"), tr("Category"), tr("Description")};
    // A section outside the five columns gets no title.
    return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}

// The member model is attached here at once, so the view never runs without one.
TGuideTable::TGuideTable(QWidget* parent) : QTableView(parent), FModel(this)
{
    setObjectName(QStringLiteral("tvGuide"));
    setModel(&FModel);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    // Fixed mode keeps every row at the default size set below, whatever its contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One line of text a row, so a screen holds as many programmes as it can.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The last column, the description, takes whatever width the others leave.
    horizontalHeader()->setStretchLastSection(true);
}

// The columns are fitted to the new rows before the view scrolls back to the first programme, so a
// list that replaces a longer one never opens partway down.
void TGuideTable::SetProgrammes(std::vector<TGuideProgramme> programmes)
{
    FModel.SetProgrammes(std::move(programmes));
    FitColumns();
    scrollToTop();
}

// The title's share depends on the viewport's width. Each resize therefore fits the columns again,
// after the base class has laid out the viewport.
void TGuideTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    FitColumns();
}

namespace {

// Rows measured beyond those in sight.
constexpr int SampleRows = 200;

} // namespace

// Day, time and category are fitted first, because the title's room is what the viewport leaves
// after day and time.
void TGuideTable::FitColumns()
{
    for (const int column : {TGuideModel::ColumnDay, TGuideModel::ColumnTime, TGuideModel::ColumnCategory})
        setColumnWidth(column, SampledColumnWidth(column));
    // For example, a viewport of 800 pixels with a day column of 90 and a time column of 100
    // leaves a room of 610.
    const int room = viewport()->width() - columnWidth(TGuideModel::ColumnDay) - columnWidth(TGuideModel::ColumnTime);
    const int needed = SampledColumnWidth(TGuideModel::ColumnTitle);
    // The title gets what it needs, but never less than 120 and never more than the room, unless
    // the room is below 120. With a room of 610, a need of 700 gives 610 and a need of 80 gives
    // 120.
    setColumnWidth(TGuideModel::ColumnTitle, std::clamp(needed, 120, std::max(room, 120)));
}

// The width starts from the header's own size hint, so the column title is never cut. It then
// keeps the widest item hint seen.
int TGuideTable::SampledColumnWidth(int column)
{
    const int rows = FModel.rowCount();
    // rowAt gives -1 when no row is at the top, as in an empty table; the clamp makes row 0 the
    // start.
    const int firstInSight = std::max(0, rowAt(0));
    // When the bottom edge lies past the last row, rowAt gives -1, so the run in sight becomes up
    // to 200 rows from the first, capped at the last row. With no rows at all it ends at -1 and
    // nothing is measured.
    const int lastInSight = rowAt(viewport()->height()) < 0 ? std::min(rows, firstInSight + SampleRows) - 1 : rowAt(viewport()->height());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = horizontalHeader()->sectionSizeHint(column);
    const auto measure = [&](int row) {
        const QModelIndex index = FModel.index(row, column);
        // Each item is measured with the view's own style option and delegate, plus one pixel for
        // the grid line when the grid shows.
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width() + (showGrid() ? 1 : 0));
    };
    for (int row = firstInSight; row <= lastInSight; ++row)
        measure(row);
    // The step spreads about 200 samples over the whole list. For example, 30000 rows give a step
    // of 150 and measure rows 0, 150, … 29850, while fewer than 400 rows give a step of 1 and
    // measure every row.
    const int step = std::max(1, rows / SampleRows);
    for (int row = 0; row < rows; row += step)
        measure(row);
    return width;
}
