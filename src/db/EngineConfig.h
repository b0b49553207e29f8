#pragma once

#include <QString>
#include <QStringList>

namespace orvo::db {

// The engine configuration: an INI file (through orvo::IniFile) that holds one
// section per alias, with its driver under TYPE and its parameters as keys,
// and the registration of the engine's Access driver in the section
// [DRIVERS\MSACCESS\Init]. Every change reaches the file at once.
//
// The file is ORVO_ENGINE_CONFIG, else XDG_CONFIG_HOME/orvo-software-update/
// engine.ini, else ~/.config/orvo-software-update/engine.ini. When it does not
// exist at all, the first use creates it holding the driver registration, as
// installing the engine would.
namespace engineConfig {

QString fileName();
// Creates the file with the driver registration when it does not exist.
void ensureExists();

// Where the Access driver registration lives, and the library it names.
inline const QString AccessDriverSection = QStringLiteral("DRIVERS\\MSACCESS\\Init");
inline const QString AccessDriverKey = QStringLiteral("Dll32");
inline const QString AccessDriverLibrary = QStringLiteral("IDDA3532.DLL");

// The driver of the file-database kind (SQLite files here).
inline const QString AccessDriver = QStringLiteral("MSACCESS");
// The driver of company databases on a PostgreSQL server: DATABASE NAME
// holds the server's connection URI (postgresql://...).
inline const QString PostgresDriver = QStringLiteral("POSTGRESQL");
inline const QString DatabaseNameParam = QStringLiteral("DATABASE NAME");

bool isAlias(const QString &name);
QStringList aliasNames();
QString driverName(const QString &name);
// Parameter lines "NAME=value" in file order (the driver excluded).
QStringList params(const QString &name);
// Throws EngineError for an invalid name or an alias that exists.
void addAlias(const QString &name, const QString &driver, const QStringList &params);
void deleteAlias(const QString &name);
// The value of one parameter of an alias (empty when missing).
QString param(const QString &name, const QString &key);

// A name an alias can have: not empty, no brackets, backslashes, equals
// signs or line breaks, no blanks at either end.
bool isValidAliasName(const QString &name);

} // namespace engineConfig

// The user's ODBC data source file: ODBCINI, else ~/.odbc.ini.
QString odbcIniFileName();

} // namespace orvo::db
