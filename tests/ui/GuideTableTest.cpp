#include "ui/GuideTable.h"

#include <QStyledItemDelegate>

#include <gtest/gtest.h>

namespace {

// Counts what the table measures, to show that it is a sample and not every row.
class TCountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++Measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int Measured = 0;
};

std::vector<TGuideProgramme> Programmes(int count, const QString& title)
{
    std::vector<TGuideProgramme> programmes(static_cast<std::size_t>(count));
    for (TGuideProgramme& programme : programmes) {
        programme.StartStamp = QStringLiteral("x");
        programme.StopStamp = QStringLiteral("y");
        programme.Title = title;
        programme.Category = QStringLiteral("News");
    }
    return programmes;
}

} // namespace

// A hidden table has no rows in sight, and Qt then measures all of them: tens of thousands of
// programmes, or one title of megabytes, held the window for seconds.
TEST(GuideTable, FitsItsColumnsFromASampleOfRows)
{
    TGuideTable table;
    TCountingDelegate delegate;
    table.setItemDelegate(&delegate);
    table.SetProgrammes(Programmes(100000, QStringLiteral("Tagesschau")));
    EXPECT_LT(delegate.Measured, 4 * 1000) << "four columns measured";
    EXPECT_GE(table.columnWidth(TGuideModel::ColumnTitle), table.fontMetrics().horizontalAdvance(QStringLiteral("Tagesschau")));

    table.resize(600, 400);
    table.show();
    delegate.Measured = 0;
    table.SetProgrammes(Programmes(3, QString(4 * 1024 * 1024, u'&')));
    EXPECT_LT(delegate.Measured, 100);
    const QString shown = table.Model().index(0, TGuideModel::ColumnTitle).data().toString();
    EXPECT_EQ(shown, QString(GuideCellLimit, u'&') + u'\u2026');
    EXPECT_LT(table.Model().index(0, TGuideModel::ColumnTitle).data(Qt::ToolTipRole).toString().size(), 6 * GuideCellLimit);
    EXPECT_LE(table.columnWidth(TGuideModel::ColumnTitle), std::max(table.viewport()->width(), 120));
}
