// Sessions, databases, aliases and the kept connections, on real SQLite files.

#include "DbTestSupport.h"

#include "db/Database.h"
#include "db/DatabaseItems.h"
#include "db/EngineConfig.h"
#include "db/Query.h"
#include "db/Session.h"
#include "db/Table.h"
#include "dialect/EngineError.h"
#include "platform/IniFile.h"

#include <QFile>

using namespace orvo;
using namespace orvo::db;

namespace {

// Fixture for engine tests that adds a builder for a small customer database.
class EngineTest : public test::DbTest {
protected:
    // Builds Clientes with rows numbered from 1 to rows, each named "Cliente N". A rows value of 3
    // gives (1,'Cliente 1') through (3,'Cliente 3'), and 0 gives only the empty table.
    QString makeCompany(const QString &name, int rows)
    {
        QStringList statements{QStringLiteral("CREATE TABLE Clientes (Cod Integer PRIMARY KEY, Nome Text(40))")};
        for (int i = 1; i <= rows; ++i)
            statements << QStringLiteral("INSERT INTO Clientes VALUES (%1, 'Cliente %1')").arg(i);
        return makeDatabase(name, statements);
    }
};

// The table and the database are linked only by the session name "BaseDestino" and the database
// name "BaseAlteracoes". The table opens first and the database is expected to connect as a
// result. Closing the database must close the table and unregister it. Deactivating the named
// session must close both and leave no kept connection.
TEST_F(EngineTest, DatabaseOnAliasOpensAndClosingItClosesItsDataSets)
{
    addAlias(QStringLiteral("Empresa"), makeCompany(QStringLiteral("empresa.db"), 3));
    TSession session;
    session.SetSessionName(QStringLiteral("BaseDestino"));
    TDatabase database;
    database.SetSessionName(QStringLiteral("BaseDestino"));
    database.SetDatabaseName(QStringLiteral("BaseAlteracoes"));
    database.SetAliasName(QStringLiteral("Empresa"));
    database.Params() << QStringLiteral("Username=\"\"") << QStringLiteral("Password=\"\"");
    database.SetLoginPrompt(false);

    TTable table;
    table.SetSessionName(QStringLiteral("BaseDestino"));
    table.SetDatabaseName(QStringLiteral("BaseAlteracoes"));
    table.SetTableName(QStringLiteral("Clientes"));
    table.Open(); // opens its database
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(table.RecordCount(), 3);
    // A count of 1 shows the open table is registered with its database.
    EXPECT_EQ(database.DataSetCount(), 1);

    database.Close();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(database.DataSetCount(), 0);

    // A session that is deactivated closes every database and dataset of it.
    table.Open();
    session.SetActive(false);
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(session.keptConnectionCount(), 0);
}

// No TDatabase here carries the name "Empresa", so the query names the alias directly. The test
// expects a temporary database to be made for it and released on close, which leaves Database()
// null. Asking for field "nome" when the column is Nome shows field lookup ignores letter case.
TEST_F(EngineTest, DataSetNamingAnAliasOpensDirectlyOnIt)
{
    addAlias(QStringLiteral("Empresa"), makeCompany(QStringLiteral("empresa.db"), 2));
    TQuery query;
    query.SetDatabaseName(QStringLiteral("Empresa"));
    query.SetSQL(QStringLiteral("Select * From Clientes Order By Cod"));
    query.Open();
    EXPECT_EQ(query.RecordCount(), 2);
    ASSERT_NE(query.Database(), nullptr);
    EXPECT_TRUE(query.Database()->Temporary());
    EXPECT_EQ(query.FieldByName(QStringLiteral("nome"))->AsString(), QStringLiteral("Cliente 1"));
    query.Close();
    EXPECT_EQ(query.Database(), nullptr);
}

// Three cycles of open, open table and close must leave one kept connection in the default
// session, not three. The file is then replaced at the same path by a five-row database. The next
// open is expected to read the new file while the count stays at 1.
TEST_F(EngineTest, ReopeningReusesTheConnectionUntilTheFileIsReplaced)
{
    const QString file = makeCompany(QStringLiteral("empresa.db"), 1);
    addAlias(QStringLiteral("Empresa"), file);
    TDatabase database;
    database.SetDatabaseName(QStringLiteral("Base"));
    database.SetAliasName(QStringLiteral("Empresa"));
    TTable table;
    table.SetDatabaseName(QStringLiteral("Base"));
    table.SetTableName(QStringLiteral("Clientes"));
    // Closing the database also closes the table, as the first test shows, so each pass opens the
    // table again.
    for (int i = 0; i < 3; ++i) {
        database.Open();
        table.Open();
        database.Close();
    }
    EXPECT_EQ(Session().keptConnectionCount(), 1);

    // The file is replaced by another database while the connection waits.
    const QString other = makeCompany(QStringLiteral("outra.db"), 5);
    QFile::remove(file);
    QFile::rename(other, file);
    table.Open();
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(Session().keptConnectionCount(), 1);
}

// A table created through the engine and a column added through a separate connection must both
// show up once the database is closed and opened again.
TEST_F(EngineTest, SchemaChangesAreSeenAfterReconnecting)
{
    const QString file = makeCompany(QStringLiteral("empresa.db"), 1);
    addAlias(QStringLiteral("Empresa"), file);
    TDatabase database;
    database.SetDatabaseName(QStringLiteral("Base"));
    database.SetAliasName(QStringLiteral("Empresa"));
    TQuery exec;
    exec.SetDatabaseName(QStringLiteral("Base"));
    TDatabaseItems tables;
    tables.SetDatabaseName(QStringLiteral("Base"));

    exec.SetSQL(QStringLiteral("Create Table Produtos (Cod Integer, Descricao Text(60))"));
    exec.ExecSQL();
    database.Close();
    // Opening the items reopens the database that was just closed.
    tables.Open();
    QStringList names;
    for (tables.First(); !tables.Eof(); tables.Next())
        names << tables.FieldByName(QStringLiteral("NAME"))->AsString();
    EXPECT_EQ(names, QStringList({QStringLiteral("Clientes"), QStringLiteral("Produtos")}));

    // Another program adds a column; the next open sees it.
    run(file, {QStringLiteral("ALTER TABLE Clientes ADD COLUMN Fone Text(20)")});
    // After this close, the field list must show Fone with the type text "Text(20)" exactly as the
    // ALTER wrote it. The case-insensitive option lets "fone" find "Fone".
    database.Close();
    TTableItems fields;
    fields.SetDatabaseName(QStringLiteral("Base"));
    fields.SetTableName(QStringLiteral("Clientes"));
    fields.SetItemType(dtFields);
    fields.Open();
    EXPECT_TRUE(fields.Locate(QStringLiteral("NAME"), {QStringLiteral("fone")}, loCaseInsensitive));
    EXPECT_EQ(fields.FieldByName(QStringLiteral("TYPE"))->AsString(), QStringLiteral("Text(20)"));
}

// The primary key constraint must appear as an index row with PRIMARY true and FIELDS "Num".
// Opening the items of a table that does not exist must throw EngineError and leave the items
// closed.
TEST_F(EngineTest, TableItemsListIndicesAndRefuseAMissingTable)
{
    const QString file = makeDatabase(QStringLiteral("empresa.db"),
                                      {QStringLiteral("CREATE TABLE Pedidos (Num Integer, Cliente Integer, "
                                                      "CONSTRAINT PK_Pedidos PRIMARY KEY (Num))")});
    addAlias(QStringLiteral("Empresa"), file);
    TTableItems items;
    items.SetDatabaseName(QStringLiteral("Empresa"));
    items.SetTableName(QStringLiteral("Pedidos"));
    items.SetItemType(dtIndices);
    items.Open();
    ASSERT_GE(items.RecordCount(), 1);
    EXPECT_TRUE(items.Locate(QStringLiteral("PRIMARY"), {true}));
    EXPECT_EQ(items.FieldByName(QStringLiteral("FIELDS"))->AsString(), QStringLiteral("Num"));
    items.Close();

    items.SetTableName(QStringLiteral("NaoExiste"));
    EXPECT_THROW(items.Open(), EngineError);
    EXPECT_FALSE(items.Active());
}

// What cannot be opened says why, opens nothing and creates no file.
TEST_F(EngineTest, OpeningFailuresCarryTheEnginesMessage)
{
    const QString good = makeCompany(QStringLiteral("empresa.db"), 1);
    const QString corrupt = env.writeFile(QStringLiteral("corrupt.db"), QByteArray(4096, 'x'));
    const QString missing = env.path(QStringLiteral("sumiu.db"));
    addAlias(QStringLiteral("Boa"), good);
    addAlias(QStringLiteral("Corrompida"), corrupt);
    addAlias(QStringLiteral("Sumida"), missing);
    Session().SetConfigMode(cfmPersistent);
    Session().AddAlias(QStringLiteral("Paradox"), QStringLiteral("PARADOX"), {QStringLiteral("PATH=/tmp")});

    // Each case pairs a database name and a statement with a fragment the error message must
    // contain. The failures covered are an unknown name, an alias to a missing file, a file of
    // 4096 'x' bytes, a PARADOX alias, an unknown table, a syntax error and a statement that
    // returns no rows.
    struct Case {
        const char *database;
        const char *sql;
        const char *message;
    } cases[] = {
        {"NaoExiste", "Select * From Clientes", "\"NaoExiste\" não existe"},
        {"Sumida", "Select * From Clientes", "não foi encontrado"},
        {"Corrompida", "Select * From Clientes", "file is not a database"},
        {"Paradox", "Select * From Clientes", "STANDARD"},
        {"Boa", "Select * From Fornecedores", "no such table"},
        {"Boa", "Selec * From Clientes", "syntax error"},
        {"Boa", "Delete From Clientes", "não devolve registros"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.database + std::string(" / ") + c.sql);
        TQuery query;
        query.SetDatabaseName(QString::fromUtf8(c.database));
        query.SetSQL(QString::fromUtf8(c.sql));
        // Every case must throw EngineError; if Open returns, the case fails.
        try {
            query.Open();
            ADD_FAILURE() << "opened";
        } catch (const EngineError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_FALSE(query.Active());
    }
    // The alias to a missing file must not create that file. The count is checked because one case
    // is a Delete on Clientes.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(scalar(good, QStringLiteral("SELECT count(*) FROM Clientes")).toInt(), 1); // Open never executes
}

// A persistent alias must appear as a section of the engine configuration file named after the
// alias, with TYPE and DATABASE NAME entries, and the driver section must hold a Dll32 entry. A
// session-mode alias is visible through IsAlias but must never reach the file. Deleting a
// persistent alias removes its section. A second delete throws, and so does adding a name with
// square brackets.
TEST_F(EngineTest, AliasesLiveInTheConfigurationFileAndSurviveARestart)
{
    const QString file = makeCompany(QStringLiteral("empresa.db"), 1);
    addAlias(QStringLiteral("Empresa"), file);
    // The file the engine reads at every start holds the alias.
    IniFile config(env.engineConfig());
    EXPECT_EQ(config.ReadString(QStringLiteral("Empresa"), QStringLiteral("TYPE")), QStringLiteral("MSACCESS"));
    EXPECT_EQ(config.ReadString(QStringLiteral("Empresa"), QStringLiteral("DATABASE NAME")), file);
    EXPECT_EQ(config.ReadString(engineConfig::AccessDriverSection, QStringLiteral("Dll32")),
              QStringLiteral("IDDA3532.DLL"));

    // A session-only alias is not written.
    Session().SetConfigMode(cfmSession);
    Session().AddAlias(QStringLiteral("SoNaSessao"), QStringLiteral("MSACCESS"),
                       {QStringLiteral("DATABASE NAME=") + file});
    EXPECT_TRUE(Session().IsAlias(QStringLiteral("SoNaSessao")));
    Session().DeleteAlias(QStringLiteral("SoNaSessao"));
    Session().SetConfigMode(cfmPersistent);
    EXPECT_FALSE(IniFile(env.engineConfig()).SectionExists(QStringLiteral("SoNaSessao")));

    Session().DeleteAlias(QStringLiteral("Empresa"));
    EXPECT_FALSE(IniFile(env.engineConfig()).SectionExists(QStringLiteral("Empresa")));
    EXPECT_THROW(Session().DeleteAlias(QStringLiteral("Empresa")), EngineError);
    EXPECT_THROW(Session().AddAlias(QStringLiteral("a[b]"), QStringLiteral("MSACCESS"), {}), EngineError);
}

} // namespace
