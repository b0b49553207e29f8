#pragma once

#include "db/DataSet.h"
#include "db/Database.h"

#include <QPointer>

namespace orvo::db {

// A dataset on a database of a session: it reaches the database by its
// DatabaseName or, when the session has no database of that name, opens
// directly on the alias of that name. Rows that came from one table are
// written back to it through its primary key (or, for a table without one,
// through the whole old row).
class TDBDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TDBDataSet(QObject *parent = nullptr);
    ~TDBDataSet() override;

    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name);
    QString SessionName() const { return m_sessionName; }
    void SetSessionName(const QString &name);
    // The database while open.
    TDatabase *Database() const { return m_database; }

protected:
    // Opens the database (when needed) and joins it.
    TDatabase &attachDatabase();
    void InternalClosed() override;

    // Runs a row-returning SQLite text with one value per "?". A live
    // result is written back to liveTable, or, when that is empty, to the one
    // table all its columns come from (none: read-only).
    Fetched runSelect(const QString &sqliteText, const QVariantList &values, const QString &shownText, bool live,
                      const QString &liveTable = QString());
    // The table changes are written to (empty: read-only).
    const QString &baseTable() const { return m_baseTable; }

    bool InternalCanModify() const override;
    void InternalInsertRow(QVector<QVariant> &values) override;
    void InternalUpdateRow(const QVector<QVariant> &oldValues, QVector<QVariant> &values) override;
    void InternalDeleteRow(const QVector<QVariant> &values) override;
    QList<int> InternalKeyColumns() const override { return m_keyColumns; }

    // Declared types of a table's columns, with primary-key and not-null
    // flags, through PRAGMA table_info.
    struct TableColumn {
        QString name;
        QString declared;
        bool notNull = false;
        int primaryKey = 0; // position in the key, 0 when not in it
    };
    QList<TableColumn> tableInfo(const QString &table);

private:
    QString whereOfRow(const QVector<QVariant> &values, QVariantList &binds) const;
    // The condition that finds a row's column holding the value.
    QString rowCondition(int column, const QVariant &value, QVariantList &binds) const;
    void execWrite(const QString &sql, const QVariantList &binds, qint64 *rowid = nullptr);
    void computeKey();

    QString m_databaseName;
    QString m_sessionName;
    QPointer<TDatabase> m_database;
    QString m_baseTable;
    QList<int> m_keyColumns; // columns of the base table's primary key
    bool m_hasRowid = true;  // rows are found by rowid (files) or ctid (server)
    bool m_onServer = false; // the database is on a PostgreSQL server
};

} // namespace orvo::db
