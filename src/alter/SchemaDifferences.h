#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace orvo {

// What the engine sees of a database's schema, as text per item: for each
// table its fields ("Text(40) not null"), indexes ("primary unique (Cod)")
// and foreign keys ("(Cod) references Clientes (Cod)"). The program's own
// history table is left out: the run makes it, no release does.
struct SchemaDescription {
    // An item under its name as stored, with its text.
    struct Item {
        QString name;
        QString text;
    };
    // Items by name in lower case (names are compared without case).
    using Items = QMap<QString, Item>;
    struct Table {
        QString name;
        Items fields, indexes, keys;
    };
    QMap<QString, Table> tables; // by name in lower case

    // Reads the schema of an SQLite file (opened read-only); an empty
    // description when the file is missing or no database.
    static SchemaDescription ofFile(const QString &file);
};

// One difference between two schemas.
struct SchemaDifference {
    enum Change { Added, Changed, Removed };
    enum Kind { Table, Field, Index, Key };
    QString tabela;
    Kind kind = Table;
    QString nome; // empty for the table itself
    Change change = Added;
    QString antes, depois;
};

// The differences from before to after: tables, then per table fields,
// indexes and keys, each added, changed or removed, in name order.
QList<SchemaDifference> compareSchemas(const SchemaDescription &before, const SchemaDescription &after);

// "tabela", "campo", "índice", "chave"; "adicionado", "alterado", "removido".
QString kindText(SchemaDifference::Kind kind);
QString changeText(SchemaDifference::Change change);

} // namespace orvo
