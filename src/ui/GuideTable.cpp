#include "ui/GuideTable.h"

#include "ui/ChannelTree.h"

#include <QHeaderView>

QString GuideTimeText(const TGuideProgramme& programme, const QLocale& locale)
{
    const QString start = programme.Start.isValid()
                              ? locale.toString(programme.Start.date(), QLocale::ShortFormat) + u' '
                                    + locale.toString(programme.Start.time(), QLocale::ShortFormat)
                              : programme.StartStamp;
    QString stop = programme.StopStamp;
    if (programme.Stop.isValid()) {
        stop = locale.toString(programme.Stop.time(), QLocale::ShortFormat);
        if (!programme.Start.isValid() || programme.Stop.date() != programme.Start.date())
            stop = locale.toString(programme.Stop.date(), QLocale::ShortFormat) + u' ' + stop;
    }
    return start + QStringLiteral(" – ") + stop;
}

void TGuideModel::SetProgrammes(std::vector<TGuideProgramme> programmes)
{
    beginResetModel();
    FProgrammes = std::move(programmes);
    endResetModel();
}

int TGuideModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FProgrammes.size());
}

int TGuideModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TGuideModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const TGuideProgramme& programme = FProgrammes[static_cast<std::size_t>(index.row())];
    QString text;
    switch (index.column()) {
    case ColumnTime:
        text = GuideTimeText(programme, QLocale());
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
    // A tool tip would render markup in the text.
    return role == Qt::ToolTipRole ? QVariant(PlainToolTip(text)) : QVariant(text);
}

QVariant TGuideModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QString titles[ColumnCount] = {QStringLiteral("Time"), QStringLiteral("Title"),
                                                QStringLiteral("Category"), QStringLiteral("Description")};
    return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}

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
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
}

void TGuideTable::SetProgrammes(std::vector<TGuideProgramme> programmes)
{
    FModel.SetProgrammes(std::move(programmes));
    // The short columns as wide as their texts; the description takes the rest.
    for (const int column : {TGuideModel::ColumnTime, TGuideModel::ColumnTitle, TGuideModel::ColumnCategory})
        resizeColumnToContents(column);
    scrollToTop();
}
