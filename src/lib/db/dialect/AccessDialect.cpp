#include "lib/db/dialect/AccessDialect.h"

#include "lib/db/EngineError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// First version: statements go to SQLite as they are written and the lists
// come from SQLite's own catalogue. The translation of the Access forms that
// SQLite lacks is built on top of this.

namespace orvo::db {

void prepareSqliteConnection(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // SQLite leaves foreign key enforcement off on each new connection, and busy_timeout retries a
    // locked database for up to 5000 ms instead of failing at once.
    q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    q.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
}

void executeAccessStatement(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        throw EngineError(q.lastError().text());
}

QString translateAccessQuery(const QString &statement)
{
    return statement;
}

QStringList userTables(QSqlDatabase &db)
{
    QStringList tables;
    QSqlQuery q(db);
    // The sqlite_ prefix filter hides SQLite's internal tables, such as sqlite_sequence.
    if (!q.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        throw EngineError(q.lastError().text());
    while (q.next())
        tables << q.value(0).toString();
    return tables;
}

QList<ColumnInfo> tableColumns(QSqlDatabase &db, const QString &table)
{
    QList<ColumnInfo> columns;
    QSqlQuery q(db);
    // Doubling each quote lets any table name sit inside a quoted identifier.
    if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(table).replace('"', "\"\""))))
        throw EngineError(q.lastError().text());
    while (q.next())
        columns.append({q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() != 0});
    return columns;
}

QList<IndexInfo> tableIndexes(QSqlDatabase &db, const QString &table)
{
    QList<IndexInfo> indexes;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA index_list(\"%1\")").arg(QString(table).replace('"', "\"\""))))
        throw EngineError(q.lastError().text());
    while (q.next()) {
        IndexInfo info;
        info.name = q.value(1).toString();
        info.unique = q.value(2).toInt() != 0;
        // index_list's origin is pk for a primary key index, u for a UNIQUE constraint and c for
        // CREATE INDEX.
        info.primary = q.value(3).toString() == QLatin1String("pk");
        QSqlQuery cols(db);
        cols.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(info.name));
        while (cols.next())
            info.columns << cols.value(2).toString();
        indexes.append(info);
    }
    return indexes;
}

QList<ForeignKeyInfo> tableForeignKeys(QSqlDatabase &db, const QString &table)
{
    return {};
}

} // namespace orvo::db
