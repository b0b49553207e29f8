/*
 * Matches text against Access-style LIKE patterns and installs that matcher as SQLite's like() on
 * a connection. A pattern is compiled into a list of case-folded elements, and match() then walks
 * the folded text against that list. likeFunction keeps a constant pattern's compiled form as
 * SQLite auxiliary data, so it is compiled once per statement rather than once per row.
 */
#include "dialect/AccessLike.h"

#include <QChar>
#include <QList>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace orvo::db {

namespace {

// One element of a compiled pattern; every element but Any matches exactly
// one character.
struct Element {
    // Literal uses c, Set uses ranges and negated, and the other kinds use neither.
    enum Kind { Any, One, Digit, Literal, Set } kind = Literal;
    char32_t c = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges; // Set: inclusive ranges
};

using Pattern = std::vector<Element>;

// Pattern characters, set bounds and text all go through the same folding, so "A" and "a" compare
// equal in literals and in ranges alike.
char32_t fold(char32_t c)
{
    return QChar::toCaseFolded(c);
}

Pattern compile(const QList<uint> &p, char32_t escape)
{
    Pattern pattern;
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        Element e;
        // An escape at the very end of the pattern protects nothing and is read as an ordinary
        // pattern character.
        if (escape && c == escape && i + 1 < n) {
            e.c = fold(p[++i]);
        } else if (c == U'*') {
            // A run of "*" collapses into one Any, so "a**b" compiles to the same three elements
            // as "a*b"; an escaped "*" is a Literal and is not merged.
            if (!pattern.empty() && pattern.back().kind == Element::Any)
                continue;
            e.kind = Element::Any;
        } else if (c == U'?') {
            e.kind = Element::One;
        } else if (c == U'#') {
            e.kind = Element::Digit;
        } else if (c == U'[') {
            // A bracket with no closing bracket stands for itself.
            qsizetype close = i + 1;
            if (close < n && p[close] == U'!')
                ++close;
            if (close < n) // a "]" right after the opening stands in the set
                ++close;
            // Example "[]a]": close steps past the "]" at 1 and stops at the "]" at 3, so the set
            // holds "]" and "a". "[]" and "[!]" find no later "]" and compile to a literal "[".
            while (close < n && p[close] != U']')
                ++close;
            if (close >= n) {
                e.c = c;
            } else {
                e.kind = Element::Set;
                qsizetype j = i + 1;
                if (p[j] == U'!' && j + 1 < close) {
                    e.negated = true;
                    ++j;
                }
                for (; j < close; ++j) {
                    char32_t lo = fold(p[j]);
                    char32_t hi = lo;
                    // A "-" first or last in the brackets is kept as a member; a range whose low
                    // end folds above its high end matches nothing.
                    if (j + 2 < close && p[j + 1] == U'-') {
                        hi = fold(p[j + 2]);
                        j += 2;
                    }
                    e.ranges.push_back({lo, hi});
                }
                i = close;
            }
        } else {
            e.c = fold(c);
        }
        pattern.push_back(std::move(e));
    }
    return pattern;
}

bool matchesOne(const Element &e, char32_t c)
{
    switch (e.kind) {
    case Element::One:
        return true;
    case Element::Digit:
        return c >= U'0' && c <= U'9';
    case Element::Literal:
        return e.c == c;
    case Element::Set: {
        bool in = false;
        for (const auto &[lo, hi] : e.ranges)
            in = in || (c >= lo && c <= hi);
        return in != e.negated;
    }
    case Element::Any:
        break;
    }
    return false;
}

// Every element but Any takes one character, so the classic walk with one
// back-tracking point (the last "*") decides the match in linear passes.
bool match(const Pattern &pattern, const QList<uint> &text)
{
    // starP is the element index of the last "*" (size_t(-1) for none) and starT where it was
    // entered. On a mismatch the "*" takes one more character and matching resumes after it: "a*b"
    // on "axb" fails "b" on "x", then the star takes "x" and "b" matches.
    size_t p = 0;
    qsizetype t = 0;
    size_t starP = size_t(-1);
    qsizetype starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p].kind == Element::Any) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && matchesOne(pattern[p], fold(text[t]))) {
            ++p;
            ++t;
        } else if (starP != size_t(-1)) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing "*" elements match the empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p].kind == Element::Any)
        ++p;
    return p == pattern.size();
}

QString textOf(sqlite3_value *v)
{
    // The text is fetched before the byte count, so the count is that of the UTF-8 text just
    // returned.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

struct Compiled {
    Pattern pattern;
};

// like(pattern, value [, escape]): SQLite calls it for "value LIKE pattern".
void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Any NULL argument makes the result NULL.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    char32_t escape = 0;
    if (argc == 3) {
        const QList<uint> e = textOf(argv[2]).toUcs4();
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.first();
    }
    // SQLite's like(X, Y) stands for "Y LIKE X": argv[0] is the pattern and argv[1] the value.
    const QList<uint> value = textOf(argv[1]).toUcs4();
    // A constant pattern is compiled once per statement and kept by SQLite
    // beside the argument.
    if (argc == 2) {
        // Only the two-argument form is cached; the ESCAPE form compiles on every call.
        if (auto *kept = static_cast<Compiled *>(sqlite3_get_auxdata(ctx, 0))) {
            sqlite3_result_int(ctx, match(kept->pattern, value) ? 1 : 0);
            return;
        }
    }
    auto compiled = std::make_unique<Compiled>();
    compiled->pattern = compile(textOf(argv[0]).toUcs4(), escape);
    sqlite3_result_int(ctx, match(compiled->pattern, value) ? 1 : 0);
    // SQLite owns the released object from here and frees it with the lambda when it drops the
    // data.
    if (argc == 2)
        sqlite3_set_auxdata(ctx, 0, compiled.release(), [](void *p) { delete static_cast<Compiled *>(p); });
}

} // namespace

bool accessLikeMatch(const QString &pattern, const QString &value, char32_t escape)
{
    return match(compile(pattern.toUcs4(), escape), value.toUcs4());
}

int registerAccessLike(sqlite3 *handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Both arities replace the built-in LIKE and LIKE ... ESCAPE on this connection only; the
    // second is tried only if the first succeeds, and the first failing code is returned.
    int rc = sqlite3_create_function_v2(handle, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(handle, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace orvo::db
