#pragma once

#include "db/DataSource.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace orvo::db {

class TField;

// Shows the dataset of a data source in Qt item views: one row per record,
// one column per visible field. It follows the dataset by itself (opening,
// closing, scrolling, refreshes, inserts, deletes, edits and state changes)
// and writes edits back through the dataset (Edit, the field's value, Post),
// so the dataset's events and checks run. A refused edit shows its message
// through the user-interface seam (a silent abort shows nothing more) and
// leaves the dataset in edit or insert with the values typed.
//
// Roles: DisplayRole the field's display text (empty for logical fields,
// which give CheckStateRole), EditRole the value, UserRole the value too.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(TDataSource *source = nullptr, QObject *parent = nullptr);
    ~DataSetModel() override;

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);

    // The field shown in a column, and the column of a field (-1: hidden).
    TField *fieldAt(int column) const;
    int columnOf(const TField *field) const;

    // The row of the dataset's current record (-1 when none), and moving the
    // dataset to a row (false when the move was refused).
    int currentRow() const;
    bool setCurrentRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The dataset's current record moved (row -1: none).
    void currentRowChanged(int row);
    // The dataset's state changed.
    void stateChanged();

private:
    class Link : public TDataLink {
    public:
        explicit Link(DataSetModel &model) : TDataLink(true), m_model(model) {}

    protected:
        void DataEvent(TDataEvent event, qint64 info) override;
        void DataSetReplaced() override;

    private:
        DataSetModel &m_model;
    };

    void onEvent(TDataEvent event, qint64 info);
    void rebuild();
    bool runEdit(const std::function<void()> &edit);

    Link m_link{*this};
    QList<TField *> m_columns;
    int m_rows = 0;
    bool m_inserting = false;
    bool m_removing = false;
    bool m_destroying = false;
};

} // namespace orvo::db
