/*
 * Rewrites the date literals of an SQL text by walking a list of items that merges the tokens with
 * whole literals. The Rewriter constructor folds each literal into one item. run then visits each
 * literal and tries, in order, a Between, an In list, "column op literal" and "literal op column".
 * The first that matches replaces the span from the column to its last literal. A literal that
 * matches none becomes its quoted stored text. Text outside the replacements is copied unchanged
 * from the original by item offsets.
 */
#include "dialect/AccessDateComparisons.h"

#include "dialect/SqlTokens.h"

#include <sqlite3.h>

namespace orvo::db {

namespace {

// A token of the text, or a whole date literal.
struct Item {
    // Exactly one of token and literal is set. start and end are offsets into the original text,
    // and end is exclusive, as columnText and run rely on.
    const SqlToken *token = nullptr;
    const DateLiteral *literal = nullptr;
    qsizetype start = 0;
    qsizetype end = 0;
};

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString dayText(const QDate &day)
{
    return quoted(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString instant(const DateLiteral &literal)
{
    return QStringLiteral("julianday(") + quoted(storedDateTimeText(literal.when)) + QLatin1Char(')');
}

bool isKeyword(const SqlToken &t)
{
    if (t.kind != SqlToken::Word)
        return false;
    const QByteArray word = t.text.toUtf8();
    // Keywords are told apart from plain words so that words such as AND or WHERE are never taken
    // for column names.
    return sqlite3_keyword_check(word.constData(), int(word.size())) != 0;
}

// Words that bind a comparison's operand more tightly than the comparison.
bool bindsTighter(const SqlToken &t)
{
    // These words continue an operand, as in "c COLLATE NOCASE = #d#", so a comparison cannot be
    // taken to begin or end next to them.
    for (const char *w :
         {"COLLATE", "ESCAPE", "IS", "ISNULL", "NOTNULL", "LIKE", "GLOB", "MATCH", "REGEXP", "BETWEEN", "IN"})
        if (t.isWord(QLatin1StringView(w)))
            return true;
    return false;
}

class Rewriter {
public:
    Rewriter(const QString &text, const QList<SqlToken> &tokens, const QList<DateLiteral> &literals) : m_text(text)
    {
        // Tokens and literals are taken to be in start order, and l skips the literals that end
        // before the token. Tokens inside a literal are dropped, and the token at the literal's
        // start is replaced by the literal item, so a literal spanning several tokens becomes one
        // item. Items keep pointers into tokens and literals, and m_text is a reference, so a
        // Rewriter must not outlive its arguments.
        qsizetype l = 0;
        for (const SqlToken &t : tokens) {
            while (l < literals.size() && literals[l].end <= t.start)
                ++l;
            if (l < literals.size() && t.start >= literals[l].start) {
                if (t.start == literals[l].start)
                    m_items.append({nullptr, &literals[l], literals[l].start, literals[l].end});
                continue;
            }
            m_items.append({&t, nullptr, t.start, t.end});
        }
    }

    QString run()
    {
        QString out;
        qsizetype copied = 0;
        for (qsizetype i = 0; i < m_items.size();) {
            if (!m_items[i].literal) {
                ++i;
                continue;
            }
            Replacement r;
            if (!between(i, r) && !inList(i, r) && !compareAfter(i, r) && !compareBefore(i, r)) {
                r.first = r.last = i;
                r.text = quoted(storedDateTimeText(m_items[i].literal->when));
            }
            // Copies the original text from the end of the last replacement up to this one, so
            // spacing, comments and everything else not rewritten survive unchanged.
            out += QStringView(m_text).mid(copied, m_items[r.first].start - copied);
            out += r.text;
            copied = m_items[r.last].end;
            // Resuming after r.last skips the literals this replacement already consumed, such as
            // the second bound of a Between.
            i = r.last + 1;
        }
        out += QStringView(m_text).mid(copied);
        return out;
    }

private:
    struct Replacement {
        qsizetype first = 0;
        qsizetype last = 0;
        QString text;
    };

    bool has(qsizetype i) const { return i >= 0 && i < m_items.size(); }
    const SqlToken *token(qsizetype i) const { return has(i) ? m_items[i].token : nullptr; }
    bool symbol(qsizetype i, char c) const { return token(i) && token(i)->isSymbol(c); }
    bool word(qsizetype i, const char *w) const { return token(i) && token(i)->isWord(QLatin1StringView(w)); }
    bool literal(qsizetype i) const { return has(i) && m_items[i].literal; }
    // Two symbols form one operator only when no gap lies between them: "<" followed directly by
    // "=" is "<=", but "< =" is not.
    bool adjacent(qsizetype i) const { return has(i) && has(i + 1) && m_items[i].end == m_items[i + 1].start; }

    bool isName(qsizetype i) const
    {
        const SqlToken *t = token(i);
        return t && (t->kind == SqlToken::QuotedName || (t->kind == SqlToken::Word && !isKeyword(*t)));
    }

    // The first item of a column reference (name, or qualified names) that
    // ends at 'last'; -1 when there is none.
    qsizetype columnEndingAt(qsizetype last) const
    {
        if (!isName(last))
            return -1;
        qsizetype first = last;
        // Walks back over ". name" pairs so that a qualified reference such as T.c is taken whole.
        while (symbol(first - 1, '.') && isName(first - 2))
            first -= 2;
        return first;
    }

    // The last item of a column reference that starts at 'first'; -1 when
    // there is none.
    qsizetype columnStartingAt(qsizetype first) const
    {
        if (!isName(first))
            return -1;
        qsizetype last = first;
        while (symbol(last + 1, '.') && isName(last + 2))
            last += 2;
        return last;
    }

    // Whether a comparison may begin right after item i / end right before
    // item i without an operator of the text taking part of it.
    bool opensBefore(qsizetype i) const
    {
        // A missing item means the edge of the text, which bounds a comparison. A literal item
        // bounds nothing. Keywords bound a comparison unless they bind tighter, so WHERE, AND, OR,
        // ON and NOT all do.
        if (!has(i))
            return true;
        const SqlToken *t = token(i);
        if (!t)
            return false;
        if (t->isSymbol('(') || t->isSymbol(',') || t->isSymbol(';'))
            return true;
        return isKeyword(*t) && !bindsTighter(*t);
    }
    bool closesAfter(qsizetype i) const
    {
        if (!has(i))
            return true;
        const SqlToken *t = token(i);
        if (!t)
            return false;
        if (t->isSymbol(')') || t->isSymbol(',') || t->isSymbol(';'))
            return true;
        // NOT after an operand starts NOT Between, NOT In or NOT Like, which continue it, so NOT
        // does not close.
        return t->kind == SqlToken::Word && !bindsTighter(*t) && !t->isWord(QLatin1StringView("NOT"));
    }

    // A comparison operator whose last item is i; its text (normalised)
    // and first item.
    bool operatorEndingAt(qsizetype i, QString *op, qsizetype *first) const
    {
        *first = i;
        // Read backwards from the operator's last symbol: "!=" becomes "<>" and "==" becomes "=".
        // ">" is tested before "<" so that "<>" is read whole and not as a lone ">".
        if (symbol(i, '=')) {
            if (adjacent(i - 1)
                && (symbol(i - 1, '<') || symbol(i - 1, '>') || symbol(i - 1, '!') || symbol(i - 1, '='))) {
                *first = i - 1;
                const QString two = token(i - 1)->text + QLatin1Char('=');
                *op = two == QLatin1String("!=") ? QStringLiteral("<>")
                    : two == QLatin1String("==") ? QStringLiteral("=")
                                                 : two;
                return true;
            }
            *op = QStringLiteral("=");
            return true;
        }
        if (symbol(i, '>')) {
            if (adjacent(i - 1) && symbol(i - 1, '<')) {
                *first = i - 1;
                *op = QStringLiteral("<>");
                return true;
            }
            *op = QStringLiteral(">");
            return true;
        }
        if (symbol(i, '<')) {
            *op = QStringLiteral("<");
            return true;
        }
        return false;
    }

    bool operatorStartingAt(qsizetype i, QString *op, qsizetype *last) const
    {
        *last = i;
        const bool twoChars = adjacent(i);
        if (symbol(i, '<')) {
            if (twoChars && (symbol(i + 1, '=') || symbol(i + 1, '>'))) {
                *last = i + 1;
                *op = symbol(i + 1, '=') ? QStringLiteral("<=") : QStringLiteral("<>");
            } else {
                *op = QStringLiteral("<");
            }
            return true;
        }
        if (symbol(i, '>')) {
            if (twoChars && symbol(i + 1, '=')) {
                *last = i + 1;
                *op = QStringLiteral(">=");
            } else {
                *op = QStringLiteral(">");
            }
            return true;
        }
        if (symbol(i, '=')) {
            if (twoChars && symbol(i + 1, '='))
                *last = i + 1;
            *op = QStringLiteral("=");
            return true;
        }
        // A "!" not followed directly by "=" is not an operator.
        if (symbol(i, '!') && twoChars && symbol(i + 1, '=')) {
            *last = i + 1;
            *op = QStringLiteral("<>");
            return true;
        }
        return false;
    }

    // Whether item i (the one before a column) opens an assignment of an
    // UPDATE's SET list rather than a comparison: SET, or a comma of that
    // list at the same depth of parentheses.
    bool assignmentBefore(qsizetype i) const
    {
        // Walks left while tracking parentheses. An unmatched "(" means the column is inside a
        // group, so it is not an assignment. Otherwise the first keyword at depth 0 decides: SET
        // means yes, any other keyword means no. In "SET a = 1, d = #d#" the walk passes 1, = and
        // a and reaches SET.
        int depth = 0;
        for (qsizetype k = i; k >= 0; --k) {
            if (symbol(k, ')')) {
                ++depth;
            } else if (symbol(k, '(')) {
                if (depth == 0)
                    return false;
                --depth;
            } else if (depth == 0 && token(k) && token(k)->kind == SqlToken::Word) {
                if (word(k, "SET"))
                    return true;
                if (isKeyword(*token(k)))
                    return false;
            } else if (depth == 0 && k < i && !symbol(k, ',') && !token(k)) {
                continue;
            }
        }
        return false;
    }

    QString columnText(qsizetype first, qsizetype last) const
    {
        return m_text.mid(m_items[first].start, m_items[last].end - m_items[first].start);
    }

    static QString comparison(const QString &c, const QString &op, const DateLiteral &d)
    {
        // The day bounds are plain 'yyyy-MM-dd' text. That text sorts at or before every stored
        // form of the same day, and the next day's text sorts after all of them, so the text range
        // never loses a matching row and julianday decides. "c = #d t#" becomes c >= 'd' AND c <
        // 'd+1' AND julianday(c) = julianday of the stored text. "<>" matches rows on every day,
        // so it gets no range.
        const QDate day = d.when.date();
        const QString exact = QStringLiteral("julianday(%1) %2 %3").arg(c, op, instant(d));
        if (op == QLatin1String("="))
            return QStringLiteral("(%1 >= %2 AND %1 < %3 AND %4)").arg(c, dayText(day), dayText(day.addDays(1)), exact);
        if (op == QLatin1String(">") || op == QLatin1String(">="))
            return QStringLiteral("(%1 >= %2 AND %3)").arg(c, dayText(day), exact);
        if (op == QLatin1String("<") || op == QLatin1String("<="))
            return QStringLiteral("(%1 < %2 AND %3)").arg(c, dayText(day.addDays(1)), exact);
        return QLatin1Char('(') + exact + QLatin1Char(')');
    }

    // column [Not] Between #a# And #b#
    bool between(qsizetype i, Replacement &r) const
    {
        // Needs BETWEEN before the first literal, then AND, a second literal and a boundary. A NOT
        // in front of BETWEEN joins the span and negates the whole group. Using the day after b as
        // the upper text bound keeps every row of day b.
        if (!word(i - 1, "BETWEEN") || !word(i + 1, "AND") || !literal(i + 2) || !closesAfter(i + 3))
            return false;
        qsizetype k = i - 2;
        const bool negated = word(k, "NOT");
        if (negated)
            --k;
        const qsizetype first = columnEndingAt(k);
        if (first < 0 || !opensBefore(first - 1))
            return false;
        const QString c = columnText(first, k);
        const DateLiteral &a = *m_items[i].literal;
        const DateLiteral &b = *m_items[i + 2].literal;
        r.first = first;
        r.last = i + 2;
        r.text = QStringLiteral("%1(%2 >= %3 AND %2 < %4 AND julianday(%2) BETWEEN %5 AND %6)")
                     .arg(negated ? QStringLiteral("NOT ") : QString(), c, dayText(a.when.date()),
                          dayText(b.when.date().addDays(1)), instant(a), instant(b));
        return true;
    }

    // column [Not] In (#a#, #b#, ...)
    bool inList(qsizetype i, Replacement &r) const
    {
        // Matches only when this literal directly follows "IN (", so it runs for the first element
        // alone. A list with any element that is not a literal fails, and each of its literals
        // then falls back to its stored text. The list gets no text range.
        if (!symbol(i - 1, '(') || !word(i - 2, "IN"))
            return false;
        QStringList values;
        qsizetype j = i;
        for (;;) {
            if (!literal(j))
                return false;
            values << instant(*m_items[j].literal);
            if (symbol(j + 1, ',')) {
                j += 2;
                continue;
            }
            if (!symbol(j + 1, ')'))
                return false;
            ++j;
            break;
        }
        if (!closesAfter(j + 1))
            return false;
        qsizetype k = i - 3;
        const bool negated = word(k, "NOT");
        if (negated)
            --k;
        const qsizetype first = columnEndingAt(k);
        if (first < 0 || !opensBefore(first - 1))
            return false;
        r.first = first;
        r.last = j;
        r.text = QStringLiteral("(julianday(%1) %2IN (%3))")
                     .arg(columnText(first, k), negated ? QStringLiteral("NOT ") : QString(),
                          values.join(QStringLiteral(", ")));
        return true;
    }

    // column op #d#
    bool compareAfter(qsizetype i, Replacement &r) const
    {
        QString op;
        qsizetype opFirst = 0;
        if (!operatorEndingAt(i - 1, &op, &opFirst) || !closesAfter(i + 1))
            return false;
        const qsizetype first = columnEndingAt(opFirst - 1);
        // An "=" whose column follows SET, or a comma in the SET list, is an assignment, so the
        // literal is left to the plain fallback.
        if (first < 0 || !opensBefore(first - 1) || (op == QLatin1String("=") && assignmentBefore(first - 1)))
            return false;
        r.first = first;
        r.last = i;
        r.text = comparison(columnText(first, opFirst - 1), op, *m_items[i].literal);
        return true;
    }

    // #d# op column, read as column op' #d#
    bool compareBefore(qsizetype i, Replacement &r) const
    {
        QString op;
        qsizetype opLast = 0;
        if (!opensBefore(i - 1) || !operatorStartingAt(i + 1, &op, &opLast))
            return false;
        const qsizetype last = columnStartingAt(opLast + 1);
        if (last < 0 || !closesAfter(last + 1))
            return false;
        // Mirrors the operator so the column reads first: "#d# < c" becomes c > #d#, and "<="
        // becomes ">=". "=" and "<>" stay as they are.
        if (op.startsWith(QLatin1Char('<')) && op != QLatin1String("<>"))
            op.replace(0, 1, QLatin1Char('>'));
        else if (op.startsWith(QLatin1Char('>')))
            op.replace(0, 1, QLatin1Char('<'));
        r.first = i;
        r.last = last;
        r.text = comparison(columnText(opLast + 1, last), op, *m_items[i].literal);
        return true;
    }

    const QString &m_text;
    QList<Item> m_items;
};

} // namespace

QString rewriteDateComparisons(const QString &text, const QList<DateLiteral> &literals)
{
    const SqlTokens tokens = tokenizeSql(text);
    if (!tokens.complete) {
        // An open quote or comment: no comparison is read, every literal
        // becomes its stored text.
        QString out = text;
        // Replacing from the last literal backwards keeps the offsets of earlier literals valid
        // even though the replacement lengths differ.
        for (qsizetype k = literals.size() - 1; k >= 0; --k)
            out.replace(literals[k].start, literals[k].end - literals[k].start,
                        quoted(storedDateTimeText(literals[k].when)));
        return out;
    }
    // The Rewriter is a temporary, so the references and pointers it holds into text, tokens and
    // literals stay valid while run works.
    return Rewriter(text, tokens.tokens, literals).run();
}

} // namespace orvo::db
