#pragma once

#include "db/DataSet.h"

#include <QComboBox>
#include <QString>

namespace orvo {

namespace db {
class DataSetModel;
}

// Lookup combo box over a data source: its list shows the LookupDisplay field
// of every row of the source's dataset, in the dataset's order, and its text
// is the display value of the dataset's current row. Choosing an entry makes
// that row the dataset's current row (posting a pending edit first, as any
// move does; a refused move leaves the combo on the row that stays current),
// so that everything bound to the dataset or following it as its detail
// follows the choice.
class TDBLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupCombo(QWidget *parent = nullptr);
    ~TDBLookupCombo() override;

    db::TDataSource *LookupSource() const;
    void SetLookupSource(db::TDataSource *source);
    // The key field of the rows ("CodTabela") and the field shown ("Tabela").
    const QString &LookupField() const { return m_lookupField; }
    void SetLookupField(const QString &field) { m_lookupField = field; }
    const QString &LookupDisplay() const { return m_lookupDisplay; }
    void SetLookupDisplay(const QString &field);
    // Rows shown at once in the drop-down list.
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int rows) { setMaxVisibleItems(rows); }

    // The key of the current row (null when none).
    QVariant KeyValue() const;
    // The text shown.
    QString DisplayValue() const { return currentText(); }

private:
    void updateColumn();
    void follow(int row);
    void choose(int index);

    db::DataSetModel *m_model;
    QString m_lookupField;
    QString m_lookupDisplay;
};

} // namespace orvo
