/*
 * Copies whole SQLite databases with SQLite's online backup API. Connection opens each side with a
 * busy timeout, and copyPages copies all pages, retrying while the source is busy or locked.
 * reasonOf turns the failing SQLite code into the reason shown. copySqliteDatabase writes into a
 * hidden temporary file beside target, syncs it and renames it, while restoreSqliteDatabase copies
 * the snapshot straight onto target.
 */
#include "dialect/SqliteBackup.h"

#include "dialect/EngineError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvo::db {

namespace {

// How long a connection waits for a lock held by another connection before SQLite reports it busy.
constexpr int kBusyTimeoutMs = 5000;

// One SQLite connection, closed with the object.
class Connection {
public:
    Connection(const QString &path, int flags)
    {
        // The path goes to SQLite's C API in the file system's encoding.
        const QByteArray name = QFile::encodeName(path);
        m_code = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
        // SQLite can hand back a handle even when the open fails. It is kept so that its error
        // message can be read, and the destructor closes it.
        if (m_db)
            sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    }
    // sqlite3_close_v2 is a no-op for a null handle, so a failed open needs no special case.
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *get() const { return m_db; }
    int openCode() const { return m_code; }
    QString message() const
    {
        // Without a handle only the open code is left, and sqlite3_errstr gives its generic text.
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(m_code));
    }

private:
    sqlite3 *m_db = nullptr;
    int m_code = SQLITE_OK;
};

// The reason in the person's words where SQLite's code says it plainly.
QString reasonOf(int code, const QString &sqliteMessage)
{
    // Extended codes hold the primary code in their low 8 bits, so for example
    // SQLITE_READONLY_DBMOVED is read as SQLITE_READONLY.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("não há espaço livre no disco (%1)").arg(sqliteMessage);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("sem permissão ou caminho inexistente (%1)").arg(sqliteMessage);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("o banco de dados está bloqueado por outro programa (%1)").arg(sqliteMessage);
    default:
        return sqliteMessage;
    }
}

// Copies every page of from into to; the SQLite code of the failure, or
// SQLITE_OK.
int copyPages(sqlite3 *from, sqlite3 *to, QString *message)
{
    // A failed init leaves its error on the destination handle, so both code and message come from
    // to.
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
        *message = QString::fromUtf8(sqlite3_errmsg(to));
        return sqlite3_errcode(to);
    }
    int step = SQLITE_OK;
    do {
        // -1 copies all remaining pages in one step. A busy or locked source is retried every 50
        // ms, and the loop ends on SQLITE_DONE or on any other error.
        step = sqlite3_backup_step(backup, -1);
        if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED);
    const int finish = sqlite3_backup_finish(backup);
    // After SQLITE_DONE the result is what finish reports; after a failed step that step's error
    // stands.
    const int code = step == SQLITE_DONE ? finish : step;
    if (code != SQLITE_OK)
        *message = code == finish ? QString::fromUtf8(sqlite3_errmsg(to)) : QString::fromUtf8(sqlite3_errstr(code));
    return code;
}

bool syncPath(const QString &path, bool folder)
{
    // A folder is opened read-only with O_DIRECTORY, a file for reading and writing; the result is
    // whether both the open and the fsync succeeded.
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

void copySqliteDatabase(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (!info.isFile())
        throw EngineError(QStringLiteral("O banco de dados %1 não existe.").arg(source));
    const QString folder = QFileInfo(target).absolutePath();
    // For example /dados/empresa.db is written first as /dados/.empresa.db.orvo-part- followed by
    // 12 hex characters. The file is hidden and in target's own folder, so the rename below stays
    // in that folder.
    const QString temporary = folder + QStringLiteral("/.") + QFileInfo(target).fileName()
        + QStringLiteral(".orvo-part-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // Removes the temporary file and any journal beside it, and returns the error for the caller
    // to throw.
    auto fail = [&](int code, const QString &message) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        return EngineError(QStringLiteral("Não foi possível copiar o banco de dados %1 para %2: %3.")
                               .arg(source, target, reasonOf(code, message)));
    };
    {
        // Both connections live only in this block, so they are closed before the file is synced
        // and renamed.
        Connection from(source, SQLITE_OPEN_READONLY);
        if (from.openCode() != SQLITE_OK)
            throw fail(from.openCode(), from.message());
        Connection to(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (to.openCode() != SQLITE_OK)
            throw fail(to.openCode(), to.message());
        // A new file that is synced and renamed as a whole needs no journal
        // of its own.
        sqlite3_exec(to.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        QString message;
        const int code = copyPages(from.get(), to.get(), &message);
        if (code != SQLITE_OK)
            throw fail(code, message);
    }
    if (!syncPath(temporary, false))
        throw fail(SQLITE_IOERR, QString::fromLocal8Bit(std::strerror(errno)));
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        throw fail(SQLITE_IOERR, QString::fromLocal8Bit(std::strerror(errno)));
    // A failed folder sync is not reported, since the copy already has its name.
    syncPath(folder, true);
}

void restoreSqliteDatabase(const QString &snapshot, const QString &target)
{
    auto fail = [&](int code, const QString &message) {
        return EngineError(QStringLiteral("Não foi possível restaurar o banco de dados %1 a partir de %2: %3.")
                               .arg(target, snapshot, reasonOf(code, message)));
    };
    // A missing snapshot is refused before either database is opened.
    if (!QFileInfo(snapshot).isFile())
        throw fail(SQLITE_CANTOPEN, QStringLiteral("a cópia não existe"));
    Connection from(snapshot, SQLITE_OPEN_READONLY);
    if (from.openCode() != SQLITE_OK)
        throw fail(from.openCode(), from.message());
    // SQLITE_OPEN_CREATE turns a missing target into a new file; the backup then writes the
    // snapshot's pages straight into target, with no temporary file.
    Connection to(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (to.openCode() != SQLITE_OK)
        throw fail(to.openCode(), to.message());
    QString message;
    // The destructors close target's connection first and then the snapshot's, on return and on
    // throw alike.
    const int code = copyPages(from.get(), to.get(), &message);
    if (code != SQLITE_OK)
        throw fail(code, message);
}

} // namespace orvo::db
