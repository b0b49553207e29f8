#pragma once

#include <QSqlDatabase>

namespace orvo::db {

// One change of a database made of several statements, all or nothing: a
// transaction begun at once for writing (BEGIN IMMEDIATE, so that a database
// locked by another program is waited for, up to the connection's busy
// timeout, before anything is done), committed or rolled back as a whole. A
// process that dies before the commit leaves the database as it was: SQLite
// rolls the change back when the file is next opened.
//
// A change of the schema may rebuild tables, which SQLite allows only with
// foreign-key enforcement off, and enforcement cannot be switched inside a
// transaction: for such a change enforcement is set aside for the whole
// transaction (when the database had it on) and the rebuilds check the
// references themselves (foreignKeysSetAside). A change of data keeps the
// enforcement and the ON DELETE / ON UPDATE actions as they are.
enum class ChangeKind { Data, Schema };

// Throws EngineError (with SQLite's message, such as "database is locked")
// when the change cannot begin, or when one is already in progress.
void beginChange(QSqlDatabase &db, ChangeKind kind);
// Throws EngineError when the commit fails; the change is then rolled back.
void commitChange(QSqlDatabase &db);
// Never throws: a change SQLite already rolled back is simply ended.
void rollbackChange(QSqlDatabase &db);
bool changeInProgress(QSqlDatabase &db);
// Whether the database enforces foreign keys but a schema change in
// progress has set the enforcement aside.
bool foreignKeysSetAside(QSqlDatabase &db);

} // namespace orvo::db
