/*
 * Reads a CREATE TABLE text into its items, meaning the column definitions and table constraints
 * between the commas of the column list's own level. It records the text offsets of each item and
 * of each key it finds, and can write the text anew with spans cut out and columns or constraints
 * added. parse makes one pass over the tokens from tokenizeSql to split the items, then a second
 * pass over each item to pick out column names, declared types, primary, unique and foreign keys,
 * and constraint names. rewritten works only from m_sql, the item offsets and m_bodyEnd, so
 * removed spans must be offsets into the very text parse read, such as the spans kept in
 * DefinedKey and DefinedForeignKey.
 */
#include "dialect/TableDefinition.h"

#include "dialect/SqlTokens.h"

#include <algorithm>

namespace orvo::db {

namespace {

using Tokens = QList<SqlToken>;

// Words that open a constraint of a column definition.
bool opensColumnConstraint(const SqlToken &t)
{
    // "NULL" and "AS" end the type words as well, so a bare NULL constraint or the short form "AS
    // (expr)" of a generated column is not taken as part of the type.
    static const char *const words[] = {"CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
                                        "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
    for (const char *w : words)
        if (t.isWord(QLatin1StringView(w)))
            return true;
    return false;
}

// parse tests only an item's first token with this, and that decides whether the whole item is a
// table constraint.
bool opensTableConstraint(const SqlToken &t)
{
    return t.isWord(QLatin1StringView("CONSTRAINT")) || t.isWord(QLatin1StringView("PRIMARY"))
        || t.isWord(QLatin1StringView("UNIQUE")) || t.isWord(QLatin1StringView("CHECK"))
        || t.isWord(QLatin1StringView("FOREIGN"));
}

// Index after the parenthesised group that opens at k.
qsizetype skipGroup(const Tokens &tk, qsizetype k, qsizetype end)
{
    // k must hold the opening parenthesis. For example, with tokens "( a , ( b ) ) x" and k at the
    // first "(", the result is the index of x. An unclosed group returns end.
    int depth = 0;
    for (; k < end; ++k) {
        if (tk[k].isSymbol('('))
            ++depth;
        else if (tk[k].isSymbol(')') && --depth == 0)
            return k + 1;
    }
    return end;
}

// The names of a parenthesised column list "(a COLLATE x ASC, b)" opening at
// k; 'next' receives the index after it. Empty when k holds no list.
QStringList columnList(const Tokens &tk, qsizetype k, qsizetype end, qsizetype *next)
{
    QStringList names;
    *next = k;
    // Without an opening parenthesis at k, the result is empty and *next stays k, so callers can
    // treat the list as optional.
    if (k >= end || !tk[k].isSymbol('('))
        return names;
    bool expectName = true;
    int depth = 0;
    for (; k < end; ++k) {
        const SqlToken &t = tk[k];
        if (t.isSymbol('(')) {
            ++depth;
            continue;
        }
        // Only the parenthesis that closes the list ends it; parentheses nested inside expressions
        // just move depth.
        if (t.isSymbol(')') && --depth == 0) {
            *next = k + 1;
            return names;
        }
        if (depth == 1 && t.isSymbol(',')) {
            expectName = true;
            continue;
        }
        // Only the first name of each comma-separated entry is taken. For example, "a COLLATE x
        // ASC" yields a.
        if (depth == 1 && expectName && t.isName()) {
            names << t.name();
            expectName = false;
        }
    }
    *next = end;
    return names;
}

} // namespace

std::optional<TableDefinition> TableDefinition::parse(const QString &sql)
{
    const SqlTokens parsed = tokenizeSql(sql);
    // An incomplete tokenization, such as an unclosed quote, yields nothing.
    if (!parsed.complete)
        return std::nullopt;
    const Tokens &tk = parsed.tokens;
    const qsizetype count = tk.size();
    qsizetype i = 0;
    auto word = [&](const char *w) { return i < count && tk[i].isWord(QLatin1StringView(w)); };
    if (!word("CREATE"))
        return std::nullopt;
    ++i;
    if (word("TEMP") || word("TEMPORARY"))
        ++i;
    if (!word("TABLE"))
        return std::nullopt;
    ++i;
    // "IF NOT EXISTS" is passed over as three tokens without looking at them.
    if (word("IF"))
        i += 3;
    // SQLite also takes a quoted text as a table name.
    if (i >= count || !(tk[i].isName() || tk[i].kind == SqlToken::String))
        return std::nullopt;
    ++i;
    // When a dot follows, the token just passed was the schema, and the table name after the dot
    // is skipped too.
    if (i + 1 < count && tk[i].isSymbol('.')) // schema.table
        i += 2;
    if (i >= count || !tk[i].isSymbol('('))
        return std::nullopt;

    TableDefinition def;
    def.m_sql = sql;

    // Split the column list at the commas of its own level.
    QList<std::pair<qsizetype, qsizetype>> itemTokens;
    qsizetype itemStart = i + 1;
    // itemStart is a token index and itemPos a text offset. Each item's text runs from just after
    // "(" or its comma up to the next separator, so it keeps its leading space. For example, "(a
    // INT, b)" gives "a INT" and " b".
    qsizetype itemPos = tk[i].end;
    int depth = 1;
    bool closed = false;
    for (qsizetype j = i + 1; j < count; ++j) {
        const SqlToken &t = tk[j];
        if (t.isSymbol('(')) {
            ++depth;
        } else if ((t.isSymbol(',') && depth == 1) || (t.isSymbol(')') && depth == 1)) {
            def.m_items.append({itemPos, t.start, false});
            itemTokens.append({itemStart, j});
            itemStart = j + 1;
            itemPos = t.end;
            if (t.isSymbol(')')) {
                // rewritten copies everything after this parenthesis, such as WITHOUT ROWID,
                // unchanged.
                def.m_bodyEnd = t.start;
                closed = true;
                break;
            }
        } else if (t.isSymbol(')')) {
            --depth;
        }
    }
    if (!closed)
        return std::nullopt;

    for (qsizetype n = 0; n < itemTokens.size(); ++n) {
        const auto [a, b] = itemTokens[n];
        const Item &item = def.m_items[n];
        // An empty item still stays in m_items, so rewritten keeps its place.
        if (a >= b)
            continue;
        if (opensTableConstraint(tk[a])) {
            qsizetype k = a;
            QString name;
            if (tk[k].isWord(QLatin1StringView("CONSTRAINT"))) {
                if (k + 1 >= b)
                    continue;
                name = tk[k + 1].name();
                def.m_constraintNames << name;
                k += 2;
            }
            if (k >= b)
                continue;
            qsizetype next = k;
            if (tk[k].isWord(QLatin1StringView("PRIMARY"))) {
                // k + 2 steps over "PRIMARY KEY". The span is the whole item, so removing it drops
                // the constraint together with its comma.
                def.m_primaryKey = DefinedKey{name, columnList(tk, k + 2, b, &next), item.start, item.end};
            } else if (tk[k].isWord(QLatin1StringView("UNIQUE"))) {
                def.m_uniqueKeys.append({name, columnList(tk, k + 1, b, &next), item.start, item.end});
            } else if (tk[k].isWord(QLatin1StringView("FOREIGN"))) {
                DefinedForeignKey fk;
                fk.name = name;
                fk.columns = columnList(tk, k + 2, b, &next);
                // Without a REFERENCES clause, the key is still appended with an empty
                // referencedTable.
                if (next + 1 < b && tk[next].isWord(QLatin1StringView("REFERENCES"))) {
                    fk.referencedTable = tk[next + 1].name();
                    fk.referencedColumns = columnList(tk, next + 2, b, &next);
                }
                fk.spanStart = item.start;
                fk.spanEnd = item.end;
                def.m_foreignKeys.append(fk);
            }
            continue;
        }

        // A column definition: name, type words, then its constraints.
        const QString column = tk[a].name();
        def.m_items[n].column = true;
        def.m_columns << column;
        qsizetype k = a + 1;
        // Parenthesised groups such as "(10, 2)" are stepped over whole, so words inside them
        // never end the type.
        while (k < b && !opensColumnConstraint(tk[k]))
            k = tk[k].isSymbol('(') ? skipGroup(tk, k, b) : k + 1;
        // The type is cut from the original text, from the first type token to the last. For
        // example, "DECIMAL(10, 2)" keeps its own spacing.
        def.m_columnTypes << (k > a + 1 ? sql.mid(tk[a + 1].start, tk[k - 1].end - tk[a + 1].start) : QString());
        // Each pass reads one constraint: an optional CONSTRAINT name, its kind word, its
        // operands, and then tokens up to the next constraint word.
        while (k < b) {
            const qsizetype segment = k;
            QString name;
            if (tk[k].isWord(QLatin1StringView("CONSTRAINT"))) {
                if (k + 1 < b) {
                    name = tk[k + 1].name();
                    def.m_constraintNames << name;
                }
                k += 2;
                if (k >= b)
                    break;
            }
            const SqlToken &kind = tk[k++];
            const bool references = kind.isWord(QLatin1StringView("REFERENCES"));
            DefinedForeignKey fk;
            if (references && k < b) {
                fk.name = name;
                fk.columns = QStringList{column};
                fk.referencedTable = tk[k++].name();
                // The referenced column list is optional; columnList leaves k where it was when no
                // "(" follows.
                fk.referencedColumns = columnList(tk, k, b, &k);
            } else if (kind.isWord(QLatin1StringView("DEFAULT"))) {
                // The default value, which may be signed or parenthesised, is consumed here so
                // that in "DEFAULT NULL" the word NULL does not open another constraint.
                if (k < b && (tk[k].isSymbol('-') || tk[k].isSymbol('+')))
                    ++k;
                if (k < b)
                    k = tk[k].isSymbol('(') ? skipGroup(tk, k, b) : k + 1;
            } else if (kind.isWord(QLatin1StringView("NOT"))) {
                // NULL is consumed with NOT so that it does not open a constraint of its own.
                if (k < b && tk[k].isWord(QLatin1StringView("NULL")))
                    ++k;
            }
            while (k < b) {
                const SqlToken &t = tk[k];
                if (t.isSymbol('(')) {
                    k = skipGroup(tk, k, b);
                } else if (references && (t.isWord(QLatin1StringView("SET")) || t.isWord(QLatin1StringView("MATCH")))) {
                    k += 2;
                } else if (references && t.isWord(QLatin1StringView("NOT")) && k + 1 < b
                           && tk[k + 1].isWord(QLatin1StringView("DEFERRABLE"))) {
                    k += 2;
                } else if (opensColumnConstraint(t)) {
                    break;
                } else {
                    ++k;
                }
            }
            // The span stops at the next constraint's first token, or at the item's end. For
            // example, in "id INTEGER PRIMARY KEY NOT NULL" the key's span runs from PRIMARY to
            // just before NOT, so removing it leaves the column and its NOT NULL.
            const qsizetype spanEnd = k < b ? tk[k].start : item.end;
            if (kind.isWord(QLatin1StringView("PRIMARY")))
                def.m_primaryKey = DefinedKey{name, QStringList{column}, tk[segment].start, spanEnd};
            else if (kind.isWord(QLatin1StringView("UNIQUE")))
                def.m_uniqueKeys.append({name, QStringList{column}, tk[segment].start, spanEnd});
            else if (references) {
                fk.spanStart = tk[segment].start;
                fk.spanEnd = spanEnd;
                def.m_foreignKeys.append(fk);
            }
        }
    }
    return def;
}

QString TableDefinition::columnType(const QString &column) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return m_columnTypes.value(i);
    return {};
}

QString TableDefinition::rewritten(const QString &name, const QList<std::pair<qsizetype, qsizetype>> &removed,
                                   const QStringList &addedColumns, const QStringList &addedConstraints) const
{
    // Columns come before table constraints.
    qsizetype lastColumn = -1;
    // Added columns go after the last column item, which is just before the first table
    // constraint.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].column)
            lastColumn = i;
    QStringList items;
    const auto addColumns = [&] {
        for (const QString &column : addedColumns)
            items << QLatin1Char(' ') + column;
    };
    if (lastColumn < 0)
        addColumns();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (i == lastColumn + 1 && lastColumn >= 0)
            addColumns();
        bool whole = false;
        QList<std::pair<qsizetype, qsizetype>> inside;
        // A span that covers a whole item drops it, and its comma goes with it because the items
        // are joined with commas later. Spans inside an item are cut from its text, and spans that
        // only overlap an item are ignored.
        for (const auto &span : removed) {
            if (span.first <= item.start && span.second >= item.end)
                whole = true;
            else if (span.first >= item.start && span.second <= item.end)
                inside.append(span);
        }
        if (whole)
            continue;
        // Spans are cut from the last one back, so earlier offsets stay valid. For example, in an
        // item starting at 20, cutting 40–45 first leaves 25–30 where it was.
        std::sort(inside.begin(), inside.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
        QString text = m_sql.mid(item.start, item.end - item.start);
        for (const auto &span : inside)
            text.remove(span.first - item.start, span.second - span.first);
        items << text;
    }
    if (lastColumn == m_items.size() - 1 && lastColumn >= 0)
        addColumns();
    for (const QString &item : addedConstraints)
        items << QLatin1Char(' ') + item;
    // Only the table name and the column list are rebuilt; the text after the closing parenthesis
    // is copied as it was.
    return QStringLiteral("CREATE TABLE ") + quoteName(name) + QStringLiteral(" (") + items.join(QLatin1Char(','))
        + QLatin1Char(')') + m_sql.mid(m_bodyEnd + 1);
}

} // namespace orvo::db
