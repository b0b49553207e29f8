/*
 * Makes and restores whole copies of a PostgreSQL database by running pg_dump and psql as child
 * processes. clientProgram finds each program, and runClient runs it to its end, turning a crash
 * or a non-zero exit into EngineError with the program's error output. Both entry points pass the
 * connection as the conninfo string that serverConnectOptions builds, so its URI checks and its
 * refusal of passwords apply here too. The dump is written under a temporary name, synced and
 * renamed, and the restore runs as one psql transaction.
 */
#include "dialect/ServerDump.h"

#include "dialect/EngineError.h"
#include "dialect/ServerConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvo::db {

namespace {

// A client program of PostgreSQL: on the PATH, else in the folder of the
// newest version Debian installs.
QString clientProgram(const QString &name, const QString &uri)
{
    // The PATH is searched first; only when nothing is found there are the versioned folders under
    // /usr/lib/postgresql tried.
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        const QDir versions(QStringLiteral("/usr/lib/postgresql"));
        // Folders come in name order, and each executable candidate replaces the one before, so
        // the program in the last such folder wins.
        for (const QString &version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString candidate = versions.filePath(version + QStringLiteral("/bin/") + name);
            if (QFileInfo(candidate).isExecutable())
                found = candidate;
        }
    }
    if (found.isEmpty())
        throw EngineError(QStringLiteral("As cópias de segurança de bancos de dados num servidor PostgreSQL (%1) "
                                         "precisam do programa %2 (pacote postgresql-client), que não está instalado.")
                              .arg(serverDisplayName(uri), name));
    return found;
}

// Runs a client program to its end; its error output is the reason of a
// failure.
void runClient(const QString &program, const QStringList &arguments, const QString &what)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is discarded and standard error kept apart, so only error output is read
    // back as the reason for a failure.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // -1 sets no time limit, both for the start and for the end of the program.
    if (!process.waitForStarted(-1))
        throw EngineError(QStringLiteral("%1: o programa %2 não pôde ser iniciado.").arg(what, program));
    process.waitForFinished(-1);
    // A crash is a failure, as is any exit code other than 0.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (reason.isEmpty())
            reason = QStringLiteral("o programa %1 terminou com erro").arg(QFileInfo(program).fileName());
        throw EngineError(QStringLiteral("%1: %2").arg(what, reason));
    }
}

// Opens path with the given flags and fsyncs it; the result is false when either the open or the
// fsync fails.
bool syncFile(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

void dumpServerDatabase(const QString &uri, const QString &target)
{
    const QString what = QStringLiteral("Não foi possível copiar o banco de dados %1").arg(serverDisplayName(uri));
    const QString program = clientProgram(QStringLiteral("pg_dump"), uri);
    const QString options = serverConnectOptions(uri);
    // The temporary file sits beside target, named with ".orvo-part-" and 12 hex characters of a
    // random UUID. The rename below therefore stays in one folder, and two dumps to the same
    // target do not collide.
    const QString temporary =
        target + QStringLiteral(".orvo-part-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    try {
        // --no-password makes pg_dump fail instead of prompting when no password is found.
        // --dbname takes the whole conninfo string, so host, user and every query option reach
        // pg_dump.
        runClient(program,
                  {QStringLiteral("--no-password"), QStringLiteral("--schema=public"), QStringLiteral("--no-owner"),
                   QStringLiteral("--no-privileges"), QStringLiteral("--file=") + temporary,
                   QStringLiteral("--dbname=") + options},
                  what);
        // The dump is flushed to disk before it takes target's name, so target never names a copy
        // that has not been synced.
        if (!syncFile(temporary, O_RDONLY))
            throw EngineError(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))));
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            throw EngineError(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (...) {
        // Any failure, including a failed start, removes the partial file; removing a file that
        // was never written does nothing.
        QFile::remove(temporary);
        throw;
    }
    // The folder is synced so that the rename itself reaches the disk. A failure here is not
    // reported, since the copy already has its name.
    syncFile(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
}

void restoreServerDatabase(const QString &snapshot, const QString &uri)
{
    const QString what = QStringLiteral("Não foi possível restaurar o banco de dados %1 a partir de %2")
                             .arg(serverDisplayName(uri), snapshot);
    // A missing snapshot is refused before psql is even looked for.
    if (!QFileInfo(snapshot).isFile())
        throw EngineError(QStringLiteral("%1: a cópia não existe.").arg(what));
    const QString program = clientProgram(QStringLiteral("psql"), uri);
    // The copy creates the schema "public" itself; dropping the present one
    // first in the same transaction leaves nothing of what came after it.
    runClient(program,
              {QStringLiteral("--no-psqlrc"), QStringLiteral("--no-password"), QStringLiteral("--quiet"),
               QStringLiteral("--single-transaction"), QStringLiteral("--set=ON_ERROR_STOP=1"),
               QStringLiteral("--command=DROP SCHEMA public CASCADE"), QStringLiteral("--file=") + snapshot,
               QStringLiteral("--dbname=") + serverConnectOptions(uri)},
              what);
}

} // namespace orvo::db
