#include "dialect/ChangeTransaction.h"

#include "dialect/EngineError.h"
#include "dialect/PostgresDialect.h"
#include "dialect/SqliteSchema.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace orvo::db {

using namespace sqlite;

namespace {

// The state of a change lives on the connection's driver, shared by every
// copy of the connection.
const char *const kInChange = "orvoChangeInProgress";
const char *const kSetAside = "orvoForeignKeysSetAside";

void mark(QSqlDatabase &db, const char *name, bool on)
{
    if (QSqlDriver *driver = db.driver())
        driver->setProperty(name, on);
}

bool marked(QSqlDatabase &db, const char *name)
{
    QSqlDriver *driver = db.driver();
    return driver && driver->property(name).toBool();
}

// Ends the change's marks and gives the enforcement back.
void endChange(QSqlDatabase &db)
{
    const bool setAside = marked(db, kSetAside);
    mark(db, kInChange, false);
    mark(db, kSetAside, false);
    if (setAside)
        run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
}

// On a PostgreSQL server the schema changes are transactional as they are:
// a change is BEGIN ... COMMIT, waiting for locks as the connection allows.
void runOnServer(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        QString text = q.lastError().databaseText().trimmed();
        if (text.startsWith(QLatin1String("ERROR:")))
            text = text.mid(6).trimmed();
        throw EngineError(text.isEmpty() ? q.lastError().text() : text);
    }
}

} // namespace

void beginChange(QSqlDatabase &db, ChangeKind kind)
{
    if (isPostgres(db)) {
        if (marked(db, kInChange))
            throw EngineError(QStringLiteral("Já há uma transação em andamento neste banco de dados."));
        runOnServer(db, QStringLiteral("BEGIN"));
        mark(db, kInChange, true);
        return;
    }
    if (marked(db, kInChange) || sqlite3_get_autocommit(handle(db)) == 0)
        throw EngineError(QStringLiteral("Já há uma transação em andamento neste banco de dados."));
    const bool setAside = kind == ChangeKind::Schema && value(db, QStringLiteral("PRAGMA foreign_keys")).toInt() != 0;
    if (setAside)
        run(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        run(db, QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        if (setAside)
            run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }
    mark(db, kInChange, true);
    mark(db, kSetAside, setAside);
}

void commitChange(QSqlDatabase &db)
{
    if (isPostgres(db)) {
        try {
            // The server answers COMMIT on a failed transaction by rolling
            // it back, without an error: that is no success.
            if (serverTransactionFailed(db))
                throw EngineError(QStringLiteral("A transação foi desfeita: um comando falhou no servidor."));
            runOnServer(db, QStringLiteral("COMMIT"));
        } catch (...) {
            rollbackChange(db);
            throw;
        }
        mark(db, kInChange, false);
        return;
    }
    try {
        run(db, QStringLiteral("COMMIT"));
    } catch (...) {
        rollbackChange(db);
        throw;
    }
    endChange(db);
}

void rollbackChange(QSqlDatabase &db)
{
    if (isPostgres(db)) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        mark(db, kInChange, false);
        return;
    }
    try {
        if (sqlite3_get_autocommit(handle(db)) == 0)
            run(db, QStringLiteral("ROLLBACK"));
    } catch (const EngineError &) {
        // What SQLite could not undo now it undoes when the file is opened.
    }
    try {
        endChange(db);
    } catch (const EngineError &) {
    }
}

bool changeInProgress(QSqlDatabase &db)
{
    if (isPostgres(db))
        return marked(db, kInChange);
    return marked(db, kInChange) && sqlite3_get_autocommit(handle(db)) == 0;
}

bool foreignKeysSetAside(QSqlDatabase &db)
{
    return marked(db, kSetAside);
}

} // namespace orvo::db
