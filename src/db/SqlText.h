#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace orvo::db {

// A named parameter of an SQL text: a colon followed by a name that starts
// with a letter or "_". Colons inside quoted texts ('...', "..."), bracketed
// names ([...]) and Access date literals (#...#) are not parameters, nor is a
// doubled colon.
struct SqlParameterRef {
    QString name;
    qsizetype position = 0; // of the colon
    qsizetype length = 0;   // colon and name
};

QList<SqlParameterRef> findParameters(const QString &sql);

// The text with each parameter replaced by a positional "?".
QString withPlaceholders(const QString &sql, const QList<SqlParameterRef> &params);

// The same, except for the parameters whose value is a date-time (one value
// per parameter, in order): they become an Access date literal
// (#yyyy-MM-dd HH:mm:ss#), which the dialect compares as a date whatever
// form the dates are stored in. The values left to bind go to 'bound'.
QString withPlaceholdersAndDates(const QString &sql, const QList<SqlParameterRef> &params, const QVariantList &values,
                                 QVariantList *bound);

// The text with each parameter replaced by the literal of its value (one value
// per parameter, in order), for statements run without bound parameters;
// date-times become Access date literals, as above.
QString withLiterals(const QString &sql, const QList<SqlParameterRef> &params, const QVariantList &values);

// The first word of a text, lower-cased ("select", "update", ...), skipping
// blanks, parentheses and comments.
QString firstWord(const QString &sql);

} // namespace orvo::db
