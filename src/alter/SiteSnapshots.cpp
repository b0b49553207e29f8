/*
 * Takes, lists, restores and prunes copies of company databases kept in one folder, each copy
 * paired with an INI description of the same name plus ".ini". take names the copy by company,
 * database and time, copies the database (an SQL dump for a server URI, an SQLite backup for a
 * file), writes the description under a ".part" name and renames it, then prunes older copies of
 * that database. list rebuilds snapshots from the descriptions and sorts them oldest first, and
 * restore and prune both depend on that order. restore records the current state with pruning
 * suspended before putting the chosen copy back.
 */
#include "alter/SiteSnapshots.h"

#include "dialect/ServerConnection.h"
#include "dialect/ServerDump.h"
#include "dialect/SqliteBackup.h"
#include "platform/IniFile.h"
#include "platform/ProgramSettings.h"
#include "ui/OrvoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace orvo {

namespace {

const QString kSection = QStringLiteral("Copia");
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// The database's identity: its absolute path, through links when it exists;
// a server database's URI as given (it is what connects to it again).
QString identity(const QString &banco)
{
    // Server URIs are compared as written; for a file canonicalFilePath is empty when it does not
    // exist, so the absolute path is used instead.
    if (db::isServerUri(banco))
        return banco;
    const QFileInfo info(banco);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// A piece of a file name: no folder separators, no control characters.
QString namePart(const QString &text, const QString &empty)
{
    // Each slash, backslash or control character becomes '_', e.g. "Loja/1" gives "Loja_1".
    QString part;
    for (const QChar c : text)
        part += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            ? QLatin1Char('_')
            : c;
    part = part.trimmed();
    // A part that ends up empty or starts with '.' gets the fallback in front: "" gives "(base)",
    // ".x" with fallback "banco" gives "banco.x".
    return part.isEmpty() || part.startsWith(QLatin1Char('.')) ? empty + part : part;
}

bool sameDatabase(const DatabaseSnapshot &s, const QString &banco)
{
    // Both sides go through identity, so "a.db" and "./a.db" match the same stored entry.
    return s.banco == identity(banco);
}

} // namespace

// A keep below 1 becomes 1, so pruning always leaves at least the newest copy.
SiteSnapshots::SiteSnapshots(const QString &folder, int keep) : m_folder(folder), m_keep(std::max(keep, 1))
{
}

SiteSnapshots SiteSnapshots::ofSite(const QString &programFolder)
{
    const QString configured = ProgramSettings::snapshotsFolder();
    // With no folder configured, copies go to "<programFolder>/Snapshots".
    return SiteSnapshots(configured.isEmpty() ? programFolder + QStringLiteral("/Snapshots") : configured,
                         ProgramSettings::snapshotsToKeep());
}

DatabaseSnapshot SiteSnapshots::take(const QString &empresa, const QString &banco, const QString &motivo)
{
    // A database on a PostgreSQL server is copied as SQL by pg_dump, a file
    // through SQLite's online backup.
    const bool server = db::isServerUri(banco);
    DatabaseSnapshot s;
    s.empresa = empresa;
    s.banco = identity(banco);
    s.motivo = motivo;
    s.quando = QDateTime::currentDateTime();
    const QString databaseName =
        server ? QUrl(s.banco).path().section(QLatin1Char('/'), -1) : QFileInfo(s.banco).fileName();
    // Company "Loja/1" and file "dados.db" give the prefix "Loja_1--dados.db--", to which the time
    // stamp and extension are added.
    const QString base = namePart(empresa, QStringLiteral("(base)")) + QStringLiteral("--")
        + namePart(databaseName, QStringLiteral("banco")) + QStringLiteral("--");
    const QString extension = server ? QStringLiteral(".sql") : QStringLiteral(".db");
    const QString shown = server ? db::serverDisplayName(banco) : banco;
    // mkpath also succeeds when the folder already exists, so writability is checked on its own.
    if (!QDir().mkpath(m_folder) || !QFileInfo(m_folder).isWritable())
        throw Error(QStringLiteral("Não foi possível fazer a cópia de segurança do banco de dados %1: a pasta de "
                                   "cópias %2 não pode ser criada ou não permite gravar.")
                        .arg(shown, m_folder));
    // Two snapshots in the same millisecond get the next one's name.
    do {
        // The stamp in the name is taken from quando, so after a bump of 1 ms the description's
        // Quando still matches the file name.
        s.arquivo = m_folder + QLatin1Char('/') + base + s.quando.toString(kStampFormat) + extension;
        if (QFileInfo::exists(s.arquivo))
            s.quando = s.quando.addMSecs(1);
    } while (QFileInfo::exists(s.arquivo));
    try {
        if (server)
            db::dumpServerDatabase(s.banco, s.arquivo);
        else
            db::copySqliteDatabase(s.banco, s.arquivo);
    } catch (const Error &e) {
        // The backend's message is kept, prefixed with the database as shown to the user and the
        // folder.
        throw Error(QStringLiteral("Não foi possível fazer a cópia de segurança do banco de dados %1 em %2: %3")
                        .arg(shown, m_folder, e.message()));
    }
    s.tamanho = QFileInfo(s.arquivo).size();
    // The description goes under a temporary name and is renamed when
    // written: a snapshot without one is not listed.
    const QString description = s.arquivo + QStringLiteral(".ini");
    const QString partial = description + QStringLiteral(".part");
    bool written = false;
    try {
        IniFile ini(partial);
        ini.WriteString(kSection, QStringLiteral("Empresa"), s.empresa);
        ini.WriteString(kSection, QStringLiteral("Banco"), s.banco);
        ini.WriteString(kSection, QStringLiteral("Quando"), s.quando.toString(Qt::ISODateWithMs));
        ini.WriteString(kSection, QStringLiteral("Motivo"), s.motivo);
        // QFile::rename does not overwrite an existing file, so a leftover description of the same
        // name also makes this fail.
        written = QFile::rename(partial, description);
    } catch (const Error &) {
        written = false;
    }
    // On failure both the partial description and the copy are removed, so no copy is left without
    // a description.
    if (!written) {
        QFile::remove(partial);
        QFile::remove(s.arquivo);
        throw Error(QStringLiteral("Não foi possível fazer a cópia de segurança do banco de dados %1 em %2: a "
                                   "descrição da cópia não pôde ser gravada (disco cheio ou sem permissão).")
                        .arg(shown, m_folder));
    }
    // Pruning uses the stored identity, the same value list reads back as Banco.
    prune(s.banco);
    return s;
}

QList<DatabaseSnapshot> SiteSnapshots::list(const QString &filtro) const
{
    QList<DatabaseSnapshot> found;
    const QDir dir(m_folder);
    // Only descriptions are scanned; chopping ".ini" gives the copy's path, and a description
    // whose copy is gone is skipped.
    for (const QString &name : dir.entryList({QStringLiteral("*.db.ini"), QStringLiteral("*.sql.ini")}, QDir::Files)) {
        const QString description = dir.filePath(name);
        DatabaseSnapshot s;
        s.arquivo = description.chopped(4);
        const QFileInfo copy(s.arquivo);
        if (!copy.isFile())
            continue;
        const IniFile ini(description);
        s.empresa = ini.ReadString(kSection, QStringLiteral("Empresa"));
        s.banco = ini.ReadString(kSection, QStringLiteral("Banco"));
        s.quando = QDateTime::fromString(ini.ReadString(kSection, QStringLiteral("Quando")), Qt::ISODateWithMs);
        s.motivo = ini.ReadString(kSection, QStringLiteral("Motivo"));
        s.tamanho = copy.size();
        // A description without Banco or with a Quando that does not parse as an ISO date with
        // milliseconds is left out.
        if (s.banco.isEmpty() || !s.quando.isValid())
            continue;
        // An empty filter lists everything; otherwise the company must match without case, or the
        // filter must name the same database.
        if (!filtro.isEmpty() && s.empresa.compare(filtro, Qt::CaseInsensitive) != 0 && !sameDatabase(s, filtro))
            continue;
        found << s;
    }
    // Oldest first, file name breaking ties: restore takes the last match, and prune removes from
    // the front.
    std::sort(found.begin(), found.end(), [](const DatabaseSnapshot &a, const DatabaseSnapshot &b) {
        return a.quando != b.quando ? a.quando < b.quando : a.arquivo < b.arquivo;
    });
    return found;
}

DatabaseSnapshot SiteSnapshots::restore(const QString &banco, const std::optional<QDateTime> &at)
{
    const QString alvo = identity(banco);
    std::optional<DatabaseSnapshot> chosen;
    // Since list is ascending, the last assignment wins: the newest copy, or the newest taken at
    // or before at.
    for (const DatabaseSnapshot &s : list())
        if (s.banco == alvo && (!at || s.quando <= *at))
            chosen = s;
    if (!chosen)
        throw Error(at ? QStringLiteral("Não há cópia de segurança do banco de dados %1 feita até %2.")
                             .arg(banco, at->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                       : QStringLiteral("Não há cópia de segurança do banco de dados %1.").arg(banco));
    // The database as it is now becomes a snapshot first, so that this
    // restore can be undone; the one chosen is never pruned by it, being
    // put back before any pruning.
    if (db::isServerUri(alvo) || QFileInfo(alvo).isFile()) {
        // With keep at its maximum, take's own prune removes nothing, so the chosen copy survives;
        // the old value comes back on success and on any exception.
        const int kept = m_keep;
        m_keep = std::numeric_limits<int>::max();
        try {
            take(chosen->empresa, alvo, QStringLiteral("antes de restaurar"));
        } catch (...) {
            m_keep = kept;
            throw;
        }
        m_keep = kept;
    }
    // After putBack, pruning runs with the normal keep, so the new "antes de restaurar" copy
    // counts against it.
    putBack(*chosen);
    prune(alvo);
    return *chosen;
}

void SiteSnapshots::putBack(const DatabaseSnapshot &snapshot)
{
    // The URI form of the stored identity decides between the server restore and the SQLite one.
    if (db::isServerUri(snapshot.banco))
        db::restoreServerDatabase(snapshot.arquivo, snapshot.banco);
    else
        db::restoreSqliteDatabase(snapshot.arquivo, snapshot.banco);
}

void SiteSnapshots::prune(const QString &banco)
{
    QList<DatabaseSnapshot> own;
    for (const DatabaseSnapshot &s : list())
        if (sameDatabase(s, banco))
            own << s;
    // own is oldest first, so this removes own.size() - m_keep entries from the front: with 5
    // copies and keep 3, k = 0 and 1 go.
    for (qsizetype k = 0; k + m_keep < own.size(); ++k) {
        // The description goes first: a copy without one is no longer listed.
        QFile::remove(own[k].arquivo + QStringLiteral(".ini"));
        QFile::remove(own[k].arquivo);
    }
}

} // namespace orvo
