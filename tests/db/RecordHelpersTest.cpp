// Record and value helpers.

#include "DbTestSupport.h"

#include "db/DatabaseItems.h"
#include "db/Query.h"
#include "db/RecordHelpers.h"
#include "db/Table.h"
#include "dialect/EngineError.h"

using namespace orvo;
using namespace orvo::db;

namespace {

// Among numbers, the table expects only 1 and -1 to be true, so 7 is false. Among texts, "1",
// "-1", "true", "verdadeiro", "t" and "s" are true, letter case aside, while "SIM" is false. A
// date, an empty text and an invalid value are false.
TEST(IsTrueValue, RuleTable)
{
    const struct {
        QVariant value;
        bool expected;
    } cases[] = {
        {true, true},
        {false, false},
        {1, true},
        {-1, true},
        {0, false},
        {qlonglong(1), true},
        {7, false},
        {1.0, true},
        {-1.0, true},
        {0.0, false},
        {QStringLiteral("0"), false},
        {QStringLiteral("1"), true},
        {QStringLiteral("-1"), true},
        {QString(), false},
        {QVariant(), false},
        {QStringLiteral("false"), false},
        {QStringLiteral("Falso"), false},
        {QStringLiteral("TRUE"), true},
        {QStringLiteral("verdadeiro"), true},
        {QStringLiteral("t"), true},
        {QStringLiteral("F"), false},
        {QStringLiteral("s"), true},
        {QStringLiteral("n"), false},
        {QStringLiteral("SIM"), false},
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsTrueValue(c.value), c.expected) << c.value.typeName() << " " << c.value.toString().toStdString();
}

// SetValues replaces the list and AppendValues adds to it, but the test expects appending an empty
// list to clear it. AddParamValue numbers marks from :D0, joins them with commas and keeps each
// value in the same position, an invalid one included.
TEST(ValueLists, SetAppendAndParameterMarks)
{
    TVarParams list;
    SetValues(list, {1, 2});
    AppendValues(list, {3});
    EXPECT_EQ(list, QVariantList({1, 2, 3}));
    AppendValues(list, {});
    EXPECT_TRUE(list.isEmpty());
    AppendValues(list, {4});
    EXPECT_EQ(list, QVariantList({4}));
    SetValues(list, {});
    EXPECT_TRUE(list.isEmpty());

    TSqlParams params;
    AddParamValue(params, QStringLiteral("a"));
    AddParamValue(params, 2);
    AddParamValue(params, QVariant());
    EXPECT_EQ(params.Marks, QStringLiteral(":D0,:D1,:D2"));
    EXPECT_EQ(params.Values, QVariantList({QStringLiteral("a"), 2, QVariant()}));
}

// The cases expect a backward search from the colon of the indexed parameter for ">=", "<=", "< "
// or "> ". Every colon is counted, those inside literals too. A bare "=" or a "<" glued to the
// colon is not taken, and an earlier operator wins. op is left as passed when nothing is found or
// the index is past the last colon.
TEST(OperatorBeforeParam, FindsThePairBeforeTheColon)
{
    const struct {
        const char *text;
        int index;
        const char *expected;
    } cases[] = {
        {"Data >= :a And Data < :b", 1, "< "},
        {"Data >= :a And Data < :b", 0, ">="},
        {"Data>=:a", 0, ">="},
        {"Data<=:a", 0, "<="},
        {"Data > :a", 0, "> "},
        {"Data >= :a And Data <:b", 1, ">="}, // no blank after "<": an earlier operator
        {"Data <:b", 0, "keep"},
        {"Data = :a", 0, "keep"},
        {"Obs = 'x:y' And Data <= :a", 0, "keep"}, // every colon counts
        {"Obs = 'x:y' And Data <= :a", 1, "<="},
        {"Data >= :a", 5, "keep"},
    };
    for (const auto &c : cases) {
        QString op = QStringLiteral("keep");
        OperatorBeforeParam(QString::fromUtf8(c.text), c.index, op);
        EXPECT_EQ(op, QString::fromUtf8(c.expected)) << c.text << " #" << c.index;
    }
}

// The date of moment is kept and the time is set by op. ">=", "< ", "=" and the empty op give
// 00:00, while "<=" and "> " give 23:59:59, or 23:59 when wholeSecond is false. February 29 checks
// that a leap day survives.
TEST(DateBound, DayStartOrEndByOperator)
{
    const QDateTime moment(QDate(2024, 2, 29), QTime(13, 14, 15));
    const struct {
        const char *op;
        bool wholeSecond;
        QTime expected;
    } cases[] = {
        {">=", true, QTime(0, 0)},       {"< ", true, QTime(0, 0)},    {"<=", true, QTime(23, 59, 59)},
        {"> ", true, QTime(23, 59, 59)}, {"<=", false, QTime(23, 59)}, {"=", true, QTime(0, 0)},
        {"", true, QTime(0, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateBound(QString::fromUtf8(c.op), moment, c.wholeSecond), QDateTime(moment.date(), c.expected))
            << c.op;
}

// Tabelas holds codes 7 and 41, and Vazia has no rows.
class RecordHelpersTest : public test::DbTest {
protected:
    void SetUp() override
    {
        file = makeDatabase(QStringLiteral("dados.db"),
                            {QStringLiteral("CREATE TABLE Tabelas (CodTabela Integer PRIMARY KEY, Tabela Text(40))"),
                             QStringLiteral("CREATE TABLE Vazia (Cod Integer)"),
                             QStringLiteral("INSERT INTO Tabelas VALUES (7, 'Clientes'), (41, 'Produtos')")});
        addAlias(QStringLiteral("Dados"), file);
    }
    QString file;
};

// The expected result is Max of the column plus one, so 41 gives 42 and the empty table gives 1.
// The condition text follows the table name, which is why the SQL ends with a blank when it is
// empty. "Where CodTabela < 10" finds 7 and gives 8. A failing query throws EngineError and must
// leave RequestLive false.
TEST_F(RecordHelpersTest, NextValueIsTheHighestPlusOne)
{
    TQuery aux;
    aux.SetDatabaseName(QStringLiteral("Dados"));
    QVariant value;
    NextValue(&aux, QStringLiteral("Tabelas"), QStringLiteral("CodTabela"), value, QString());
    EXPECT_EQ(value, QVariant(42));
    EXPECT_EQ(aux.SQL(), QStringLiteral("Select Max(CodTabela) As Max_CodTabela From Tabelas "));
    EXPECT_TRUE(aux.RequestLive());
    NextValue(&aux, QStringLiteral("Vazia"), QStringLiteral("Cod"), value, QString());
    EXPECT_EQ(value, QVariant(1));
    NextValue(&aux, QStringLiteral("Tabelas"), QStringLiteral("CodTabela"), value,
              QStringLiteral("Where CodTabela < 10"));
    EXPECT_EQ(value, QVariant(8));

    EXPECT_THROW(NextValue(&aux, QStringLiteral("Nada"), QStringLiteral("Cod"), value, QString()), EngineError);
    EXPECT_FALSE(aux.RequestLive());
}

// LocateRecord is expected to open a closed dataset, put the searched fields into a TTable's
// IndexFieldNames and compare text ignoring case. A miss returns false and stays on the current
// row, and an empty value list returns false. Several fields are separated by ";" and take their
// values in that order. A TQuery is searched too, while a TDatabaseItems is refused with Error.
TEST_F(RecordHelpersTest, LocateRecordOnTablesAndQueries)
{
    TTable t;
    t.SetDatabaseName(QStringLiteral("Dados"));
    t.SetTableName(QStringLiteral("Tabelas"));
    EXPECT_TRUE(LocateRecord(&t, QStringLiteral("Tabela"), {QStringLiteral("produtos")}));
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.IndexFieldNames(), QStringLiteral("Tabela"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 41);
    // No match: false, on the row where it was.
    EXPECT_FALSE(LocateRecord(&t, QStringLiteral("Tabela"), {QStringLiteral("Agenda")}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 41);
    EXPECT_TRUE(LocateRecord(&t, QStringLiteral("CodTabela"), {7}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Tabela"))->AsString(), QStringLiteral("Clientes"));
    EXPECT_FALSE(LocateRecord(&t, QStringLiteral("CodTabela"), {}));
    EXPECT_TRUE(LocateRecord(&t, QStringLiteral("CodTabela;Tabela"), {41, QStringLiteral("Produtos")}));
    EXPECT_FALSE(LocateRecord(&t, QStringLiteral("CodTabela;Tabela"), {41, QStringLiteral("Clientes")}));

    TQuery q;
    q.SetDatabaseName(QStringLiteral("Dados"));
    q.SetSQL(QStringLiteral("Select * From Tabelas"));
    EXPECT_TRUE(LocateRecord(&q, QStringLiteral("Tabela"), {QStringLiteral("CLIENTES")}));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 7);

    TDatabaseItems items;
    EXPECT_THROW(LocateRecord(&items, QStringLiteral("NAME"), {QStringLiteral("x")}), Error);
}

} // namespace
