#pragma once

#include <QSqlDatabase>
#include <QString>

namespace orvo::db {

// Access numbers a Counter (AutoIncrement) column itself: the rows a table
// already has when the column is added, and every row inserted later
// without a value of its own. SQLite numbers only an Integer Primary Key,
// so the column keeps its declared type and a trigger stored in the
// database numbers it; every program that writes the file runs it.
// Every failure is thrown as EngineError.

// Whether a declared type is one of Access's counter words.
bool isCounterType(const QString &declaredType);

// Numbers the rows of the table in the column 1, 2, 3... in the order they
// were stored, and makes later insertions number themselves.
void numberCounterColumn(QSqlDatabase &db, const QString &table, const QString &column);

// Makes insertions without a value number the column with the next number.
void createCounterTrigger(QSqlDatabase &db, const QString &table, const QString &column);

// Drops the counter triggers of the table; true when it had any.
bool dropCounterTriggers(QSqlDatabase &db, const QString &table);

// Creates the trigger of every counter column the table has.
void restoreCounterTriggers(QSqlDatabase &db, const QString &table);

} // namespace orvo::db
