#include "dialect/AccessStatement.h"

#include "dialect/AccessCounters.h"
#include "dialect/SqlTokens.h"

namespace orvo::db {

namespace {

// Walks the tokens of one statement; every step either matches and moves on
// or reports no match. A statement that does not match to its end is left
// to SQLite.
class Cursor {
public:
    explicit Cursor(const QList<SqlToken> &tokens) : m_tk(tokens)
    {
        // A closing semicolon belongs to no form.
        m_end = m_tk.size();
        if (m_end > 0 && m_tk[m_end - 1].isSymbol(';'))
            --m_end;
    }

    bool atEnd() const { return m_i >= m_end; }
    bool has(qsizetype ahead = 0) const { return m_i + ahead < m_end; }
    const SqlToken &peek(qsizetype ahead = 0) const { return m_tk[m_i + ahead]; }
    const SqlToken &next() { return m_tk[m_i++]; }

    bool isWord(const char *w, qsizetype ahead = 0) const
    {
        return has(ahead) && peek(ahead).isWord(QLatin1StringView(w));
    }
    bool word(const char *w)
    {
        if (!isWord(w))
            return false;
        ++m_i;
        return true;
    }
    bool symbol(char c)
    {
        if (!has() || !peek().isSymbol(c))
            return false;
        ++m_i;
        return true;
    }
    bool name(QString *out)
    {
        if (!has() || !peek().isName())
            return false;
        // A dotted name (schema.table) is none of the forms.
        if (has(1) && peek(1).isSymbol('.'))
            return false;
        *out = next().name();
        return true;
    }
    // "(a, b)", one name per element; with 'orders', an optional ASC or DESC
    // after each name.
    bool names(QStringList *out, QStringList *orders = nullptr)
    {
        if (!symbol('('))
            return false;
        do {
            QString n;
            if (!name(&n))
                return false;
            *out << n;
            if (orders)
                *orders << (isWord("ASC") || isWord("DESC") ? next().text.toUpper() : QString());
        } while (symbol(','));
        return symbol(')');
    }

private:
    const QList<SqlToken> &m_tk;
    qsizetype m_i = 0;
    qsizetype m_end = 0;
};

// Words that end a column's type: Not Null, and the column constraints,
// which the forms do not have.
bool isNullWord(const Cursor &c)
{
    for (const char *w : {"NOT", "NULL", "CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "DEFAULT", "COLLATE", "REFERENCES",
                          "GENERATED", "AS"})
        if (c.isWord(w))
            return true;
    return false;
}

// The type of a column definition: one or more words, then an optional
// "(n)" or "(p, s)". The text as written, or empty when there is no type.
QString typeText(Cursor &c, const QString &text)
{
    if (!c.has() || c.peek().kind != SqlToken::Word || isNullWord(c))
        return {};
    const qsizetype start = c.peek().start;
    qsizetype end = c.next().end;
    while (c.has() && c.peek().kind == SqlToken::Word && !isNullWord(c))
        end = c.next().end;
    if (c.symbol('(')) {
        do {
            if (!c.has() || c.peek().kind != SqlToken::Number)
                return {};
            c.next();
        } while (c.symbol(','));
        if (!c.has() || !c.peek().isSymbol(')'))
            return {};
        end = c.next().end;
    }
    return sqliteDeclaredType(text.mid(start, end - start));
}

bool isConstraintWord(const SqlToken &t)
{
    for (const char *w : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (t.isWord(QLatin1StringView(w)))
            return true;
    return false;
}

// Create Table T (c1  type, c2  type Not Null): the same text with every
// column typed Memo declared as LongText and no Not Null on counters. Nothing when the text is not that
// form.
bool createTable(const QString &text, const QList<SqlToken> &tokens, AccessStatement *st)
{
    Cursor c(tokens);
    if (!c.word("CREATE") || !c.word("TABLE") || !c.name(&st->table) || !c.has() || !c.peek().isSymbol('('))
        return false;
    QString rewritten = text;
    qsizetype shift = 0;
    int depth = 0;
    bool itemStart = false;
    bool counterItem = false;
    bool yesNoItem = false;
    bool defaultGiven = false;
    // A Yes/No column without a default reads No: " DEFAULT 0" at the end
    // of its definition.
    const auto endItem = [&](const SqlToken &end) {
        if (yesNoItem && !defaultGiven) {
            const QString added = QStringLiteral(" DEFAULT 0");
            rewritten.insert(end.start + shift, added);
            shift += added.size();
        }
        itemStart = true;
        counterItem = yesNoItem = defaultGiven = false;
    };
    while (c.has()) {
        const SqlToken &t = c.next();
        if (t.isSymbol('(')) {
            itemStart = ++depth == 1;
            continue;
        }
        if (t.isSymbol(')')) {
            if (depth == 1)
                endItem(t);
            if (--depth == 0)
                break;
            continue;
        }
        if (depth == 1 && t.isSymbol(',')) {
            endItem(t);
            continue;
        }
        if (depth == 1 && t.isWord(QLatin1StringView("DEFAULT")))
            defaultGiven = true;
        // A counter gets its number just after its row is stored, so it
        // cannot be declared Not Null on SQLite; it is never left empty.
        if (depth == 1 && counterItem && t.isWord(QLatin1StringView("NOT")) && c.has()
            && c.peek().isWord(QLatin1StringView("NULL"))) {
            const qsizetype end = c.next().end;
            rewritten.remove(t.start + shift, end - t.start);
            shift -= end - t.start;
            continue;
        }
        // The word after a column's name is its type.
        if (depth == 1 && itemStart && t.isName() && !isConstraintWord(t) && c.has()
            && c.peek().kind == SqlToken::Word) {
            const SqlToken &type = c.peek();
            if (isCounterType(type.text)) {
                st->counters << t.name();
                counterItem = true;
            }
            yesNoItem = isYesNoType(type.text);
            const QString declared = sqliteDeclaredType(type.text);
            if (declared != type.text) {
                rewritten.replace(type.start + shift, type.end - type.start, declared);
                shift += declared.size() - (type.end - type.start);
            }
        }
        itemStart = false;
    }
    if (depth != 0 || !c.atEnd())
        return false;
    st->kind = AccessStatement::CreateTable;
    st->text = rewritten;
    return true;
}

bool alterTable(const QString &text, Cursor &c, AccessStatement *st)
{
    if (!c.word("ALTER") || !c.word("TABLE") || !c.name(&st->table))
        return false;
    if (c.word("DROP")) {
        if (c.word("CONSTRAINT")) {
            st->kind = AccessStatement::DropConstraint;
        } else {
            c.word("COLUMN");
            st->kind = AccessStatement::DropColumn;
        }
        return c.name(&st->name) && c.atEnd();
    }
    if (!c.word("ADD"))
        return false;
    if (c.word("CONSTRAINT")) {
        if (!c.name(&st->name))
            return false;
        if (c.word("PRIMARY")) {
            st->kind = AccessStatement::AddPrimaryKey;
            return c.word("KEY") && c.names(&st->columns) && c.atEnd();
        }
        if (c.word("UNIQUE")) {
            st->kind = AccessStatement::AddUnique;
            return c.names(&st->columns) && c.atEnd();
        }
        if (!c.word("FOREIGN") || !c.word("KEY") || !c.names(&st->columns) || !c.word("REFERENCES")
            || !c.name(&st->referencedTable))
            return false;
        if (c.has() && c.peek().isSymbol('(') && !c.names(&st->referencedColumns))
            return false;
        // ON DELETE / ON UPDATE actions, the ones SQLite and Access share.
        QStringList actions;
        while (c.word("ON")) {
            QString action = c.isWord("DELETE") || c.isWord("UPDATE") ? c.next().text.toUpper() : QString();
            if (action.isEmpty())
                return false;
            if (c.word("CASCADE"))
                action += QStringLiteral(" CASCADE");
            else if (c.word("RESTRICT"))
                action += QStringLiteral(" RESTRICT");
            else if (c.word("SET") && (c.isWord("NULL") || c.isWord("DEFAULT")))
                action += QStringLiteral(" SET ") + c.next().text.toUpper();
            else if (c.word("NO") && c.word("ACTION"))
                action += QStringLiteral(" NO ACTION");
            else
                return false;
            actions << QStringLiteral("ON ") + action;
        }
        st->referenceActions = actions.join(QLatin1Char(' '));
        st->kind = AccessStatement::AddForeignKey;
        if (!st->referencedColumns.isEmpty() && st->referencedColumns.size() != st->columns.size())
            return false;
        return c.atEnd();
    }
    c.word("COLUMN");
    if (!c.name(&st->name))
        return false;
    st->columnType = typeText(c, text);
    if (st->columnType.isEmpty())
        return false;
    if (c.word("NOT")) {
        if (!c.word("NULL"))
            return false;
        st->notNull = true;
    } else {
        c.word("NULL");
    }
    st->kind = AccessStatement::AddColumn;
    return c.atEnd();
}

bool createIndex(Cursor &c, AccessStatement *st)
{
    if (!c.word("CREATE"))
        return false;
    st->unique = c.word("UNIQUE");
    if (!c.word("INDEX") || !c.name(&st->name) || !c.word("ON") || !c.name(&st->table)
        || !c.names(&st->columns, &st->descending))
        return false;
    st->kind = AccessStatement::CreateIndex;
    return c.atEnd();
}

bool drop(Cursor &c, AccessStatement *st)
{
    if (!c.word("DROP"))
        return false;
    if (c.word("TABLE")) {
        st->kind = AccessStatement::DropTable;
        return c.name(&st->table) && c.atEnd();
    }
    if (!c.word("INDEX") || !c.name(&st->name) || !c.word("ON") || !c.name(&st->table))
        return false;
    st->kind = AccessStatement::DropIndex;
    return c.atEnd();
}

} // namespace

bool isYesNoType(const QString &accessType)
{
    const QString word = accessType.section(QLatin1Char('('), 0, 0).trimmed();
    for (const char *yesNo : {"YesNo", "Bit", "Boolean", "Logical", "Logical1", "Bool"})
        if (word.compare(QLatin1StringView(yesNo), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString sqliteDeclaredType(const QString &accessType)
{
    if (accessType.trimmed().compare(QLatin1StringView("Memo"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("LongText");
    // AutoIncrement is a keyword of SQLite's own, not a type name there.
    if (accessType.trimmed().compare(QLatin1StringView("AutoIncrement"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Counter");
    return accessType;
}

AccessStatement parseAccessStatement(const QString &text)
{
    const SqlTokens parsed = tokenizeSql(text);
    AccessStatement pass;
    pass.text = text;
    if (!parsed.complete || parsed.tokens.isEmpty())
        return pass;

    const QList<SqlToken> &tokens = parsed.tokens;
    AccessStatement st;
    st.text = text;
    if (tokens[0].isWord(QLatin1StringView("CREATE"))) {
        if (createTable(text, tokens, &st))
            return st;
        st = AccessStatement{};
        Cursor c(tokens);
        if (createIndex(c, &st))
            return st;
    } else if (tokens[0].isWord(QLatin1StringView("ALTER"))) {
        Cursor c(tokens);
        if (alterTable(text, c, &st))
            return st;
    } else if (tokens[0].isWord(QLatin1StringView("DROP"))) {
        Cursor c(tokens);
        if (drop(c, &st))
            return st;
    }
    return pass;
}

} // namespace orvo::db
