#pragma once

#include "dialect/AccessLiterals.h"

namespace orvo::db {

// Date-times reach SQLite files in several text forms: "yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss" (SQLite's date functions and most tools) and
// "yyyy-MM-ddTHH:mm:ss" (Qt, and this program before), each with optional
// fractions of a second. As text they do not sort as the instants they
// stand for ("2021-01-01T00:00:00" sorts after "2021-01-01 10:00:00"), so a
// literal cannot simply be compared as text.
//
// Each comparison of a column with date literals is rewritten into two
// parts joined by AND: a range on the text of the column that holds every
// form of the days concerned (so an index on the column is used), and the
// exact comparison of the instants through SQLite's julianday(), which reads
// all these forms:
//   c = #d t#              (c >= 'd' AND c < 'd+1' AND julianday(c) = julianday('d t'))
//   c >= #d t#, c > ...    (c >= 'd' AND julianday(c) >= julianday('d t'))
//   c < #d t#, c <= ...    (c < 'd+1' AND julianday(c) < julianday('d t'))
//   c <> #d t#             (julianday(c) <> julianday('d t'))
//   c Between #a# And #b#  (c >= 'a' AND c < 'b+1' AND julianday(c) BETWEEN ...)
//   c In (#a#, #b#)        (julianday(c) IN (julianday('a'), julianday('b')))
// with Not Between and Not In as their negations, and "#d# < c" read as
// "c > #d#". The column is a name, bracketed or quoted, possibly qualified
// (T.c); the comparison must stand alone between AND, OR, NOT, WHERE, ON,
// parentheses or commas. Literals in any other place become their stored
// text. 'literals' are the text's date literals (findDateLiterals).
QString rewriteDateComparisons(const QString &text, const QList<DateLiteral> &literals);

} // namespace orvo::db
