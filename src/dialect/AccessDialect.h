#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace orvo::db {

// The layer that lets SQLite databases (and databases on a PostgreSQL
// server, PostgresDialect.h) stand where the program's statements
// expect MS Access ones. Statements arrive as the alteration engine writes
// them (Access dialect) and have on SQLite the effect they have on Access;
// where SQLite has no direct statement the table is rebuilt inside one
// transaction, so a statement that fails leaves the database as it was.

// Prepares a freshly opened SQLite connection: pragmas, the Access LIKE
// wildcards, and whatever else the dialect needs. Called once per physical
// connection by the engine.
void prepareSqliteConnection(QSqlDatabase &db);

// Runs one statement that returns no rows (DDL, Update, Insert Into, Delete,
// free scripts). Throws EngineError with the engine's message on failure.
void executeAccessStatement(QSqlDatabase &db, const QString &statement);

// Rewrites a row-returning statement into what SQLite runs (Access literals,
// wildcards); parameters keep their positions.
QString translateAccessQuery(const QString &statement);
// The same for the database it will run on: on a PostgreSQL server names are
// also written as the server spells them (PostgresDialect.h).
QString translateAccessQuery(QSqlDatabase &db, const QString &statement);

// What the engine above sees of a database.
struct ColumnInfo {
    QString name;
    QString type; // as declared, e.g. "Text(40)", "Integer"
    bool notNull = false;
};

struct IndexInfo {
    QString name; // as the engine created it (per table, no prefix)
    QStringList columns;
    bool unique = false;
    bool primary = false; // the primary key, listed under its constraint name
};

struct ForeignKeyInfo {
    QString name;
    QStringList columns;
    QString referencedTable;
    QStringList referencedColumns;
};

// User tables only, in name order.
QStringList userTables(QSqlDatabase &db);
QList<ColumnInfo> tableColumns(QSqlDatabase &db, const QString &table);
QList<IndexInfo> tableIndexes(QSqlDatabase &db, const QString &table);
QList<ForeignKeyInfo> tableForeignKeys(QSqlDatabase &db, const QString &table);

} // namespace orvo::db
