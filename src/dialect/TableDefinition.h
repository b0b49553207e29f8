#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace orvo::db {

// A primary key or unique constraint written in a table's definition, either
// as a table constraint or on one column.
struct DefinedKey {
    QString name;             // the CONSTRAINT name; empty when none was given
    QStringList columns;      // as written in the definition
    qsizetype spanStart = -1; // the constraint's text in the definition
    qsizetype spanEnd = -1;
};

struct DefinedForeignKey {
    QString name;
    QStringList columns;
    QString referencedTable;
    QStringList referencedColumns; // empty: the referenced table's primary key
    qsizetype spanStart = -1;
    qsizetype spanEnd = -1;
};

// The CREATE TABLE text of a table as SQLite keeps it, split into its column
// definitions and table constraints, so that a rebuild can write the same
// definition with a constraint or column more or less and everything else
// exactly as it was.
class TableDefinition {
public:
    // Nothing when the text is not a CREATE TABLE with a column list.
    static std::optional<TableDefinition> parse(const QString &sql);

    const QString &sql() const { return m_sql; }
    const QStringList &columnNames() const { return m_columns; }
    // The declared type of a column as written (SQLite's own lists spell
    // some types in capitals); empty when there is no such column.
    QString columnType(const QString &column) const;
    const std::optional<DefinedKey> &primaryKey() const { return m_primaryKey; }
    const QList<DefinedKey> &uniqueKeys() const { return m_uniqueKeys; }
    const QList<DefinedForeignKey> &foreignKeys() const { return m_foreignKeys; }

    // Every constraint name of the definition (primary key, unique keys,
    // foreign keys, checks).
    const QStringList &constraintNames() const { return m_constraintNames; }

    // The text of a CREATE TABLE for the table 'name' with the spans given
    // left out (a span covering a whole column definition or table
    // constraint removes it with its comma), the column definitions given
    // added after the last column and the table constraints given appended.
    QString rewritten(const QString &name, const QList<std::pair<qsizetype, qsizetype>> &removed,
                      const QStringList &addedColumns, const QStringList &addedConstraints) const;

private:
    struct Item {
        qsizetype start = 0; // text of the item, between its commas
        qsizetype end = 0;
        bool column = false;
    };

    QString m_sql;
    qsizetype m_bodyEnd = 0; // position of the closing parenthesis
    QList<Item> m_items;
    QStringList m_columns;
    QStringList m_columnTypes;
    QStringList m_constraintNames;
    std::optional<DefinedKey> m_primaryKey;
    QList<DefinedKey> m_uniqueKeys;
    QList<DefinedForeignKey> m_foreignKeys;
};

} // namespace orvo::db
