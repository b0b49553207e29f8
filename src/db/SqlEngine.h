#pragma once

#include "db/FieldTypes.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <QVector>

namespace orvo::db {

// Running row-returning statements on an SQLite connection and describing
// their columns (used by the datasets).

struct ResultColumn {
    QString name;
    QString declared; // declared type of the column it comes from
    QString table;    // table it comes from (empty: an expression)
    QString origin;   // column of that table
    TFieldType type = ftUnknown;
    int size = 0;
    bool autoIncrement = false;
};

struct SelectResult {
    QList<ResultColumn> columns;
    QList<QVector<QVariant>> rows; // values converted to the columns' types
    QString originTable;           // the one table every column comes from
};

// Prepares, binds (one value per "?", as storage values) and runs a text that
// returns rows, reading them all. A text that returns no rows is refused
// before it runs. Throws EngineError with SQLite's message.
SelectResult runSqliteSelect(QSqlDatabase &db, const QString &sqliteText, const QVariantList &values,
                             const QString &shownText);

// A stored value as a field of the type holds it (never throws: a value that
// does not fit stays as stored).
QVariant storedValue(const QVariant &raw, TFieldType type);

QString sqlErrorText(const QSqlError &error);
bool tableIsWithoutRowid(QSqlDatabase &db, const QString &table);
// The number of rows the last statement on the connection changed.
int changesOf(QSqlDatabase &db);

} // namespace orvo::db
