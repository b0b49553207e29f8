/*
 * Tests `TOrvoTable`, a table dataset that fills its code field on Insert with one more than the
 * highest code, read by its helper query. With no helper query it refuses the insert with an error
 * dialog. With `EditAfterInsert` off, an Edit becomes a question whether to delete the row. The
 * fixture creates a catalogue file, points the database "Cat" at it and hangs both the table and
 * the query `aux` on "Cat". The query is held by a `unique_ptr` so a test can destroy it while the
 * table still refers to it.
 */
#include "workspace/TOrvoTable.h"
#include "db/CatalogueDatabase.h"
#include "db/Database.h"
#include "db/DbTestSupport.h"
#include "ui/Abort.h"

#include <memory>

using namespace orvo;

namespace {

// A new catalogue file, reached through the database "Cat", with the code
// query Aux and the table Tabelas numbered by CodTabela.
class TOrvoTableTest : public test::DbTest {
protected:
    TOrvoTableTest()
    {
        // The file lives in the test environment's folder, so each test starts from a newly
        // created catalogue.
        file = env.path(QStringLiteral("Orvo.mdb"));
        db::createCatalogueDatabase(file);
        catalogue.SetDatabaseName(QStringLiteral("Cat"));
        catalogue.SetDriverName(QStringLiteral("MSACCESS"));
        // The "DATABASE NAME=" parameter is what makes the name "Cat" open this particular file.
        catalogue.Params() << QStringLiteral("DATABASE NAME=") + file;
        aux->SetDatabaseName(QStringLiteral("Cat"));
        table.SetDatabaseName(QStringLiteral("Cat"));
        table.SetTableName(QStringLiteral("Tabelas"));
        table.SetCodField(QStringLiteral("CodTabela"));
        // The table only receives a raw pointer; ownership stays with `aux`.
        table.SetCodFieldDataSet(aux.get());
        table.SetIndexFieldNames(QStringLiteral("CodTabela"));
    }
    ~TOrvoTableTest() override
    {
        // The table is closed before the database it uses.
        table.Close();
        catalogue.Close();
    }

    // The rows in code order, read again.
    QStringList names()
    {
        table.Refresh();
        // Each row becomes "code=name", for example "7=Produtos".
        QStringList out;
        for (table.First(); !table.Eof(); table.Next())
            out << table.FieldByName(QStringLiteral("CodTabela"))->AsString() + QLatin1Char('=')
                    + table.FieldByName(QStringLiteral("Tabela"))->AsString();
        return out;
    }

    QString file;
    db::TDatabase catalogue;
    std::unique_ptr<db::TQuery> aux = std::make_unique<db::TQuery>();
    TOrvoTable table;
};

} // namespace

TEST_F(TOrvoTableTest, NumbersNewRowsHighestPlusOne)
{
    EXPECT_TRUE(table.EditAfterInsert());
    table.Open();
    table.Insert();
    // On an empty table the maximum is null, so the first code is 1.
    EXPECT_EQ(table.FieldByName(QStringLiteral("CodTabela"))->Value(), QVariant(1)); // empty table
    // The generated SQL is compared exactly, including its trailing blank.
    EXPECT_EQ(aux->SQL(), QStringLiteral("Select Max(CodTabela) As Max_CodTabela From Tabelas "));
    table.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("Clientes"));
    table.Post();

    table.Close();
    // The row with code 7 is written straight into the file while the table is closed, so
    // reopening it sees the row.
    run(file, {QStringLiteral("Insert Into Tabelas Values (7, 'Produtos')")});
    table.Open();
    table.First(); // a new row before the first still counts the whole table
    table.Insert();
    // The highest code is now 7, so the new row gets 7 + 1 = 8.
    EXPECT_EQ(table.FieldByName(QStringLiteral("CodTabela"))->Value(), QVariant(8));
    table.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("Notas"));
    table.Post();
    EXPECT_EQ(names(),
              (QStringList{QStringLiteral("1=Clientes"), QStringLiteral("7=Produtos"), QStringLiteral("8=Notas")}));

    // Without a code field nothing is numbered and no query runs.
    table.SetCodField(QString());
    // The SQL is cleared first, so if it is still empty after Insert, no code query was built.
    aux->SetSQL(QString());
    table.Insert();
    EXPECT_TRUE(table.FieldByName(QStringLiteral("CodTabela"))->IsNull());
    EXPECT_TRUE(aux->SQL().isEmpty());
    // Cancel discards the unnumbered row, so nothing is left in insert state.
    table.Cancel();
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(TOrvoTableTest, WithoutItsCodeQueryANewRowIsRefused)
{
    table.Open();
    // Round 0 clears the pointer explicitly; round 1 sets a query and then destroys it.
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            table.SetCodFieldDataSet(nullptr);
        else {
            table.SetCodFieldDataSet(aux.get());
            aux.reset(); // the query is destroyed: the table forgets it
            EXPECT_EQ(table.CodFieldDataSet(), nullptr);
        }
        ui.clear();
        // The refusal happens before the insert starts: the dataset stays in browse state and no
        // row is added.
        EXPECT_THROW(table.Insert(), EAbort);
        ASSERT_EQ(ui.dialogs.size(), 1u);
        // The message is compared exactly, including its leading blank.
        EXPECT_EQ(ui.lastText(), QStringLiteral(" Não foi definido FCodFieldDataSet"));
        EXPECT_EQ(ui.dialogs[0].dialog.kind, DialogKind::Error);
        EXPECT_EQ(table.State(), db::dsBrowse);
        EXPECT_TRUE(table.IsEmpty());
    }
}

TEST_F(TOrvoTableTest, WithoutEditAfterInsertAPostedRowCanOnlyBeDeleted)
{
    run(file,
        {QStringLiteral("Insert Into Tabelas Values (1, 'Clientes')"),
         QStringLiteral("Insert Into Tabelas Values (2, 'Produtos')")});
    table.SetEditAfterInsert(false);
    table.Open();

    const QString question =
        QStringLiteral(" Não é possível editar este item você deve primeiro exclui-lo \r Deseja exclui-lo agora ???");
    struct Case {
        Answer answer;
        QStringList rowsAfter;
    } cases[] = {
        {Answer::No, {QStringLiteral("1=Clientes"), QStringLiteral("2=Produtos")}},
        {Answer::Yes, {QStringLiteral("2=Produtos")}},
    };
    // Answering No keeps both rows; answering Yes deletes the current row, which is the first,
    // code 1.
    for (const Case &c : cases) {
        ui.clear();
        ui.answer(c.answer);
        // Moving to the first row before each round makes Edit target code 1; the No round leaves
        // it in place for the Yes round.
        table.First();
        // Edit throws EAbort whatever the answer, so the edit never starts.
        EXPECT_THROW(table.Edit(), EAbort);
        ASSERT_EQ(ui.dialogs.size(), 1u);
        EXPECT_EQ(ui.lastText(), question);
        EXPECT_EQ(ui.dialogs[0].dialog.kind, DialogKind::Confirmation);
        EXPECT_EQ(table.State(), db::dsBrowse); // the edit never started
        EXPECT_EQ(names(), c.rowsAfter);
    }
    // What the file holds, read afresh.
    table.Close();
    // Reopening the table shows that the deletion reached the file.
    table.Open();
    EXPECT_EQ(names(), QStringList{QStringLiteral("2=Produtos")});

    // A new row is filled in and posted as usual; editing it afterwards is
    // refused like any other.
    ui.clear();
    table.Insert();
    table.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("Notas"));
    // Insert and Post run as usual with the option off, and no dialog appears.
    table.Post();
    EXPECT_TRUE(ui.dialogs.empty());
    ui.answer(Answer::No);
    // The row that was just posted is refused like any other row.
    EXPECT_THROW(table.Edit(), EAbort);
    EXPECT_EQ(ui.dialogs.size(), 1u);

    // With EditAfterInsert the same edit simply starts.
    ui.clear();
    table.SetEditAfterInsert(true);
    table.Edit();
    EXPECT_EQ(table.State(), db::dsEdit);
    EXPECT_TRUE(ui.dialogs.empty());
    table.Cancel();
}
