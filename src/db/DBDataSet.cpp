/*
 * Binds the in-memory TDataSet to a TDatabase found through a TSession, and turns its edit hooks
 * into SQL on a single base table. runSelect fetches through runSqliteSelect and chooses the base
 * table. It marks which result columns came from that table and which are required, and it records
 * where the primary-key columns sit in the result. The insert, update and delete hooks then build
 * parameterised statements; update and delete take their WHERE clause from whereOfRow. The same
 * code serves SQLite files and a PostgreSQL server: m_onServer picks null-safe comparison and ctid
 * instead of rowid. execWrite runs every write and reports zero affected rows as a row changed by
 * another user.
 */
#include "db/DBDataSet.h"

#include "db/Database.h"
#include "db/Session.h"
#include "db/SqlEngine.h"
#include "dialect/EngineError.h"
#include "dialect/PostgresDialect.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace orvo::db {

TDBDataSet::TDBDataSet(QObject *parent) : TDataSet(parent)
{
}

TDBDataSet::~TDBDataSet()
{
    // QPointer becomes null when the TDatabase is deleted first; only a still-existing database is
    // told to drop this dataset.
    if (m_database)
        m_database->unregisterDataSet(this);
}

void TDBDataSet::SetDatabaseName(const QString &name)
{
    // Setting the same name is a no-op even while open; a different name is refused while active,
    // because the attached database was found under the old name.
    if (name == m_databaseName)
        return;
    CheckInactive();
    m_databaseName = name;
}

void TDBDataSet::SetSessionName(const QString &name)
{
    if (name == m_sessionName)
        return;
    CheckInactive();
    m_sessionName = name;
}

TDatabase &TDBDataSet::attachDatabase()
{
    // The attached database is reused while it is connected. Otherwise the session named by
    // m_sessionName is looked up, and an unknown session throws before any database is opened.
    if (!m_database || !m_database->Connected()) {
        TSession *session = TSession::Find(m_sessionName);
        if (!session)
            throw EngineError(QStringLiteral("A sessão \"%1\" não existe").arg(m_sessionName));
        m_database = session->OpenDatabase(m_databaseName);
    }
    // Registration happens on every call, including when the database was already attached.
    m_database->registerDataSet(this);
    return *m_database;
}

void TDBDataSet::InternalClosed()
{
    if (TDatabase *db = m_database) {
        // The pointer is cleared before unregistering, so Database() already returns null while
        // the database lets go of this dataset.
        m_database = nullptr;
        db->unregisterDataSet(this);
    }
}

QList<TDBDataSet::TableColumn> TDBDataSet::tableInfo(const QString &table)
{
    QList<TableColumn> result;
    QSqlDatabase db = attachDatabase().connection();
    if (isPostgres(db)) {
        for (const QVariantList &row : postgresRows(
                 db,
                 QStringLiteral("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                                "coalesce(array_position(k.conkey, a.attnum), 0) FROM pg_catalog.pg_attribute a "
                                "LEFT JOIN pg_catalog.pg_constraint k ON k.conrelid = a.attrelid AND k.contype = 'p' "
                                "WHERE a.attrelid = (SELECT c.oid FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace "
                                "n ON n.oid = c.relnamespace WHERE lower(c.relname) = lower(?) AND n.nspname = current_schema() LIMIT 1) "
                                "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                 {table}))
            result.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toBool(), row.value(3).toInt()});
        return result;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteSqlName(table))))
        throw EngineError(sqlErrorText(q.lastError()));
    while (q.next())
        result.append({q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() != 0, q.value(5).toInt()});
    return result;
}

TDataSet::Fetched TDBDataSet::runSelect(const QString &sqliteText, const QVariantList &values, const QString &shownText,
                                        bool live, const QString &liveTable)
{
    QSqlDatabase db = attachDatabase().connection();
    SelectResult result = runSqliteSelect(db, sqliteText, values, shownText);

    Fetched fetched;
    // The result is written back to its one table, when it has one.
    QString base;
    // Not live means no base table, so the result is read-only. When live, an explicit liveTable
    // wins over the single origin table reported by the query.
    if (live)
        base = liveTable.isEmpty() ? result.originTable : liveTable;
    QList<TableColumn> info;
    if (!base.isEmpty())
        info = tableInfo(base);
    // Decides whether whereOfRow may narrow a match to a single physical row by rowid (file) or
    // ctid (server).
    m_hasRowid = !tableIsWithoutRowid(db, base);
    m_onServer = isPostgres(db);

    for (const ResultColumn &rc : result.columns) {
        Column c;
        c.name = rc.name;
        c.type = rc.type;
        c.size = rc.size;
        // Only columns read from the base table get an origin. Columns from joined tables or
        // expressions keep an empty origin and are never written.
        if (!base.isEmpty() && rc.table.compare(base, Qt::CaseInsensitive) == 0)
            c.origin = rc.origin;
        // required comes from the base table's not-null flag for the column of the same name.
        for (const TableColumn &tc : info)
            if (!c.origin.isEmpty() && tc.name.compare(c.origin, Qt::CaseInsensitive) == 0)
                c.required = tc.notNull;
        c.autoIncrement = rc.autoIncrement;
        // Auto-increment columns are reported as ftAutoInc whatever their declared type.
        if (c.autoIncrement)
            c.type = ftAutoInc;
        fetched.columns << c;
    }
    fetched.rows = std::move(result.rows);

    m_baseTable = base;
    m_keyColumns.clear();
    // Key columns are sorted by key position and mapped to result positions. For example, a key
    // (B, A) with result columns A, B gives [1, 0]. If any key column is missing from the result,
    // the key is dropped entirely, and rows are then found by all their old values.
    if (!base.isEmpty()) {
        QList<TableColumn> keys;
        for (const TableColumn &tc : info)
            if (tc.primaryKey > 0)
                keys << tc;
        std::sort(keys.begin(), keys.end(),
                  [](const TableColumn &a, const TableColumn &b) { return a.primaryKey < b.primaryKey; });
        for (const TableColumn &k : keys) {
            int found = -1;
            for (int i = 0; i < fetched.columns.size() && found < 0; ++i)
                if (fetched.columns[i].origin.compare(k.name, Qt::CaseInsensitive) == 0)
                    found = i;
            if (found < 0) {
                m_keyColumns.clear();
                break;
            }
            m_keyColumns << found;
        }
    }
    return fetched;
}

bool TDBDataSet::InternalCanModify() const
{
    // Writable only with a base table and at least one column taken from it.
    if (m_baseTable.isEmpty())
        return false;
    for (const Column &c : columns())
        if (!c.origin.isEmpty())
            return true;
    return false;
}

QString TDBDataSet::rowCondition(int column, const QVariant &value, QVariantList &binds) const
{
    const QString name = quoteSqlName(columns()[column].origin);
    const QVariant stored = storageValue(value);
    // The stored form of the value is bound. IS is used instead of =, so a NULL old value matches
    // a NULL in the row.
    binds << stored;
    // On a server date-times are timestamps: the same instant is the same
    // value whatever its text.
    if (m_onServer)
        return name + QStringLiteral(" IS NOT DISTINCT FROM ?");
    // In a file, a DateTime condition binds the value twice and also accepts any text form that
    // julianday reads as the same instant.
    if (columns()[column].type != ftDateTime || stored.isNull())
        return name + QStringLiteral(" IS ?");
    // The row may hold its date-time in another text form than the one
    // written now ("T" for the blank, a date alone, fractions): the same
    // instant is the same value.
    binds << stored;
    return QStringLiteral("(%1 IS ? OR julianday(%1) = julianday(?))").arg(name);
}

QString TDBDataSet::whereOfRow(const QVector<QVariant> &values, QVariantList &binds) const
{
    QStringList conditions;
    // With a key, only the key columns identify the row.
    if (!m_keyColumns.isEmpty()) {
        for (int c : m_keyColumns)
            conditions << rowCondition(c, values.value(c), binds);
        return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    // No key among the columns: the row is found by all its old values.
    for (int c = 0; c < columns().size(); ++c) {
        // Columns not taken from the base table, and blob columns, take no part in the match.
        if (columns()[c].origin.isEmpty() || columns()[c].type == ftBlob)
            continue;
        conditions << rowCondition(c, values.value(c), binds);
    }
    if (conditions.isEmpty())
        throw EngineError(
            QStringLiteral("%1: não há como identificar o registro na tabela %2").arg(describe(), m_baseTable));
    const QString where = conditions.join(QStringLiteral(" AND "));
    // With a rowid, the subselect picks the first row matching all old values, so at most one of
    // several identical rows is changed. The result looks like WHERE rowid = (SELECT rowid FROM
    // table WHERE a IS ? AND b IS ? LIMIT 1).
    if (m_hasRowid)
        return QStringLiteral(" WHERE %3 = (SELECT %3 FROM %1 WHERE %2 LIMIT 1)")
            .arg(quoteSqlName(m_baseTable), where, m_onServer ? QStringLiteral("ctid") : QStringLiteral("rowid"));
    return QStringLiteral(" WHERE ") + where;
}

void TDBDataSet::execWrite(const QString &sql, const QVariantList &binds, qint64 *rowid)
{
    // Values are bound in list order, so callers must build binds in the same order as the ? marks
    // in sql.
    QSqlQuery q(attachDatabase().connection());
    if (!q.prepare(sql))
        throw EngineError(QStringLiteral("%1: %2").arg(m_baseTable, sqlErrorText(q.lastError())));
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw EngineError(QStringLiteral("%1: %2").arg(m_baseTable, sqlErrorText(q.lastError())));
    // The affected count and the insert id are read before finish releases the statement; -1 means
    // the driver gave no id.
    const int affected = q.numRowsAffected();
    if (rowid)
        *rowid = q.lastInsertId().isValid() ? q.lastInsertId().toLongLong() : -1;
    q.finish();
    // A write whose WHERE found no row changes nothing, and that is reported as a conflict with
    // another user.
    if (affected == 0)
        throw EngineError(QStringLiteral("%1: o registro foi alterado ou excluído por outro usuário").arg(m_baseTable));
}

void TDBDataSet::InternalInsertRow(QVector<QVariant> &values)
{
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (int c = 0; c < columns().size(); ++c) {
        // Null values are left out, so database defaults and auto numbers apply; when every value
        // is null, DEFAULT VALUES is used.
        if (columns()[c].origin.isEmpty() || values.value(c).isNull())
            continue;
        names << quoteSqlName(columns()[c].origin);
        marks << QStringLiteral("?");
        binds << storageValue(values[c]);
    }
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteSqlName(m_baseTable))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quoteSqlName(m_baseTable), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    qint64 rowid = -1;
    execWrite(sql, binds, &rowid);

    // Read the row back: numbers and defaults given by the database.
    QStringList selected;
    QList<int> indexes;
    for (int c = 0; c < columns().size(); ++c)
        if (!columns()[c].origin.isEmpty()) {
            selected << quoteSqlName(columns()[c].origin);
            indexes << c;
        }
    // Reading back needs a file table with rowid and a known new rowid; on a server, or without
    // rowid, the row keeps the posted values.
    if (selected.isEmpty() || !m_hasRowid || rowid < 0 || m_onServer)
        return;
    QSqlQuery q(attachDatabase().connection());
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                  .arg(selected.join(QLatin1Char(',')), quoteSqlName(m_baseTable)));
    q.addBindValue(rowid);
    // If the read fails or finds nothing, values keep what was posted; otherwise each column is
    // converted back to its field type.
    if (q.exec() && q.next())
        for (int i = 0; i < indexes.size(); ++i)
            values[indexes[i]] = storedValue(q.value(i), columns()[indexes[i]].type);
    q.finish();
}

void TDBDataSet::InternalUpdateRow(const QVector<QVariant> &oldValues, QVector<QVariant> &values)
{
    QStringList sets;
    QVariantList binds;
    for (int c = 0; c < columns().size(); ++c) {
        if (columns()[c].origin.isEmpty())
            continue;
        const QVariant now = storageValue(values.value(c));
        const QVariant before = storageValue(oldValues.value(c));
        // Both the null flags and the values must agree for a column to count as unchanged, so a
        // change between NULL and 0 is written even where QVariant equality would call them equal.
        if (now.isNull() == before.isNull() && now == before)
            continue;
        sets << quoteSqlName(columns()[c].origin) + QStringLiteral(" = ?");
        binds << now;
    }
    // With nothing changed, no statement runs and no conflict check is made.
    if (sets.isEmpty())
        return;
    // The SET values are already in binds, so the WHERE values follow them in the same order as
    // the ? marks.
    const QString where = whereOfRow(oldValues, binds);
    execWrite(QStringLiteral("UPDATE %1 SET %2").arg(quoteSqlName(m_baseTable), sets.join(QStringLiteral(", ")))
                  + where,
              binds);
}

void TDBDataSet::InternalDeleteRow(const QVector<QVariant> &values)
{
    QVariantList binds;
    // The row to delete is found by the values it was read with.
    const QString where = whereOfRow(values, binds);
    execWrite(QStringLiteral("DELETE FROM %1").arg(quoteSqlName(m_baseTable)) + where, binds);
}

} // namespace orvo::db
