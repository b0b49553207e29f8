#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace orvo::db {

// An Access date literal of an SQL text: "#" + date and/or time + "#".
struct DateLiteral {
    qsizetype start = 0; // the opening "#"
    qsizetype end = 0;   // after the closing "#"
    QDateTime when;
};

// The Access date literals of an SQL text (#1/31/2024#, #2024-01-31 10:30:00#,
// #10:30 PM#). Dates between "#" are month/day/year, as Access reads them in
// SQL; a time alone falls on 30 December 1899. Quoted texts, names and
// comments are passed over, and so is a "#...#" that holds no valid date.
QList<DateLiteral> findDateLiterals(const QString &text);

// The stored text of a date-time: "yyyy-MM-dd HH:mm:ss", SQLite's own form.
QString storedDateTimeText(const QDateTime &when);

// Rewrites the Access date literals of an SQL text for SQLite. A literal
// compared with a column (=, <>, <, <=, >, >=, Between, In) becomes a
// comparison that gives Access's result whatever form the column's
// date-times are stored in (see rewriteDateComparisons); any other literal
// becomes its stored text ('2024-01-31 00:00:00'). Parameters keep their
// places.
QString translateAccessLiterals(const QString &text);

} // namespace orvo::db
