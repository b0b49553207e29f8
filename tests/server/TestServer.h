#pragma once

#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

namespace orvo::test {

// The throwaway PostgreSQL cluster that ctest starts before these tests
// (pg-test-cluster.sh): its socket folder, or why there is none.
QString testServerFolder();
// Empty when the server answers; otherwise the reason, for GTEST_SKIP.
QString testServerAbsence();
// A new, empty database on the test server and its URI.
QString newServerDatabase();

} // namespace orvo::test

// Skips the test, saying why, when the server programs are not installed.
// A server that should be there but does not answer fails the test.
#define ORVO_REQUIRE_TEST_SERVER()                                                                                     \
    do {                                                                                                               \
        const QString why = ::orvo::test::testServerAbsence();                                                         \
        if (why.startsWith(QLatin1String("skip:")))                                                                    \
            GTEST_SKIP() << why.mid(5).toStdString();                                                                  \
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();                                                               \
    } while (false)
