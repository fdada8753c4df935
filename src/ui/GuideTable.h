#pragma once

#include "epg/XmltvGuide.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QTableView>

#include <vector>

// "20:15–21:00", in 24-hour form whatever the locale; a stamp that is no time is shown as written.
QString GuideTimeText(const TGuideProgramme& programme);
// The start's day, "Sun 13 Dec" in the locale's words; empty for a start that is no time.
QString GuideDayText(const TGuideProgramme& programme, const QLocale& locale);

// The guide's rows: day (on the first programme of each day only), time, title, category,
// description; texts shown as written, never as markup, and cut to GuideCellLimit.
class TGuideModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ColumnDay, ColumnTime, ColumnTitle, ColumnCategory, ColumnDescription, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void SetProgrammes(std::vector<TGuideProgramme> programmes);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TGuideProgramme> FProgrammes;
};

// The preview pane's guide view: the selected channel's programmes as a table, one line each.
class TGuideTable : public QTableView {
    Q_OBJECT
public:
    explicit TGuideTable(QWidget* parent = nullptr);

    void SetProgrammes(std::vector<TGuideProgramme> programmes);
    const TGuideModel& Model() const { return FModel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Day and time as wide as they need, the title the room left in sight (within bounds), the
    // category as wide as it needs, the description the rest.
    void FitColumns();
    // The width the column's texts need, measured on the rows in sight and a sample spread over
    // the rest: a guide may hold tens of thousands of rows, and a hidden table has none in sight.
    int SampledColumnWidth(int column);

    TGuideModel FModel;
};
