#pragma once

#include "epg/XmltvGuide.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QTableView>

#include <vector>

// "20:15 – 21:00" after the start's date in the locale's short form; the stop's date too when it
// is another day. A stamp that is no time is shown as written.
QString GuideTimeText(const TGuideProgramme& programme, const QLocale& locale);

// The guide's rows: time, title, category, description; texts shown as written, never as markup.
class TGuideModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ColumnTime, ColumnTitle, ColumnCategory, ColumnDescription, ColumnCount };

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

private:
    TGuideModel FModel;
};
