/*
 * Fills two read-only catalog datasets by returning a Fetched result from InternalFetch: column
 * definitions first, then one QVariant row per item, read through the attached database's
 * connection with the dialect helpers. TDatabaseItems lists the user tables, and TTableItems lists
 * one table's columns or indexes depending on ItemType. Both TTableItems setters call
 * CheckInactive when the value changes, so the shape of an open dataset cannot change under it.
 */
#include "db/DatabaseItems.h"

#include "db/Database.h"
#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"

namespace orvo::db {

TDatabaseItems::TDatabaseItems(QObject *parent) : TDBDataSet(parent)
{
}
TDatabaseItems::~TDatabaseItems() = default;

TDataSet::Fetched TDatabaseItems::InternalFetch()
{
    QSqlDatabase db = attachDatabase().connection();
    Fetched fetched;
    Column name;
    name.name = QStringLiteral("NAME");
    name.type = ftString;
    name.size = 260;
    fetched.columns << name;
    // Each table becomes a one-value row, in the order userTables returns.
    for (const QString &table : userTables(db))
        fetched.rows << QVector<QVariant>{table};
    return fetched;
}

TTableItems::TTableItems(QObject *parent) : TDBDataSet(parent)
{
}
TTableItems::~TTableItems() = default;

void TTableItems::SetTableName(const QString &name)
{
    if (name == m_tableName)
        return;
    CheckInactive();
    m_tableName = name;
}

void TTableItems::SetItemType(TTableItemType type)
{
    if (type == m_itemType)
        return;
    CheckInactive();
    m_itemType = type;
}

TDataSet::Fetched TTableItems::InternalFetch()
{
    QSqlDatabase db = attachDatabase().connection();
    bool exists = false;
    // The table name is matched without case against every user table; an unknown name throws
    // before any column is built.
    for (const QString &table : userTables(db))
        exists = exists || table.compare(m_tableName, Qt::CaseInsensitive) == 0;
    if (!exists)
        throw EngineError(QStringLiteral("A tabela \"%1\" não existe").arg(m_tableName));

    auto column = [](const char *name, TFieldType type, int size = 0) {
        Column c;
        c.name = QLatin1String(name);
        c.type = type;
        c.size = size;
        return c;
    };
    Fetched fetched;
    if (m_itemType == dtFields) {
        fetched.columns << column("NAME", ftString, 260) << column("TYPE", ftString, 60)
                        << column("REQUIRED", ftBoolean);
        for (const ColumnInfo &c : tableColumns(db, m_tableName))
            fetched.rows << QVector<QVariant>{c.name, c.type, c.notNull};
    } else {
        fetched.columns << column("NAME", ftString, 260) << column("FIELDS", ftString, 255)
                        << column("UNIQUE", ftBoolean) << column("PRIMARY", ftBoolean);
        for (const IndexInfo &i : tableIndexes(db, m_tableName))
            fetched.rows << QVector<QVariant>{i.name, i.columns.join(QLatin1Char(';')), i.unique, i.primary};
    }
    return fetched;
}

} // namespace orvo::db
