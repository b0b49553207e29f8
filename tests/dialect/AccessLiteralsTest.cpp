/*
 * Checks translateAccessLiterals, which rewrites Access #date# literals for SQLite. A literal
 * compared with a column is expected to become a text range on the stored form, followed by a
 * julianday comparison of instants. Anywhere else it becomes the quoted text 'yyyy-MM-dd
 * hh:mm:ss'. Impossible dates, literals inside quotes, brackets or comments, and a lone # stay as
 * written.
 */
#include "dialect/AccessLiterals.h"

#include <gtest/gtest.h>

using orvo::db::translateAccessLiterals;

namespace {

TEST(AccessLiterals, DateLiteralsBecomeComparisonsOfInstantsOrStoredText)
{
    struct Case {
        const char *text;
        const char *translated;
    };
    // For "D < #1/2/2024#" the text bound is '2024-01-03', the following day, so every stored form
    // of the 2nd passes on to the julianday test that decides. An equality gets both a lower and
    // an upper day bound. "<>" and IN get only the julianday form. "#1/1/2024#<=D" is turned
    // around to "D >= ...". A time alone takes the date 1899-12-30, and the year 99 becomes 1999.
    const Case cases[] = {
        // Compared with a column: a range on the text, for the index, and
        // the instants compared.
        {"Select * From T Where D >= #1/31/2024#",
         "Select * From T Where (D >= '2024-01-31' AND julianday(D) >= julianday('2024-01-31 00:00:00'))"},
        {"Select * From T Where A = :d1 And D < #1/2/2024# And B = ?",
         "Select * From T Where A = :d1 And (D < '2024-01-03' AND julianday(D) < julianday('2024-01-02 00:00:00')) "
         "And B = ?"},
        {"Select * From T Where [a b].D=#2024-01-31 10:30:05#",
         "Select * From T Where ([a b].D >= '2024-01-31' AND [a b].D < '2024-02-01' AND julianday([a b].D) = "
         "julianday('2024-01-31 10:30:05'))"},
        {"Delete From T Where #1/1/2024#<=D Or D<>#1/1/2024#",
         "Delete From T Where (D >= '2024-01-01' AND julianday(D) >= julianday('2024-01-01 00:00:00')) Or "
         "(julianday(D) <> julianday('2024-01-01 00:00:00'))"},
        {"Select * From T Where D Not Between #1/1/2024# And #1/31/2024#",
         "Select * From T Where NOT (D >= '2024-01-01' AND D < '2024-02-01' AND julianday(D) BETWEEN "
         "julianday('2024-01-01 00:00:00') AND julianday('2024-01-31 00:00:00'))"},
        {"Select * From T Where D In (#1/1/2024#,#1/2/2024#)",
         "Select * From T Where (julianday(D) IN (julianday('2024-01-01 00:00:00'), julianday('2024-01-02 "
         "00:00:00')))"},
        // Anywhere else: the stored text.
        {"Update T Set D = #2024-01-31 10:30:05#, E = #1/1/2024# Where F = 1",
         "Update T Set D = '2024-01-31 10:30:05', E = '2024-01-01 00:00:00' Where F = 1"},
        {"Update T Set D = #12/1/99 11:15 PM#", "Update T Set D = '1999-12-01 23:15:00'"},
        {"Insert Into T Values (#8:05 am#)", "Insert Into T Values ('1899-12-30 08:05:00')"},
        {"Select * From T Where D + 1 > #1/1/2024# Or D > #1/1/2024# + 1 Or D Like #1/1/2024#",
         "Select * From T Where D + 1 > '2024-01-01 00:00:00' Or D > '2024-01-01 00:00:00' + 1 Or D Like "
         "'2024-01-01 00:00:00'"},
        {"Update T Set D = #2/30/2024#", "Update T Set D = #2/30/2024#"},
        {"Select '#1/1/2024#', [#1/1/2024#] From T -- #1/1/2024#",
         "Select '#1/1/2024#', [#1/1/2024#] From T -- #1/1/2024#"},
        {"Select 1 # 2", "Select 1 # 2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(translateAccessLiterals(QString::fromUtf8(c.text)), QString::fromUtf8(c.translated)) << c.text;
}

} // namespace
