// Times the schema changes of the alteration engine on a table of a million
// rows: adding a primary key, adding a foreign key and dropping a constraint,
// each through the Access dialect, against the same rebuilds done by hand
// in the sqlite3 shell on a copy of the same file, in the same run.
//
//   orvo_bench_ddl [ROWS] [ROUNDS] [SQLITE3]
//
// Each round starts both sides from fresh copies of one file and runs the
// three changes, side by side; the best time of each change over the rounds
// is compared, which keeps the noise of a shared machine out of the ratio.
// The data lives in a temporary folder that is removed at the end.

#include "dialect/AccessDialect.h"
#include "dialect/SqliteFile.h"
#include "ui/OrvoError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

using namespace orvo;

namespace {

// The column list in the Access form that executeAccessStatement receives, with CRLF between the
// columns. rebuildByHand turns each CRLF into a space for the shell.
const QString kColumns = QStringLiteral("Cod  Long Not Null,\r\nDescricao  Text(40),\r\nValor  Double,\r\n"
                                        "CodFilial  Long,\r\nData  DateTime");

// One schema change, timed once through the dialect and once as the shell rebuild, in the same
// round.
struct Step {
    const char *label;
    QString statement; // through the dialect
    QString byHand;    // the same change typed into the shell
};

// The hand rebuild with foreign keys off and one transaction: create new_Vendas with the columns
// and the full constraint list, copy the rows, drop the old table, rename, recreate the index,
// then check the foreign keys. The constraints string is appended directly after the columns, so
// it must start with ", ". The index name must equal what tableIndexes reports for the dialect
// side, or the check in the last round fails.
QString rebuildByHand(const QString &constraints)
{
    return QStringLiteral("PRAGMA foreign_keys=OFF;\n"
                          "BEGIN;\n"
                          "CREATE TABLE new_Vendas (%1%2);\n"
                          "INSERT INTO new_Vendas SELECT * FROM Vendas;\n"
                          "DROP TABLE Vendas;\n"
                          "ALTER TABLE new_Vendas RENAME TO Vendas;\n"
                          "CREATE INDEX \"Vendas.Data\" ON Vendas (Data);\n"
                          "PRAGMA foreign_key_check;\n"
                          "COMMIT;\n")
        .arg(QString(kColumns).replace(QStringLiteral("\r\n"), QStringLiteral(" ")), constraints);
}

void fail(const QString &message)
{
    std::fprintf(stderr, "orvo_bench_ddl: %s\n", qPrintable(message));
    std::exit(1);
}

// Every statement here, including the plain recursive INSERTs, goes through
// executeAccessStatement.
void run(QSqlDatabase &db, const QString &statement)
{
    db::executeAccessStatement(db, statement);
}

// Returns the first column of the first row as text. A failed query or an empty result ends the
// program.
QString scalar(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        fail(QStringLiteral("%1 failed").arg(sql));
    return q.value(0).toString();
}

// A fingerprint of Vendas: index names (a trailing * marks the primary one), "fk:" plus each
// foreign-key name, then the row count and the sum of Cod; three rows with Cod 1 to 3 end with
// "3/6".
QString describe(QSqlDatabase &db)
{
    QStringList parts;
    for (const db::IndexInfo &ix : db::tableIndexes(db, QStringLiteral("Vendas")))
        parts << ix.name + (ix.primary ? QStringLiteral("*") : QString());
    for (const db::ForeignKeyInfo &fk : db::tableForeignKeys(db, QStringLiteral("Vendas")))
        parts << QStringLiteral("fk:") + fk.name;
    parts << scalar(db, QStringLiteral("SELECT count(*) || '/' || sum(Cod) FROM Vendas"));
    return parts.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args[1].toInt() : 1000000;
    const int rounds = args.size() > 2 ? args[2].toInt() : 3;
    const QString shell = args.size() > 3 ? args[3] : QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Cod runs through 1..ROWS in a scattered order (7919 is prime).
    if (rows <= 0 || rows % 7919 == 0 || rounds <= 0)
        fail(QStringLiteral("usage: orvo_bench_ddl [ROWS] [ROUNDS] [SQLITE3]"));
    if (shell.isEmpty())
        fail(QStringLiteral("the sqlite3 shell is not installed"));

    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    const QString baseFile = dir.filePath(QStringLiteral("base.sqlite"));
    const QString layerFile = dir.filePath(QStringLiteral("layer.sqlite"));
    const QString shellFile = dir.filePath(QStringLiteral("shell.sqlite"));

    // Exceptions from the dialect calls are caught below and turned into fail with their message.
    try {
        // The same starting file for both sides.
        QFile(baseFile).open(QIODevice::WriteOnly);
        {
            // Opened on the empty file created just above. The block ends this connection before
            // the base file is copied.
            db::SqliteFile file(baseFile, db::SqliteFile::ReadWrite);
            QSqlDatabase &db = file.db();
            run(db, QStringLiteral("Create Table Filiais (Cod  Long Not Null,\r\nNome  Text(40))"));
            // Filiais needs this primary key as the target of the foreign key that the second step
            // adds.
            run(db, QStringLiteral("ALTER TABLE Filiais add CONSTRAINT FiliaisPKey PRIMARY KEY (Cod)"));
            run(db, QStringLiteral("Create Table Vendas (%1)").arg(kColumns));
            run(db,
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                               "INSERT INTO Filiais SELECT i, 'Filial ' || i FROM n"));
            // Cod = i × 7919 % rows + 1 visits every value from 1 to rows exactly once: for 10
            // rows, i = 1, 2, 3 give 10, 9, 8. CodFilial = i % 1000 + 1 stays in 1 to 1000, so
            // every row has a matching Filiais row when the foreign key is checked.
            run(db,
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO Vendas SELECT i * 7919 % %1 + 1, 'Venda ' || i, i * 1.25, i % 1000 + 1, "
                               "'2024-01-01T00:00:00' FROM n")
                    .arg(rows));
            // Created through the dialect; the hand rebuild recreates the same index under the
            // name "Vendas.Data".
            run(db, QStringLiteral("CREATE INDEX Data ON Vendas(Data)"));
        }

        const QString fk =
            QStringLiteral(", CONSTRAINT VendasFiliaisCodFilial FOREIGN KEY (CodFilial) REFERENCES Filiais (Cod)");
        const QString pk = QStringLiteral(", CONSTRAINT CodPKey PRIMARY KEY (Cod)");
        // The steps run in this order on the same file within a round, and each starts from the
        // state the previous one left. Each byHand script names the whole constraint set after its
        // change: the key, then the key and the foreign key, then the key again.
        const Step steps[] = {
            {"add primary key", QStringLiteral("ALTER TABLE Vendas add CONSTRAINT CodPKey PRIMARY KEY (Cod)"),
             rebuildByHand(pk)},
            {"add foreign key",
             QStringLiteral(" Alter Table Vendas Add CONSTRAINT VendasFiliaisCodFilial FOREIGN KEY (CodFilial) "
                            "REFERENCES Filiais(Cod)"),
             rebuildByHand(pk + fk)},
            {"drop constraint", QStringLiteral("ALTER TABLE Vendas  DROP CONSTRAINT VendasFiliaisCodFilial"),
             rebuildByHand(pk)},
        };

        std::printf("Schema changes on a table of %d rows, best of %d rounds (layer: orvo's Access dialect; "
                    "shell: %s by hand)\n\n",
                    rows, rounds, qPrintable(shell));
        const int count = int(std::size(steps));
        // Starting at 1e99 means the first round's time always becomes the best.
        std::vector<double> layerBest(count, 1e99), shellBest(count, 1e99);
        for (int round = 0; round < rounds; ++round) {
            // The old copies are removed first because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(layerFile);
            QFile::remove(shellFile);
            if (!QFile::copy(baseFile, layerFile) || !QFile::copy(baseFile, shellFile))
                fail(QStringLiteral("cannot copy the database"));
            // The dialect side keeps one connection for the whole round. The shell side starts a
            // new sqlite3 process for every step on its own copy.
            db::SqliteFile layer(layerFile, db::SqliteFile::ReadWrite);
            for (int i = 0; i < count; ++i) {
                QElapsedTimer timer;
                timer.start();
                run(layer.db(), steps[i].statement);
                // Only the statement is timed; opening the file happens before the loop.
                layerBest[i] = std::min(layerBest[i], timer.nsecsElapsed() / 1e9);

                QProcess process;
                process.setProgram(shell);
                process.setArguments({QStringLiteral("-bail"), shellFile});
                // The shell's time includes starting the process and opening the file, as typing
                // into sqlite3 would.
                timer.restart();
                process.start();
                // The script goes in on standard input. Closing the write channel lets the shell
                // reach end of input and exit.
                process.write(steps[i].byHand.toUtf8());
                process.closeWriteChannel();
                process.waitForFinished(-1);
                shellBest[i] = std::min(shellBest[i], timer.nsecsElapsed() / 1e9);
                // Even with an exit code of 0, any output on standard error counts as a failure.
                if (process.exitCode() != 0 || !process.readAllStandardError().isEmpty())
                    fail(QStringLiteral("the shell failed on: %1").arg(steps[i].byHand));
            }
            // The comparison is made only in the last round, while the dialect connection is still
            // open.
            if (round == rounds - 1) {
                // Both sides must have ended with the same table.
                db::SqliteFile check(shellFile, db::SqliteFile::ReadOnly);
                const QString a = describe(layer.db()), b = describe(check.db());
                if (a != b)
                    fail(QStringLiteral("the two sides differ: %1 / %2").arg(a, b));
                std::printf("both sides end with: %s\n\n", qPrintable(a));
            }
        }

        std::printf("%-18s %12s %12s %8s\n", "change", "layer (s)", "shell (s)", "ratio");
        double layerTotal = 0, shellTotal = 0;
        for (int i = 0; i < count; ++i) {
            layerTotal += layerBest[i];
            shellTotal += shellBest[i];
            // Each ratio divides the two best times of that change, which may come from different
            // rounds.
            std::printf("%-18s %12.3f %12.3f %8.2f\n", steps[i].label, layerBest[i], shellBest[i],
                        layerBest[i] / shellBest[i]);
        }
        // The total ratio is the sum of the layer's best times over the sum of the shell's, not an
        // average of the ratios per step.
        std::printf("%-18s %12.3f %12.3f %8.2f\n", "total", layerTotal, shellTotal, layerTotal / shellTotal);
        std::printf("\ntarget: ratio within 1.30\n");
    } catch (const std::exception &e) {
        fail(messageOf(e));
    }
    return 0;
}
