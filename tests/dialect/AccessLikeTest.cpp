/*
 * Checks accessLikeMatch against pattern and value pairs with Access wildcards. * matches any run,
 * ? one character and # one digit, while [...] is a set or range that ! negates, and letter case
 * is ignored. % and _ are plain characters and an unclosed [ is literal. An optional third
 * argument names an escape character.
 */
#include "dialect/AccessLike.h"

#include <gtest/gtest.h>

using orvo::db::accessLikeMatch;

namespace {

TEST(AccessLike, MatchesAsAccessDoes)
{
    struct Case {
        const char *pattern;
        const char *value;
        bool matches;
    };
    // The last case has many x before a final y, so the pattern "*x" must fail because the value
    // does not end in x.
    const Case cases[] = {
        {"*", "", true},
        {"A*", "abacate", true},
        {"*ção*", "INFORMAÇÃO GERAL", true},
        {"*a*b*", "xaxxbx", true},
        {"*a*b", "xaxxbx", false},
        {"C?sa", "Casa", true},
        {"C?sa", "Cssa", true},
        {"C?sa", "Csa", false},
        {"Nota ###", "Nota 042", true},
        {"Nota ###", "Nota 04a", false},
        {"[a-c]*", "Banana", true},
        {"[!a-c]*", "Banana", false},
        {"[!a-c]*", "Damasco", true},
        {"a[*]b", "a*b", true},
        {"a[*]b", "axb", false},
        {"100%", "100%", true},
        {"100%", "1000", false},
        {"A_B", "AxB", false},
        {"A_B", "a_b", true},
        {"[abc", "[abc", true},
        {"", "", true},
        {"", "x", false},
        {"*x", "xxxxxxxxxxxxxxxxxxxxxxxxy", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accessLikeMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.value)), c.matches)
            << c.pattern << " / " << c.value;
    // With backslash as the escape character, "\*" matches only a literal star.
    EXPECT_TRUE(accessLikeMatch(QStringLiteral("10\\*"), QStringLiteral("10*"), U'\\'));
    EXPECT_FALSE(accessLikeMatch(QStringLiteral("10\\*"), QStringLiteral("105"), U'\\'));
}

} // namespace
