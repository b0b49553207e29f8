#pragma once

#include <QString>

namespace orvo::db {

// Whole-database copies of company databases on a PostgreSQL server, made
// with PostgreSQL's own client programs (Debian package postgresql-client):
// pg_dump writes the database's "public" schema (tables, keys, indexes,
// triggers, functions and rows) as SQL, and psql puts it back. Every failure
// is thrown as EngineError with a Portuguese message naming the database and
// the reason; without the client programs the message says that copies of
// server databases need them.

// Writes the database at uri into a new file target: under a temporary name
// beside it, synced, then renamed, so a copy that fails leaves no file and an
// existing target untouched.
void dumpServerDatabase(const QString &uri, const QString &target);

// Puts the copy in the file snapshot back into the database at uri, in one
// transaction: the schema "public" as it is now is dropped and the copy's
// created in its place, or, on any error, the database stays as it was.
void restoreServerDatabase(const QString &snapshot, const QString &uri);

} // namespace orvo::db
