/*
 * Presents the grid's columns as the columns of a table whose rows are those of the dataset model
 * m_source. Row inserts, row removals and resets of m_source are forwarded one for one, and a
 * reset also rebuilds the grid's default columns between its begin and end. A change of any cells
 * is reported as a change of whole rows across all shown columns. Reads go to m_source at the
 * field's own column, and writes go to the grid's writeCell.
 */
#include "widgets/grid/ColumnsModel.h"

#include "db/DataSet.h"

namespace orvo {

TOrvoDBGrid::ColumnsModel::ColumnsModel(TOrvoDBGrid &grid) : m_grid(grid)
{
    connect(&m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&m_source, &QAbstractItemModel::modelReset, this, [this] {
        // The default columns are rebuilt inside the reset, so views take the new column count
        // only after the old layout has been dropped.
        m_grid.refreshDefaultColumns();
        endResetModel();
    });
    connect(&m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(&m_source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(&m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(&m_source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&m_source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                // Source and grid columns do not match one to one, so whole rows are reported.
                // Cells (3,2) to (5,2) changing, with four shown columns, reports rows 3 to 5 in
                // columns 0 to 3.
                if (columnCount() > 0 && topLeft.isValid() && bottomRight.isValid())
                    Q_EMIT dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1));
            });
}

void TOrvoDBGrid::ColumnsModel::relayout()
{
    // This is the same reset as the source's, for when only the grid's columns change.
    beginResetModel();
    m_grid.refreshDefaultColumns();
    endResetModel();
}

int TOrvoDBGrid::ColumnsModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table: only the root has rows.
    return parent.isValid() ? 0 : m_source.rowCount();
}

int TOrvoDBGrid::ColumnsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.shownColumnCount();
}

QVariant TOrvoDBGrid::ColumnsModel::data(const QModelIndex &index, int role) const
{
    TColumn *column = m_grid.ColumnAt(index.column());
    db::TField *field = column ? column->Field() : nullptr;
    if (!field)
        return QVariant();
    // The alignment comes from the column, with AlignTop always added.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column->Alignment() | Qt::AlignTop);
    const int sourceColumn = m_source.columnOf(field);
    // columnOf is negative for a field that m_source does not show; such a field's value is read
    // from the dataset's row directly.
    if (sourceColumn >= 0)
        return m_source.data(m_source.index(index.row(), sourceColumn), role);
    // A field hidden from views is still shown by a column that names it.
    db::TDataSet *ds = field->DataSet();
    QVariant value;
    try {
        // A failed read shows as an empty cell rather than an error.
        value = ds->rowValue(index.row(), field);
    } catch (const std::exception &) {
        return QVariant();
    }
    // Such a field answers only the display, edit and user roles; the display role gets the
    // formatted text.
    if (role == Qt::DisplayRole)
        return field->textOf(value, true);
    if (role == Qt::EditRole || role == Qt::UserRole)
        return value;
    return QVariant();
}

QVariant TOrvoDBGrid::ColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    TColumn *column = m_grid.ColumnAt(section);
    // Headers are the column titles; vertical headers and other roles are empty.
    return column ? column->Title() : QVariant();
}

Qt::ItemFlags TOrvoDBGrid::ColumnsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A cell is editable only where the grid's CanEditShow allows its column.
    if (index.isValid() && m_grid.CanEditShow(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TOrvoDBGrid::ColumnsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    // The result of writeCell tells the caller whether the value was taken.
    return m_grid.writeCell(index, value);
}

} // namespace orvo
