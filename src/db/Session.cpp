/*
 * Keeps a mutex-guarded registry of every TSession in the process and filters it by thread
 * affinity, so each thread sees only the sessions living on it. A session resolves aliases from
 * its in-memory list, from engineConfig, or from both, depending on its configuration-mode bits.
 * OpenDatabase either finds a database or builds a temporary one on an alias. acquireConnection
 * pools Qt SQL connections with a user count. Server URIs are keyed by URI. Files are keyed by
 * absolute path plus device and inode, which reveals a file replaced at the same path. dropIdle
 * closes and removes pooled entries with no users; deactivation, alias changes and replaced files
 * trigger it.
 */
#include "db/Session.h"

#include "db/Database.h"
#include "db/EngineConfig.h"
#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"
#include "dialect/ServerConnection.h"

#include <QFileInfo>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <sys/stat.h>

namespace orvo::db {

namespace {

// Every named session of the process, read under its lock. A thread finds
// only the sessions made on it: a worker's data module has sessions of the
// same names as the window thread's, each with its own connections.
QList<TSession *> &sessionRegistry()
{
    // A function-local static is built on its first call, so registering works in any order of
    // static construction.
    static QList<TSession *> list;
    return list;
}

QMutex &sessionLock()
{
    static QMutex lock;
    return lock;
}

// The matches are copied under the lock, so callers iterate and call into sessions without holding
// it. A session moved with moveToThread counts for its new thread.
QList<TSession *> threadSessions()
{
    const QMutexLocker locked(&sessionLock());
    QList<TSession *> own;
    for (TSession *s : sessionRegistry())
        if (s->thread() == QThread::currentThread())
            own << s;
    return own;
}

const QString kDefaultName = QStringLiteral("Default");

// The device and inode of whatever is at the path now. It returns false when stat fails, for
// example on a missing file, and then leaves both outputs untouched.
bool fileIdentity(const QString &file, quint64 *device, quint64 *inode)
{
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    *device = quint64(st.st_dev);
    *inode = quint64(st.st_ino);
    return true;
}

// A file's absolute path; a server database's URI as it is written.
QString absoluteFile(const QString &file)
{
    if (isServerUri(file))
        return file.trimmed();
    // An empty name stays empty, which dropKeptConnections relies on to do nothing. A relative
    // path is resolved against the current working directory.
    return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
}

} // namespace

TSession &Session()
{
    // Lives until the program ends; its connections go with the process.
    static TSession *session = [] {
        auto *s = new TSession;
        s->SetSessionName(kDefaultName);
        return s;
    }();
    return *session;
}

// Every session is registered, named or not. An unnamed session is never returned by Find, because
// Find maps an empty name to the default session.
TSession::TSession(QObject *parent) : QObject(parent)
{
    const QMutexLocker locked(&sessionLock());
    sessionRegistry().append(this);
}

TSession::~TSession()
{
    // This must run before leaving the registry. Databases() resolves each database's SessionName
    // through Find, which searches the registry, so once the session is removed it would find no
    // databases to close.
    SetActive(false);
    const QMutexLocker locked(&sessionLock());
    sessionRegistry().removeAll(this);
}

void TSession::SetSessionName(const QString &name)
{
    // Renaming moves no database. Databases() matches names at call time, so databases still
    // naming the old name stop belonging to this session.
    m_name = name;
}

TSession *TSession::Find(const QString &name)
{
    // Empty and "Default" in any case always give the default session. A thread's own session
    // created with that name is therefore never returned here.
    if (name.isEmpty() || name.compare(kDefaultName, Qt::CaseInsensitive) == 0)
        return &Session();
    // The first match in registration order wins; a later session of the same name on this thread
    // is shadowed.
    for (TSession *s : threadSessions())
        if (s->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

void TSession::SetActive(bool active)
{
    // Activating only sets the flag. Connections open lazily in acquireConnection, which also sets
    // it.
    if (active) {
        m_active = true;
        return;
    }
    // Every database is closed before any temporary one is deleted. dropIdle with an empty file
    // then drops every pooled entry whose user count is zero; entries still counted as used stay.
    const QList<TDatabase *> databases = Databases();
    for (TDatabase *db : databases)
        db->Close();
    for (TDatabase *db : databases)
        if (db->Temporary())
            delete db;
    dropIdle(QString());
    m_active = false;
}

// ---- aliases ----------------------------------------------------------------

bool TSession::IsAlias(const QString &name) const
{
    // The session list counts only in session or virtual mode, and the configuration file only in
    // persistent or virtual mode. With the default cfmPersistent, only the file is consulted; with
    // mode 0, nothing is an alias.
    if ((m_configMode & (cfmSession | cfmVirtual)))
        for (const auto &a : m_sessionAliases)
            if (a.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    if ((m_configMode & (cfmPersistent | cfmVirtual)) && engineConfig::isAlias(name))
        return true;
    return false;
}

QString TSession::GetAliasDriverName(const QString &name) const
{
    // Each session entry stores the driver at index 0 of its list and the parameters after it.
    // value(0) yields an empty string for an empty list.
    for (const auto &a : m_sessionAliases)
        if ((m_configMode & (cfmSession | cfmVirtual)) && a.first.compare(name, Qt::CaseInsensitive) == 0)
            return a.second.value(0);
    if (!(m_configMode & (cfmPersistent | cfmVirtual)) || !engineConfig::isAlias(name))
        throw EngineError(QStringLiteral("O alias \"%1\" não existe").arg(name));
    return engineConfig::driverName(name);
}

// Any exception propagates from the other overload before the assignment, so 'list' keeps its old
// contents.
void TSession::GetAliasParams(const QString &name, QStringList &list) const
{
    list = GetAliasParams(name);
}

QStringList TSession::GetAliasParams(const QString &name) const
{
    for (const auto &a : m_sessionAliases)
        if ((m_configMode & (cfmSession | cfmVirtual)) && a.first.compare(name, Qt::CaseInsensitive) == 0)
            return a.second.mid(1);
    if (!(m_configMode & (cfmPersistent | cfmVirtual)) || !engineConfig::isAlias(name))
        throw EngineError(QStringLiteral("O alias \"%1\" não existe").arg(name));
    return engineConfig::params(name);
}

QStringList TSession::GetAliasNames() const
{
    QStringList names;
    if (m_configMode & (cfmPersistent | cfmVirtual))
        names = engineConfig::aliasNames();
    if (m_configMode & (cfmSession | cfmVirtual))
        for (const auto &a : m_sessionAliases)
            names << a.first;
    return names;
}

void TSession::AddAlias(const QString &name, const QString &driver, const QStringList &params)
{
    // The engine lists Paradox aliases under its standard driver.
    const QString stored =
        driver.compare(QLatin1String("PARADOX"), Qt::CaseInsensitive) == 0 ? QStringLiteral("STANDARD") : driver;
    // Only outside persistent mode does this code itself check the name and look for duplicates.
    // cfmVirtual alone stores into the session list, and in that mode IsAlias also counts the
    // configuration file's aliases as duplicates.
    if (m_configMode & cfmPersistent) {
        engineConfig::addAlias(name, stored, params);
    } else {
        if (!engineConfig::isValidAliasName(name))
            throw EngineError(QStringLiteral("Nome de alias inválido: \"%1\"").arg(name));
        if (IsAlias(name))
            throw EngineError(QStringLiteral("O alias \"%1\" já existe").arg(name));
        m_sessionAliases.append({name, QStringList{stored} + params});
    }
    // Each "DatabaseName=..." line, with its key trimmed and compared without case, drops idle
    // connections kept for the text after the first '='. The next open of that file then starts
    // anew.
    for (const QString &line : params)
        if (line.section(QLatin1Char('='), 0, 0).trimmed().compare(engineConfig::DatabaseNameParam, Qt::CaseInsensitive)
            == 0)
            dropKeptConnections(line.section(QLatin1Char('='), 1));
    m_active = true;
}

void TSession::DeleteAlias(const QString &name)
{
    // Session entries are searched first; only the first match is removed, and the method returns.
    // A persistent alias of the same name is left in place.
    for (qsizetype i = 0; i < m_sessionAliases.size(); ++i) {
        if ((m_configMode & (cfmSession | cfmVirtual))
            && m_sessionAliases[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            for (const QString &line : m_sessionAliases[i].second)
                if (line.startsWith(engineConfig::DatabaseNameParam + QLatin1Char('='), Qt::CaseInsensitive))
                    dropKeptConnections(line.section(QLatin1Char('='), 1));
            m_sessionAliases.removeAt(i);
            return;
        }
    }
    if (!(m_configMode & (cfmPersistent | cfmVirtual)))
        throw EngineError(QStringLiteral("O alias \"%1\" não existe").arg(name));
    // The file is read before deleteAlias, because the alias's parameters can no longer be read
    // once it is gone.
    const QString file = engineConfig::param(name, engineConfig::DatabaseNameParam);
    engineConfig::deleteAlias(name);
    dropKeptConnections(file);
}

// Unlike the public alias methods, this ignores the configuration mode: session entries first,
// then the configuration file.
bool TSession::resolveAlias(const QString &name, QString *driver, QStringList *params) const
{
    for (const auto &a : m_sessionAliases)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) {
            *driver = a.second.value(0);
            *params = a.second.mid(1);
            return true;
        }
    if (!engineConfig::isAlias(name))
        return false;
    *driver = engineConfig::driverName(name);
    *params = engineConfig::params(name);
    return true;
}

void TSession::SaveConfigFile()
{
    engineConfig::ensureExists();
}

// ---- databases ----------------------------------------------------------------

QList<TDatabase *> TSession::Databases() const
{
    QList<TDatabase *> result;
    // Membership follows SessionName through Find. Names compare without case, and an empty name
    // belongs to the default session.
    for (TDatabase *db : threadDatabases())
        if (TSession::Find(db->SessionName()) == this)
            result << db;
    return result;
}

TDatabase *TSession::FindDatabase(const QString &name) const
{
    // A non-temporary database of that name is preferred. Failing one, the last temporary match is
    // returned, and null when nothing matches.
    TDatabase *temporary = nullptr;
    for (TDatabase *db : Databases()) {
        if (db->DatabaseName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!db->Temporary())
            return db;
        temporary = db;
    }
    return temporary;
}

TDatabase *TSession::OpenDatabase(const QString &name)
{
    if (name.isEmpty())
        throw EngineError(QStringLiteral("Não foi indicado o banco de dados (DatabaseName)"));
    TDatabase *db = FindDatabase(name);
    if (!db) {
        // A dataset that names an alias reaches it through a database of
        // the session's own making.
        QString driver;
        QStringList params;
        if (!resolveAlias(name, &driver, &params))
            throw EngineError(QStringLiteral("O banco de dados ou alias \"%1\" não existe").arg(name));
        // m_temporary makes SetActive(false) delete this database once it is closed. Login
        // prompting is turned off because no user asked for this database.
        db = new TDatabase(this);
        db->m_temporary = true;
        db->SetSessionName(m_name);
        db->SetDatabaseName(name);
        db->SetAliasName(name);
        db->SetLoginPrompt(false);
    }
    db->Open();
    return db;
}

void TSession::CloseDatabase(TDatabase *database)
{
    if (database)
        database->Close();
}

// ---- kept connections ---------------------------------------------------------

QString TSession::acquireConnection(const QString &fileName)
{
    // A single counter across all sessions and threads gives names like orvo-db-1, orvo-db-2, so
    // no two registrations share a Qt connection name.
    const QString file = absoluteFile(fileName);
    // Connection names are unique across the threads that open them.
    static std::atomic<int> counter = 0;
    // A server entry is reused whatever its user count. Its device and inode stay 0.
    if (isServerUri(file)) {
        // A server database is kept by its URI; the server, not a file,
        // says whether it is still there.
        for (Pooled &p : m_pool)
            if (p.file == file) {
                ++p.users;
                return p.connection;
            }
        const QString name = QStringLiteral("orvo-db-%1").arg(++counter);
        openServerConnection(name, file);
        m_pool.append(Pooled{file, name, 1, 0, 0});
        m_active = true;
        return name;
    }
    quint64 device = 0, inode = 0;
    // The error names the path as the caller wrote it, not the absolute one.
    if (!fileIdentity(file, &device, &inode))
        throw EngineError(QStringLiteral("O banco de dados \"%1\" não foi encontrado").arg(fileName));
    for (qsizetype i = 0; i < m_pool.size(); ++i) {
        Pooled &p = m_pool[i];
        if (p.file != file)
            continue;
        // A match needs the same identity, or the entry must still be in use. If an entry with
        // users=0 was stored with inode 12 and stat now gives 40, the file was replaced; the entry
        // is dropped below and a fresh connection opened.
        if ((p.device == device && p.inode == inode) || p.users > 0) {
            ++p.users;
            return p.connection;
        }
    }
    dropIdle(file); // a connection to a file that has since been replaced

    const QString name = QStringLiteral("orvo-db-%1").arg(++counter);
    QString error;
    {
        // The inner scope destroys this handle before removeDatabase below; Qt warns about and
        // keeps a connection whose handles are still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            error = QStringLiteral("O driver SQLite do Qt não está disponível");
        } else {
            QUrl url = QUrl::fromLocalFile(file);
            // mode=rw opens the file read-write without creating it, and QSQLITE_OPEN_URI makes
            // the driver read the name as a URI. The busy timeout waits up to 5000 ms on a lock
            // instead of failing at once.
            url.setQuery(QStringLiteral("mode=rw"));
            db.setDatabaseName(url.toString(QUrl::FullyEncoded));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open()) {
                error = db.lastError().databaseText();
                if (error.isEmpty())
                    error = db.lastError().text();
            } else {
                prepareSqliteConnection(db);
                // SQLite reads the file lazily: a file that is no database
                // is only noticed by a first statement.
                QSqlQuery check(db);
                if (!check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                    error = check.lastError().databaseText();
                    if (error.isEmpty())
                        error = check.lastError().text();
                }
                // finish releases the statement, so the connection can be closed on error or
                // pooled afterwards.
                check.finish();
            }
            if (!error.isEmpty())
                db.close();
        }
    }
    if (!error.isEmpty()) {
        // The failed registration is removed, so no dangling connection name is left behind.
        QSqlDatabase::removeDatabase(name);
        throw EngineError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(fileName, error));
    }
    // The caller becomes the first user of the new entry.
    m_pool.append(Pooled{file, name, 1, device, inode});
    m_active = true;
    return name;
}

void TSession::releaseConnection(const QString &connectionName)
{
    // An unknown name is ignored, and a count never goes below zero. A released connection stays
    // pooled for reuse.
    for (Pooled &p : m_pool)
        if (p.connection == connectionName && p.users > 0)
            --p.users;
}

int TSession::keptConnectionCount() const
{
    return int(m_pool.size());
}

void TSession::dropIdle(const QString &file)
{
    // The loop walks backwards so removeAt never shifts an index yet to be visited. Pooled is
    // copied because its slot is removed.
    for (qsizetype i = m_pool.size() - 1; i >= 0; --i) {
        const Pooled p = m_pool[i];
        if (p.users > 0 || (!file.isEmpty() && p.file != file))
            continue;
        {
            // false fetches the handle without opening the connection.
            QSqlDatabase db = QSqlDatabase::database(p.connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(p.connection);
        m_pool.removeAt(i);
    }
}

void TSession::dropKeptConnections(const QString &file)
{
    // The path is trimmed before being made absolute, so it matches the keys acquireConnection
    // stored. An empty or blank name does nothing.
    const QString absolute = absoluteFile(file.trimmed());
    if (absolute.isEmpty())
        return;
    // Another thread's connections are its own to drop; a kept one whose
    // file was replaced is noticed when that thread opens the file again.
    for (TSession *s : threadSessions())
        s->dropIdle(absolute);
    // When the default session lives on this thread, it is also in threadSessions, so the second
    // call finds nothing idle left for that file.
    if (Session().thread() == QThread::currentThread())
        Session().dropIdle(absolute);
}

} // namespace orvo::db
