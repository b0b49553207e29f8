#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvo::test {

// A fresh SQLite file in a temporary folder, open on a connection prepared
// by the dialect, as the engine opens its databases.
class DialectDatabase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements through the dialect, failing the test on an error.
    void exec(const QStringList &statements);
    void exec(const QString &statement) { exec(QStringList{statement}); }

    // Runs a statement that must be refused; checks that the database is
    // exactly as it was and returns the message.
    QString refused(const QString &statement);

    // The rows of a query run directly on SQLite, each row's values joined
    // with "|" (NULL as "NULL").
    QStringList query(const QString &sql);

    // Whether SQLite itself runs the statement (used to try constraints).
    bool sqliteAccepts(const QString &sql);

    // Everything a database holds: its schema and every table's rows.
    static QString snapshot(QSqlDatabase &db);

    QTemporaryDir m_dir;
    QString m_path;
    QSqlDatabase m_db;
};

} // namespace orvo::test
