#include "dialect/AccessLiterals.h"

#include <gtest/gtest.h>

using orvo::db::translateAccessLiterals;

namespace {

TEST(AccessLiterals, DateLiteralsBecomeStoredDateTimes)
{
    struct Case {
        const char *text;
        const char *translated;
    };
    const Case cases[] = {
        {"Select * From T Where D >= #1/31/2024#", "Select * From T Where D >= '2024-01-31T00:00:00'"},
        {"Update T Set D = #2024-01-31 10:30:05#", "Update T Set D = '2024-01-31T10:30:05'"},
        {"Update T Set D = #12/1/99 11:15 PM#", "Update T Set D = '1999-12-01T23:15:00'"},
        {"Update T Set H = #8:05 am#", "Update T Set H = '1899-12-30T08:05:00'"},
        {"Update T Set D = #2/30/2024#", "Update T Set D = #2/30/2024#"},
        {"Select '#1/1/2024#', [#1/1/2024#] From T -- #1/1/2024#", "Select '#1/1/2024#', [#1/1/2024#] From T -- #1/1/2024#"},
        {"Select * From T Where A = :d1 And D < #1/2/2024# And B = ?", "Select * From T Where A = :d1 And D < '2024-01-02T00:00:00' And B = ?"},
        {"Select 1 # 2", "Select 1 # 2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(translateAccessLiterals(QString::fromUtf8(c.text)), QString::fromUtf8(c.translated)) << c.text;
}

} // namespace
