#pragma once

#include <QList>
#include <QString>

namespace orvo::db {

// One token of an SQL text, with its place in the text so that statements
// can be rewritten piece by piece without touching the rest.
struct SqlToken {
    enum Kind {
        Word,       // keyword or bare name
        QuotedName, // "name", [name] or `name`
        String,     // 'text'
        Number,
        Blob,   // X'0A0B'
        Symbol, // any other single character
    };
    Kind kind = Symbol;
    qsizetype start = 0; // position of the first character in the text
    qsizetype end = 0;   // position after the last character
    QString text;        // the characters as written

    bool isWord(QLatin1StringView keyword) const
    {
        return kind == Word && text.compare(keyword, Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(char c) const { return kind == Symbol && text.size() == 1 && text.at(0) == QLatin1Char(c); }
    bool isName() const { return kind == Word || kind == QuotedName; }
    // The name the token stands for: brackets and quotes removed.
    QString name() const;
};

struct SqlTokens {
    QList<SqlToken> tokens;
    bool complete = true; // false when a quote or comment is left open
};

// Splits an SQL text into tokens; blanks, line breaks and comments separate
// tokens and are dropped.
SqlTokens tokenizeSql(const QString &text);

// A name written so that SQLite reads it back exactly: "name", with any
// double quote doubled.
QString quoteName(const QString &name);

// The names joined with ", ", each quoted.
QString quoteNames(const QStringList &names);

} // namespace orvo::db
