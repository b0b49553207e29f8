#pragma once

#include "alter/DatabaseSnapshots.h"

namespace orvo {

// Snapshots of a site's company databases in one folder of the site. A
// SQLite file is taken and put back with SQLite's online backup
// (copySqliteDatabase, restoreSqliteDatabase), so a database in use is copied
// consistently; a database on a PostgreSQL server with PostgreSQL's client
// programs (dumpServerDatabase, restoreServerDatabase).
//
// Each snapshot is two files named by company, database and time,
// "<empresa>--<arquivo>--<yyyyMMdd-HHmmss-zzz>.db" (".sql" for a server
// database) and the same name ending in ".ini" ([Copia] Empresa, Banco,
// Quando, Motivo). A copy is written under a temporary name and renamed when
// complete, its description after it, so a snapshot is listed only once both
// are whole.
class SiteSnapshots final : public DatabaseSnapshots {
public:
    // keep: how many snapshots of each database stay.
    SiteSnapshots(const QString &folder, int keep);

    // The site's snapshots: the folder and the number kept of the program's
    // settings ([Copias] Pasta, Manter), the folder "Snapshots" of the
    // program's folder when none is set.
    static SiteSnapshots ofSite(const QString &programFolder);

    QString folder() const { return m_folder; }
    int keep() const { return m_keep; }

    DatabaseSnapshot take(const QString &empresa, const QString &banco, const QString &motivo) override;
    QList<DatabaseSnapshot> list(const QString &filtro = QString()) const override;
    DatabaseSnapshot restore(const QString &banco, const std::optional<QDateTime> &at = std::nullopt) override;
    void putBack(const DatabaseSnapshot &snapshot) override;

    // Removes the oldest snapshots of a database beyond the number kept.
    void prune(const QString &banco);

private:
    QString m_folder;
    int m_keep;
};

} // namespace orvo
