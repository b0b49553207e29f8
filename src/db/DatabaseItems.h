#pragma once

#include "db/DBDataSet.h"

namespace orvo::db {

// The tables of a database as a read-only dataset: one row per user table,
// field NAME (text 260), in name order.
class TDatabaseItems : public TDBDataSet {
    Q_OBJECT
public:
    explicit TDatabaseItems(QObject *parent = nullptr);
    ~TDatabaseItems() override;

protected:
    Fetched InternalFetch() override;
};

enum TTableItemType { dtFields, dtIndices };

// The fields or the indices of one table as a read-only dataset.
// dtFields: NAME, TYPE (the declared type, as created), REQUIRED.
// dtIndices: NAME (as created; the primary key under its constraint name),
// FIELDS (";"-separated), UNIQUE, PRIMARY.
// A table that does not exist is refused with the engine's message.
class TTableItems : public TDBDataSet {
    Q_OBJECT
public:
    explicit TTableItems(QObject *parent = nullptr);
    ~TTableItems() override;

    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &name);
    TTableItemType ItemType() const { return m_itemType; }
    void SetItemType(TTableItemType type);

protected:
    Fetched InternalFetch() override;

private:
    QString m_tableName;
    TTableItemType m_itemType = dtFields;
};

} // namespace orvo::db
