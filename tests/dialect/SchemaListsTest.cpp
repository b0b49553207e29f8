/*
 * Checks that the schema listings report tables built with plain SQLite statements as the engine
 * sees them, through the DialectDatabase fixture, which supplies the connection `m_db` and the
 * helpers `exec`, `query` and `refused`. `userTables`, `tableIndexes`, `tableForeignKeys` and
 * `tableColumns` find a table whatever the letter case of its name, accented capitals included,
 * and throw `EngineError` for a table that does not exist. The tests also show that dropping an
 * unnamed primary key by its listed name is refused while a foreign key still uses it.
 */
#include "DialectDatabase.h"

#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"

using namespace orvo::db;

namespace {

using SchemaLists = orvo::test::DialectDatabase;

// Tables made by other tools are listed as the engine would see them.
TEST_F(SchemaLists, ShowUserTablesKeysAndIndexesUnderTheirNames)
{
    // zeta's primary key is written on its column with no name, while Alfa names its key and its
    // unique constraint; the view must not count as a table.
    exec({QStringLiteral("CREATE TABLE zeta (Indice INTEGER PRIMARY KEY AUTOINCREMENT, Nome TEXT UNIQUE)"),
          QStringLiteral("INSERT INTO zeta (Nome) VALUES ('a')"),
          QStringLiteral("CREATE TABLE Alfa (Cod Long CONSTRAINT AlfaPKey PRIMARY KEY, Zeta Long REFERENCES zeta, "
                         "Doc Text(10), CONSTRAINT DocUnico UNIQUE (Doc))"),
          QStringLiteral("CREATE INDEX ZetaDoc ON Alfa(Zeta, Doc DESC)"),
          QStringLiteral("CREATE VIEW Visao AS SELECT * FROM Alfa")});
    // The view Visao is left out; only the two tables are listed.
    EXPECT_EQ(userTables(m_db), (QStringList{"Alfa", "zeta"}));

    // The name in capitals still finds the table spelled Alfa.
    const QList<IndexInfo> alfa = tableIndexes(m_db, QStringLiteral("ALFA"));
    // In order: the named primary key, the named unique constraint, then the index created
    // afterwards.
    ASSERT_EQ(alfa.size(), 3);
    EXPECT_EQ(alfa[0].name, QStringLiteral("AlfaPKey"));
    EXPECT_TRUE(alfa[0].primary);
    EXPECT_TRUE(alfa[0].unique);
    EXPECT_EQ(alfa[1].name, QStringLiteral("DocUnico"));
    EXPECT_TRUE(alfa[1].unique);
    EXPECT_FALSE(alfa[1].primary);
    EXPECT_EQ(alfa[2].name, QStringLiteral("ZetaDoc"));
    // Only the column names are kept; the DESC on Doc does not appear in them.
    EXPECT_EQ(alfa[2].columns, (QStringList{"Zeta", "Doc"}));

    const QList<IndexInfo> zeta = tableIndexes(m_db, QStringLiteral("zeta"));
    ASSERT_EQ(zeta.size(), 2);
    // The unnamed primary key is listed as "PrimaryKey", and the UNIQUE written on Nome comes
    // second.
    EXPECT_EQ(zeta[0].name, QStringLiteral("PrimaryKey"));
    EXPECT_EQ(zeta[0].columns, QStringList{"Indice"});
    EXPECT_EQ(zeta[1].columns, QStringList{"Nome"});

    const QList<ForeignKeyInfo> keys = tableForeignKeys(m_db, QStringLiteral("Alfa"));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].referencedTable, QStringLiteral("zeta"));
    // REFERENCES zeta names no column, so the listing resolves it to zeta's primary key column,
    // Indice.
    EXPECT_EQ(keys[0].referencedColumns, QStringList{"Indice"});

    // An unnamed key is dropped under the name it is listed with, once no
    // foreign key needs it.
    EXPECT_TRUE(refused(QStringLiteral("DROP INDEX PrimaryKey ON zeta"))
                    .contains(QStringLiteral("usada pela chave estrangeira sem nome da tabela Alfa")));
    // Once the view and Alfa are gone, no foreign key uses zeta's key, so the drop that was
    // refused above now succeeds.
    exec({QStringLiteral("DROP VIEW Visao"), QStringLiteral("Drop Table Alfa"),
          QStringLiteral("DROP INDEX PrimaryKey ON zeta")});
    // Only the unique key on Nome remains.
    EXPECT_EQ(tableIndexes(m_db, QStringLiteral("zeta")).size(), 1);
    // The row survives the key being dropped; query joins a row's fields with '|'.
    EXPECT_EQ(query(QStringLiteral("SELECT Indice, Nome FROM zeta")), QStringList{"1|a"});
}

// Names are found without regard to case, accented letters included (SQLite
// folds only A to Z); the statements act on the table as it is spelled.
TEST_F(SchemaLists, NamesInOtherCapitalsWithAccentsAreFound)
{
    // The column types are written in the Access style, Long and Text(10), with doubled spaces.
    exec({QStringLiteral("Create Table Produção (Cod  Long, Descrição  Text(10))"),
          QStringLiteral("Insert Into Produção Values (1, 'Pão')")});
    QStringList columns;
    // Looked up with accented capitals that SQLite's own case folding would not match.
    for (const ColumnInfo &c : tableColumns(m_db, QStringLiteral("PRODUÇÃO")))
        columns << c.name;
    EXPECT_EQ(columns, (QStringList{"Cod", "Descrição"}));
    EXPECT_TRUE(tableIndexes(m_db, QStringLiteral("produção")).isEmpty());
    EXPECT_TRUE(tableForeignKeys(m_db, QStringLiteral("PRODUÇÃO")).isEmpty());
    // Both statements name the table in capitals, and the index takes a column's name in capitals
    // too.
    exec({QStringLiteral("ALTER TABLE PRODUÇÃO ADD COLUMN Situação  Text(5) Not Null"),
          QStringLiteral("CREATE INDEX DESCRIÇÃO ON PRODUÇÃO(DESCRIÇÃO)")});
    // The table keeps its original spelling, and no second table appears under the capitalised
    // name.
    EXPECT_EQ(query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")), QStringList{"Produção"});
    // The row inserted before Situação was added reads as empty in that column.
    EXPECT_EQ(query(QStringLiteral("SELECT Cod, Descrição, Situação FROM Produção")), QStringList{"1|Pão|"});
    EXPECT_EQ(tableIndexes(m_db, QStringLiteral("PRODUÇÃO")).value(0).name, QStringLiteral("DESCRIÇÃO"));
    exec(QStringLiteral("Drop Table PRODUÇÃO"));
    EXPECT_TRUE(userTables(m_db).isEmpty());
}

TEST_F(SchemaLists, MissingTableIsAnError)
{
    // Each of the three per-table lookups throws for an unknown table.
    EXPECT_THROW(tableColumns(m_db, QStringLiteral("Faltante")), EngineError);
    EXPECT_THROW(tableIndexes(m_db, QStringLiteral("Faltante")), EngineError);
    EXPECT_THROW(tableForeignKeys(m_db, QStringLiteral("Faltante")), EngineError);
    // The failed lookups create nothing.
    EXPECT_TRUE(userTables(m_db).isEmpty());
}

} // namespace
