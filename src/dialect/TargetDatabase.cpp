/*
 * Opens an SQLite file through SqliteFile or a server database on its own registered connection;
 * db() returns whichever was opened, and only the server connection is unregistered on
 * destruction.
 */
#include "dialect/TargetDatabase.h"

#include "dialect/EngineError.h"
#include "dialect/ServerConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace orvo::db {

TargetDatabase::TargetDatabase(const QString &fileOrUri, SqliteFile::Mode mode)
{
    if (!isServerUri(fileOrUri)) {
        m_file = std::make_unique<SqliteFile>(fileOrUri, mode);
        return;
    }
    // A UUID keeps the name unique in Qt's process-wide connection registry.
    m_connection = QStringLiteral("orvo-server-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db = openServerConnection(m_connection, fileOrUri);
    if (mode == SqliteFile::ReadOnly) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SET default_transaction_read_only = on"))) {
            const QString why = q.lastError().text();
            q.finish();
            m_db.close();
            // The handle copy is dropped before removeDatabase so that the connection is no longer
            // in use when it is removed.
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            throw EngineError(why);
        }
    }
}

TargetDatabase::~TargetDatabase()
{
    if (m_file)
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase &TargetDatabase::db()
{
    return m_file ? m_file->db() : m_db;
}

} // namespace orvo::db
