/*
 * Splits SQL text into tokens that keep their place in the text, and writes names in double
 * quotes. tokenizeSql scans once from left to right and drops blanks and comments. At a quote or
 * block comment that never closes, it stops with complete set to false and keeps the tokens found
 * before it. SqlToken::name undoes the quoting of a QuotedName token.
 */
#include "dialect/SqlTokens.h"

#include <QStringList>

namespace orvo::db {

namespace {

bool isWordStart(QChar c)
{
    // Any character from U+0080 up counts as a word character, so a name with accented letters is
    // read as one word.
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool isWordPart(QChar c)
{
    // Digits and $ may continue a word but never start one.
    return isWordStart(c) || c.isDigit() || c == QLatin1Char('$');
}

// Position after the closing quote of a text opened at 'from' (the opening
// quote), with the closing quote doubled inside as an escape; -1 when the
// text never closes.
qsizetype closeQuoted(const QString &text, qsizetype from, QChar close, bool doubledEscape)
{
    qsizetype i = from + 1;
    while (i < text.size()) {
        if (text.at(i) == close) {
            // With doubledEscape, 'it''s' reads as one text: the quote pair at index 3 is skipped,
            // and the result is 7, the length of the whole.
            if (doubledEscape && i + 1 < text.size() && text.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return -1;
}

} // namespace

QString SqlToken::name() const
{
    // Other kinds are returned as written; a quoted token shorter than two characters has no inner
    // part to strip.
    if (kind != QuotedName || text.size() < 2)
        return text;
    const QChar open = text.at(0);
    QString inner = text.mid(1, text.size() - 2);
    // Only doubled " or ` are undone, so "a""b" gives a"b; text inside brackets is returned as is.
    if (open == QLatin1Char('"'))
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    else if (open == QLatin1Char('`'))
        inner.replace(QStringLiteral("``"), QStringLiteral("`"));
    return inner;
}

SqlTokens tokenizeSql(const QString &text)
{
    SqlTokens result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto add = [&](SqlToken::Kind kind, qsizetype start, qsizetype end) {
        result.tokens.append({kind, start, end, text.mid(start, end - start)});
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            // A -- comment runs up to the line break, which is then skipped as a blank; at the end
            // of the text the comment simply ends.
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0) {
                result.complete = false;
                return result;
            }
            i = close + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = closeQuoted(text, i, close, c != QLatin1Char('['));
            if (end < 0) {
                result.complete = false;
                return result;
            }
            add(c == QLatin1Char('\'') ? SqlToken::String : SqlToken::QuotedName, i, end);
            i = end;
        } else if ((c == QLatin1Char('x') || c == QLatin1Char('X')) && i + 1 < n
                   && text.at(i + 1) == QLatin1Char('\'')) {
            const qsizetype end = closeQuoted(text, i + 1, QLatin1Char('\''), false);
            if (end < 0) {
                result.complete = false;
                return result;
            }
            add(SqlToken::Blob, i, end);
            i = end;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && text.at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < n
                   && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('.')
                       || ((text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-'))
                           && (text.at(j - 1) == QLatin1Char('e') || text.at(j - 1) == QLatin1Char('E')))))
                ++j;
            add(SqlToken::Number, i, j);
            i = j;
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordPart(text.at(j)))
                ++j;
            add(SqlToken::Word, i, j);
            i = j;
        } else {
            // Each other character is a token of its own, so <= comes out as two symbols.
            add(SqlToken::Symbol, i, i + 1);
            ++i;
        }
    }
    return result;
}

QString quoteName(const QString &name)
{
    // For example a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString quoteNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << quoteName(name);
    return quoted.join(QStringLiteral(", "));
}

} // namespace orvo::db
