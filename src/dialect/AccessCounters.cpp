/*
 * Keeps counter-typed columns numbered in SQLite through AFTER INSERT triggers named with the
 * prefix "Contador.<table>." followed by the column. numberCounterColumn numbers the existing rows
 * and then installs the trigger. dropCounterTriggers finds a table's triggers by that prefix and
 * drops them, and restoreCounterTriggers recreates one for each counter-typed column. Dropping and
 * restoring can therefore bracket work on a table.
 */
#include "dialect/AccessCounters.h"

#include "dialect/SqlTokens.h"
#include "dialect/SqliteSchema.h"

namespace orvo::db {

using namespace sqlite;

namespace {

// Counter triggers are named after their table and column, so that those of
// one table are found by name.
QString triggerPrefix(const QString &table)
{
    return QStringLiteral("Contador.") + table + QLatin1Char('.');
}

} // namespace

bool isCounterType(const QString &declaredType)
{
    // Only the first word before a space or parenthesis counts, so "Counter(1,1) NOT NULL" yields
    // "Counter".
    const QString word = declaredType.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0);
    return word.compare(QLatin1String("Counter"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("AutoIncrement"), Qt::CaseInsensitive) == 0;
}

void createCounterTrigger(QSqlDatabase &db, const QString &table, const QString &column)
{
    const QString t = quoteName(table), c = quoteName(column);
    // The trigger fires only when the inserted row left the column NULL, and sets that row to the
    // column's maximum plus one (1 when no row has a value). IF NOT EXISTS lets it be created
    // again without error.
    run(db,
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 FOR EACH ROW WHEN NEW.%3 IS NULL "
                       "BEGIN UPDATE %2 SET %3 = (SELECT IFNULL(MAX(%3), 0) + 1 FROM %2) "
                       "WHERE _rowid_ = NEW._rowid_; END")
            .arg(quoteName(triggerPrefix(table) + column), t, c));
}

void numberCounterColumn(QSqlDatabase &db, const QString &table, const QString &column)
{
    const QString t = quoteName(table), c = quoteName(column);
    // row_number over _rowid_ numbers the rows 1, 2, 3 in storage order, overwriting any values
    // already in the column.
    run(db,
        QStringLiteral("UPDATE %1 SET %2 = numbered.n FROM (SELECT _rowid_ AS r, "
                       "row_number() OVER (ORDER BY _rowid_) AS n FROM %1) AS numbered "
                       "WHERE %1._rowid_ = numbered.r")
            .arg(t, c));
    createCounterTrigger(db, table, column);
}

bool dropCounterTriggers(QSqlDatabase &db, const QString &table)
{
    // Matching is done on the exact leading characters of the name rather than with LIKE, so a '_'
    // or '%' in a table name is not read as a wildcard.
    const QList<QVariantList> found =
        rows(db,
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? "
                            "AND substr(name, 1, ?) = ?"),
             {table, triggerPrefix(table).size(), triggerPrefix(table)});
    for (const QVariantList &row : found)
        run(db, QStringLiteral("DROP TRIGGER %1").arg(quoteName(row.value(0).toString())));
    return !found.isEmpty();
}

void restoreCounterTriggers(QSqlDatabase &db, const QString &table)
{
    for (const Column &column : columnsOf(db, table))
        if (isCounterType(column.type))
            createCounterTrigger(db, table, column.name);
}

} // namespace orvo::db
