#pragma once

#include "db/DataSetModel.h"
#include "widgets/grid/TOrvoDBGrid.h"

#include <QAbstractTableModel>

namespace orvo {

// The grid's model: the grid's columns over the dataset's model, whose rows
// it passes on. A column that names a field hidden from views still shows it.
class TOrvoDBGrid::ColumnsModel : public QAbstractTableModel {
public:
    explicit ColumnsModel(TOrvoDBGrid &grid);

    db::DataSetModel &source() { return m_source; }
    // The grid's columns changed: the view lays them out anew.
    void relayout();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    TOrvoDBGrid &m_grid;
    db::DataSetModel m_source;
};

} // namespace orvo
