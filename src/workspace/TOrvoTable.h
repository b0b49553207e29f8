#pragma once

#include "db/Query.h"
#include "db/Table.h"

#include <QPointer>
#include <QString>

namespace orvo {

// A table that numbers its code field itself: a new row gets the highest
// CodField of the table plus 1 (1 for an empty table), found by the query
// CodFieldDataSet. With EditAfterInsert false a posted row cannot be edited,
// only deleted: an edit offers to delete the row instead and never starts.
class TOrvoTable : public db::TTable {
    Q_OBJECT
public:
    explicit TOrvoTable(QObject *parent = nullptr);
    ~TOrvoTable() override;

    bool EditAfterInsert() const { return m_editAfterInsert; }
    void SetEditAfterInsert(bool value) { m_editAfterInsert = value; }
    // The query that finds the highest code; becomes none when that query is
    // destroyed.
    db::TQuery *CodFieldDataSet() const { return m_codFieldDataSet; }
    void SetCodFieldDataSet(db::TQuery *query) { m_codFieldDataSet = query; }
    // The integer field numbered on insert; empty: no numbering.
    QString CodField() const { return m_codField; }
    void SetCodField(const QString &field) { m_codField = field; }

protected:
    void DoBeforeEdit() override;
    void DoOnNewRecord() override;

private:
    bool m_editAfterInsert = true;
    QPointer<db::TQuery> m_codFieldDataSet;
    QString m_codField;
};

} // namespace orvo
