/*
 * Sends the engine's statements and catalogue queries to PostgreSQL helpers when isPostgres
 * reports such a connection, and otherwise answers them on SQLite from sqlite_master and parsed
 * table definitions. Each statement is parsed first. Pass-through statements run after their
 * Access literals are translated, and the others go to runSchemaChange.
 */
#include "dialect/AccessDialect.h"

#include "dialect/AccessLike.h"
#include "dialect/AccessLiterals.h"
#include "dialect/AccessSchemaChanges.h"
#include "dialect/AccessStatement.h"
#include "dialect/EngineError.h"
#include "dialect/PostgresDialect.h"
#include "dialect/SqliteSchema.h"

#include <sqlite3.h>

#include <algorithm>

namespace orvo::db {

using namespace sqlite;

void prepareSqliteConnection(QSqlDatabase &db)
{
    sqlite3 *h = handle(db);
    run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    run(db, QStringLiteral("PRAGMA busy_timeout = 5000"));
    if (registerAccessLike(h) != SQLITE_OK)
        throw EngineError(QString::fromUtf8(sqlite3_errmsg(h)));
}

void executeAccessStatement(QSqlDatabase &db, const QString &statement)
{
    // The PostgreSQL branch comes before the empty check, so an empty statement there reaches
    // executeOnPostgres unchecked.
    if (isPostgres(db)) {
        executeOnPostgres(db, statement);
        return;
    }
    if (statement.trimmed().isEmpty())
        throw EngineError(QStringLiteral("O comando SQL está vazio."));
    const AccessStatement st = parseAccessStatement(statement);
    if (st.kind == AccessStatement::PassThrough)
        run(db, translateAccessLiterals(statement));
    else
        runSchemaChange(db, st);
}

QString translateAccessQuery(const QString &statement)
{
    return translateAccessLiterals(statement);
}

QString translateAccessQuery(QSqlDatabase &db, const QString &statement)
{
    return isPostgres(db) ? translateForPostgres(db, statement) : translateAccessLiterals(statement);
}

QStringList userTables(QSqlDatabase &db)
{
    if (isPostgres(db))
        return postgresTables(db);
    QStringList tables;
    for (const QVariantList &row :
         rows(db,
              QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND lower(substr(name, 1, 7)) <> 'sqlite_' ORDER BY name COLLATE NOCASE")))
        tables << row.value(0).toString();
    return tables;
}

QList<ColumnInfo> tableColumns(QSqlDatabase &db, const QString &table)
{
    if (isPostgres(db))
        return postgresColumns(db, table);
    QList<ColumnInfo> columns;
    for (const Column &c : columnsOf(db, requireTable(db, table).name))
        columns.append({c.name, c.type, c.notNull});
    return columns;
}

namespace {

// A table SQLite keeps in a form without a column list (a virtual table) is
// listed with its indexes and without keys.
TableDefinition listedDefinition(const Table &t)
{
    // A definition that fails to parse yields an empty TableDefinition, so its table is listed
    // with no primary key and no foreign keys.
    return TableDefinition::parse(t.sql).value_or(TableDefinition());
}

} // namespace

QList<IndexInfo> tableIndexes(QSqlDatabase &db, const QString &table)
{
    if (isPostgres(db))
        return postgresIndexes(db, table);
    const Table t = requireTable(db, table);
    const TableDefinition def = listedDefinition(t);
    const QList<Column> columns = columnsOf(db, t.name);
    QList<IndexInfo> indexes;
    for (const Index &index : indexesOf(db, t, def)) {
        // Indexes that SQLite built for the primary key are skipped here. After the others are
        // sorted by name without case, the key is put first under primaryKeyName with primary set.
        if (index.origin == QLatin1String("pk"))
            continue;
        indexes.append({index.listedName, index.columns, index.unique, false});
    }
    std::sort(indexes.begin(), indexes.end(),
              [](const IndexInfo &a, const IndexInfo &b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    if (def.primaryKey())
        indexes.prepend({primaryKeyName(def), columnNames(columns, def.primaryKey()->columns, nullptr), true, true});
    return indexes;
}

QList<ForeignKeyInfo> tableForeignKeys(QSqlDatabase &db, const QString &table)
{
    if (isPostgres(db))
        return postgresForeignKeys(db, table);
    const Table t = requireTable(db, table);
    const TableDefinition def = listedDefinition(t);
    const QList<Column> columns = columnsOf(db, t.name);
    QList<ForeignKeyInfo> keys;
    for (const DefinedForeignKey &fk : def.foreignKeys()) {
        ForeignKeyInfo info{fk.name, columnNames(columns, fk.columns, nullptr), fk.referencedTable,
                            fk.referencedColumns};
        // The referenced table as it is spelled, and its primary key when the
        // key names no columns.
        if (const std::optional<Table> parent = findTable(db, fk.referencedTable)) {
            info.referencedTable = parent->name;
            const QList<Column> parentColumns = columnsOf(db, parent->name);
            if (info.referencedColumns.isEmpty()) {
                if (const std::optional<TableDefinition> parentDef = TableDefinition::parse(parent->sql);
                    parentDef && parentDef->primaryKey())
                    info.referencedColumns = parentDef->primaryKey()->columns;
            }
            info.referencedColumns = columnNames(parentColumns, info.referencedColumns, nullptr);
        }
        keys << info;
    }
    return keys;
}

} // namespace orvo::db
