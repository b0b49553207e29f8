#pragma once

#include "db/DBDataSet.h"

namespace orvo::db {

// A whole table of a database, ordered by IndexFieldNames (";"-separated
// fields; text compared without letter case) and editable through its
// primary key.
class TTable : public TDBDataSet {
    Q_OBJECT
public:
    explicit TTable(QObject *parent = nullptr);
    ~TTable() override;

    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &name);
    QString IndexFieldNames() const { return m_indexFieldNames; }
    // Changing the order of an open table reads it again in the new order,
    // staying on the same row.
    void SetIndexFieldNames(const QString &names);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);

    // Moves to the row whose first index fields hold the values (text
    // without letter case); false, and the cursor where it was, when none
    // does. Without IndexFieldNames the primary key is the index.
    bool FindKey(const QVariantList &values);
    // Moves to the first row, in index order, whose first index field starts
    // with the text (or, for other kinds, is at least the value); false when
    // none does.
    bool FindNearest(const QVariantList &values);

    bool CanModify() const override;

protected:
    Fetched InternalFetch() override;

private:
    QStringList indexFields();

    QString m_tableName;
    QString m_indexFieldNames;
    bool m_readOnly = false;
};

} // namespace orvo::db
