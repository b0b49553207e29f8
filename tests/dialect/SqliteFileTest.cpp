/*
 * Checks that `SqliteFile` opens only files that already exist and are usable as databases. It
 * throws `EngineError` for a missing path, for a text file and for a directory, and it creates
 * nothing when it refuses. An existing empty file opens read-write and can take a table, and a
 * later read-only open sees that table but refuses changes to it.
 */
#include "dialect/SqliteFile.h"
#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvo::db;

namespace {

// A missing file is refused, never created empty (a mistyped name would
// otherwise give a fresh database that takes every Create Table).
TEST(SqliteFile, OpensOnlyExistingDatabases)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("faltante.sqlite"));
    try {
        // Opening a missing path has to throw, so reaching the next statement is a failure.
        SqliteFile file(missing, SqliteFile::ReadWrite);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("O banco de dados %1 não existe.").arg(missing));
    }
    // The refusal left no file behind.
    EXPECT_FALSE(QFile::exists(missing));

    const QString junk = dir.filePath(QStringLiteral("lixo.sqlite"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto não é um banco de dados, só texto comprido o bastante para não ser vazio");
    f.close();
    // A non-empty file that is not a database is refused even for reading.
    EXPECT_THROW(SqliteFile(junk, SqliteFile::ReadOnly), EngineError);
    // A directory path is refused as well.
    EXPECT_THROW(SqliteFile(dir.path(), SqliteFile::ReadOnly), EngineError);

    const QString empty = dir.filePath(QStringLiteral("vazio.sqlite"));
    // The empty file exists, so it counts as a database that has no tables yet.
    QFile(empty).open(QIODevice::WriteOnly);
    {
        SqliteFile file(empty, SqliteFile::ReadWrite);
        executeAccessStatement(file.db(), QStringLiteral("Create Table T (A  Long)"));
    }
    // The inner block has closed the read-write file before it is opened again read-only.
    SqliteFile readOnly(empty, SqliteFile::ReadOnly);
    EXPECT_EQ(userTables(readOnly.db()), QStringList{QStringLiteral("T")});
    // A change through the read-only handle throws instead of being applied.
    EXPECT_THROW(executeAccessStatement(readOnly.db(), QStringLiteral("Drop Table T")), EngineError);
}

} // namespace
