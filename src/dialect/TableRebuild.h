#pragma once

#include "dialect/TableDefinition.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace orvo::db {

// A change of a table that SQLite can only make by writing the table anew:
// the new definition is the old one with some spans left out and some
// columns and constraints added; the rows are copied column by column.
struct TableRebuild {
    QString table; // as SQLite spells it
    TableDefinition definition;
    QList<std::pair<qsizetype, qsizetype>> removed;
    QStringList newColumns;        // column definitions
    QStringList newConstraints;    // table constraints
    QStringList copiedColumns;     // quoted names, copied as they are
    QString addedColumn;           // quoted name of a new column filled by ...
    QString addedValue;            // ... this SQL value in every existing row
    bool checkForeignKeys = false; // check the table's references even with enforcement off
    QString referencesRefused;     // message when rows of the table lack their referenced row
    // Turns SQLite's message about a row that the new definition refuses
    // into the message for the person; empty: SQLite's message stands.
    std::function<QString(const QString &)> copyRefused;
};

// Rebuilds the table as SQLite's documentation describes for the schema
// changes that ALTER TABLE cannot make: foreign-key enforcement off (outside
// the transaction), one transaction, a new table from the changed
// definition, the rows copied, the old table dropped, the new one renamed,
// the table's other indexes and triggers created again, the foreign keys
// checked, commit. Any failure rolls the whole change back and is thrown as
// EngineError; the database is then as it was.
void rebuildTable(QSqlDatabase &db, const TableRebuild &rebuild);

// Called with the name of each step of a rebuild once it is done ("created",
// "copied", "dropped", "renamed", "restored", "checked"). The program sets
// none; the tests set one that ends the process at a step, as a power cut
// would. Null: none.
using RebuildStepHook = void (*)(const char *step);
void setRebuildStepHook(RebuildStepHook hook);

} // namespace orvo::db
