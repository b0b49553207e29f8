#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvo {

// One snapshot of a company database: a whole copy, as it was at a moment.
struct DatabaseSnapshot {
    QString arquivo; // where the copy is kept
    QString empresa; // the company's section in emp.inf; empty without a company list
    QString banco;   // the database it was taken of (an absolute path for a file)
    QDateTime quando;
    QString motivo; // why it was taken ("antes da atualização", "antes de restaurar")
    qint64 tamanho = 0;
};

// The snapshots of a site's company databases: taken before a run changes a
// database, listed, and put back on demand. A database kind implements it:
// SiteSnapshots keeps copies of SQLite files; a database on a server
// brings its own.
//
// Every failure (disk full, no permission, nothing to put back) is thrown as
// an Error with a Portuguese message, and leaves the database as it was.
class DatabaseSnapshots {
public:
    virtual ~DatabaseSnapshots() = default;

    // A snapshot of the database now; older ones of the same database beyond
    // the number kept are removed.
    virtual DatabaseSnapshot take(const QString &empresa, const QString &banco, const QString &motivo) = 0;
    // The snapshots kept, oldest first; with a filter, those of the company
    // of that name (any capitals) or of that database.
    virtual QList<DatabaseSnapshot> list(const QString &filtro = QString()) const = 0;
    // Puts back the newest snapshot of the database taken at or before at
    // (the newest of all without it), after keeping the database as it is
    // now as a snapshot of its own, so that the restore can be undone.
    // Returns the snapshot put back.
    virtual DatabaseSnapshot restore(const QString &banco, const std::optional<QDateTime> &at = std::nullopt) = 0;
    // Puts back the snapshot given, without keeping the present state: for
    // a run that undoes its own changes.
    virtual void putBack(const DatabaseSnapshot &snapshot) = 0;
};

} // namespace orvo
