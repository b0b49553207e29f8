/*
 * Describes a database's schema as maps of tables, and for each table its columns, indexes and
 * foreign keys, each item reduced to a display name and a text. compareSchemas compares two such
 * descriptions and lists the items added, changed and removed. kindText and changeText give the
 * report's words for those lists. Maps are keyed by lowercased names, so an item whose name
 * changes only in case is still matched, and it shows as changed.
 */
#include "alter/SchemaDifferences.h"

#include "alter/AlterationHistory.h"
#include "dialect/AccessDialect.h"
#include "dialect/ServerConnection.h"
#include "dialect/SqliteFile.h"
#include "dialect/TargetDatabase.h"

#include <QFileInfo>

namespace orvo {

SchemaDescription SchemaDescription::ofFile(const QString &file)
{
    SchemaDescription schema;
    // A missing file that is not a server URI gives an empty description, so compared against it
    // every table of the other side reads as added or removed.
    if (!db::isServerUri(file) && !QFileInfo(file).isFile())
        return schema;
    try {
        // A file, or a database on a server named by its URI.
        db::TargetDatabase sqlite(file, db::SqliteFile::ReadOnly);
        QSqlDatabase &database = sqlite.db();
        const QString joined = QStringLiteral(", ");
        for (const QString &name : db::userTables(database)) {
            // The alteration history table is left out in any letter case, so the run's own
            // records never show up as a schema difference.
            if (name.compare(AlterationHistory::Tabela, Qt::CaseInsensitive) == 0)
                continue;
            Table table;
            table.name = name;
            for (const db::ColumnInfo &c : db::tableColumns(database, name))
                table.fields.insert(c.name.toLower(),
                                    {c.name, c.type + (c.notNull ? QStringLiteral(" not null") : QString())});
            for (const db::IndexInfo &ix : db::tableIndexes(database, name)) {
                QString flags;
                if (ix.primary)
                    flags += QStringLiteral("primary ");
                if (ix.unique)
                    flags += QStringLiteral("unique ");
                // An index's text is its flags, primary before unique, then its columns in order,
                // for example "primary unique (A, B)". Reordering the columns therefore reads as a
                // change.
                table.indexes.insert(ix.name.toLower(),
                                     {ix.name, flags + QLatin1Char('(') + ix.columns.join(joined) + QLatin1Char(')')});
            }
            for (const db::ForeignKeyInfo &fk : db::tableForeignKeys(database, name)) {
                // A foreign key without a name is stored under "(sem nome)". Its text reads "(A)
                // references T (B)".
                const QString keyName = fk.name.isEmpty() ? QStringLiteral("(sem nome)") : fk.name;
                table.keys.insert(
                    keyName.toLower(),
                    {keyName,
                     QStringLiteral("(%1) references %2 (%3)")
                         .arg(fk.columns.join(joined), fk.referencedTable, fk.referencedColumns.join(joined))});
            }
            // A table is added only after all of its items are read. When a later read throws, the
            // description keeps the tables completed before the failure.
            schema.tables.insert(name.toLower(), table);
        }
    } catch (const std::exception &) {
        // A file that is no database has no schema to compare.
    }
    return schema;
}

namespace {

// Matches items by their lowercased key. An item found only in before is Removed, with its old
// text. One found in both whose text or name differs is Changed, named as it is now. One found
// only in after is Added. Example: index ix_a going from "(A)" to "unique (A)" is Changed.
// Removals and changes are listed before additions.
void compareItems(const QString &tabela, SchemaDifference::Kind kind, const SchemaDescription::Items &before,
                  const SchemaDescription::Items &after, QList<SchemaDifference> &out)
{
    for (auto it = before.begin(); it != before.end(); ++it) {
        const auto now = after.find(it.key());
        if (now == after.end())
            out << SchemaDifference{tabela, kind, it->name, SchemaDifference::Removed, it->text, QString()};
        else if (now->text != it->text || now->name != it->name)
            out << SchemaDifference{tabela, kind, now->name, SchemaDifference::Changed, it->text, now->text};
    }
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            out << SchemaDifference{tabela, kind, it->name, SchemaDifference::Added, QString(), it->text};
}

// The whole table as one text, each column as name then text, for example "Id INTEGER not null,
// Nome TEXT", in the map's order.
QString tableText(const SchemaDescription::Table &t)
{
    QStringList fields;
    for (const SchemaDescription::Item &f : t.fields)
        fields << f.name + QLatin1Char(' ') + f.text;
    return fields.join(QStringLiteral(", "));
}

} // namespace

QList<SchemaDifference> compareSchemas(const SchemaDescription &before, const SchemaDescription &after)
{
    QList<SchemaDifference> out;
    // A removed table gives a single difference carrying its column text; its indexes and keys are
    // not listed on their own.
    for (auto it = before.tables.begin(); it != before.tables.end(); ++it)
        if (!after.tables.contains(it.key()))
            out << SchemaDifference{
                it->name, SchemaDifference::Table, QString(), SchemaDifference::Removed, tableText(*it), QString()};
    for (auto it = after.tables.begin(); it != after.tables.end(); ++it) {
        const auto old = before.tables.find(it.key());
        if (old == before.tables.end()) {
            out << SchemaDifference{it->name,  SchemaDifference::Table, QString(), SchemaDifference::Added,
                                    QString(), tableText(*it)};
            // An added table's columns appear only in its table text, while its indexes and keys
            // are listed one by one as Added, compared against this empty set.
            const SchemaDescription::Items none;
            compareItems(it->name, SchemaDifference::Index, none, it->indexes, out);
            compareItems(it->name, SchemaDifference::Key, none, it->keys, out);
            continue;
        }
        // Fields are compared only for tables present on both sides.
        compareItems(it->name, SchemaDifference::Field, old->fields, it->fields, out);
        compareItems(it->name, SchemaDifference::Index, old->indexes, it->indexes, out);
        compareItems(it->name, SchemaDifference::Key, old->keys, it->keys, out);
    }
    return out;
}

QString kindText(SchemaDifference::Kind kind)
{
    // Key, and any value the switch does not name, leave the switch and get "chave" from the
    // return below.
    switch (kind) {
    case SchemaDifference::Table:
        return QStringLiteral("tabela");
    case SchemaDifference::Field:
        return QStringLiteral("campo");
    case SchemaDifference::Index:
        return QStringLiteral("índice");
    case SchemaDifference::Key:
        break;
    }
    return QStringLiteral("chave");
}

QString changeText(SchemaDifference::Change change)
{
    // Removed, and any value the switch does not name, leave the switch and read as "removido".
    switch (change) {
    case SchemaDifference::Added:
        return QStringLiteral("adicionado");
    case SchemaDifference::Changed:
        return QStringLiteral("alterado");
    case SchemaDifference::Removed:
        break;
    }
    return QStringLiteral("removido");
}

} // namespace orvo
