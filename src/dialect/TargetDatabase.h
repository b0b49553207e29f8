#pragma once

#include "dialect/SqliteFile.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace orvo::db {

// A company's database opened directly, for the tools that work on one
// database without the engine's aliases: an SQLite file (SqliteFile) or a
// database on a PostgreSQL server named by its URI (ServerConnection.h),
// on a connection of its own, prepared for the Access dialect. The
// connection is closed and removed with the object.
class TargetDatabase {
public:
    // ReadOnly on a server makes the session's transactions read-only.
    // Throws EngineError when the database cannot be opened.
    TargetDatabase(const QString &fileOrUri, SqliteFile::Mode mode);
    ~TargetDatabase();
    TargetDatabase(const TargetDatabase &) = delete;
    TargetDatabase &operator=(const TargetDatabase &) = delete;

    QSqlDatabase &db();

private:
    std::unique_ptr<SqliteFile> m_file;
    QString m_connection;
    QSqlDatabase m_db;
};

} // namespace orvo::db
