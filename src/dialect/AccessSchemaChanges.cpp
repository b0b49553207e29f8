/*
 * Carries out Access schema statements on a SQLite database. runSchemaChange dispatches on the
 * statement kind. Most handlers read the table's stored name, definition, columns and indexes with
 * readTable, then check Access's rules, throwing EngineError with a user message before anything
 * changes. Changes SQLite's ALTER TABLE cannot make, such as adding or removing keys and
 * constraints or adding a Not Null column, go through rebuildTable with a TableRebuild from
 * rebuildOf. Steps that must stand or fall together run inside asOneChange's savepoint.
 */
#include "dialect/AccessSchemaChanges.h"

#include "dialect/AccessCounters.h"
#include "dialect/EngineError.h"
#include "dialect/SqlTokens.h"
#include "dialect/SqliteSchema.h"
#include "dialect/TableRebuild.h"

namespace orvo::db {

using namespace sqlite;

namespace {

QString label(const QString &constraintName)
{
    // An unnamed constraint is named in messages by a fixed text.
    return constraintName.isEmpty() ? QStringLiteral("sem nome") : constraintName;
}

QString listed(const QStringList &columns)
{
    return columns.join(QStringLiteral(", "));
}

// Everything a table needs for a change: its name as stored, definition,
// columns and indexes, read inside the same call.
struct TableState {
    Table table;
    TableDefinition definition;
    QList<Column> columns;
    QList<Index> indexes;
};

TableState readTable(QSqlDatabase &db, const QString &name)
{
    // From here on the stored spelling, t.table.name, is used in SQL and messages rather than the
    // name as written in the statement.
    Table table = requireTable(db, name);
    TableDefinition definition = definitionOf(table);
    QList<Column> columns = columnsOf(db, table.name);
    QList<Index> indexes = indexesOf(db, table, definition);
    return {table, definition, columns, indexes};
}

QStringList requireColumns(const TableState &t, const QStringList &names)
{
    QString missing;
    // The names come back as the table stores them. Later steps compare them case-sensitively with
    // Column::name, so the statement's spelling must not be used.
    const QStringList actual = columnNames(t.columns, names, &missing);
    if (!missing.isEmpty())
        throw EngineError(QStringLiteral("O campo %1 não existe na tabela %2.").arg(missing, t.table.name));
    return actual;
}

QStringList quotedColumns(const TableState &t)
{
    QStringList quoted;
    for (const Column &c : t.columns)
        quoted << quoteName(c.name);
    return quoted;
}

// An index or constraint name of the table: Access keeps one list of them.
void refuseNameInUse(const TableState &t, const QString &name)
{
    // Names are compared without regard to case, across the primary key, the definition's named
    // constraints and every index.
    bool used = sameName(primaryKeyName(t.definition), name)
        || t.definition.constraintNames().contains(name, Qt::CaseInsensitive);
    for (const Index &index : t.indexes)
        used = used || sameName(index.listedName, name);
    if (used)
        throw EngineError(QStringLiteral("Já existe um índice ou restrição %1 na tabela %2.").arg(name, t.table.name));
}

// The column sets that make rows of the table unique, each with the name of
// what holds it: the primary key, unique constraints, unique indexes.
struct Key {
    QString name;
    QStringList columns;
};

QList<Key> keysOf(const TableState &t)
{
    QList<Key> keys;
    if (t.definition.primaryKey())
        keys.append({primaryKeyName(t.definition), t.definition.primaryKey()->columns});
    // Indexes of origin "pk" are SQLite's own index for the primary key, already added above.
    // Unique "u" (constraint) and unique "c" (created) indexes are added here.
    for (const Index &index : t.indexes)
        if (index.unique && index.origin != QLatin1String("pk"))
            keys.append({index.listedName, index.columns});
    return keys;
}

// Refuses to drop the key 'dropped' while a foreign key refers to its
// columns and no other key of the table holds them.
void refuseIfReferenced(QSqlDatabase &db, const TableState &t, const QString &dropped)
{
    const QList<Key> keys = keysOf(t);
    for (const Reference &ref : referencesTo(db, t.table.name)) {
        QStringList columns = ref.key.referencedColumns;
        // A foreign key that lists no referenced columns refers to the primary key.
        if (columns.isEmpty() && t.definition.primaryKey())
            columns = t.definition.primaryKey()->columns;
        // held means another key has the same columns, and byDropped that the dropped key does.
        // With a primary key on (id) and a unique index ux on (id), a reference to (id) stays held
        // by the primary key, so dropping ux is allowed.
        bool held = false, byDropped = false;
        for (const Key &key : keys) {
            if (!sameNames(key.columns, columns))
                continue;
            if (sameName(key.name, dropped))
                byDropped = true;
            else
                held = true;
        }
        if (byDropped && !held)
            throw EngineError(QStringLiteral("A chave %1 da tabela %2 é usada pela chave estrangeira %3 da tabela %4 e "
                                             "não pode ser excluída.")
                                  .arg(dropped, t.table.name, label(ref.key.name), ref.table));
    }
}

// Runs the steps as one change: a failure undoes the steps already made.
template <typename Steps>
void asOneChange(QSqlDatabase &db, Steps steps)
{
    // A savepoint works inside or outside an open transaction. On failure, ROLLBACK TO undoes the
    // steps, RELEASE then closes the savepoint, and the exception goes on to the caller.
    run(db, QStringLiteral("SAVEPOINT orvo_change"));
    try {
        steps();
    } catch (...) {
        run(db, QStringLiteral("ROLLBACK TO orvo_change"));
        run(db, QStringLiteral("RELEASE orvo_change"));
        throw;
    }
    run(db, QStringLiteral("RELEASE orvo_change"));
}

TableRebuild rebuildOf(const TableState &t)
{
    TableRebuild r;
    r.table = t.table.name;
    r.definition = t.definition;
    // Every current column is carried into the rebuilt table.
    r.copiedColumns = quotedColumns(t);
    return r;
}

void removeSpan(QSqlDatabase &db, const TableState &t, qsizetype start, qsizetype end)
{
    TableRebuild r = rebuildOf(t);
    // The part of the definition from start to end is left out of the rebuilt table.
    r.removed.append({start, end});
    rebuildTable(db, r);
}

void dropPrimaryKey(QSqlDatabase &db, const TableState &t)
{
    // The reference check comes first, so a refused drop leaves the table as it was.
    refuseIfReferenced(db, t, primaryKeyName(t.definition));
    removeSpan(db, t, t.definition.primaryKey()->spanStart, t.definition.primaryKey()->spanEnd);
}

const DefinedKey *uniqueConstraint(const TableState &t, const QString &name)
{
    // Unnamed unique constraints cannot be named in a statement and are never found.
    for (const DefinedKey &key : t.definition.uniqueKeys())
        if (!key.name.isEmpty() && sameName(key.name, name))
            return &key;
    return nullptr;
}

const Index *createdIndex(const TableState &t, const QString &name)
{
    // Only indexes made by CREATE INDEX (origin "c") are searched; unique constraints of the
    // definition are dropped through their span instead.
    for (const Index &index : t.indexes)
        if (index.origin == QLatin1String("c") && sameName(index.listedName, name))
            return &index;
    return nullptr;
}

void dropIndexOrKey(QSqlDatabase &db, const TableState &t, const QString &name, bool plainIndexes,
                    const QString &notFound)
{
    // With plainIndexes false (DROP CONSTRAINT), only unique created indexes pass. A plain index
    // is then not found as a constraint. The search order is created index, primary key, named
    // unique constraint.
    if (const Index *index = createdIndex(t, name); index && (plainIndexes || index->unique)) {
        if (index->unique)
            refuseIfReferenced(db, t, index->listedName);
        run(db, QStringLiteral("DROP INDEX %1").arg(quoteName(index->sqliteName)));
    } else if (t.definition.primaryKey() && sameName(primaryKeyName(t.definition), name)) {
        dropPrimaryKey(db, t);
    } else if (const DefinedKey *key = uniqueConstraint(t, name)) {
        refuseIfReferenced(db, t, key->name);
        removeSpan(db, t, key->spanStart, key->spanEnd);
    } else {
        // notFound takes %1 for the name and %2 for the table.
        throw EngineError(notFound.arg(name, t.table.name));
    }
}

void createIndex(QSqlDatabase &db, const TableState &t, const AccessStatement &st, bool unique)
{
    const QStringList columns = requireColumns(t, st.columns);
    refuseNameInUse(t, st.name);
    QStringList terms;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // value() gives an empty text past the end of descending, so a column with no order word
        // gets none.
        const QString order = st.descending.value(i);
        terms << quoteName(columns[i]) + (order.isEmpty() ? QString() : QLatin1Char(' ') + order);
    }
    try {
        // The SQLite index name comes from internalIndexName; the listed name is what the lookups
        // of this file compare.
        run(db,
            QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                     quoteName(internalIndexName(t.table.name, st.name)), quoteName(t.table.name),
                     terms.join(QStringLiteral(", "))));
    } catch (const EngineError &e) {
        // Only a duplicate-value failure of a unique index becomes a message; any other error is
        // rethrown as it came.
        if (unique && e.message().contains(QLatin1String("UNIQUE constraint failed")))
            throw EngineError(QStringLiteral("A tabela %1 tem valores repetidos em %2; o índice único %3 não pode "
                                             "ser criado.")
                                  .arg(t.table.name, listed(columns), st.name));
        throw;
    }
}

void dropTable(QSqlDatabase &db, const AccessStatement &st)
{
    const Table table = requireTable(db, st.table);
    // References from the table to itself do not block the drop; any from another table does.
    for (const Reference &ref : referencesTo(db, table.name))
        if (!sameName(ref.table, table.name))
            throw EngineError(QStringLiteral("A tabela %1 é referenciada pela chave estrangeira %2 da tabela %3 e não "
                                             "pode ser excluída.")
                                  .arg(table.name, label(ref.key.name), ref.table));
    run(db, QStringLiteral("DROP TABLE %1").arg(quoteName(table.name)));
}

void addColumn(QSqlDatabase &db, const AccessStatement &st)
{
    const TableState t = readTable(db, st.table);
    if (!columnName(t.columns, st.name).isEmpty())
        throw EngineError(QStringLiteral("O campo %1 já existe na tabela %2.").arg(st.name, t.table.name));
    const QString item = quoteName(st.name) + QLatin1Char(' ') + st.columnType;
    // SQLite accepts NOT NULL in ADD COLUMN only with a non-null default, which DEFAULT 0
    // supplies.
    if (isYesNoType(st.columnType)) {
        // Never Null: the rows the table has read No, and so do rows
        // inserted later without it.
        run(db,
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3DEFAULT 0")
                .arg(quoteName(t.table.name), item, st.notNull ? QStringLiteral("NOT NULL ") : QString()));
        return;
    }
    if (isCounterType(st.columnType)) {
        // Numbered at once, so never empty; Not Null would refuse the
        // insertions the counter numbers just after.
        asOneChange(db, [&] {
            // Adding and numbering share a savepoint, so a failed numbering does not leave the
            // column behind.
            run(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteName(t.table.name), item));
            numberCounterColumn(db, t.table.name, st.name);
        });
        return;
    }
    // A nullable column needs neither a default nor a rebuild.
    if (!st.notNull) {
        run(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteName(t.table.name), item));
        return;
    }
    // SQLite adds a Not Null column only with a default; Access adds it
    // without one. The table is written anew with the column, and the rows
    // it has get the type's empty value.
    TableRebuild r = rebuildOf(t);
    r.newColumns << item + QStringLiteral(" NOT NULL");
    r.addedColumn = quoteName(st.name);
    // A VARCHAR(50) column gets '' in every existing row, and a LONG column gets 0.
    r.addedValue = emptyValueLiteral(st.columnType);
    rebuildTable(db, r);
}

void dropColumn(QSqlDatabase &db, const AccessStatement &st)
{
    const TableState t = readTable(db, st.table);
    const QString column = columnName(t.columns, st.name);
    if (column.isEmpty())
        throw EngineError(QStringLiteral("O campo %1 não existe na tabela %2.").arg(st.name, t.table.name));
    // refuse always throws, so the first reason found ends the call.
    const auto refuse = [&](const QString &why) {
        throw EngineError(QStringLiteral("O campo %1 %2 e não pode ser excluído.").arg(column, why));
    };
    // Reasons are checked in a fixed order: primary key, the table's own foreign keys, foreign
    // keys that refer to the table, indexes, then the last remaining column.
    if (t.definition.primaryKey() && t.definition.primaryKey()->columns.contains(column, Qt::CaseInsensitive))
        refuse(QStringLiteral("faz parte da chave primária %1 da tabela %2")
                   .arg(primaryKeyName(t.definition), t.table.name));
    for (const DefinedForeignKey &fk : t.definition.foreignKeys())
        if (fk.columns.contains(column, Qt::CaseInsensitive))
            refuse(QStringLiteral("faz parte da chave estrangeira %1 da tabela %2").arg(label(fk.name), t.table.name));
    // A reference with no column list points at the primary key, whose columns were refused above.
    for (const Reference &ref : referencesTo(db, t.table.name))
        if (ref.key.referencedColumns.contains(column, Qt::CaseInsensitive))
            refuse(QStringLiteral("da tabela %1 é referenciado pela chave estrangeira %2 da tabela %3")
                       .arg(t.table.name, label(ref.key.name), ref.table));
    for (const Index &index : t.indexes)
        if (index.columns.contains(column, Qt::CaseInsensitive))
            refuse(QStringLiteral("faz parte do índice %1 da tabela %2").arg(index.listedName, t.table.name));
    if (t.columns.size() == 1)
        refuse(QStringLiteral("é o único da tabela %1").arg(t.table.name));
    // SQLite refuses to drop a column a trigger names: the counter triggers
    // are set aside for the drop and those of the remaining counters made again.
    asOneChange(db, [&] {
        // The returned flag decides whether the counter triggers are made again after the drop.
        const bool counters = dropCounterTriggers(db, t.table.name);
        run(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteName(t.table.name), quoteName(column)));
        if (counters)
            restoreCounterTriggers(db, t.table.name);
    });
}

void addPrimaryKey(QSqlDatabase &db, const AccessStatement &st)
{
    const TableState t = readTable(db, st.table);
    // A table has at most one primary key; adding a second is refused rather than replacing the
    // first.
    if (t.definition.primaryKey())
        throw EngineError(
            QStringLiteral("A tabela %1 já tem a chave primária %2.").arg(t.table.name, primaryKeyName(t.definition)));
    const QStringList columns = requireColumns(t, st.columns);
    refuseNameInUse(t, st.name);

    // SQLite lets a primary key hold empty values (and gives an Integer key
    // a number of its own instead); Access refuses them. Columns declared
    // Not Null, as the engine declares key columns, cannot hold any.
    QStringList empty;
    // columns holds the stored names from requireColumns, so the case-sensitive contains finds
    // them. Only nullable key columns go into the query, joined as "... IS NULL OR ... IS NULL".
    for (const Column &c : t.columns)
        if (!c.notNull && columns.contains(c.name))
            empty << quoteName(c.name) + QStringLiteral(" IS NULL");
    // A valid result from the LIMIT 1 query means at least one row has an empty key column, and
    // that is enough to refuse.
    if (!empty.isEmpty()
        && value(db,
                 QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                     .arg(quoteName(t.table.name), empty.join(QStringLiteral(" OR "))))
               .isValid())
        throw EngineError(QStringLiteral("A tabela %1 tem registros sem valor em %2; a chave primária %3 não pode ser "
                                         "criada.")
                              .arg(t.table.name, listed(columns), st.name));

    TableRebuild r = rebuildOf(t);
    r.newConstraints << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(quoteName(st.name), quoteNames(columns));
    const QString table = t.table.name, name = st.name;
    // The callback captures copies of the names and turns SQLite's copy failures into messages.
    // Duplicates break the new key. A single Integer key column rejects non-integer values with
    // "datatype mismatch". Any other message yields an empty text.
    r.copyRefused = [table, columns, name](const QString &message) {
        if (message.contains(QLatin1String("UNIQUE constraint failed")))
            return QStringLiteral("A tabela %1 tem valores repetidos em %2; a chave primária %3 não pode ser criada.")
                .arg(table, listed(columns), name);
        if (message.contains(QLatin1String("datatype mismatch")))
            return QStringLiteral("A tabela %1 tem valores que não são números inteiros em %2; a chave primária %3 "
                                  "não pode ser criada.")
                .arg(table, listed(columns), name);
        return QString();
    };
    rebuildTable(db, r);
}

void addForeignKey(QSqlDatabase &db, const AccessStatement &st)
{
    const TableState t = readTable(db, st.table);
    const QStringList columns = requireColumns(t, st.columns);
    refuseNameInUse(t, st.name);

    const std::optional<Table> parentTable = findTable(db, st.referencedTable);
    if (!parentTable)
        throw EngineError(QStringLiteral("A tabela %1, referenciada pela chave estrangeira %2, não existe.")
                              .arg(st.referencedTable, st.name));
    // A key on its own table reuses the state already read instead of reading it again.
    const TableState parent = sameName(parentTable->name, t.table.name) ? t : readTable(db, parentTable->name);
    QStringList referenced;
    // With no referenced columns the parent's primary key is used, so the parent must have one.
    if (st.referencedColumns.isEmpty()) {
        if (!parent.definition.primaryKey())
            throw EngineError(QStringLiteral("A tabela %1 não tem chave primária; a chave estrangeira %2 não pode ser "
                                             "criada.")
                                  .arg(parent.table.name, st.name));
        referenced = requireColumns(parent, parent.definition.primaryKey()->columns);
    } else {
        referenced = requireColumns(parent, st.referencedColumns);
    }
    // A two-column key against a one-column primary key is refused here, before any rebuild.
    if (referenced.size() != columns.size())
        throw EngineError(QStringLiteral("A chave estrangeira %1 tem %2 campos e a chave referenciada da tabela %3 tem "
                                         "%4.")
                              .arg(st.name)
                              .arg(columns.size())
                              .arg(parent.table.name)
                              .arg(referenced.size()));
    bool keyed = false;
    // The referenced columns must match, by sameNames, the columns of the parent's primary key or
    // of one of its unique indexes or constraints.
    for (const Key &key : keysOf(parent))
        keyed = keyed || sameNames(key.columns, referenced);
    if (!keyed)
        throw EngineError(QStringLiteral("%1 da tabela %2 não é chave primária nem índice único; a chave estrangeira "
                                         "%3 não pode ser criada.")
                              .arg(listed(referenced), parent.table.name, st.name));

    TableRebuild r = rebuildOf(t);
    // The statement's reference actions, when given, follow the REFERENCES clause after one space.
    r.newConstraints << QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)%5")
                            .arg(quoteName(st.name), quoteNames(columns), quoteName(parent.table.name),
                                 quoteNames(referenced),
                                 st.referenceActions.isEmpty() ? QString() : QLatin1Char(' ') + st.referenceActions);
    // referencesRefused holds the message for rows of the table with no matching row in the
    // parent.
    r.checkForeignKeys = true;
    r.referencesRefused = QStringLiteral("Há registros da tabela %1 sem correspondente na tabela %2; a chave "
                                         "estrangeira %3 não pode ser criada.")
                              .arg(t.table.name, parent.table.name, st.name);
    rebuildTable(db, r);
}

void dropConstraint(QSqlDatabase &db, const AccessStatement &st)
{
    const TableState t = readTable(db, st.table);
    for (const DefinedForeignKey &fk : t.definition.foreignKeys()) {
        // Only named foreign keys can be dropped. A foreign key of that name is looked for before
        // any index or key.
        if (!fk.name.isEmpty() && sameName(fk.name, st.name)) {
            removeSpan(db, t, fk.spanStart, fk.spanEnd);
            return;
        }
    }
    // Not a foreign key, so the name is looked for among created unique indexes, the primary key
    // and unique constraints.
    dropIndexOrKey(db, t, st.name, false, QStringLiteral("A restrição %1 não existe na tabela %2."));
}

} // namespace

QString emptyValueLiteral(const QString &declaredType)
{
    // Only the type word counts: "varchar(50)" becomes "VARCHAR".
    const QString type = declaredType.section(QLatin1Char('('), 0, 0).trimmed().toUpper();
    const QString text = QStringLiteral("''");
    const QString zero = QStringLiteral("0");
    static const QStringList texts = {"TEXT",   "CHAR",     "VARCHAR", "NCHAR", "NVARCHAR", "CHARACTER",
                                      "STRING", "LONGTEXT", "MEMO",    "CLOB",  "NTEXT"};
    static const QStringList dates = {"DATETIME", "DATE", "TIME", "TIMESTAMP"};
    static const QStringList binaries = {"BINARY", "VARBINARY", "LONGBINARY", "OLEOBJECT", "BLOB", "IMAGE"};
    // Access and SQL type words are checked first. Dates get the day a time alone falls on, 30
    // December 1899.
    if (texts.contains(type))
        return text;
    if (dates.contains(type))
        return QStringLiteral("'1899-12-30 00:00:00'");
    if (binaries.contains(type))
        return QStringLiteral("X''");
    // Other words by SQLite's own affinity rules.
    if (type.contains(QLatin1String("INT")))
        return zero;
    // BIGINT is in no list and was caught by its INT just above, so it gets 0.
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
        || type.contains(QLatin1String("TEXT")))
        return text;
    // A type with no word is read like BLOB, since SQLite gives it no affinity.
    if (type.contains(QLatin1String("BLOB")) || type.isEmpty())
        return QStringLiteral("X''");
    // Anything left, such as DOUBLE or DECIMAL, gets 0.
    return zero;
}

void runSchemaChange(QSqlDatabase &db, const AccessStatement &st)
{
    switch (st.kind) {
    // Statements with nothing to check run as given.
    case AccessStatement::PassThrough:
        run(db, st.text);
        return;
    case AccessStatement::CreateTable:
        // Counter columns are created together with their triggers in one savepoint, so a failed
        // trigger leaves no table behind.
        if (st.counters.isEmpty()) {
            run(db, st.text);
            return;
        }
        asOneChange(db, [&] {
            run(db, st.text);
            for (const QString &column : st.counters)
                createCounterTrigger(db, st.table, column);
        });
        return;
    case AccessStatement::DropTable:
        dropTable(db, st);
        return;
    case AccessStatement::AddColumn:
        addColumn(db, st);
        return;
    case AccessStatement::DropColumn:
        dropColumn(db, st);
        return;
    case AccessStatement::CreateIndex:
        // st.unique decides for CREATE INDEX, while ADD UNIQUE always makes a unique index.
        createIndex(db, readTable(db, st.table), st, st.unique);
        return;
    case AccessStatement::AddUnique:
        createIndex(db, readTable(db, st.table), st, true);
        return;
    case AccessStatement::DropIndex:
        // With plainIndexes true, DROP INDEX also removes non-unique created indexes, besides
        // keys.
        dropIndexOrKey(db, readTable(db, st.table), st.name, true,
                       QStringLiteral("O índice %1 não existe na tabela %2."));
        return;
    case AccessStatement::AddPrimaryKey:
        addPrimaryKey(db, st);
        return;
    case AccessStatement::AddForeignKey:
        addForeignKey(db, st);
        return;
    case AccessStatement::DropConstraint:
        dropConstraint(db, st);
        return;
    }
}

} // namespace orvo::db
