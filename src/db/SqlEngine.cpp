/*
 * Runs row-returning statements through Qt SQL and reads the whole result into memory. On SQLite
 * it reaches the native statement and connection through the drivers' handle() variants to learn
 * each column's declared type, source table, source column and autoincrement flag. When there is
 * no SQLite statement and the connection is PostgreSQL, the column origins come from the dialect
 * after the rows are read. Columns still untyped take the kind of their first non-null value, and
 * every value then passes through storedValue. Small helpers give error text, WITHOUT ROWID
 * detection and the change count.
 */
#include "db/SqlEngine.h"

#include "dialect/EngineError.h"
#include "dialect/PostgresDialect.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace orvo::db {

namespace {

// Qt's SQLite driver exposes the statement as a variant of type "sqlite3_stmt*". Any other driver
// yields null here, which later code uses to tell a non-SQLite connection apart.
sqlite3_stmt *statementOf(const QSqlQuery &q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(h.constData());
    return nullptr;
}

sqlite3 *handleOf(QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.constData());
    return nullptr;
}

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// Tables whose integer primary key is numbered with AUTOINCREMENT.
bool autoIncrementColumn(QSqlDatabase &db, const QString &table, const QString &column, const QString &declared)
{
    if (table.isEmpty() || declared.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0)
        return false;
    sqlite3 *h = handleOf(db);
    if (!h)
        return false;
    int primaryKey = 0, autoinc = 0;
    const QByteArray t = table.toUtf8(), c = column.toUtf8();
    // A null schema name makes SQLite search every attached database for the table.
    if (sqlite3_table_column_metadata(h, nullptr, t.constData(), c.constData(), nullptr, nullptr, nullptr, &primaryKey,
                                      &autoinc)
        != SQLITE_OK)
        return false;
    return primaryKey && autoinc;
}

} // namespace

QString sqlErrorText(const QSqlError &error)
{
    const QString database = error.databaseText();
    return database.isEmpty() ? error.text() : database;
}

QVariant storedValue(const QVariant &raw, TFieldType type)
{
    if (raw.isNull())
        return QVariant();
    try {
        // A value that fails conversion is kept as read instead of failing the whole select.
        return valueForField(raw, type, QString());
    } catch (const EngineError &) {
        return raw;
    }
}

SelectResult runSqliteSelect(QSqlDatabase &db, const QString &sqliteText, const QVariantList &values,
                             const QString &shownText)
{
    SelectResult result;
    QSqlQuery q(db);
    // Forward-only reading keeps Qt from caching rows; each row is read once, in order.
    q.setForwardOnly(true);
    if (!q.prepare(sqliteText))
        throw EngineError(sqlErrorText(q.lastError()));
    sqlite3_stmt *stmt = statementOf(q);
    // A prepared SQLite statement with no result columns, such as an UPDATE, is refused before
    // exec, so it never changes data.
    if (stmt && sqlite3_column_count(stmt) == 0)
        throw EngineError(QStringLiteral("A instrução não devolve registros: %1").arg(shownText));
    for (const QVariant &v : values)
        q.addBindValue(storageValue(v));
    if (!q.exec())
        throw EngineError(sqlErrorText(q.lastError()));
    // The statement is fetched again after exec. Null here means a driver other than SQLite.
    stmt = statementOf(q);
    const bool server = !stmt && isPostgres(db);
    // A server statement can only be checked after it has run.
    if (server && !q.isSelect())
        throw EngineError(QStringLiteral("A instrução não devolve registros: %1").arg(shownText));
    // On a server the columns' tables are known from the result, and are
    // described once its rows are read.
    const QList<ResultSource> sources = server ? resultSources(q) : QList<ResultSource>();
    const int count = stmt ? sqlite3_column_count(stmt) : q.record().count();
    QSet<QString> tables;
    // Zero columns start as false, so such a result has no origin table.
    bool allFromTables = count > 0;
    for (int i = 0; i < count; ++i) {
        ResultColumn c;
        if (stmt) {
            c.name = text(sqlite3_column_name(stmt, i));
            c.declared = text(sqlite3_column_decltype(stmt, i));
            c.table = text(sqlite3_column_table_name(stmt, i));
            c.origin = text(sqlite3_column_origin_name(stmt, i));
        } else {
            c.name = q.record().fieldName(i);
        }
        const DeclaredType dt = fieldTypeOfDeclared(c.declared);
        c.type = dt.type;
        c.size = dt.size;
        // The flag is looked up by the source column, not by the column's alias in the result.
        c.autoIncrement = autoIncrementColumn(db, c.table, c.origin, c.declared);
        if (c.table.isEmpty())
            allFromTables = false;
        else
            tables.insert(c.table.toLower());
        result.columns << c;
    }
    if (allFromTables && tables.size() == 1)
        result.originTable = result.columns.front().table;

    while (q.next()) {
        QVector<QVariant> row(count);
        for (int i = 0; i < count; ++i)
            row[i] = q.value(i);
        result.rows << row;
    }
    // An error while stepping through rows discards the rows read so far.
    if (q.lastError().isValid())
        throw EngineError(sqlErrorText(q.lastError()));
    q.finish();

    if (server) {
        const QList<ResultOrigin> origins = describeResultSources(db, sources);
        QSet<QString> serverTables;
        bool fromTables = count > 0;
        // Only as many columns as there are origins are overwritten. Here tables compare with
        // their case.
        for (int i = 0; i < count && i < origins.size(); ++i) {
            ResultColumn &c = result.columns[i];
            c.table = origins[i].table;
            c.origin = origins[i].column;
            c.declared = origins[i].declared;
            const DeclaredType dt = fieldTypeOfDeclared(c.declared);
            c.type = dt.type;
            c.size = dt.size;
            c.autoIncrement = origins[i].counter;
            if (c.table.isEmpty())
                fromTables = false;
            else
                serverTables.insert(c.table);
        }
        result.originTable = fromTables && serverTables.size() == 1 ? *serverTables.begin() : QString();
    }

    // Columns without a known declared type take the kind of their values.
    for (int i = 0; i < count; ++i) {
        ResultColumn &c = result.columns[i];
        if (c.type != ftUnknown)
            continue;
        c.type = ftString;
        for (const QVector<QVariant> &row : result.rows) {
            const QVariant &v = row[i];
            if (v.isNull())
                continue;
            switch (v.metaType().id()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
                c.type = ftInteger;
                break;
            case QMetaType::Double:
                c.type = ftFloat;
                break;
            case QMetaType::QByteArray:
                c.type = ftBlob;
                break;
            default:
                c.type = ftMemo;
                break;
            }
            break;
        }
    }
    for (QVector<QVariant> &row : result.rows)
        for (int i = 0; i < count; ++i)
            row[i] = storedValue(row[i], result.columns[i].type);
    return result;
}

bool tableIsWithoutRowid(QSqlDatabase &db, const QString &table)
{
    if (table.isEmpty() || isPostgres(db))
        return false;
    QSqlQuery q(db);
    // NOCASE matches the table name without case. The check is a substring search of the table's
    // CREATE text.
    q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    // A failed query or a missing table gives false.
    if (!q.exec() || !q.next())
        return false;
    const bool without = q.value(0).toString().contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
    q.finish();
    return without;
}

int changesOf(QSqlDatabase &db)
{
    // On PostgreSQL the count is read from the driver property "orvoRowsChanged"; the result is -1
    // without a driver.
    if (isPostgres(db))
        return db.driver() ? db.driver()->property("orvoRowsChanged").toInt() : -1;
    sqlite3 *h = handleOf(db);
    // sqlite3_changes counts the rows of the most recent INSERT, UPDATE or DELETE on the
    // connection; the result is -1 without a native handle.
    return h ? sqlite3_changes(h) : -1;
}

} // namespace orvo::db
