/*
 * Drives a combo box from a DataSetModel over the lookup source: the model's current row picks the
 * combo entry, and an activated entry asks the model to make that row current. The shown column
 * follows the LookupDisplay field and is worked out again whenever the model resets or the source
 * or display field changes.
 */
#include "widgets/TDBLookupCombo.h"

#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "ui/EventGuard.h"

namespace orvo {

TDBLookupCombo::TDBLookupCombo(QWidget *parent) : QComboBox(parent), m_model(new db::DataSetModel(nullptr, this))
{
    setModel(m_model);
    setMaxVisibleItems(8);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateColumn(); });
    connect(m_model, &db::DataSetModel::currentRowChanged, this, [this](int row) { follow(row); });
    connect(this, &QComboBox::activated, this, [this](int index) { guarded([&] { choose(index); }); });
}

TDBLookupCombo::~TDBLookupCombo()
{
    m_model->SetDataSource(nullptr);
}

db::TDataSource *TDBLookupCombo::LookupSource() const
{
    return m_model->DataSource();
}

void TDBLookupCombo::SetLookupSource(db::TDataSource *source)
{
    m_model->SetDataSource(source);
    updateColumn();
    follow(m_model->currentRow());
}

void TDBLookupCombo::SetLookupDisplay(const QString &field)
{
    m_lookupDisplay = field;
    updateColumn();
    follow(m_model->currentRow());
}

void TDBLookupCombo::updateColumn()
{
    int column = 0;
    if (db::TDataSet *ds = LookupSource() ? LookupSource()->DataSet() : nullptr)
        if (db::TField *f = ds->FindField(m_lookupDisplay))
            column = qMax(0, m_model->columnOf(f));
    if (column != modelColumn())
        setModelColumn(column);
}

void TDBLookupCombo::follow(int row)
{
    if (row != currentIndex())
        setCurrentIndex(row);
}

void TDBLookupCombo::choose(int index)
{
    // A refused move puts the combo back on the row that stays current.
    if (!m_model->setCurrentRow(index))
        follow(m_model->currentRow());
}

QVariant TDBLookupCombo::KeyValue() const
{
    db::TDataSet *ds = LookupSource() ? LookupSource()->DataSet() : nullptr;
    // RecNo below 1 means there is no current row, so the key is null.
    if (!ds || !ds->Active() || ds->RecNo() < 1)
        return QVariant();
    db::TField *key = ds->FindField(m_lookupField);
    return key ? key->Value() : QVariant();
}

} // namespace orvo
