// orvo schema: what the engine sees of an SQLite file or a database on a
// PostgreSQL server: its tables, their
// fields, indices and foreign keys, as the alteration engine lists them.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "dialect/AccessDialect.h"
#include "dialect/TargetDatabase.h"

namespace orvo::cli {

// Prints one block per user table: "table T", then its "field", "index" and "foreign key" lines;
// it takes exactly one positional, the database.
int runSchema(const QStringList &args)
{
    QCommandLineParser parser;
    parseArguments(parser, args, 1, 1);

    // Opened read-only, since the command only reads the schema.
    db::TargetDatabase file(parser.positionalArguments().at(0), db::SqliteFile::ReadOnly);
    QSqlDatabase &database = file.db();
    const QStringList tables = db::userTables(database);
    // An empty database prints "no tables", and the loop below then adds nothing.
    if (tables.isEmpty())
        out(QStringLiteral("no tables\n"));
    const QString joined = QStringLiteral(", ");
    bool first = true;
    for (const QString &table : tables) {
        // Every block after the first starts with a newline, leaving one blank line between
        // tables.
        QString text = first ? QString() : QStringLiteral("\n");
        first = false;
        text += QStringLiteral("table %1\n").arg(table);
        // A column Name of type TEXT marked not null prints "  field Name TEXT not null"; an empty
        // type drops the space as well as the type.
        for (const db::ColumnInfo &c : db::tableColumns(database, table))
            text += QStringLiteral("  field %1%2%3\n")
                        .arg(c.name, c.type.isEmpty() ? QString() : QLatin1Char(' ') + c.type,
                             c.notNull ? QStringLiteral(" not null") : QString());
        for (const db::IndexInfo &ix : db::tableIndexes(database, table)) {
            QString flags;
            if (ix.primary)
                flags += QStringLiteral(" primary");
            if (ix.unique)
                flags += QStringLiteral(" unique");
            // A primary, unique index pk on a and b prints "  index pk primary unique (a, b)".
            text += QStringLiteral("  index %1%2 (%3)\n").arg(ix.name, flags, ix.columns.join(joined));
        }
        for (const db::ForeignKeyInfo &fk : db::tableForeignKeys(database, table))
            text += QStringLiteral("  foreign key %1 (%2) references %3 (%4)\n")
                        .arg(fk.name.isEmpty() ? QStringLiteral("(unnamed)") : fk.name, fk.columns.join(joined),
                             fk.referencedTable, fk.referencedColumns.join(joined));
        // Each table's block goes out in one piece.
        out(text);
    }
    return ExitOk;
}

} // namespace orvo::cli
