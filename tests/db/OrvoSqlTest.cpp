// The SQL runner: select or execute, binding by position, whole-day dates.

#include "DbTestSupport.h"

#include "db/OrvoSql.h"
#include "db/Query.h"
#include "db/Table.h"
#include "dialect/EngineError.h"
#include "ui/Abort.h"

using namespace orvo;
using namespace orvo::db;

namespace {

// Table D holds five rows around 2024-03-10: id 1 at the last second of the 9th, 2 at midnight, 3
// at noon, 4 at the last second of the 10th and 5 at midnight of the 11th. N is 0 only on row 2.
// Every test's query uses the Datas alias.
class OrvoSqlTest : public test::DbTest {
protected:
    void SetUp() override
    {
        file = makeDatabase(QStringLiteral("datas.db"),
                            {QStringLiteral("CREATE TABLE D (Id Integer PRIMARY KEY, Data DateTime, N Integer, "
                                            "Obs Text(20))"),
                             QStringLiteral("INSERT INTO D VALUES (1, '2024-03-09T23:59:59', 5, 'a'), "
                                            "(2, '2024-03-10T00:00:00', 0, 'b'), (3, '2024-03-10T12:00:00', 5, 'c'), "
                                            "(4, '2024-03-10T23:59:59', 5, 'd'), (5, '2024-03-11T00:00:00', 5, 'e')")});
        addAlias(QStringLiteral("Datas"), file);
        query.SetDatabaseName(QStringLiteral("Datas"));
    }

    // Walks the open query from its first row and joins the Id values with commas, such as
    // "2,3,4". An empty result gives an empty text.
    QString ids()
    {
        QStringList list;
        for (query.First(); !query.Eof(); query.Next())
            list << query.FieldByName(QStringLiteral("Id"))->AsString();
        return list.join(QLatin1Char(','));
    }

    QString file;
    TQuery query;
};

// Texts whose first word is Select, in any case and after leading blanks or line breaks, must be
// opened. All others must be executed, leaving the query inactive, and their effect is checked
// through a separate connection.
TEST_F(OrvoSqlTest, SelectTextsAreOpenedOthersExecuted)
{
    for (const char *text : {"Select * From D", "   Select * From D", "SELECT * FROM D", "\r\n select Id From D"}) {
        SCOPED_TRACE(text);
        OrvoSql(&query, QString::fromUtf8(text));
        EXPECT_TRUE(query.Active());
        EXPECT_EQ(query.RecordCount(), 5);
    }
    struct Case {
        const char *text;
        const char *check;
        int expected;
    } executed[] = {
        {"Update D Set Obs = 'x' Where Id = 1", "SELECT count(*) FROM D WHERE Obs = 'x'", 1},
        {"Insert Into D (Id, N) Values (6, 1)", "SELECT count(*) FROM D", 6},
        {"Delete From D Where Id = 6", "SELECT count(*) FROM D", 5},
        {"Create Table E (a Integer)", "SELECT count(*) FROM sqlite_master WHERE name = 'E'", 1},
        {"Drop Table E", "SELECT count(*) FROM sqlite_master WHERE name = 'E'", 0},
    };
    for (const Case &c : executed) {
        SCOPED_TRACE(c.text);
        OrvoSql(&query, QString::fromUtf8(c.text));
        EXPECT_FALSE(query.Active());
        EXPECT_EQ(scalar(file, QString::fromUtf8(c.check)).toInt(), c.expected);
    }
    // A leading parenthesis still counts as a select. "Selection" counts too, so the check looks
    // at the first letters rather than a whole word.
    EXPECT_TRUE(isSelectText(QStringLiteral("(select * From D)")));
    EXPECT_TRUE(isSelectText(QStringLiteral("Selection")));
    EXPECT_FALSE(isSelectText(QStringLiteral("Sel ect")));
    EXPECT_FALSE(isSelectText(QStringLiteral("12345")));
}

// With 15:30 on March 10, each date parameter is replaced by a day bound chosen by the operator
// before its colon. ">=" and "<" get 00:00:00, and "<=" and ">" get 23:59:59. So "Data <= :d"
// becomes at most 2024-03-10 23:59:59, which takes row 4 and leaves out row 5. "Data = :d" binds
// midnight and matches row 2 alone.
TEST_F(OrvoSqlTest, DateValuesCoverTheWholeDayByTheirOperator)
{
    const QDateTime afternoon(QDate(2024, 3, 10), QTime(15, 30, 0));
    struct Case {
        const char *condition;
        const char *ids;
    } cases[] = {
        {"Data >= :d", "2,3,4,5"},
        {"Data <= :d", "1,2,3,4"},
        {"Data < :d", "1"},
        {"Data > :d", "5"},
        {"Data = :d", "2"},
        {"Data>=:d", "2,3,4,5"},
        {"Data >= :a And Data <= :b", "2,3,4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        const QString condition = QString::fromUtf8(c.condition);
        TVarParams values{afternoon};
        // Two colons mean two parameters, and both get the same afternoon value.
        if (condition.count(QLatin1Char(':')) == 2)
            values << afternoon;
        OrvoSql(&query, QStringLiteral("Select * From D Where ") + condition + QStringLiteral(" Order By Id"), values);
        EXPECT_EQ(ids(), QString::fromUtf8(c.ids));
    }
    // A colon inside a literal does not move the operator to another parameter.
    OrvoSql(&query, QStringLiteral("Select * From D Where Obs <> 'x:y' And Data <= :d Order By Id"), {afternoon});
    EXPECT_EQ(ids(), QStringLiteral("1,2,3,4"));
    // A date after "=" looks further back and takes the earlier ">=".
    OrvoSql(&query, QStringLiteral("Select * From D Where Data >= :a And Data = :b Order By Id"),
            {afternoon, QDateTime(QDate(2024, 3, 11), QTime(9, 0))});
    // The second value, 09:00 on the 11th, takes the ">=" bound of 00:00 on the 11th, so the
    // equality matches row 5 alone.
    EXPECT_EQ(ids(), QStringLiteral("5"));
}

// Texts of a day written without the time, or with a blank before it (as
// SQLite's date functions write them), fall on that day like the stored form.
TEST_F(OrvoSqlTest, DatesWrittenInOtherFormsFallOnTheirDay)
{
    run(file,
        {QStringLiteral("INSERT INTO D (Id, Data) VALUES (6, '2024-03-10'), (7, '2024-03-10 08:00:00'), "
                        "(8, '2024-03-09 22:00:00'), (9, '2024-03-11'), (10, '2024-03-10 23:59:59')")});
    const QDateTime afternoon(QDate(2024, 3, 10), QTime(15, 30, 0));
    struct Case {
        const char *condition;
        const char *ids;
    } cases[] = {
        {"Data >= :d", "6,7,9,10"},
        {"Data < :d", "8"},
        {"Data <= :d", "6,7,8,10"},
        {"Data > :d", "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        OrvoSql(&query,
                QStringLiteral("Select * From D Where Id >= 6 And ") + QString::fromUtf8(c.condition)
                    + QStringLiteral(" Order By Id"),
                {afternoon});
        EXPECT_EQ(ids(), QString::fromUtf8(c.ids));
    }
}

// An invalid QVariant must bind as zero, so "N = :n" matches row 2, whose N is 0. With no values
// the parameter stays unbound and matches nothing. Values bind by position, so "novo" goes to :o
// and 3 goes to :i.
TEST_F(OrvoSqlTest, EmptyValuesBindZeroAndUnboundParametersStayEmpty)
{
    OrvoSql(&query, QStringLiteral("Select * From D Where N = :n"), {QVariant()});
    EXPECT_EQ(ids(), QStringLiteral("2"));
    OrvoSql(&query, QStringLiteral("Select * From D Where N = :n"));
    EXPECT_EQ(ids(), QString());
    OrvoSql(&query, QStringLiteral("Update D Set Obs = :o Where Id = :i"), {QStringLiteral("novo"), 3});
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Obs FROM D WHERE Id = 3")).toString(), QStringLiteral("novo"));
    EXPECT_THROW(OrvoSql(&query, QStringLiteral("Select * From Nada")), EngineError);
}

// A null query and a TTable must both stop with EAbort after an error dialog. The messages are
// compared exactly, including the leading blank and the double blank before TTable.
TEST_F(OrvoSqlTest, RefusedComponentsStopWithTheirMessages)
{
    EXPECT_THROW(OrvoSql(nullptr, QStringLiteral("Select 1")), EAbort);
    EXPECT_EQ(ui.lastText(), QStringLiteral(" O parametro Query Em OrvoSql esta Nulo ou NIL"));
    TTable table;
    EXPECT_THROW(OrvoSql(&table, QStringLiteral("Select 1")), EAbort);
    EXPECT_EQ(ui.lastText(), QStringLiteral(" Classe não permitida pelo procedimento em OrvoSql  TTable"));
    EXPECT_EQ(ui.dialogs.back().dialog.kind, DialogKind::Error);
}

} // namespace
