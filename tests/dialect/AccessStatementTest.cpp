/*
 * Checks parseAccessStatement, which reads schema statements written in Access form into an
 * AccessStatement with a kind, a table, an object name, columns and further details. Anything else
 * is PassThrough with its text unchanged. The tests cover the recognised forms across letter case,
 * blanks, line breaks and brackets, the details that are read, Memo rewritten as LongText, forms
 * left alone, and every prefix of a few statements.
 */
#include "dialect/AccessStatement.h"

#include <gtest/gtest.h>

using orvo::db::AccessStatement;
using orvo::db::parseAccessStatement;

namespace {

// One expected reading, with empty texts where the kind has no name or columns, as for DropTable.
struct Form {
    const char *text;
    AccessStatement::Kind kind;
    const char *table;
    const char *name;
    const char *columns; // joined with ","
};

// The statements as the alteration engine writes them, and the variations
// of letter case, blanks, line breaks and brackets that must read the same.
TEST(AccessStatement, RecognisesTheEngineForms)
{
    // Brackets are removed from names, so "[Dados Gerais]" becomes "Dados Gerais". ADD without
    // COLUMN still adds a column and a trailing semicolon is dropped. Index columns lose DESC and
    // brackets, so "A DESC , [B]" becomes "A,B". CreateTable records only the table.
    const Form forms[] = {
        {"Drop Table Clientes", AccessStatement::DropTable, "Clientes", "", ""},
        {"ALTER TABLE Clientes ADD COLUMN Nome  Text(40) Not Null", AccessStatement::AddColumn, "Clientes", "Nome", ""},
        {"ALTER TABLE Clientes ADD COLUMN TmpNewField Text(255)", AccessStatement::AddColumn, "Clientes", "TmpNewField",
         ""},
        {"alter table [Dados Gerais] add [Valor Total] Decimal(10, 2)", AccessStatement::AddColumn, "Dados Gerais",
         "Valor Total", ""},
        {"ALTER TABLE Clientes DROP COLUMN Nome", AccessStatement::DropColumn, "Clientes", "Nome", ""},
        {"ALTER TABLE Clientes DROP Nome;", AccessStatement::DropColumn, "Clientes", "Nome", ""},
        {"CREATE INDEX Nome ON Clientes(Nome)", AccessStatement::CreateIndex, "Clientes", "Nome", "Nome"},
        {"CREATE unique INDEX Cpf ON Clientes(Cpf)", AccessStatement::CreateIndex, "Clientes", "Cpf", "Cpf"},
        {"create index  IxDois on\r\n Clientes ( A DESC , [B] )", AccessStatement::CreateIndex, "Clientes", "IxDois",
         "A,B"},
        {"DROP INDEX Nome ON Clientes", AccessStatement::DropIndex, "Clientes", "Nome", ""},
        {"Drop Index Nome On Clientes", AccessStatement::DropIndex, "Clientes", "Nome", ""},
        {"ALTER TABLE Clientes add CONSTRAINT Cod_FilialPKey PRIMARY KEY (Cod,Filial)", AccessStatement::AddPrimaryKey,
         "Clientes", "Cod_FilialPKey", "Cod,Filial"},
        {" Alter Table Pedidos Add CONSTRAINT PedidosClientesCodCliente FOREIGN KEY (CodCliente) REFERENCES "
         "Clientes(Cod)",
         AccessStatement::AddForeignKey, "Pedidos", "PedidosClientesCodCliente", "CodCliente"},
        {"ALTER TABLE Clientes add CONSTRAINT CpfUnico UNIQUE (Cpf)", AccessStatement::AddUnique, "Clientes",
         "CpfUnico", "Cpf"},
        {"ALTER TABLE Pedidos  DROP CONSTRAINT PedidosClientesCodCliente", AccessStatement::DropConstraint, "Pedidos",
         "PedidosClientesCodCliente", ""},
        {"Create Table Clientes (Cod  Long Not Null,\rNome  Text(40))", AccessStatement::CreateTable, "Clientes", "",
         ""},
    };
    for (const Form &f : forms) {
        SCOPED_TRACE(f.text);
        const AccessStatement st = parseAccessStatement(QString::fromUtf8(f.text));
        EXPECT_EQ(st.kind, f.kind);
        EXPECT_EQ(st.table, QString::fromUtf8(f.table));
        EXPECT_EQ(st.name, QString::fromUtf8(f.name));
        EXPECT_EQ(st.columns.join(QLatin1Char(',')), QString::fromUtf8(f.columns));
    }
}

TEST(AccessStatement, ReadsColumnTypesKeysAndActions)
{
    // The type keeps its inner blank in "Text (40)" but not the doubled blank before it. "memo"
    // becomes "LongText".
    AccessStatement add = parseAccessStatement(QStringLiteral("ALTER TABLE T ADD COLUMN Nome  Text (40) Not Null"));
    EXPECT_EQ(add.columnType, QStringLiteral("Text (40)"));
    EXPECT_TRUE(add.notNull);
    add = parseAccessStatement(QStringLiteral("ALTER TABLE T ADD COLUMN Obs  memo"));
    EXPECT_EQ(add.columnType, QStringLiteral("LongText"));
    EXPECT_FALSE(add.notNull);

    const AccessStatement ix = parseAccessStatement(QStringLiteral("CREATE unique INDEX I ON T(A desc, B)"));
    EXPECT_TRUE(ix.unique);
    // descending has one entry per index column: "DESC", upper-cased from "desc", and an empty
    // entry for B.
    EXPECT_EQ(ix.descending, (QStringList{QStringLiteral("DESC"), QString()}));

    const AccessStatement fk = parseAccessStatement(QStringLiteral(
        "ALTER TABLE P ADD CONSTRAINT F FOREIGN KEY (A, B) REFERENCES R (X, Y) ON DELETE CASCADE on update set null"));
    EXPECT_EQ(fk.referencedTable, QStringLiteral("R"));
    EXPECT_EQ(fk.referencedColumns, (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
    // The actions are upper-cased and joined with single blanks. REFERENCES without a column list
    // leaves referencedColumns empty.
    EXPECT_EQ(fk.referenceActions, QStringLiteral("ON DELETE CASCADE ON UPDATE SET NULL"));
    EXPECT_TRUE(parseAccessStatement(QStringLiteral("ALTER TABLE P ADD CONSTRAINT F FOREIGN KEY (A) REFERENCES R"))
                    .referencedColumns.isEmpty());

    const AccessStatement create = parseAccessStatement(
        QStringLiteral("Create Table T (Cod  Long Not Null,\rObs  Memo,\rNota  MEMO Not Null, Memo Text(5))"));
    // In CREATE TABLE only the Memo types are rewritten inside the text. The column named Memo
    // keeps its name, and the line breaks and doubled blanks stay.
    EXPECT_EQ(
        create.text,
        QStringLiteral("Create Table T (Cod  Long Not Null,\rObs  LongText,\rNota  LongText Not Null, Memo Text(5))"));
}

// Forms that are not recognised go to SQLite exactly as written.
TEST(AccessStatement, LeavesEverythingElseAsWritten)
{
    // Every one of these must pass through unchanged. They include DEFAULT or PRIMARY KEY on an
    // added column, a schema-qualified table, RENAME, WITH PRIMARY and an expression index. Also
    // covered are DROP INDEX without ON, IF EXISTS, two statements, WITHOUT ROWID, a foreign key
    // with two columns referencing one, an unclosed parenthesis and an empty text.
    const char *texts[] = {
        "Update Alteracoes Set Alterado = True Where Indice  In (:D0,:D1)",
        "Insert Into Clientes (Cod, Nome) Values (1, 'A')  ",
        "Select *From Alteracoes Where CodTabela = :d1",
        "ALTER TABLE Clientes ALTER COLUMN Nome Text(80)",
        "ALTER TABLE Clientes ADD COLUMN Cod Long Not Null Default 0",
        "ALTER TABLE Clientes ADD COLUMN Cod Long Primary Key",
        "ALTER TABLE main.Clientes DROP COLUMN Nome",
        "ALTER TABLE Clientes RENAME TO Fregueses",
        "CREATE INDEX Nome ON Clientes(Nome) WITH PRIMARY",
        "CREATE INDEX Nome ON Clientes(lower(Nome))",
        "DROP INDEX Nome",
        "DROP TABLE IF EXISTS Clientes",
        "DROP TABLE Clientes; DROP TABLE Pedidos",
        "Create Table T (A Memo) WITHOUT ROWID",
        "ALTER TABLE P ADD CONSTRAINT F FOREIGN KEY (A, B) REFERENCES R (X)",
        "ALTER TABLE T ADD COLUMN 'Nome' Text(10",
        "",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const AccessStatement st = parseAccessStatement(QString::fromUtf8(text));
        EXPECT_EQ(st.kind, AccessStatement::PassThrough);
        EXPECT_EQ(st.text, QString::fromUtf8(text));
    }
}

} // namespace

namespace {

// Every cut-off piece of a statement is read without harm: recognised as a
// form or left to SQLite.
TEST(AccessStatement, CutOffStatementsAreReadSafely)
{
    // Each text is cut at every length from 0 to its full size. The results are not checked; the
    // test fails only if a call throws or crashes.
    const QString texts[] = {
        QStringLiteral(
            " Alter Table [Pedidos] Add CONSTRAINT F FOREIGN KEY (A, \"B\") REFERENCES R (X, Y) ON DELETE SET NULL;"),
        QStringLiteral("CREATE unique INDEX I ON T(A DESC, B)"),
        QStringLiteral("Create Table T (A  Memo Not Null,\rB  Decimal(10, 2), CONSTRAINT P PRIMARY KEY (A))"),
        QStringLiteral("ALTER TABLE T ADD COLUMN 'x' Text(10) Not Null -- comentário"),
    };
    for (const QString &text : texts)
        for (qsizetype n = 0; n <= text.size(); ++n)
            parseAccessStatement(text.left(n));
}

} // namespace
