// Access date literals and bound dates compared with date-times as other
// programs store them: a database made by the sqlite3 shell, with a blank
// between day and time, a "T", a day alone and fractions of a second.

#include "DbTestSupport.h"

#include "db/Query.h"
#include "db/Table.h"
#include "dialect/AccessDialect.h"
#include "support/SqliteShell.h"

namespace orvo::test {
namespace {

using namespace orvo::db;

// The fixture writes the file with the sqlite3 shell instead of through the datasets, so the date
// text keeps each form as typed.
class DateComparison : public DbTest {
protected:
    void SetUp() override
    {
        file = env.path(QStringLiteral("loja.sqlite"));
        // Invoices 2, 3 and 4 are midnight on 1 January in three forms (blank, "T", day alone); 5
        // carries a fraction of a second.
        sqliteShell(file, QStringLiteral(R"(
CREATE TABLE Customer (CustomerId INTEGER NOT NULL, FirstName NVARCHAR(40) NOT NULL, Vip BOOLEAN,
  CONSTRAINT PK_Customer PRIMARY KEY (CustomerId));
CREATE TABLE Invoice (InvoiceId INTEGER NOT NULL, CustomerId INTEGER NOT NULL, InvoiceDate DATETIME NOT NULL,
  Total NUMERIC(10,2) NOT NULL, CONSTRAINT PK_Invoice PRIMARY KEY (InvoiceId),
  FOREIGN KEY (CustomerId) REFERENCES Customer (CustomerId));
CREATE INDEX IFK_InvoiceDate ON Invoice (InvoiceDate);
INSERT INTO Customer VALUES (1, 'Ana', 0), (2, 'Bia', 0), (3, 'Caio', 0), (4, 'Davi', 0), (5, 'Eva', 0);
INSERT INTO Invoice VALUES
  (1, 5, '2020-12-31 23:59:59', 1.98),
  (2, 1, '2021-01-01 00:00:00', 3.96),
  (3, 2, '2021-01-01T00:00:00', 5.94),
  (4, 3, '2021-01-01', 8.91),
  (5, 4, '2021-01-01 10:30:00.250', 13.86),
  (6, 4, '2021-01-31T23:59:59', 0.99),
  (7, 5, '2021-02-01 00:00:00', 1.98),
  (8, 3, '2021-01-15', 3.96);
)"));
        addAlias(QStringLiteral("Loja"), file);
    }

    // Runs the condition as a query, binds values by position, and returns the InvoiceIds as text
    // in id order.
    QStringList ids(const QString &where, const QVariantList &values = {})
    {
        TQuery q;
        q.SetDatabaseName(QStringLiteral("Loja"));
        q.SetSQL(QStringLiteral("Select InvoiceId From Invoice Where ") + where
                 + QStringLiteral(" Order By InvoiceId"));
        for (int i = 0; i < values.size(); ++i)
            q.Params(i).SetValue(values[i]);
        q.Open();
        QStringList result;
        for (q.First(); !q.Eof(); q.Next())
            result << q.Fields().at(0)->AsString();
        return result;
    }

    QString file;
};

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

TEST_F(DateComparison, LiteralsAndBoundDatesCompareAsDatesInEveryStoredForm)
{
    struct Case {
        QString where;
        QStringList expected;
        QString bound; // the same with parameters; empty: none
        QVariantList values;
    };
    const QDateTime jan1 = at(2021, 1, 1), jan15 = at(2021, 1, 15), jan31 = at(2021, 1, 31);
    // Literals read month first. Equality with #1/1/2021# matches 2, 3 and 4, all forms of
    // midnight, but not 5. #1/31/2021# is midnight, so Between leaves out 6 at 23:59:59. Cases
    // with an empty bound run only as literals.
    const QList<Case> cases = {
        {"InvoiceDate = #1/1/2021#", {"2", "3", "4"}, "InvoiceDate = :d", {jan1}},
        {"InvoiceDate <> #1/1/2021#", {"1", "5", "6", "7", "8"}, "InvoiceDate <> :d", {jan1}},
        {"InvoiceDate >= #1/1/2021# And InvoiceDate < #2/1/2021#",
         {"2", "3", "4", "5", "6", "8"},
         "InvoiceDate >= :a And InvoiceDate < :b",
         {jan1, at(2021, 2, 1)}},
        {"InvoiceDate > #1/1/2021#", {"5", "6", "7", "8"}, "InvoiceDate > :d", {jan1}},
        {"InvoiceDate <= #1/1/2021#", {"1", "2", "3", "4"}, "InvoiceDate <= :d", {jan1}},
        {"InvoiceDate < #1/1/2021 10:30 AM#", {"1", "2", "3", "4"}, "InvoiceDate < :d", {at(2021, 1, 1, 10, 30)}},
        {"InvoiceDate > #2021-01-01 10:30:00#", {"5", "6", "7", "8"}, "InvoiceDate > :d", {at(2021, 1, 1, 10, 30)}},
        {"Invoice.InvoiceDate = #1/31/2021 11:59:59 PM#",
         {"6"},
         "Invoice.InvoiceDate = :d",
         {at(2021, 1, 31, 23, 59, 59)}},
        {"InvoiceDate Between #1/1/2021# And #1/31/2021#",
         {"2", "3", "4", "5", "8"},
         "InvoiceDate Between :a And :b",
         {jan1, jan31}},
        {"InvoiceDate Not Between #1/1/2021# And #1/31/2021#", {"1", "6", "7"}, "", {}},
        {"InvoiceDate In (#1/1/2021#, #1/15/2021#)", {"2", "3", "4", "8"}, "InvoiceDate In (:a, :b)", {jan1, jan15}},
        {"InvoiceDate Not In (#1/1/2021#, #1/15/2021#)", {"1", "5", "6", "7"}, "", {}},
        {"#1/1/2021# < InvoiceDate", {"5", "6", "7", "8"}, ":d < InvoiceDate", {jan1}},
        {"[InvoiceDate] >= #1/15/2021# And Not (InvoiceDate = #2/1/2021#)", {"6", "8"}, "", {}},
        {"(InvoiceDate = #1/15/2021# Or InvoiceId = 1)", {"1", "8"}, "", {}},
    };
    // SCOPED_TRACE names the failing condition in every failure message from the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where.toStdString());
        EXPECT_EQ(ids(c.where), c.expected);
        if (!c.bound.isEmpty()) {
            EXPECT_EQ(ids(c.bound, c.values), c.expected) << c.bound.toStdString();
        }
    }
}

// A range over the indexed column is searched through its index.
TEST_F(DateComparison, RangesUseTheColumnsIndex)
{
    // The expected plan is a range on IFK_InvoiceDate, with bounds on both sides, for each
    // condition, the equality included.
    for (const char *where : {"InvoiceDate >= #1/1/2021# And InvoiceDate < #2/1/2021#",
                              "InvoiceDate Between #1/1/2021# And #1/31/2021#", "InvoiceDate = #1/1/2021#"}) {
        const QString plan = rows(file,
                                  QStringLiteral("EXPLAIN QUERY PLAN Select InvoiceId From Invoice Where ")
                                      + translateAccessQuery(QString::fromLatin1(where)))
                                 .join(QLatin1Char('\n'));
        EXPECT_TRUE(plan.contains(QLatin1String("INDEX IFK_InvoiceDate (InvoiceDate>? AND InvoiceDate<?)")))
            << where << "\n"
            << plan.toStdString();
    }
}

// The statement of the alteration that changed the wrong customers, and a
// row found again by its date to be changed, in a table without a key.
TEST_F(DateComparison, StatementsAndRowsFindTheirDates)
{
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Loja"));
    // January invoices 2 to 6 and 8 belong to customers 1, 2, 3 and 4; customer 5 has only
    // invoices 1 and 7, outside the range.
    q.SetSQL(QStringLiteral("Update Customer Set Vip = True Where CustomerId In (Select CustomerId From Invoice "
                            "Where InvoiceDate >= #1/1/2021# And InvoiceDate < #2/1/2021#)"));
    q.ExecSQL();
    EXPECT_EQ(rows(file, QStringLiteral("Select CustomerId From Customer Where Vip = 1")),
              QStringList({"1", "2", "3", "4"}));

    // Log has no key, and its two dates are written in different forms.
    run(file,
        {QStringLiteral("CREATE TABLE Log (Quando DATETIME, Texto NVARCHAR(20))"),
         QStringLiteral("INSERT INTO Log VALUES ('2021-01-01T08:00:00', 'velho'), ('2021-01-01 09:00:00', 'novo')")});
    TQuery log;
    log.SetDatabaseName(QStringLiteral("Loja"));
    log.SetRequestLive(true);
    log.SetSQL(QStringLiteral("Select * From Log Order By Texto"));
    log.Open();
    // Each post must find its row by the old values, date included, in whatever form it is stored;
    // both rows keep their form, as the final check shows.
    for (log.First(); !log.Eof(); log.Next()) {
        log.Edit();
        log.FieldByName(QStringLiteral("Texto"))
            ->SetAsString(log.FieldByName(QStringLiteral("Texto"))->AsString() + "!");
        log.Post();
    }
    // Rows the program writes take SQLite's form; the others keep theirs.
    log.Insert();
    // A date the program writes is stored with a blank between day and time.
    log.FieldByName(QStringLiteral("Quando"))->SetAsDateTime(at(2021, 1, 2, 7, 5));
    log.Post();
    EXPECT_EQ(rows(file, QStringLiteral("Select Quando, Texto From Log Order By rowid")),
              QStringList({"2021-01-01T08:00:00|velho!", "2021-01-01 09:00:00|novo!", "2021-01-02 07:05:00|"}));
}

} // namespace
} // namespace orvo::test
