/*
 * Checks that `TableDefinition::parse` reads a CREATE TABLE text into its columns, types, primary
 * key, foreign keys, unique keys and named constraints, together with each piece's span in the
 * text. `rewritten` then uses those spans to leave chosen pieces out and to add columns and
 * constraints while keeping the rest exactly as written. Any text that is not a complete table
 * with a column list parses to an empty optional.
 */
#include "dialect/TableDefinition.h"

#include <gtest/gtest.h>

using orvo::db::TableDefinition;

namespace {

TEST(TableDefinition, FindsKeysWrittenOnColumnsAndAsTableConstraints)
{
    // The statement mixes a quoted table name, a bracketed column, quoted names in constraints, a
    // carriage return as a separator, and clauses such as ON DELETE, COLLATE, CHECK and NOT
    // DEFERRABLE that the parser has to step over.
    const QString sql = QStringLiteral(
        "CREATE TABLE \"Pedidos\" (Cod INTEGER CONSTRAINT PedidosPKey PRIMARY KEY AUTOINCREMENT,\r"
        "Cliente Long NOT NULL REFERENCES Clientes ON DELETE SET NULL, Obs LongText DEFAULT NULL COLLATE NOCASE,"
        " [Nota Fiscal] Text(10) UNIQUE, Filial Long, Valor Double CHECK (Valor > 0),"
        " CONSTRAINT FkFilial FOREIGN KEY (Filial, Cliente) REFERENCES \"Filiais\" (Cod, Cliente) NOT DEFERRABLE,"
        " CONSTRAINT UnNota UNIQUE (Filial, \"Nota Fiscal\"))");
    const std::optional<TableDefinition> def = TableDefinition::parse(sql);
    ASSERT_TRUE(def);
    // The brackets around Nota Fiscal are dropped from the column's name.
    EXPECT_EQ(def->columnNames(), (QStringList{"Cod", "Cliente", "Obs", "Nota Fiscal", "Filial", "Valor"}));
    // A column is found whatever its letter case, and its type comes back as written.
    EXPECT_EQ(def->columnType(QStringLiteral("nota fiscal")), QStringLiteral("Text(10)"));
    EXPECT_EQ(def->columnType(QStringLiteral("Cod")), QStringLiteral("INTEGER"));
    ASSERT_TRUE(def->primaryKey());
    EXPECT_EQ(def->primaryKey()->name, QStringLiteral("PedidosPKey"));
    EXPECT_EQ(def->primaryKey()->columns, QStringList{QStringLiteral("Cod")});
    ASSERT_EQ(def->foreignKeys().size(), 2);
    // REFERENCES written on the Cliente column gives an unnamed key that is listed before
    // FkFilial.
    EXPECT_EQ(def->foreignKeys()[0].name, QString());
    EXPECT_EQ(def->foreignKeys()[0].columns, QStringList{QStringLiteral("Cliente")});
    EXPECT_EQ(def->foreignKeys()[0].referencedTable, QStringLiteral("Clientes"));
    // REFERENCES Clientes names no column, so the referenced columns stay empty rather than being
    // filled in.
    EXPECT_TRUE(def->foreignKeys()[0].referencedColumns.isEmpty());
    EXPECT_EQ(def->foreignKeys()[1].name, QStringLiteral("FkFilial"));
    EXPECT_EQ(def->foreignKeys()[1].referencedColumns, (QStringList{"Cod", "Cliente"}));
    // The UNIQUE written on Nota Fiscal comes first, then UnNota, whose quoted column name is
    // unquoted.
    ASSERT_EQ(def->uniqueKeys().size(), 2);
    EXPECT_EQ(def->uniqueKeys()[1].columns, (QStringList{"Filial", "Nota Fiscal"}));
    // Only named constraints are listed, in text order; the unnamed keys have no entry.
    EXPECT_EQ(def->constraintNames(), (QStringList{"PedidosPKey", "FkFilial", "UnNota"}));

    // Leaving out the column-level key and the named foreign key, and adding
    // a constraint, keeps every other piece as it was written.
    const QString rewritten =
        def->rewritten(QStringLiteral("Novo"),
                       {{def->primaryKey()->spanStart, def->primaryKey()->spanEnd},
                        {def->foreignKeys()[1].spanStart, def->foreignKeys()[1].spanEnd}},
                       {QStringLiteral("Novo Long")}, {QStringLiteral("CONSTRAINT X CHECK (Filial > 0)")});
    // The removed span leaves the surrounding space and comma as they were ("Cod INTEGER ,"), the
    // new table name is quoted, the new column goes after the last column, ahead of the table
    // constraints, and the new constraint goes last.
    EXPECT_EQ(rewritten,
              QStringLiteral(
                  "CREATE TABLE \"Novo\" (Cod INTEGER ,\r"
                  "Cliente Long NOT NULL REFERENCES Clientes ON DELETE SET NULL, Obs LongText DEFAULT NULL "
                  "COLLATE NOCASE, [Nota Fiscal] Text(10) UNIQUE, Filial Long, Valor Double CHECK (Valor > 0),"
                  " Novo Long, CONSTRAINT UnNota UNIQUE (Filial, \"Nota Fiscal\"), CONSTRAINT X CHECK (Filial > 0))"));
}

TEST(TableDefinition, RefusesTextsThatAreNoTableWithColumns)
{
    const QString full = QStringLiteral("CREATE TABLE T (A INTEGER CONSTRAINT P PRIMARY KEY REFERENCES R (X) ON DELETE "
                                        "SET NULL NOT DEFERRABLE DEFAULT -1, B Text(10) UNIQUE, CONSTRAINT F FOREIGN "
                                        "KEY (B) REFERENCES S)");
    // Every proper prefix of a valid statement is refused, from the empty string at n = 0 up to
    // the text missing only its closing parenthesis.
    for (qsizetype n = 0; n < full.size(); ++n)
        EXPECT_FALSE(TableDefinition::parse(full.left(n))) << n;

    // A virtual table, a table made from a SELECT, an unclosed column list and an index are all
    // refused.
    for (const char *sql : {"CREATE VIRTUAL TABLE t USING fts5(a)", "CREATE TABLE t AS SELECT 1", "CREATE TABLE t (a",
                            "CREATE INDEX i ON t(a)"})
        EXPECT_FALSE(TableDefinition::parse(QString::fromUtf8(sql))) << sql;
}

} // namespace
