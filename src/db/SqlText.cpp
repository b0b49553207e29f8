/*
 * Scans SQL text for :name parameters. It skips quoted texts, bracketed names, #...# literals,
 * "--" comments and doubled colons. The positions it records feed three rewriters, which replace
 * each parameter with "?", a date literal or a value literal. Each rewriter walks from the last
 * parameter to the first, so earlier positions stay valid as lengths change. firstWord finds the
 * statement's leading keyword.
 */
#include "db/SqlText.h"

#include "db/FieldTypes.h"

namespace orvo::db {

namespace {

// QChar::isLetter is Unicode-aware, so accented letters also start a name.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

QList<SqlParameterRef> findParameters(const QString &sql)
{
    QList<SqlParameterRef> result;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A null 'close' means c opens no quoted region.
        QChar close;
        if (c == QLatin1Char('\''))
            close = QLatin1Char('\'');
        else if (c == QLatin1Char('"'))
            close = QLatin1Char('"');
        else if (c == QLatin1Char('['))
            close = QLatin1Char(']');
        else if (c == QLatin1Char('#'))
            close = QLatin1Char('#');
        if (!close.isNull()) {
            // Skip to the closing character; a doubled quote stays inside.
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    // A doubled ' or " is an escaped quote and stays inside, so in 'it''s :x' the
                    // :x is not a parameter. A ']' or '#' ends its region at its first occurrence.
                    if (close != QLatin1Char(']') && close != QLatin1Char('#') && i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // This steps past the closing character. An unterminated region leaves i beyond n,
            // which ends the scan.
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n') && sql[i] != QLatin1Char('\r'))
                ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // Both colons are skipped, so a PostgreSQL cast such as x::int yields no parameter.
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                i += 2;
                continue;
            }
            if (i + 1 < n && isNameStart(sql[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql[j]))
                    ++j;
                // For ":id" at position 10 this records {"id", 10, 3}: the name without the colon,
                // and a length that counts the colon.
                result.append({sql.mid(i + 1, j - i - 1), i, j - i});
                i = j;
                continue;
            }
        }
        ++i;
    }
    return result;
}

QString withPlaceholders(const QString &sql, const QList<SqlParameterRef> &params)
{
    QString out = sql;
    // Replacing from the end keeps earlier positions valid: turning ":id" at 20 into "?" never
    // moves a parameter at 10.
    for (qsizetype k = params.size() - 1; k >= 0; --k)
        out.replace(params[k].position, params[k].length, QStringLiteral("?"));
    return out;
}

namespace {

bool isDateValue(const QVariant &value)
{
    // A null date is not treated as a date, so it stays a bound "?".
    const int id = value.metaType().id();
    return !value.isNull() && (id == QMetaType::QDateTime || id == QMetaType::QDate);
}

QString dateLiteral(const QVariant &value)
{
    return QLatin1Char('#') + dateTimeText(dateTimeOfStored(value)) + QLatin1Char('#');
}

} // namespace

QString withPlaceholdersAndDates(const QString &sql, const QList<SqlParameterRef> &params, const QVariantList &values,
                                 QVariantList *bound)
{
    QString out = sql;
    QVariantList kept;
    // A missing value, from a list shorter than params, is an invalid QVariant, which is bound and
    // not made a date. Prepending while walking backwards keeps 'kept' in parameter order.
    for (qsizetype k = params.size() - 1; k >= 0; --k) {
        const QVariant value = values.value(k);
        if (isDateValue(value)) {
            out.replace(params[k].position, params[k].length, dateLiteral(value));
        } else {
            out.replace(params[k].position, params[k].length, QStringLiteral("?"));
            kept.prepend(value);
        }
    }
    *bound = kept;
    return out;
}

QString withLiterals(const QString &sql, const QList<SqlParameterRef> &params, const QVariantList &values)
{
    QString out = sql;
    for (qsizetype k = params.size() - 1; k >= 0; --k) {
        const QVariant value = values.value(k);
        out.replace(params[k].position, params[k].length, isDateValue(value) ? dateLiteral(value) : sqlLiteral(value));
    }
    return out;
}

QString firstWord(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == QLatin1Char('(')) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    // Only letters are taken, so "select*" gives "select".
    while (j < n && sql[j].isLetter())
        ++j;
    return sql.mid(i, j - i).toLower();
}

} // namespace orvo::db
