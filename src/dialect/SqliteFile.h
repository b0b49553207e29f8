#pragma once

#include <QSqlDatabase>
#include <QString>

namespace orvo::db {

// An SQLite database file opened directly on a connection of its own and
// prepared for the dialect (prepareSqliteConnection), for the tools that
// work on one file without the engine's aliases. The connection is closed
// and removed with the object. A missing file is refused, never created.
class SqliteFile {
public:
    enum Mode { ReadWrite, ReadOnly };

    // Throws EngineError when the file does not exist or is no database.
    SqliteFile(const QString &path, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    QSqlDatabase &db() { return m_db; }

private:
    QString m_connection;
    QSqlDatabase m_db;
};

} // namespace orvo::db
