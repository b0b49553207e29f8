#include "dialect/TableRebuild.h"

#include "dialect/ChangeTransaction.h"
#include "dialect/EngineError.h"
#include "dialect/SqlTokens.h"
#include "dialect/SqliteSchema.h"

#include <sqlite3.h>

namespace orvo::db {

using namespace sqlite;

namespace {

const QString kSavepoint = QStringLiteral("orvo_rebuild");

// A table name not yet in use, for the new table.
QString freeTableName(QSqlDatabase &db, const QString &table)
{
    const QString base = table + QStringLiteral("_orvo_rebuild");
    QString name = base;
    for (int n = 2; findTable(db, name); ++n)
        name = base + QString::number(n);
    return name;
}

// Refuses the change when rows of 'table' lack their referenced row, or
// when the columns a foreign key of 'table' refers to are not a key
// ('mismatch', SQLite's "foreign key mismatch").
void checkReferences(QSqlDatabase &db, const QString &table, const QString &mismatch, const QString &refused = {})
{
    QList<QVariantList> broken;
    try {
        broken = rows(db, QStringLiteral("PRAGMA foreign_key_check(%1)").arg(quoteName(table)));
    } catch (const EngineError &) {
        throw EngineError(mismatch);
    }
    if (!broken.isEmpty() && !refused.isEmpty())
        throw EngineError(refused);
    if (!broken.isEmpty())
        throw EngineError(QStringLiteral("Há registros da tabela %1 sem correspondente na tabela %2.")
                              .arg(table, broken.first().value(2).toString()));
}

} // namespace

namespace {

RebuildStepHook stepHook = nullptr;

void rebuildStep(const char *step)
{
    if (stepHook)
        stepHook(step);
}

} // namespace

void setRebuildStepHook(RebuildStepHook hook)
{
    stepHook = hook;
}

void rebuildTable(QSqlDatabase &db, const TableRebuild &r)
{
    sqlite3 *h = handle(db);
    const bool nested = sqlite3_get_autocommit(h) == 0;
    const bool enforcing = value(db, QStringLiteral("PRAGMA foreign_keys")).toInt() != 0;
    // SQLite ignores the foreign_keys pragma inside a transaction, and with
    // enforcement on, dropping the old table would run the ON DELETE actions
    // of the tables that refer to it. A change of the schema made of several
    // statements sets the enforcement aside for its whole transaction; the
    // references are then checked here as if it were on.
    if (nested && enforcing)
        throw EngineError(
            QStringLiteral("A estrutura da tabela %1 não pode ser alterada dentro de uma transação.").arg(r.table));
    const bool enforced = enforcing || foreignKeysSetAside(db);
    const QVariant legacy = value(db, QStringLiteral("PRAGMA legacy_alter_table"));

    if (enforcing)
        run(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        run(db, nested ? QStringLiteral("SAVEPOINT ") + kSavepoint : QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        if (enforcing)
            run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }

    try {
        // The table's own indexes and triggers go with it when it is dropped.
        const QList<QVariantList> attached =
            rows(db,
                 QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE "
                                "AND type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY type, rowid"),
                 {r.table});

        // An automatic key's sequence goes with the dropped table; it is
        // carried over so that numbers once given are never given again.
        QVariant sequence;
        if (value(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'")).toInt() > 0)
            sequence =
                value(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {r.table});

        const QString created = freeTableName(db, r.table);
        run(db, r.definition.rewritten(created, r.removed, r.newColumns, r.newConstraints));
        rebuildStep("created");

        QStringList targets = r.copiedColumns;
        QStringList sources = r.copiedColumns;
        if (!r.addedColumn.isEmpty()) {
            targets << r.addedColumn;
            sources << r.addedValue;
        }
        // With the same columns, "SELECT *" lets SQLite copy the table and
        // its matching indexes page by page instead of row by row.
        const bool sameColumns = r.addedColumn.isEmpty()
            && value(db, QStringLiteral("SELECT count(*) FROM pragma_table_xinfo(?) WHERE hidden <> 0"), {r.table})
                    .toInt()
                == 0;
        try {
            if (sameColumns)
                run(db, QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(quoteName(created), quoteName(r.table)));
            else
                run(db,
                    QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                        .arg(quoteName(created), targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")),
                             quoteName(r.table)));
        } catch (const EngineError &e) {
            const QString message = r.copyRefused ? r.copyRefused(e.message()) : QString();
            if (message.isEmpty())
                throw;
            throw EngineError(message);
        }
        rebuildStep("copied");

        run(db, QStringLiteral("DROP TABLE %1").arg(quoteName(r.table)));
        rebuildStep("dropped");

        // With the legacy rename SQLite leaves views and triggers of other
        // tables as they are: they name the table, which is back under its
        // name once the rename is done.
        run(db, QStringLiteral("PRAGMA legacy_alter_table = ON"));
        run(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteName(created), quoteName(r.table)));
        run(db, QStringLiteral("PRAGMA legacy_alter_table = %1").arg(legacy.toInt()));
        if (!sequence.isNull()) {
            rows(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {r.table});
            rows(db,
                 QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, max(?, "
                                "(SELECT coalesce(max(rowid), 0) FROM %1))")
                     .arg(quoteName(r.table)),
                 {r.table, sequence});
        }
        rebuildStep("renamed");

        for (const QVariantList &row : attached)
            run(db, row.value(0).toString());
        rebuildStep("restored");

        if (enforced || r.checkForeignKeys)
            checkReferences(db, r.table,
                            QStringLiteral("Uma chave estrangeira da tabela %1 não se refere a uma chave primária "
                                           "ou índice único da tabela referenciada.")
                                .arg(r.table),
                            r.referencesRefused);
        if (enforced) {
            QStringList children;
            for (const Reference &ref : referencesTo(db, r.table))
                if (!sameName(ref.table, r.table) && !children.contains(ref.table, Qt::CaseInsensitive))
                    children << ref.table;
            for (const QString &child : children)
                checkReferences(db, child,
                                QStringLiteral("A alteração deixaria a chave estrangeira da tabela %1 sem a chave "
                                               "correspondente na tabela %2.")
                                    .arg(child, r.table));
        }
        rebuildStep("checked");

        run(db, nested ? QStringLiteral("RELEASE ") + kSavepoint : QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            if (nested) {
                run(db, QStringLiteral("ROLLBACK TO ") + kSavepoint);
                run(db, QStringLiteral("RELEASE ") + kSavepoint);
            } else if (sqlite3_get_autocommit(h) == 0) {
                run(db, QStringLiteral("ROLLBACK"));
            }
            run(db, QStringLiteral("PRAGMA legacy_alter_table = %1").arg(legacy.toInt()));
            if (enforcing)
                run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
        } catch (const EngineError &) {
            // The first failure is the one to report.
        }
        throw;
    }
    if (enforcing)
        run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
}

} // namespace orvo::db
