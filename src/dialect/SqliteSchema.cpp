#include "dialect/SqliteSchema.h"

#include "dialect/EngineError.h"
#include "dialect/SqlTokens.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace orvo::db::sqlite {

QString engineMessage(const QSqlError &error)
{
    // SQLite's own message; for a refusal of Qt's driver (several
    // statements in one text, for one) SQLite has none and Qt's stands.
    const QString text = error.databaseText().trimmed();
    // "not an error" is SQLite's text for success, which stays on the handle when SQLite itself
    // raised nothing.
    if (!text.isEmpty() && text != QLatin1String("not an error"))
        return text;
    const QString driver = error.driverText().trimmed();
    return driver.isEmpty() ? error.text().trimmed() : driver;
}

sqlite3 *handle(QSqlDatabase &db)
{
    // Qt hands out the driver's handle as a QVariant whose type name says what it holds. Only
    // "sqlite3*" is accepted, so a connection of any other driver is refused.
    const QVariant v = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw EngineError(QStringLiteral("A conexão %1 não está aberta num banco SQLite.").arg(db.connectionName()));
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h)
        throw EngineError(QStringLiteral("A conexão %1 não está aberta num banco SQLite.").arg(db.connectionName()));
    return h;
}

void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw EngineError(engineMessage(q.lastError()));
}

QList<QVariantList> rows(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    // Forward-only reading lets Qt go through each row once without caching the result.
    q.setForwardOnly(true);
    bool ok;
    // Without values the text is executed directly; with values it is prepared and the values are
    // bound by position, in the order given.
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        // A failed prepare keeps ok false and skips exec, so the prepare's error is the one
        // reported.
        ok = ok && q.exec();
    }
    if (!ok)
        throw EngineError(engineMessage(q.lastError()));
    QList<QVariantList> result;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        result << row;
    }
    // A step that fails partway only makes next() return false, so this check is what keeps a
    // cut-off result from coming back as complete.
    if (q.lastError().isValid())
        throw EngineError(engineMessage(q.lastError()));
    return result;
}

QVariant value(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    const QList<QVariantList> found = rows(db, sql, values);
    // Null when the query gives no row, or a row with no column.
    return found.isEmpty() || found.first().isEmpty() ? QVariant() : found.first().first();
}

std::optional<Table> findTable(QSqlDatabase &db, const QString &name)
{
    // SQLite's NOCASE folds only A to Z; names are compared here as the
    // table lists compare them, accented letters included. The name as
    // written comes first when two tables differ only in such letters.
    std::optional<Table> found;
    // For example, asking for clientes when the tables Clientes and clientes both exist returns
    // clientes; with only Clientes, the first case-insensitive match is kept.
    for (const QVariantList &row :
         rows(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'"))) {
        const QString stored = row.value(0).toString();
        if (stored == name)
            return Table{stored, row.value(1).toString()};
        if (!found && sameName(stored, name))
            found = Table{stored, row.value(1).toString()};
    }
    return found;
}

Table requireTable(QSqlDatabase &db, const QString &name)
{
    std::optional<Table> table = findTable(db, name);
    if (!table)
        throw EngineError(QStringLiteral("A tabela %1 não existe.").arg(name));
    return *table;
}

TableDefinition definitionOf(const Table &table)
{
    // A definition that TableDefinition::parse cannot read makes the table refused for alteration.
    std::optional<TableDefinition> def = TableDefinition::parse(table.sql);
    if (!def)
        throw EngineError(
            QStringLiteral("A estrutura da tabela %1 não pode ser alterada por este programa.").arg(table.name));
    return *def;
}

QList<Column> columnsOf(QSqlDatabase &db, const QString &table)
{
    // SQLite lists some type words in capitals (Integer as INTEGER); the
    // definition has them as they were written.
    std::optional<TableDefinition> def;
    if (std::optional<Table> found = findTable(db, table))
        def = TableDefinition::parse(found->sql);
    QList<Column> columns;
    // table_xinfo: cid, name, type, notnull, dflt_value, pk, hidden
    for (const QVariantList &row : rows(db, QStringLiteral("PRAGMA table_xinfo(%1)").arg(quoteName(table)))) {
        // Hidden columns, those of virtual tables and generated columns, are left out.
        if (row.value(6).toInt() != 0)
            continue;
        const QString name = row.value(1).toString();
        const QString written = def ? def->columnType(name) : QString();
        columns.append({name, written.isEmpty() ? row.value(2).toString() : written, row.value(3).toInt() != 0});
    }
    return columns;
}

QString columnName(const QList<Column> &columns, const QString &name)
{
    // The result is the spelling stored in columns, or an empty string when no column matches.
    for (const Column &c : columns)
        if (sameName(c.name, name))
            return c.name;
    return {};
}

QStringList columnNames(const QList<Column> &columns, const QStringList &names, QString *missing)
{
    QStringList result;
    // For example, columns Id and Nome with names id, x, y give Id, x, y, and missing becomes x.
    // Unmatched names are kept as written, and only the first of them is reported.
    for (const QString &name : names) {
        const QString actual = columnName(columns, name);
        if (actual.isEmpty()) {
            if (missing && missing->isEmpty())
                *missing = name;
            result << name;
        } else {
            result << actual;
        }
    }
    return result;
}

QString internalIndexName(const QString &table, const QString &name)
{
    // For example, table Clientes and index Ix give Clientes.Ix, the name SQLite stores.
    return table + QLatin1Char('.') + name;
}

QString listedIndexName(const QString &table, const QString &sqliteName)
{
    const QString prefix = table + QLatin1Char('.');
    // The prefix is compared regardless of case and must leave something after it. Under table
    // clientes, Clientes.Ix lists as Ix, while sqlite_autoindex_Clientes_1 is listed unchanged.
    if (sqliteName.size() > prefix.size() && sqliteName.startsWith(prefix, Qt::CaseInsensitive))
        return sqliteName.mid(prefix.size());
    return sqliteName;
}

QString primaryKeyName(const TableDefinition &definition)
{
    if (!definition.primaryKey())
        return {};
    // An unnamed primary key is listed as PrimaryKey.
    return definition.primaryKey()->name.isEmpty() ? QStringLiteral("PrimaryKey") : definition.primaryKey()->name;
}

QList<Index> indexesOf(QSqlDatabase &db, const Table &table, const TableDefinition &definition)
{
    QList<Index> indexes;
    // index_list: seq, name, unique, origin, partial
    for (const QVariantList &row : rows(db, QStringLiteral("PRAGMA index_list(%1)").arg(quoteName(table.name)))) {
        Index index;
        index.sqliteName = row.value(1).toString();
        index.unique = row.value(2).toInt() != 0;
        // origin is SQLite's code for where the index comes from: c for CREATE INDEX, u for a
        // UNIQUE constraint, pk for the primary key.
        index.origin = row.value(3).toString();
        // index_info: seqno, cid, name (empty for an expression)
        for (const QVariantList &col :
             rows(db, QStringLiteral("PRAGMA index_info(%1)").arg(quoteName(index.sqliteName))))
            index.columns << col.value(2).toString();
        index.listedName = listedIndexName(table.name, index.sqliteName);
        // The index of a UNIQUE constraint has a name SQLite made up, so the constraint's own name
        // is listed instead. This happens when a named key of the definition has the same columns
        // in any order; with several such keys, the last one wins.
        if (index.origin == QLatin1String("u")) {
            for (const DefinedKey &key : definition.uniqueKeys())
                if (!key.name.isEmpty() && sameNames(key.columns, index.columns))
                    index.listedName = key.name;
        }
        indexes << index;
    }
    return indexes;
}

QList<Reference> referencesTo(QSqlDatabase &db, const QString &table)
{
    QList<Reference> references;
    // Every table's definition is parsed, the given table's own included, so a key that refers to
    // its own table is listed too; definitions that cannot be parsed are skipped.
    for (const QVariantList &row :
         rows(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND sql IS NOT NULL"))) {
        std::optional<TableDefinition> def = TableDefinition::parse(row.value(1).toString());
        if (!def)
            continue;
        for (const DefinedForeignKey &key : def->foreignKeys())
            if (sameName(key.referencedTable, table))
                references.append({row.value(0).toString(), key});
    }
    return references;
}

bool sameName(const QString &a, const QString &b)
{
    // Qt's case-insensitive compare also folds accented letters, so Ação and AÇÃO are the same
    // name.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameNames(const QStringList &a, const QStringList &b)
{
    // Order is ignored: the lists must have the same length, and each name of a must occur in b,
    // regardless of case.
    if (a.size() != b.size())
        return false;
    for (const QString &x : a)
        if (!b.contains(x, Qt::CaseInsensitive))
            return false;
    return true;
}

} // namespace orvo::db::sqlite
