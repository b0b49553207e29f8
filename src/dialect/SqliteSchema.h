#pragma once

#include "dialect/TableDefinition.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

struct sqlite3;

// What the dialect reads of an SQLite database's own catalogue, and the few
// ways it runs SQL there. Every failure is thrown as EngineError.
namespace orvo::db::sqlite {

QString engineMessage(const class QSqlError &error);

// The connection's SQLite handle (the database must be open on QSQLITE).
sqlite3 *handle(QSqlDatabase &db);

// Runs one statement.
void run(QSqlDatabase &db, const QString &sql);
// Runs one statement and returns its rows.
QList<QVariantList> rows(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// The first value of the first row, or an invalid value when there is none.
QVariant value(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// A user table: its name as stored and its CREATE TABLE text.
struct Table {
    QString name;
    QString sql;
};

// The table named so, without regard to letter case.
std::optional<Table> findTable(QSqlDatabase &db, const QString &name);
// The same, or the error "A tabela ... não existe."
Table requireTable(QSqlDatabase &db, const QString &name);
// The table's definition, or an error when SQLite keeps it in a form this
// layer cannot read (a virtual table, for instance).
TableDefinition definitionOf(const Table &table);

struct Column {
    QString name;
    QString type;
    bool notNull = false;
};
// The table's columns in order (hidden and generated columns left out).
QList<Column> columnsOf(QSqlDatabase &db, const QString &table);
// The column of that name as the table spells it, or an empty text.
QString columnName(const QList<Column> &columns, const QString &name);
// The names as the table spells them; 'missing' receives the first name
// that is not a column.
QStringList columnNames(const QList<Column> &columns, const QStringList &names, QString *missing);

// An index of the table as SQLite keeps it.
struct Index {
    QString sqliteName;
    QString listedName; // the name the program sees
    QString origin;     // "c" created, "u" unique constraint, "pk" primary key
    bool unique = false;
    QStringList columns;
};
QList<Index> indexesOf(QSqlDatabase &db, const Table &table, const TableDefinition &definition);

// Index names belong to their table: SQLite keeps the index n of table T as
// "T.n", and the program sees it as n.
QString internalIndexName(const QString &table, const QString &name);
QString listedIndexName(const QString &table, const QString &sqliteName);

// The name the program sees for the table's primary key: its constraint
// name, or "PrimaryKey" when it has none.
QString primaryKeyName(const TableDefinition &definition);

// The foreign keys of other tables (and of the table itself) that refer to
// the table.
struct Reference {
    QString table;
    DefinedForeignKey key;
};
QList<Reference> referencesTo(QSqlDatabase &db, const QString &table);

bool sameName(const QString &a, const QString &b);
bool sameNames(const QStringList &a, const QStringList &b); // as sets

} // namespace orvo::db::sqlite
