#pragma once

#include <QSqlDatabase>
#include <QString>

namespace orvo::db {

// Company databases on a PostgreSQL server, named by a connection URI where a
// database file's path stands: postgresql://[user@][host][:port]/database
// [?param=value&...] (postgres:// too). A host that is a folder goes in the
// query as host=/folder (a Unix socket). Passwords never go into the URI, and
// so never into the program's files: libpq finds them in ~/.pgpass,
// PGPASSWORD or a service file (?service=name).

// Whether a text names a server database rather than a file.
bool isServerUri(const QString &text);

// The libpq connection options of a URI ("key='value' ..."); throws
// EngineError, in the program's words, for a URI that is not one, that
// carries a password or names no database.
QString serverConnectOptions(const QString &uri);

// Opens a Qt PostgreSQL connection of that name on the URI, prepared for
// the Access dialect. Throws EngineError with the server's reason; on
// failure the connection is removed again.
QSqlDatabase openServerConnection(const QString &connectionName, const QString &uri);

// The URI without anything but user, host, port and database: what messages
// and lists show.
QString serverDisplayName(const QString &uri);

} // namespace orvo::db
