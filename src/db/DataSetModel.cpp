/*
 * Presents a dataset as a Qt table model: visible fields become columns and the dataset's rows
 * become rows, followed through a link that forwards the dataset's data events to onEvent. Row
 * insertions and removals arrive as begin/end event pairs and map onto Qt's begin/end calls, with
 * the row count refreshed only at the end step. Layout or dataset changes reset the whole model.
 * Cells are read through rowValue, and edits from a view run through runEdit, which ends quietly
 * on EAbort and shows any other error.
 */
#include "db/DataSetModel.h"

#include "db/DataSet.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "ui/OrvoError.h"

namespace orvo::db {

DataSetModel::DataSetModel(TDataSource *source, QObject *parent) : QAbstractTableModel(parent)
{
    SetDataSource(source);
}

DataSetModel::~DataSetModel()
{
    // Set before detaching, so that a DataSetReplaced call arriving during the detach does not
    // rebuild a model that is being destroyed.
    m_destroying = true;
    m_link.SetDataSource(nullptr);
}

void DataSetModel::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    // Resets the model so its columns and row count match the new source; it ends up empty when
    // there is no source or the dataset is closed.
    rebuild();
}

void DataSetModel::Link::DataEvent(TDataEvent event, qint64 info)
{
    m_model.onEvent(event, info);
}

void DataSetModel::Link::DataSetReplaced()
{
    if (!m_model.m_destroying)
        m_model.rebuild();
}

void DataSetModel::rebuild()
{
    // The reset lets views drop every cached index; an absent or inactive dataset leaves zero rows
    // and zero columns.
    beginResetModel();
    m_columns.clear();
    m_rows = 0;
    if (TDataSet *ds = m_link.DataSet()) {
        if (ds->Active()) {
            for (TField *f : ds->Fields())
                if (f->Visible())
                    m_columns << f;
            m_rows = ds->RecordCount();
        }
    }
    // A reset replaces any insert or remove still open, so later end events for it must be
    // ignored.
    m_inserting = m_removing = false;
    endResetModel();
    Q_EMIT currentRowChanged(currentRow());
}

void DataSetModel::onEvent(TDataEvent event, qint64 info)
{
    TDataSet *ds = m_link.DataSet();
    switch (event) {
    case deLayoutChange:
    case deDataSetChange:
        rebuild();
        break;
    case deBeginInsertRow:
        // info is the 0-based row. m_rows keeps the old count until deEndInsertRow, so the model's
        // size changes only inside the begin/end bracket.
        beginInsertRows(QModelIndex(), int(info), int(info));
        m_inserting = true;
        break;
    case deEndInsertRow:
        // The flag makes sure endInsertRows is never called without a matching beginInsertRows,
        // for example after a rebuild cleared it.
        if (m_inserting) {
            m_rows = ds ? ds->RecordCount() : 0;
            m_inserting = false;
            endInsertRows();
        }
        break;
    case deBeginRemoveRow:
        beginRemoveRows(QModelIndex(), int(info), int(info));
        m_removing = true;
        break;
    case deEndRemoveRow:
        if (m_removing) {
            m_rows = ds ? ds->RecordCount() : 0;
            m_removing = false;
            endRemoveRows();
        }
        break;
    case deRowChanged:
        // A row outside the current count has no model index, so it is skipped.
        if (info >= 0 && info < m_rows && !m_columns.isEmpty())
            Q_EMIT dataChanged(index(int(info), 0), index(int(info), int(m_columns.size()) - 1));
        break;
    case deFieldChange: {
        // The event carries no row, so the whole current row is repainted.
        const int row = currentRow();
        if (row >= 0 && row < m_rows && !m_columns.isEmpty())
            Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        break;
    }
    case deDataSetScroll:
        Q_EMIT currentRowChanged(currentRow());
        break;
    case deUpdateState: {
        const int row = currentRow();
        if (row >= 0 && row < m_rows && !m_columns.isEmpty())
            Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        // On a state change such as browse to edit, the current row is repainted because in edit
        // it shows the edited values.
        Q_EMIT stateChanged();
        break;
    }
    case deUpdateRecord:
    case deCheckBrowseMode:
        break;
    }
}

TField *DataSetModel::fieldAt(int column) const
{
    return m_columns.value(column);
}

int DataSetModel::columnOf(const TField *field) const
{
    // indexOf needs a non-const pointer. The result is -1 when the field is not a visible column.
    return int(m_columns.indexOf(const_cast<TField *>(field)));
}

int DataSetModel::currentRow() const
{
    TDataSet *ds = m_link.DataSet();
    // RecNo is 0 when there is no row, so an empty open dataset also gives -1.
    return (ds && ds->Active()) ? ds->RecNo() - 1 : -1;
}

bool DataSetModel::runEdit(const std::function<void()> &edit)
{
    try {
        edit();
        return true;
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        ShowError({messageOf(e)});
    }
    return false;
}

bool DataSetModel::setCurrentRow(int row)
{
    TDataSet *ds = m_link.DataSet();
    if (!ds || !ds->Active() || row < 0 || row >= m_rows)
        return false;
    if (row == currentRow())
        return true;
    // Success needs both that no exception escaped and that the cursor really sits on the row
    // afterwards.
    return runEdit([&] { ds->SetRecNo(row + 1); }) && currentRow() == row;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    TDataSet *ds = m_link.DataSet();
    TField *field = fieldAt(index.column());
    if (!ds || !ds->Active() || !field || index.row() < 0 || index.row() >= ds->RecordCount())
        return QVariant();
    QVariant value;
    try {
        value = ds->rowValue(index.row(), field);
    } catch (const std::exception &) {
        return QVariant(); // a calculation that failed shows nothing
    }
    switch (role) {
    case Qt::DisplayRole:
        // Boolean fields show no text; their value is shown through CheckStateRole as a check box.
        return field->DataType() == ftBoolean ? QVariant() : QVariant(field->textOf(value, true));
    case Qt::EditRole:
    case Qt::UserRole:
        return value;
    case Qt::CheckStateRole:
        if (field->DataType() == ftBoolean)
            return (!value.isNull() && value.toBool()) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (isIntegerType(field->DataType()) || field->DataType() == ftFloat || field->DataType() == ftCurrency)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    TField *field = fieldAt(section);
    return field ? field->DisplayLabel() : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    TDataSet *ds = m_link.DataSet();
    TField *field = fieldAt(index.column());
    // Read-only fields, calculated fields and datasets that cannot be modified keep only the base
    // flags.
    if (!ds || !field || !ds->CanModify() || field->ReadOnly() || field->FieldKind() == fkCalculated)
        return f;
    if (field->DataType() == ftBoolean)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TDataSet *ds = m_link.DataSet();
    TField *field = fieldAt(index.column());
    if (!ds || !ds->Active() || !field || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QVariant newValue = value;
    // A check box sends Qt::Checked (2) or Qt::Unchecked (0), and the comparison turns this into
    // true or false.
    if (role == Qt::CheckStateRole)
        newValue = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    return runEdit([&] {
        // Moving to the row may post or cancel the row being edited. If the cursor does not
        // arrive, EAbort makes runEdit return false without showing a message.
        ds->SetRecNo(index.row() + 1);
        if (ds->RecNo() != index.row() + 1)
            throw EAbort();
        // A row already being edited or inserted keeps collecting values
        // until it is posted (by moving away or by the program); a row in
        // browse is edited and posted at once.
        const bool wasBrowsing = ds->State() == dsBrowse;
        ds->Edit();
        field->SetValue(newValue);
        if (wasBrowsing)
            ds->Post();
    });
}

} // namespace orvo::db
