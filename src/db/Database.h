#pragma once

#include "dialect/ChangeTransaction.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

namespace orvo::db {

class TDataSet;
class TSession;

enum TTransIsolation { tiDirtyRead, tiReadCommitted, tiRepeatableRead };

// A connection to one database, reached by datasets through its
// DatabaseName. It connects to the alias AliasName of its session (or, with
// no alias, to the driver DriverName with the file in Params' "DATABASE
// NAME"). The file-database kind (MSACCESS) is an SQLite file; other kinds
// are refused with a message naming them. No login is ever asked.
//
// Closing a database closes every dataset on it. Closing and opening again is
// cheap: the SQLite connection is kept by the session for reuse (TSession).
class TDatabase : public QObject {
    Q_OBJECT
public:
    explicit TDatabase(QObject *parent = nullptr);
    ~TDatabase() override;

    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name);
    QString AliasName() const { return m_aliasName; }
    void SetAliasName(const QString &name);
    QString DriverName() const { return m_driverName; }
    void SetDriverName(const QString &name);
    QString SessionName() const { return m_sessionName; }
    void SetSessionName(const QString &name);
    QStringList &Params() { return m_params; }
    const QStringList &Params() const { return m_params; }
    void SetParams(const QStringList &params) { m_params = params; }
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool prompt) { m_loginPrompt = prompt; }
    TTransIsolation TransIsolation() const { return m_transIsolation; }
    void SetTransIsolation(TTransIsolation isolation) { m_transIsolation = isolation; }
    // Made by a session for a dataset that named an alias directly.
    bool Temporary() const { return m_temporary; }

    void Open();
    void Close();
    bool Connected() const { return m_connected; }
    void SetConnected(bool connected);
    void CloseDataSets();
    int DataSetCount() const;
    TDataSet *DataSets(int index) const;

    // The session named by SessionName (throws EngineError when none).
    TSession &session() const;
    // The database file while connected.
    QString FileName() const { return m_fileName; }
    // The SQLite connection; throws EngineError when not connected.
    QSqlDatabase connection() const;
    // Runs a statement that returns no rows (Access dialect).
    void Execute(const QString &statement);

    // The statements run from StartTransaction to Commit are one change, all
    // or nothing (ChangeTransaction.h); Rollback undoes them. The change
    // lives on the SQLite connection, which the session keeps while the
    // database is closed and opened again.
    void StartTransaction(ChangeKind kind = ChangeKind::Data);
    void Commit();
    void Rollback();
    bool InTransaction() const;

    std::function<void(TDatabase &)> AfterConnect, BeforeDisconnect;

private:
    friend class TSession;
    friend class TDBDataSet;
    void registerDataSet(TDataSet *dataSet);
    void unregisterDataSet(TDataSet *dataSet);
    void checkClosed(const char *what) const;
    QString resolveFile() const;

    QString m_databaseName;
    QString m_aliasName;
    QString m_driverName;
    QString m_sessionName;
    QStringList m_params;
    bool m_loginPrompt = true;
    TTransIsolation m_transIsolation = tiReadCommitted;
    bool m_temporary = false;
    bool m_connected = false;
    bool m_closing = false;
    QString m_fileName;
    QString m_connectionName;
    QPointer<TSession> m_session;
    QList<QPointer<TDataSet>> m_dataSets;
};

// Every database object that exists, in order of creation.
QList<TDatabase *> allDatabases();
// The databases made on the calling thread: a thread's sessions and datasets
// only ever reach those (Qt SQL connections belong to their thread).
QList<TDatabase *> threadDatabases();

} // namespace orvo::db
