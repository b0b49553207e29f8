/*
 * Opens one SQLite file on a Qt connection of its own and removes that connection with the object.
 * The constructor checks the file, opens it, makes SQLite read it and prepares it for the dialect,
 * and it undoes the connection if any of these steps fails.
 */
#include "dialect/SqliteFile.h"

#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"
#include "dialect/SqliteSchema.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

namespace orvo::db {

SqliteFile::SqliteFile(const QString &path, Mode mode)
    : m_connection(QStringLiteral("orvo-file-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    const QFileInfo info(path);
    // The file must already exist, since opening read-write through SQLite would create a missing
    // one.
    if (!info.exists())
        throw EngineError(QStringLiteral("O banco de dados %1 não existe.").arg(path));
    if (!info.isFile())
        throw EngineError(QStringLiteral("%1 não é um arquivo de banco de dados.").arg(path));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw EngineError(QStringLiteral("O driver SQLite do Qt não está instalado."));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    if (mode == ReadOnly)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    try {
        if (!m_db.open())
            throw EngineError(sqlite::engineMessage(m_db.lastError()));
        // SQLite reads the file only when asked: a file that is no database
        // is found out here.
        sqlite::value(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        prepareSqliteConnection(m_db);
    } catch (const EngineError &e) {
        m_db.close();
        // The member is emptied before removeDatabase, so that no handle to the connection is
        // still alive when Qt removes it; the destructor keeps the same order.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw EngineError(QStringLiteral("%1: %2").arg(path, e.message()));
    }
}

SqliteFile::~SqliteFile()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

} // namespace orvo::db
