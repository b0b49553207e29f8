#pragma once

#include "db/RecordHelpers.h"

#include <QObject>

namespace orvo {

// Runs an SQL text built at run time on a query: puts the text in the query,
// binds the values to its parameters by position (value k to the query's
// parameter k, in order of first mention), and opens the query when the text
// is a "select" (its first six letters, after any blanks or parentheses) or
// executes it otherwise.
//
// A date value is moved to the start or the end of its day according to the
// operator written before its parameter (DateBound after ">=", "<=", "< ",
// "> "; midnight after any other); the operator of an earlier date value of
// the same call is kept when none is found. An empty value is bound as 0.
//
// A missing query or a component that is not a query stops the operation
// through FailWith; errors of the engine reach the caller unchanged.
void OrvoSql(QObject *query, const QString &sqlText, const TVarParams &values = {});

// Whether OrvoSql opens the text (true) or executes it.
bool isSelectText(const QString &sqlText);

} // namespace orvo
