#pragma once

#include "dialect/AccessDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace orvo::db {

// The Access dialect on a PostgreSQL server: statements arrive as the
// alteration engine writes them and have there the effect they have on
// Access, as the SQLite layer gives them on files.
//
// - Names keep the capitals they were created with (they are written quoted)
//   and are found whatever capitals a statement uses: every name of a
//   statement that matches a table or column of the database without regard
//   to case is written as the database spells it.
// - Access types become PostgreSQL types (Text(n) varchar(n), Long integer,
//   Integer smallint, Double double precision, Currency numeric(19,4),
//   DateTime timestamp(0), YesNo smallint never Null and 0 by default, Memo
//   text, Counter an integer numbered highest plus one); the Access word is
//   kept as the column's comment, which is what the lists show.
// - Index and key names belong to their table, as on Access: the server
//   keeps them as "Table.name" and the lists show the name alone.
// - True and False are 1 and 0, #m/d/yyyy# a timestamp, and LIKE takes
//   Access's wildcards and ignores case.
// - Each statement is one change: inside a transaction begun by
//   beginChange it runs under a savepoint, so that a failed statement leaves
//   the transaction usable and the database as before the statement.

bool isPostgres(const QSqlDatabase &db);

// Session settings of a new connection (lock waits bounded as on files).
void preparePostgresConnection(QSqlDatabase &db);

void executeOnPostgres(QSqlDatabase &db, const QString &statement);
QString translateForPostgres(QSqlDatabase &db, const QString &statement);

QStringList postgresTables(QSqlDatabase &db);
QList<ColumnInfo> postgresColumns(QSqlDatabase &db, const QString &table);
QList<IndexInfo> postgresIndexes(QSqlDatabase &db, const QString &table);
QList<ForeignKeyInfo> postgresForeignKeys(QSqlDatabase &db, const QString &table);

// The Access type word of a PostgreSQL type as format_type writes it
// ("character varying(40)" is Text(40)).
QString accessTypeOfPostgres(const QString &formatType);

// Runs SQL written for PostgreSQL itself, with values bound by position
// ("?"), and returns its rows. Throws EngineError with the server's message.
QList<QVariantList> postgresRows(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Whether the server's transaction on this connection has failed (a
// statement was refused and the transaction can only be rolled back).
bool serverTransactionFailed(QSqlDatabase &db);

// Where the columns of a result come from: taken from an executed query
// before its rows are read, described (once the rows are read, as the
// connection runs one query at a time) by describeResultSources.
struct ResultSource {
    qint64 table = 0; // the table's oid; 0 for an expression
    int column = 0;   // the column's number in it
};
QList<ResultSource> resultSources(const class QSqlQuery &query);

struct ResultOrigin {
    QString table;    // empty for an expression
    QString column;
    QString declared; // the Access type word, as postgresColumns lists it
    bool counter = false;
};
QList<ResultOrigin> describeResultSources(QSqlDatabase &db, const QList<ResultSource> &sources);

} // namespace orvo::db
