// Tables and queries: navigation, ordering, searching, editing through the
// primary key, events, calculated and lookup fields, master and detail.

#include "DbTestSupport.h"

#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Session.h"
#include "db/Table.h"
#include "dialect/EngineError.h"
#include "ui/Abort.h"

using namespace orvo;
using namespace orvo::db;

namespace orvo::db {
// Lets gtest print an OrderField in failure messages as its name, followed by " desc" when
// descending.
inline void PrintTo(const TQuery::OrderField &field, std::ostream *os)
{
    *os << field.name.toStdString() << (field.descending ? " desc" : "");
}
} // namespace orvo::db

namespace {

// Fixture for a catalog file with three tables: Tabelas has a declared primary key, Alteracoes an
// AutoIncrement Indice, and Log no key and two identical rows.
class DataSetTest : public test::DbTest {
protected:
    void SetUp() override
    {
        // The Alteracoes rows take Indice 10, 11 and 12, so the next automatic value is 13.
        // Prioridade is 100 on rows 10 and 11 and 50 on row 12.
        file = makeDatabase(
            QStringLiteral("catalogo.db"),
            {QStringLiteral("CREATE TABLE Tabelas (CodTabela Integer Not Null, Tabela Text(40), "
                            "CONSTRAINT PK_Tabelas PRIMARY KEY (CodTabela))"),
             QStringLiteral("CREATE TABLE Alteracoes (CodTabela Integer, Alteracao Text(80), Data DateTime, "
                            "Tamanho SmallInt, SqlScript LongText, Indice Integer Primary Key AutoIncrement, "
                            "Alterado YesNo Default 0, Prioridade Integer)"),
             QStringLiteral("CREATE TABLE Log (LastUpdate DateTime, Obs Text(10))"),
             QStringLiteral("INSERT INTO Tabelas VALUES (1, 'clientes'), (2, 'Produtos'), (3, 'AGENDA')"),
             QStringLiteral("INSERT INTO Alteracoes (CodTabela, Alteracao, Data, Indice, Prioridade) VALUES "
                            "(1, 'Nome', '2024-03-10T00:00:00', 10, 100), (1, 'Fone', '2024-03-11T00:00:00', 11, 100), "
                            "(2, 'Preco', '2024-03-12T00:00:00', 12, 50)"),
             QStringLiteral("INSERT INTO Log VALUES ('2024-01-01T00:00:00', 'a'), ('2024-01-01T00:00:00', 'a')")});
        addAlias(QStringLiteral("Catalogo"), file);
    }

    // Points t at the Catalogo alias and a table; an empty order means no index field names.
    void table(TTable &t, const QString &name, const QString &order = QString())
    {
        t.SetDatabaseName(QStringLiteral("Catalogo"));
        t.SetTableName(name);
        t.SetIndexFieldNames(order);
    }

    QString file;
};

TEST_F(DataSetTest, NavigationFlagsAndPositions)
{
    TTable t;
    table(t, QStringLiteral("Tabelas"), QStringLiteral("CodTabela"));
    // Right after Open the cursor is on the first row, with Bof set and RecNo 1.
    t.Open();
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.RecNo(), 1);
    int seen = 0;
    // The loop ends when Next past the last row sets Eof; RecNo stays 3 rather than moving beyond
    // the last row.
    for (; !t.Eof(); t.Next())
        ++seen;
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(t.RecNo(), 3);
    // Prior from Eof clears it and lands on row 2, CodTabela 2.
    t.Prior();
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 2);
    t.First();
    // Prior on the first row does not move and sets Bof.
    t.Prior();
    EXPECT_TRUE(t.Bof());
    // Last sets Eof here, and RecordCount counts all three rows.
    t.Last();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecordCount(), 3);

    // A query with no rows has both Bof and Eof set and RecNo 0.
    TQuery empty;
    empty.SetDatabaseName(QStringLiteral("Catalogo"));
    empty.SetSQL(QStringLiteral("Select * From Tabelas Where CodTabela > 99"));
    empty.Open();
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.Bof());
    EXPECT_EQ(empty.RecNo(), 0);
    // An empty row reads as the zero values.
    EXPECT_EQ(empty.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 0);
    EXPECT_EQ(empty.FieldByName(QStringLiteral("Tabela"))->AsString(), QString());
    // An unknown field name throws EngineError instead of returning null.
    EXPECT_THROW(empty.FieldByName(QStringLiteral("Nada")), EngineError);
}

TEST_F(DataSetTest, IndexOrderAndFindKey)
{
    TTable t;
    // Ordered by Tabela, the rows come out as AGENDA, clientes, Produtos. That ignores case, since
    // a byte order would put clientes last.
    table(t, QStringLiteral("Tabelas"), QStringLiteral("Tabela"));
    t.Open();
    QStringList order;
    for (t.First(); !t.Eof(); t.Next())
        order << t.FieldByName(QStringLiteral("Tabela"))->AsString();
    EXPECT_EQ(order, QStringList({QStringLiteral("AGENDA"), QStringLiteral("clientes"), QStringLiteral("Produtos")}));

    // FindKey compares text without case, so PRODUTOS finds Produtos.
    EXPECT_TRUE(t.FindKey({QStringLiteral("PRODUTOS")}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 2);
    // A key that is not found returns false and leaves the cursor on its row.
    EXPECT_FALSE(t.FindKey({QStringLiteral("Fornecedores")}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 2); // cursor where it was

    // Changing the order of the open table keeps the current row.
    t.SetIndexFieldNames(QStringLiteral("CodTabela"));
    // Produtos was RecNo 3 in Tabela order and is RecNo 2 in CodTabela order, so the same row is
    // kept and its position is recomputed.
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_TRUE(t.FindKey({3}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Tabela"))->AsString(), QStringLiteral("AGENDA"));

    TTable two;
    // With two index fields, FindKey takes one value per field, in the same order.
    table(two, QStringLiteral("Alteracoes"), QStringLiteral("CodTabela;Alteracao"));
    two.Open();
    EXPECT_TRUE(two.FindKey({1, QStringLiteral("fone")}));
    EXPECT_EQ(two.FieldByName(QStringLiteral("Indice"))->AsInteger(), 11);
    EXPECT_FALSE(two.FindKey({2, QStringLiteral("Fone")}));
    EXPECT_EQ(two.FieldByName(QStringLiteral("Indice"))->AsInteger(), 11);
}

TEST_F(DataSetTest, EditAndPostWriteThroughThePrimaryKeyAndRefreshKeepsTheRow)
{
    TTable t;
    table(t, QStringLiteral("Tabelas"), QStringLiteral("CodTabela"));
    t.Open();
    // With the CodTabela order, RecNo 2 is CodTabela 2.
    t.SetRecNo(2);
    t.Edit();
    EXPECT_EQ(t.State(), dsEdit);
    // The key itself changes from 2 to 20, so the post must find the stored row by its old key;
    // the check shows 2 gone and 20 present.
    t.FieldByName(QStringLiteral("CodTabela"))->SetAsInteger(20);
    t.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("Produtos2"));
    t.Post();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(rows(file, QStringLiteral("SELECT CodTabela, Tabela FROM Tabelas ORDER BY CodTabela")),
              QStringList({QStringLiteral("1|clientes"), QStringLiteral("3|AGENDA"), QStringLiteral("20|Produtos2")}));

    // Rows added by someone else before ours: Refresh stays on our row.
    run(file, {QStringLiteral("INSERT INTO Tabelas VALUES (0, 'Zero')")});
    // Row 0 sorts before ours, so keeping RecNo would land on another row; Refresh stays on
    // CodTabela 20.
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 20);

    // Editing a row someone deleted meanwhile is refused, not lost silently.
    run(file, {QStringLiteral("DELETE FROM Tabelas WHERE CodTabela = 20")});
    // The row was deleted in the file, so Post throws EngineError and the edit stays open with its
    // values.
    t.Edit();
    t.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("x"));
    EXPECT_THROW(t.Post(), EngineError);
    EXPECT_EQ(t.State(), dsEdit);
    t.Cancel();

    // First is now CodTabela 0, and Delete removes it from the file as well as from the dataset.
    t.First();
    t.Delete();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT count(*) FROM Tabelas WHERE CodTabela = 0")).toInt(), 0);
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(DataSetTest, InsertTakesNumbersAndDefaultsAndStoresOneTextFormPerKind)
{
    TTable t;
    table(t, QStringLiteral("Alteracoes"));
    t.Open();
    // Append enters dsInsert; with no index order given, the table is read in its stored order.
    t.Append();
    EXPECT_EQ(t.State(), dsInsert);
    t.FieldByName(QStringLiteral("CodTabela"))->SetAsInteger(7);
    t.FieldByName(QStringLiteral("Data"))->SetAsDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    t.FieldByName(QStringLiteral("SqlScript"))->SetAsString(QStringLiteral("0123"));
    // Text written to the SmallInt field is stored as an integer, as typeof(Tamanho) checks below.
    t.FieldByName(QStringLiteral("Tamanho"))->SetAsString(QStringLiteral("40"));
    t.Post();
    const TField *indice = t.FieldByName(QStringLiteral("Indice"));
    EXPECT_EQ(indice->DataType(), ftAutoInc);
    // Indice is never set, yet after Post it reads 13, the value the engine assigned one past 12,
    // and its type is ftAutoInc.
    EXPECT_EQ(indice->AsInteger(), 13);
    // Alterado is left unset, so the column's Default 0 reads back as false.
    EXPECT_FALSE(t.FieldByName(QStringLiteral("Alterado"))->AsBoolean());
    // The date is stored with a blank between day and time, and SqlScript "0123" stays text,
    // leading zero included.
    EXPECT_EQ(rows(file,
                   QStringLiteral("SELECT Data, typeof(SqlScript), SqlScript, Alterado, typeof(Tamanho) "
                                  "FROM Alteracoes WHERE Indice = 13")),
              QStringList({QStringLiteral("2024-05-06 07:08:09|text|0123|0|integer")}));

    t.Edit();
    t.FieldByName(QStringLiteral("Alterado"))->SetAsBoolean(true);
    t.Post();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Alterado FROM Alteracoes WHERE Indice = 13")).toInt(), 1);
    // The stored date reads back as the same QDateTime after the second post.
    EXPECT_EQ(t.FieldByName(QStringLiteral("Data"))->AsDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));

    // Values that do not fit are refused with a message.
    t.Edit();
    // Alteracao is Text(80), so 81 characters are refused. Tamanho is SmallInt, so 99999 and
    // -32769 are refused and 32767 is accepted.
    EXPECT_THROW(t.FieldByName(QStringLiteral("Alteracao"))->SetAsString(QString(81, QLatin1Char('x'))), EngineError);
    EXPECT_THROW(t.FieldByName(QStringLiteral("Data"))->SetAsString(QStringLiteral("amanhã")), EngineError);
    EXPECT_THROW(t.FieldByName(QStringLiteral("Tamanho"))->SetAsString(QStringLiteral("99999")), EngineError);
    EXPECT_THROW(t.FieldByName(QStringLiteral("Tamanho"))->SetAsInteger(-32769), EngineError);
    t.FieldByName(QStringLiteral("Tamanho"))->SetAsInteger(32767);
    t.Cancel();
    // After Cancel the table is in browse state, so setting a field throws.
    EXPECT_THROW(t.FieldByName(QStringLiteral("Tamanho"))->SetAsInteger(1), EngineError); // not editing
}

TEST_F(DataSetTest, ARefusedPostKeepsTheRowAndAFailedNewRecordAbandonsIt)
{
    TTable t;
    table(t, QStringLiteral("Tabelas"), QStringLiteral("CodTabela"));
    int posts = 0;
    // Counts posts and refuses any row whose Tabela is empty by throwing EAbort.
    t.BeforePost = [&](TDataSet &ds) {
        ++posts;
        if (ds.FieldByName(QStringLiteral("Tabela"))->AsString().isEmpty())
            throw EAbort();
    };
    // Every new row starts with CodTabela 9.
    t.OnNewRecord = [](TDataSet &ds) { ds.FieldByName(QStringLiteral("CodTabela"))->SetAsInteger(9); };
    t.Open();
    t.SetRecNo(2);
    // Insert places the pending row at RecNo 2, and RecordCount already counts it: 3 stored rows
    // plus 1.
    t.Insert();
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.RecordCount(), 4);
    // The EAbort from BeforePost reaches the caller, and the insert stays open with the values
    // from OnNewRecord.
    EXPECT_THROW(t.Post(), EAbort);
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_EQ(t.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 9); // the values stay
    t.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("Nova"));
    t.Post();
    // Both the refused and the accepted post ran BeforePost.
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Tabela FROM Tabelas WHERE CodTabela = 9")).toString(),
              QStringLiteral("Nova"));

    // A key that exists already: the engine's refusal, the row kept.
    t.Append();
    // Key 1 already exists, so the engine's primary key refuses the row and the insert stays open.
    t.FieldByName(QStringLiteral("CodTabela"))->SetAsInteger(1);
    t.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("Repetida"));
    EXPECT_THROW(t.Post(), EngineError);
    EXPECT_EQ(t.State(), dsInsert);
    // Cancel drops the pending row, which leaves 4 rows (3 original plus 9), and returns to the
    // row that was current before Append.
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 9); // back on the row before

    // When OnNewRecord throws, Insert leaves no pending row: state, count and position are all
    // unchanged.
    t.OnNewRecord = [](TDataSet &) { throw EAbort(); };
    t.SetRecNo(1);
    EXPECT_THROW(t.Insert(), EAbort);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.RecNo(), 1);

    // Moving away posts a changed row and drops an unchanged one.
    t.OnNewRecord = nullptr;
    // The appended row was never changed, so First drops it and the count stays 4; the changed
    // edit below is posted by Next instead.
    t.Append();
    t.First();
    EXPECT_EQ(t.RecordCount(), 4);
    t.Edit();
    t.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("mudou"));
    t.Next();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Tabela FROM Tabelas WHERE CodTabela = 1")).toString(),
              QStringLiteral("mudou"));
}

// Log has no key and two identical rows, yet editing the first changes only one of them in the
// file.
TEST_F(DataSetTest, TableWithoutKeyChangesOnlyOneOfTwoEqualRows)
{
    TTable t;
    table(t, QStringLiteral("Log"));
    t.Open();
    t.Edit();
    t.FieldByName(QStringLiteral("Obs"))->SetAsString(QStringLiteral("b"));
    t.Post();
    EXPECT_EQ(rows(file, QStringLiteral("SELECT Obs FROM Log ORDER BY Obs")),
              QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // Delete removes the row edited to 'b', not its unchanged twin.
    t.Delete(); // the edited one
    EXPECT_EQ(rows(file, QStringLiteral("SELECT Obs FROM Log")), QStringList({QStringLiteral("a")}));
}

TEST_F(DataSetTest, LiveQueryIsEditedAndPostedOthersAreReadOnly)
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Catalogo"));
    // Written as "*From" with no blank; the :CodTabela parameter is found, and ParamByName matches
    // its name without case.
    q.SetSQL(QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela"));
    EXPECT_EQ(q.ParamCount(), 1);
    q.ParamByName(QStringLiteral("codtabela")).SetValue(1);
    // RequestLive makes this single-table query editable, so CanModify is true after Open.
    q.SetRequestLive(true);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_TRUE(q.CanModify());
    // Edit and Post on a live query write to the file; the check finds the new text on Indice 11.
    q.Last();
    q.Edit();
    q.FieldByName(QStringLiteral("Alteracao"))->SetAsString(QStringLiteral("Telefone"));
    q.Post();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Alteracao FROM Alteracoes WHERE Indice = 11")).toString(),
              QStringLiteral("Telefone"));

    TQuery readOnly;
    readOnly.SetDatabaseName(QStringLiteral("Catalogo"));
    // A join of two tables stays read-only even with RequestLive, and Edit throws.
    readOnly.SetSQL(QStringLiteral("Select a.Alteracao, t.Tabela From Alteracoes a, Tabelas t "
                                   "Where a.CodTabela = t.CodTabela"));
    readOnly.SetRequestLive(true);
    readOnly.Open();
    EXPECT_FALSE(readOnly.CanModify());
    EXPECT_THROW(readOnly.Edit(), EngineError);
    q.Close();
    // The same single-table query reopened without RequestLive is read-only too.
    q.SetRequestLive(false);
    q.Open();
    EXPECT_THROW(q.Edit(), EngineError);
}

// OrderedSQL replaces only the text's own outermost ORDER BY. The cases show: names in brackets
// appended on a new line, trailing blanks and ';' dropped, a name holding ']' put in double
// quotes, and an empty order leaving the text alone.
TEST(QueryOrder, TakesThePlaceOfTheTextsOwnOrderOnly)
{
    const QList<TQuery::OrderField> byNome = {{QStringLiteral("Nome"), false}};
    const struct Case {
        QString sql;
        QList<TQuery::OrderField> order;
        QString ordered;
    } cases[] = {
        {QStringLiteral("Select * From T"), byNome, QStringLiteral("Select * From T\nOrder By [Nome]")},
        {QStringLiteral("Select * From T order  by Cod Desc\n"),
         {{QStringLiteral("A"), false}, {QStringLiteral("B"), true}},
         QStringLiteral("Select * From T\nOrder By [A], [B] DESC")},
        // Words inside literals, comments and parentheses are not the text's order.
        {QStringLiteral("Select * From T Where X = 'Order By' ;"), byNome,
         QStringLiteral("Select * From T Where X = 'Order By'\nOrder By [Nome]")},
        {QStringLiteral("Select * From (Select * From T Order By A) -- order by B"), byNome,
         QStringLiteral("Select * From (Select * From T Order By A) -- order by B\nOrder By [Nome]")},
        {QStringLiteral("Select [Order] From T Order By [Order]"),
         {{QStringLiteral("a]b"), false}},
         QStringLiteral("Select [Order] From T\nOrder By \"a]b\"")},
        {QStringLiteral("Select * From T Order By A"), {}, QStringLiteral("Select * From T Order By A")},
    };
    // Only text is built here, so no database name is set and nothing is opened.
    for (const Case &c : cases) {
        TQuery q;
        q.SetSQL(c.sql);
        q.SetOrderBy(c.order);
        // SQL() keeps the original text; only OrderedSQL carries the new order.
        EXPECT_EQ(q.OrderedSQL(), c.ordered) << c.sql.toStdString();
        EXPECT_EQ(q.SQL(), c.sql);
    }
}

TEST_F(DataSetTest, AQueryRunsInItsOrderByKeepingItsParametersUntilANewText)
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Catalogo"));
    // Nome is an alias, so the order below must accept alias names, matched without case, as
    // "NOME".
    q.SetSQL(QStringLiteral("Select Alteracao As Nome, Indice From Alteracoes Where Prioridade = :p Order By Indice"));
    q.ParamByName(QStringLiteral("p")).SetValue(100);
    q.Open();
    // Changing the order of an open query closes it. Descending by Nome, 'Nome' comes before
    // 'Fone', and the row with Prioridade 50 is filtered out.
    q.SetOrderBy({{QStringLiteral("NOME"), true}});
    EXPECT_FALSE(q.Active());
    q.Open();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.FieldByName(QStringLiteral("Nome"))->AsString();
    EXPECT_EQ(names, QStringList({QStringLiteral("Nome"), QStringLiteral("Fone")}));
    // The parameter value survives the change of order.
    EXPECT_EQ(q.ParamByName(QStringLiteral("p")).Value().toInt(), 100);

    // A name the query does not know is the engine's error, not a silent
    // order of nothing.
    q.SetOrderBy({{QStringLiteral("Nenhum"), false}});
    // An order on a column the query lacks fails on Open.
    EXPECT_THROW(q.Open(), EngineError);

    // A new text drops the order set for the old one.
    q.SetSQL(QStringLiteral("Select * From Alteracoes"));
    EXPECT_TRUE(q.OrderBy().isEmpty());
}

TEST_F(DataSetTest, ExecSqlBindsValuesAsLiteralsAndDatesInTheStoredForm)
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Catalogo"));
    // Params(i) follow the order in which parameters appear in the text: a, d, f, i.
    q.SetSQL(QStringLiteral("Update Alteracoes Set Alteracao = :a, Data = :d, Alterado = :f Where Indice = :i"));
    // The quote and the ":x" inside this value are stored as they are and not read as a parameter.
    q.Params(0).SetValue(QStringLiteral("it's :x"));
    q.Params(1).SetValue(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    q.Params(2).SetValue(true);
    q.Params(3).SetValue(10);
    q.ExecSQL();
    // The date is stored as "2025-01-02 03:04:05" and true as 1, as the row check shows.
    EXPECT_EQ(q.RowsAffected(), 1);
    EXPECT_EQ(rows(file, QStringLiteral("SELECT Alteracao, Data, Alterado FROM Alteracoes WHERE Indice = 10")),
              QStringList({QStringLiteral("it's :x|2025-01-02 03:04:05|1")}));

    // The new text has a single parameter, so Params(0) is now :d.
    q.SetSQL(QStringLiteral("Select * From Alteracoes Where Data >= :d Order By Indice"));
    q.Params(0).SetValue(QDateTime(QDate(2024, 3, 11), QTime(0, 0)));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3); // 11 and 12 March, and the row dated 2025 above

    // An unknown table makes ExecSQL throw EngineError.
    q.SetSQL(QStringLiteral("Update Nada Set X = 1"));
    EXPECT_THROW(q.ExecSQL(), EngineError);
}

TEST_F(DataSetTest, AccessLiteralsReachSqlite)
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Catalogo"));
    // True and the '*' wildcard are Access forms; here they act as 1 and a prefix match, so only
    // 'Fone' is changed.
    q.SetSQL(QStringLiteral("Update Alteracoes Set Alterado = True Where Alteracao Like 'F*'"));
    q.ExecSQL();
    q.SetSQL(QStringLiteral("Select Alteracao From Alteracoes Where Alterado = True"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Alteracao"))->AsString(), QStringLiteral("Fone"));
}

TEST_F(DataSetTest, CalculatedAndLookupFields)
{
    TTable tabelas;
    table(tabelas, QStringLiteral("Tabelas"));
    tabelas.Open();
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Catalogo"));
    q.SetSQL(QStringLiteral("Select * From Alteracoes Order By Indice"));
    q.SetRequestLive(true);
    // Lookup field: this query's CodTabela is searched in the open tabelas table's CodTabela, and
    // that row's Tabela is shown.
    TField *nome = q.AddLookupField(QStringLiteral("TabelaL"), ftString, 40, QStringLiteral("CodTabela"), &tabelas,
                                    QStringLiteral("CodTabela"), QStringLiteral("Tabela"));
    // A calculated field has no column; only OnCalcFields fills it.
    TField *calc = q.AddCalculatedField(QStringLiteral("TabelaC"), ftString, 40);
    int calculations = 0;
    q.OnCalcFields = [&](TDataSet &ds) {
        ++calculations;
        ds.FieldByName(QStringLiteral("TabelaC"))
            ->SetAsString(ds.FieldByName(QStringLiteral("Alteracao"))->AsString().toUpper());
    };
    // The listed fields come first in the given order, and the rest follow.
    q.SetFieldOrder({QStringLiteral("Indice"), QStringLiteral("TabelaL")});
    q.Open();
    EXPECT_EQ(q.Fields().front()->FieldName(), QStringLiteral("Indice"));
    EXPECT_EQ(q.Fields()[1], nome);
    EXPECT_EQ(nome->AsString(), QStringLiteral("clientes"));
    EXPECT_EQ(calc->AsString(), QStringLiteral("NOME"));
    // rowValue takes a zero-based row: 2 is Indice 12, CodTabela 2, so Produtos and PRECO.
    EXPECT_EQ(q.rowValue(2, nome).toString(), QStringLiteral("Produtos"));
    EXPECT_EQ(q.rowValue(2, calc).toString(), QStringLiteral("PRECO"));

    // The calculation follows an edit; choosing a looked-up value sets the key.
    q.Edit();
    // OnCalcFields runs again after a field change in the edit, so TabelaC is already "CPF".
    q.FieldByName(QStringLiteral("Alteracao"))->SetAsString(QStringLiteral("Cpf"));
    EXPECT_EQ(calc->AsString(), QStringLiteral("CPF"));
    // Setting the lookup field finds AGENDA in tabelas and writes its key 3 into CodTabela, which
    // is what Post stores.
    nome->SetAsString(QStringLiteral("AGENDA"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 3);
    // A calculated field refuses values from outside OnCalcFields.
    EXPECT_THROW(calc->SetAsString(QStringLiteral("x")), EngineError);
    q.Post();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT CodTabela FROM Alteracoes WHERE Indice = 10")).toInt(), 3);
    EXPECT_GT(calculations, 0);

    // Field objects stay valid across closing and opening again.
    q.Close();
    // Reopening keeps the same TField objects, so the pointers taken before are still valid.
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("TabelaL")), nome);
    EXPECT_EQ(nome->AsString(), QStringLiteral("AGENDA"));
}

// The detail's :CodTabela is filled from the master's current row through the source, and the
// detail reopens when the master moves.
TEST_F(DataSetTest, DetailQueryFollowsItsMaster)
{
    TTable tabelas;
    table(tabelas, QStringLiteral("Tabelas"), QStringLiteral("CodTabela"));
    TDataSource source;
    source.SetDataSet(&tabelas);
    TQuery alteracoes;
    alteracoes.SetDatabaseName(QStringLiteral("Catalogo"));
    alteracoes.SetSQL(QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela"));
    alteracoes.SetRequestLive(true);
    alteracoes.SetDataSource(&source);
    // New master rows get key 50.
    tabelas.OnNewRecord = [](TDataSet &ds) { ds.FieldByName(QStringLiteral("CodTabela"))->SetAsInteger(50); };

    tabelas.Open();
    alteracoes.Open();
    // Master rows CodTabela 1, 2 and 3 have 2, 1 and 0 detail rows.
    EXPECT_EQ(alteracoes.RecordCount(), 2);
    tabelas.Next();
    EXPECT_EQ(alteracoes.RecordCount(), 1);
    EXPECT_EQ(alteracoes.FieldByName(QStringLiteral("Alteracao"))->AsString(), QStringLiteral("Preco"));
    EXPECT_TRUE(tabelas.Locate(QStringLiteral("CodTabela"), {3}));
    EXPECT_TRUE(alteracoes.IsEmpty());

    // A new master row with its new key: the detail shows its (no) rows, and
    // one added there belongs to it.
    tabelas.Append();
    // While the master appends, the detail already follows the new key 50 and shows no rows.
    EXPECT_TRUE(alteracoes.IsEmpty());
    tabelas.FieldByName(QStringLiteral("Tabela"))->SetAsString(QStringLiteral("Nova"));
    tabelas.Post();
    alteracoes.Append();
    // The detail row's link field is set by hand here.
    alteracoes.FieldByName(QStringLiteral("CodTabela"))->SetAsInteger(50);
    alteracoes.FieldByName(QStringLiteral("Alteracao"))->SetAsString(QStringLiteral("Campo"));
    alteracoes.Post();
    // First is CodTabela 1 with its 2 rows; Last is the new 50 with the one row added.
    tabelas.First();
    EXPECT_EQ(alteracoes.RecordCount(), 2);
    tabelas.Last();
    EXPECT_EQ(alteracoes.RecordCount(), 1);

    // A detail row being edited is posted before the detail follows.
    alteracoes.Edit();
    // The change is only typed, not posted; moving the master posts it before the detail reloads.
    alteracoes.FieldByName(QStringLiteral("Alteracao"))->SetAsString(QStringLiteral("Campo2"));
    tabelas.First();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT count(*) FROM Alteracoes WHERE Alteracao = 'Campo2'")).toInt(), 1);

    // When that post is refused the master stays on its row, so the pending
    // row is never shown under another master nor stored under it.
    tabelas.Last();
    // With every detail post refused, the master's move throws EAbort and the master stays on its
    // row.
    alteracoes.BeforePost = [](TDataSet &) { throw EAbort(); };
    alteracoes.Edit();
    alteracoes.FieldByName(QStringLiteral("Alteracao"))->SetAsString(QStringLiteral("Campo3"));
    const int masterRow = tabelas.RecNo();
    EXPECT_THROW(tabelas.First(), EAbort);
    EXPECT_EQ(tabelas.RecNo(), masterRow);
    EXPECT_EQ(alteracoes.State(), dsEdit);
    EXPECT_EQ(alteracoes.FieldByName(QStringLiteral("Alteracao"))->AsString(), QStringLiteral("Campo3"));
    alteracoes.Cancel();
    alteracoes.BeforePost = nullptr;

    // Opened while the master is closed (it keeps its last values), the
    // detail follows once the master opens.
    tabelas.Last();
    tabelas.Close();
    alteracoes.Close();
    alteracoes.Open();
    EXPECT_EQ(alteracoes.RecordCount(), 1);
    tabelas.Open();
    EXPECT_EQ(alteracoes.RecordCount(), 2);

    // A text of its own whose parameters name no master field stays put.
    int opens = 0;
    alteracoes.AfterOpen = [&](TDataSet &) { ++opens; };
    alteracoes.SetSQL(QStringLiteral("Select * From Alteracoes Where Prioridade = :p"));
    // The value is set after SetSQL because the new text brings its own parameter list.
    alteracoes.Params(0).SetValue(100);
    alteracoes.Open();
    tabelas.Next();
    tabelas.Next();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(alteracoes.RecordCount(), 2);
}

} // namespace
