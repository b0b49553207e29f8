#pragma once

#include <QString>

namespace orvo::db {

// Rewrites the Access date literals of an SQL text (#1/31/2024#,
// #2024-01-31 10:30:00#, #10:30 PM#) into the stored date-time text
// ('2024-01-31T00:00:00'). Dates between "#" are month/day/year, as Access
// reads them in SQL; a time alone falls on 30 December 1899. Quoted texts,
// names and comments are left alone, and so is a "#...#" that holds no
// valid date. Parameters keep their places.
QString translateAccessLiterals(const QString &text);

} // namespace orvo::db
