#pragma once

#include <QString>
#include <QStringList>

namespace orvo::db {

// A statement of the MS Access dialect recognised in one of the forms that
// SQLite does not run as Access does. Letter case, blanks, line breaks and
// names in brackets or quotes are accepted; anything else is left to SQLite
// as written (kind PassThrough).
struct AccessStatement {
    enum Kind {
        PassThrough,
        CreateTable,    // Create Table T (c1  type, ...): run as 'text'
        DropTable,      // Drop Table T
        AddColumn,      // ALTER TABLE T ADD [COLUMN] c type [Not Null]
        DropColumn,     // ALTER TABLE T DROP [COLUMN] c
        CreateIndex,    // CREATE [unique] INDEX n ON T(cols)
        DropIndex,      // DROP INDEX n ON T
        AddPrimaryKey,  // ALTER TABLE T add CONSTRAINT n PRIMARY KEY (cols)
        AddUnique,      // ALTER TABLE T add CONSTRAINT n UNIQUE (cols)
        AddForeignKey,  // Alter Table T Add CONSTRAINT n FOREIGN KEY (c) REFERENCES R(rc)
        DropConstraint, // ALTER TABLE T DROP CONSTRAINT n
    };

    Kind kind = PassThrough;
    QString text; // what SQLite runs for PassThrough and CreateTable
    QString table;
    QString name;                  // column, index or constraint
    QString columnType;            // AddColumn: the type as written (Memo as LongText)
    bool notNull = false;          // AddColumn
    bool unique = false;           // CreateIndex
    QStringList columns;           // index and key columns
    QStringList descending;        // CreateIndex: "DESC", "ASC" or empty, per column
    QString referencedTable;       // AddForeignKey
    QStringList referencedColumns; // empty: the referenced table's primary key
    QString referenceActions;      // ON DELETE / ON UPDATE clauses as written
    QStringList counters;          // CreateTable: the columns typed Counter or AutoIncrement
};

AccessStatement parseAccessStatement(const QString &text);

// The declared type SQLite keeps for an Access type word: Memo becomes
// LongText (text affinity), AutoIncrement becomes Counter (SQLite takes the
// word for a keyword); every other word stays as written.
QString sqliteDeclaredType(const QString &accessType);

// Whether a type word is Access's Yes/No (YesNo, Bit, Logical, ...): a
// column that is never Null and reads No (0) when nothing is given.
bool isYesNoType(const QString &accessType);

} // namespace orvo::db
