#pragma once

#include "dialect/AccessStatement.h"

#include <QSqlDatabase>

namespace orvo::db {

// Gives a recognised schema statement on SQLite the effect it has on an
// Access database. Refusals and failures are thrown as EngineError and leave
// the database as it was.
void runSchemaChange(QSqlDatabase &db, const AccessStatement &statement);

// The value a column of this declared type holds when nothing was given:
// empty text, zero, false, the zero date-time 1899-12-30 00:00:00, or an
// empty binary; as an SQL literal.
QString emptyValueLiteral(const QString &declaredType);

} // namespace orvo::db
