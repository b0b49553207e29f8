/*
 * Keeps a process-wide list of every TDatabase and opens each one on a connection taken from its
 * session. Open resolves the target, from the alias's parameters or from DriverName and Params, to
 * either a PostgreSQL URI or an absolute SQLite file path, then acquires a named connection for
 * it. Close first closes the datasets registered on it and then releases that connection. Datasets
 * are held as QPointers, so destroyed ones drop out, and a temporary database closes when its last
 * dataset unregisters. The transaction calls pass the current connection to the dialect helpers.
 */
#include "db/Database.h"

#include "db/DataSet.h"
#include "db/EngineConfig.h"
#include "db/Session.h"
#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"
#include "dialect/ServerConnection.h"

#include <QFileInfo>
#include <QMutex>
#include <QThread>

namespace orvo::db {

namespace {

// Every database of the process. Worker threads make data modules of their
// own, so the list is shared between threads and read under its lock.
QList<TDatabase *> &registry()
{
    static QList<TDatabase *> list;
    return list;
}

QMutex &registryLock()
{
    static QMutex lock;
    return lock;
}

// Returns the trimmed value of the first "KEY=value" line whose trimmed key matches without case.
// For example, " database name = /x.db" gives "/x.db" for "DATABASE NAME". Lines with no '=' or
// starting with '=' are skipped, and an empty string comes back when nothing matches.
QString paramValue(const QStringList &params, const QString &key)
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

} // namespace

QList<TDatabase *> allDatabases()
{
    const QMutexLocker locked(&registryLock());
    // Returns a copy, so callers can walk the list after the lock is released.
    return registry();
}

QList<TDatabase *> threadDatabases()
{
    const QMutexLocker locked(&registryLock());
    QList<TDatabase *> own;
    // Keeps only databases whose thread affinity is the caller's thread.
    for (TDatabase *db : registry())
        if (db->thread() == QThread::currentThread())
            own << db;
    return own;
}

TDatabase::TDatabase(QObject *parent) : QObject(parent)
{
    const QMutexLocker locked(&registryLock());
    registry().append(this);
}

TDatabase::~TDatabase()
{
    Close();
    const QMutexLocker locked(&registryLock());
    registry().removeAll(this);
}

void TDatabase::checkClosed(const char *what) const
{
    // Only a real change of value gets here, because each setter returns early on an equal value;
    // setting the same name on an open database does not throw.
    if (m_connected)
        throw EngineError(QStringLiteral("%1: não é possível mudar %2 com o banco de dados aberto")
                              .arg(m_databaseName, QLatin1String(what)));
}

void TDatabase::SetDatabaseName(const QString &name)
{
    if (name == m_databaseName)
        return;
    checkClosed("DatabaseName");
    m_databaseName = name;
}

void TDatabase::SetAliasName(const QString &name)
{
    if (name == m_aliasName)
        return;
    checkClosed("AliasName");
    m_aliasName = name;
}

void TDatabase::SetDriverName(const QString &name)
{
    if (name == m_driverName)
        return;
    checkClosed("DriverName");
    m_driverName = name;
}

void TDatabase::SetSessionName(const QString &name)
{
    if (name == m_sessionName)
        return;
    checkClosed("SessionName");
    m_sessionName = name;
}

TSession &TDatabase::session() const
{
    TSession *s = TSession::Find(m_sessionName);
    if (!s)
        throw EngineError(QStringLiteral("A sessão \"%1\" não existe").arg(m_sessionName));
    return *s;
}

QString TDatabase::resolveFile() const
{
    QString driver;
    QString file;
    QString what;
    // An alias takes precedence over DriverName; with neither set, resolving fails.
    if (!m_aliasName.isEmpty()) {
        QStringList params;
        if (!session().resolveAlias(m_aliasName, &driver, &params))
            throw EngineError(QStringLiteral("O alias \"%1\" não existe").arg(m_aliasName));
        file = paramValue(params, engineConfig::DatabaseNameParam);
        what = QStringLiteral("do alias \"%1\"").arg(m_aliasName);
    } else if (!m_driverName.isEmpty()) {
        driver = m_driverName;
        file = paramValue(m_params, engineConfig::DatabaseNameParam);
        what = QStringLiteral("de %1").arg(m_databaseName);
    } else {
        throw EngineError(QStringLiteral("O banco de dados \"%1\" não tem alias").arg(m_databaseName));
    }
    // A database on a PostgreSQL server: the alias (of the server kind, or
    // an Access alias re-pointed at a company on a server) holds its URI.
    const bool serverKind = driver.compare(engineConfig::PostgresDriver, Qt::CaseInsensitive) == 0;
    // A server URI is accepted for both the PostgreSQL and the Access driver. Otherwise PostgreSQL
    // fails, any other driver is refused, and an Access file must name an existing regular file,
    // which comes back as an absolute path.
    if (isServerUri(file) && (serverKind || driver.compare(engineConfig::AccessDriver, Qt::CaseInsensitive) == 0))
        return file.trimmed();
    if (serverKind)
        throw EngineError(QStringLiteral("O banco de dados %1 deve ser um endereço postgresql://servidor/banco; está "
                                         "\"%2\"")
                              .arg(what, file));
    if (driver.compare(engineConfig::AccessDriver, Qt::CaseInsensitive) != 0)
        throw EngineError(QStringLiteral("O tipo de banco de dados %1 %2 não está disponível nesta versão")
                              .arg(driver.isEmpty() ? QStringLiteral("(sem driver)") : driver, what));
    if (file.isEmpty())
        throw EngineError(QStringLiteral("Não foi indicado o arquivo do banco de dados %1").arg(what));
    if (!QFileInfo(file).isFile())
        throw EngineError(QStringLiteral("O banco de dados \"%1\" não foi encontrado").arg(file));
    return QFileInfo(file).absoluteFilePath();
}

void TDatabase::Open()
{
    if (m_connected)
        return;
    if (m_databaseName.isEmpty())
        throw EngineError(QStringLiteral("O banco de dados não tem nome (DatabaseName)"));
    TSession &s = session();
    // A non-temporary database cannot open under a name (compared without case) that another open
    // non-temporary database of the same session already uses; temporary databases are exempt on
    // either side.
    for (TDatabase *other : s.Databases())
        if (other != this && other->m_connected && !other->m_temporary && !m_temporary
            && other->m_databaseName.compare(m_databaseName, Qt::CaseInsensitive) == 0)
            throw EngineError(
                QStringLiteral("Já existe um banco de dados aberto com o nome \"%1\"").arg(m_databaseName));
    // Resolving and acquiring may throw before any member is set, so a failed Open leaves the
    // database closed.
    const QString file = resolveFile();
    m_connectionName = s.acquireConnection(file);
    m_session = &s;
    m_fileName = file;
    m_connected = true;
    // AfterConnect runs once the database already counts as connected, so it can call
    // connection(); if it throws, the database stays open.
    if (AfterConnect)
        AfterConnect(*this);
}

void TDatabase::Close()
{
    if (!m_connected || m_closing)
        return;
    // While set, nested calls to Close return at once, and unregisterDataSet does not start a
    // second Close as datasets close.
    m_closing = true;
    try {
        if (BeforeDisconnect)
            BeforeDisconnect(*this);
        CloseDataSets();
    } catch (...) {
        m_closing = false;
        throw;
    }
    if (m_session)
        m_session->releaseConnection(m_connectionName);
    m_connectionName.clear();
    m_fileName.clear();
    m_connected = false;
    m_closing = false;
}

void TDatabase::SetConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

void TDatabase::CloseDataSets()
{
    // Walks a copy because closing datasets may change m_dataSets. Null pointers are destroyed
    // datasets: they are skipped here and pruned afterwards.
    const QList<QPointer<TDataSet>> dataSets = m_dataSets;
    for (const QPointer<TDataSet> &ds : dataSets)
        if (ds)
            ds->Close();
    m_dataSets.removeAll(nullptr);
}

int TDatabase::DataSetCount() const
{
    int count = 0;
    for (const QPointer<TDataSet> &ds : m_dataSets)
        if (ds)
            ++count;
    return count;
}

TDataSet *TDatabase::DataSets(int index) const
{
    // Counts only live datasets, matching DataSetCount. For example, with {A, null, B}, index 1
    // gives B.
    int i = 0;
    for (const QPointer<TDataSet> &ds : m_dataSets)
        if (ds && i++ == index)
            return ds;
    return nullptr;
}

QSqlDatabase TDatabase::connection() const
{
    if (!m_connected)
        throw EngineError(QStringLiteral("O banco de dados \"%1\" não está aberto").arg(m_databaseName));
    // The false argument only looks the connection up by name; it does not open it.
    return QSqlDatabase::database(m_connectionName, false);
}

void TDatabase::Execute(const QString &statement)
{
    QSqlDatabase db = connection();
    executeAccessStatement(db, statement);
}

void TDatabase::StartTransaction(ChangeKind kind)
{
    QSqlDatabase db = connection();
    beginChange(db, kind);
}

void TDatabase::Commit()
{
    QSqlDatabase db = connection();
    commitChange(db);
}

void TDatabase::Rollback()
{
    // On a closed database Rollback does nothing, whereas Commit throws through connection().
    if (!m_connected)
        return;
    QSqlDatabase db = connection();
    rollbackChange(db);
}

bool TDatabase::InTransaction() const
{
    if (!m_connected)
        return false;
    QSqlDatabase db = connection();
    return changeInProgress(db);
}

void TDatabase::registerDataSet(TDataSet *dataSet)
{
    if (!m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void TDatabase::unregisterDataSet(TDataSet *dataSet)
{
    m_dataSets.removeAll(dataSet);
    m_dataSets.removeAll(nullptr);
    // A database made for a dataset that named an alias closes with its last
    // dataset; its connection stays kept for the next open.
    if (m_temporary && !m_closing && m_dataSets.isEmpty())
        Close();
}

} // namespace orvo::db
