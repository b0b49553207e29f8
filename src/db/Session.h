#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>

namespace orvo::db {

class TDatabase;

// Configuration modes of a session: which aliases it reads and where new
// ones go. Persistent aliases live in the engine configuration file; session
// aliases only in the session's memory; virtual means both.
enum TConfigModeFlag { cfmVirtual = 1, cfmPersistent = 2, cfmSession = 4 };
using TConfigMode = int;

// A named group of databases. The default session is Session(); the program
// makes its own (for example "BaseDestino"). Deactivating a session closes
// every database of it (and so every dataset on them) and drops the SQLite
// connections it kept for reuse.
//
// Databases keep their SQLite connection for reuse after closing: a closed
// database's connection waits in its session, keyed by file, and the next
// open of that file takes it back without opening the file again. The kept
// connection is dropped when the session is deactivated, when an alias that
// names the file is re-pointed or deleted, and when the file at that path is
// no longer the one opened (replaced or removed).
class TSession : public QObject {
    Q_OBJECT
public:
    explicit TSession(QObject *parent = nullptr);
    ~TSession() override;

    QString SessionName() const { return m_name; }
    void SetSessionName(const QString &name);
    bool Active() const { return m_active; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TConfigMode ConfigMode() const { return m_configMode; }
    void SetConfigMode(TConfigMode mode) { m_configMode = mode; }

    // Aliases.
    bool IsAlias(const QString &name) const;
    QString GetAliasDriverName(const QString &name) const;
    void GetAliasParams(const QString &name, QStringList &list) const;
    QStringList GetAliasParams(const QString &name) const;
    QStringList GetAliasNames() const;
    void AddAlias(const QString &name, const QString &driver, const QStringList &params);
    void DeleteAlias(const QString &name);
    // Alias changes reach the configuration file at once; this makes sure
    // the file exists.
    void SaveConfigFile();
    // The driver and parameters of an alias whatever the configuration mode
    // (session aliases first); false when there is no such alias.
    bool resolveAlias(const QString &name, QString *driver, QStringList *params) const;

    // Databases whose SessionName names this session.
    QList<TDatabase *> Databases() const;
    TDatabase *FindDatabase(const QString &name) const;
    // The database of that name, opened; with none of that name, a temporary
    // database on the alias of that name. Throws EngineError.
    TDatabase *OpenDatabase(const QString &name);
    void CloseDatabase(TDatabase *database);
    // The session a name refers to (empty: the default session); null when
    // there is none.
    static TSession *Find(const QString &name);
    // Drops connections kept for a file in every session.
    static void dropKeptConnections(const QString &file);

    // Connections (used by TDatabase).
    QString acquireConnection(const QString &file);
    void releaseConnection(const QString &connectionName);
    int keptConnectionCount() const;

private:
    struct Pooled {
        QString file;
        QString connection;
        int users = 0;
        quint64 device = 0;
        quint64 inode = 0;
    };
    void dropIdle(const QString &file);

    QString m_name;
    bool m_active = false;
    TConfigMode m_configMode = cfmPersistent;
    QList<Pooled> m_pool;
    // Aliases kept in the session only (cfmSession).
    QList<QPair<QString, QStringList>> m_sessionAliases; // name, [driver, params...]
};

// The default session, named "Default".
TSession &Session();

} // namespace orvo::db
