#pragma once

#include <QString>

namespace orvo::db {

// Whole-database copies of SQLite files through SQLite's online backup: the
// copy is the database as last committed, consistent also while other
// connections read or write it (a writer holding it locked is waited for up
// to 5 seconds). Every failure is thrown as EngineError with a Portuguese
// message that names the file and the reason (disk full, no permission).

// Copies the database at source into a new file target. The copy is written
// under a temporary name beside target, synced to disk and only then renamed
// to target: a copy that fails (disk full, for instance) leaves no file
// behind and an existing target untouched.
void copySqliteDatabase(const QString &source, const QString &target);

// Puts the database held in the file snapshot back into the database at
// target, page for page, in one transaction of target: readers of target see
// it as it was or as the snapshot, never half; a restore that fails leaves
// target as it was. A missing target is created.
void restoreSqliteDatabase(const QString &snapshot, const QString &target);

} // namespace orvo::db
