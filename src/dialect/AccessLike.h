#pragma once

#include <QString>

struct sqlite3;

namespace orvo::db {

// Pattern matching of the MS Access LIKE operator: "*" any run of
// characters, "?" any one character, "#" one digit, "[abc]", "[a-z]" one of
// the characters, "[!abc]" one character not among them; "[*]", "[?]",
// "[#]" and "[[]" stand for the character itself. Every other character,
// "%" and "_" included, stands for itself. Letter case is ignored. With an
// escape character, the character after it stands for itself.
bool accessLikeMatch(const QString &pattern, const QString &value, char32_t escape = 0);

// Replaces SQLite's LIKE on the connection (both "x LIKE p" and
// "x LIKE p ESCAPE e") by the Access one. Returns SQLite's result code.
int registerAccessLike(sqlite3 *handle);

} // namespace orvo::db
