// Times, in the same run:
// 1. the snapshot of one company database of MB megabytes (SiteSnapshots,
//    SQLite's online backup into the snapshots folder) against the sqlite3
//    shell's `sqlite3 DB ".backup FILE"` of the same file, rounds taken in
//    turn (target: within 1.2 times);
// 2. the rehearsal of a release (ALTERATIONS column additions with an index
//    each over COMPANIES company databases of ROWS rows) against the real run
//    of the same release on fresh copies of the same databases plus the
//    time the rehearsal's copies take alone (target: within 1.3 times).
//
//   orvo_bench_safety [MB] [ROUNDS] [COMPANIES] [ROWS] [ALTERATIONS] [SQLITE3]
//
// Defaults: 1024 MB, 5 rounds, 3 companies of 200000 rows, 100 alterations,
// sqlite3 from the PATH. Prints the medians of each side and the median of
// the ratios round by round. The data lives in a temporary folder (TMPDIR;
// about 2.5 times MB free) removed at the end.

#include "alter/AlterationRehearsal.h"
#include "alter/AlterationRun.h"
#include "alter/SiteSnapshots.h"
#include "db/CatalogueDatabase.h"
#include "db/OrvoAliasEditor.h"
#include "dialect/AccessDialect.h"
#include "dialect/SqliteBackup.h"
#include "dialect/SqliteFile.h"
#include "platform/IniFile.h"
#include "ui/UserInterface.h"
#include "workspace/TD.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace orvo;

namespace {

// Prints the message with the program's prefix to standard error and exits with 1; it never
// returns.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "orvo_bench_safety: %s\n", qPrintable(message));
    std::exit(1);
}

// Every dialog gets its close answer, and every text input or file choice gets no value, so both
// parts run without anyone at the keyboard.
class SilentUserInterface : public UserInterface {
public:
    Answer ask(const Dialog &dialog) override { return dialog.closeAnswer; }
    std::optional<QString> input(const InputRequest &) override { return std::nullopt; }
    std::optional<QString> chooseOpenFile(const OpenFileRequest &) override { return std::nullopt; }
};

// Sorts a copy and takes the upper middle element when the count is even: {3, 1, 2, 4} gives 3. An
// empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Starts sqlite3 with args, writes input to its standard input and closes it so the shell can
// finish. A failed wait or a nonzero exit code ends the program with the shell's standard error.
void shell(const QString &sqlite3, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(sqlite3, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        fail(QStringLiteral("sqlite3 %1 failed: %2").arg(args.join(' '), QString::fromUtf8(p.readAllStandardError())));
}

// The Clientes table is created through the dialect. All rows go in through one prepared statement
// inside one transaction, with Cod from 1 to rows and Nome "Cliente " plus the number.
void makeCompany(const QString &file, int rows)
{
    db::createTargetDatabase(file);
    db::SqliteFile f(file, db::SqliteFile::ReadWrite);
    db::executeAccessStatement(f.db(), QStringLiteral("Create Table Clientes (Cod  Long Not Null, Nome  Text(40))"));
    QSqlQuery q(f.db());
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral("INSERT INTO Clientes VALUES (?, ?)"));
    for (int i = 1; i <= rows; ++i) {
        q.addBindValue(i);
        q.addBindValue(QStringLiteral("Cliente %1").arg(i));
        if (!q.exec())
            fail(QStringLiteral("insert failed"));
    }
    QSqlQuery(f.db()).exec(QStringLiteral("COMMIT"));
}

// One Tabelas row, and alterations rows in Alteracoes that all point at it. Every row has the same
// fixed values and Alterado 0; only the name changes.
void makeCatalogue(const QString &file, int alterations)
{
    db::createCatalogueDatabase(file);
    db::SqliteFile f(file, db::SqliteFile::ReadWrite);
    QSqlQuery(f.db()).exec(QStringLiteral("Insert Into Tabelas (CodTabela, Tabela) Values (1, 'Clientes')"));
    QSqlQuery q(f.db());
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, "
                             "Indexado, ChavePrimaria, Requerido, Prioridade, Alterado) "
                             "Values (1, ?, '2024-05-10T00:00:00', 2, 6, 20, 1, 0, 0, 100, 0)"));
    for (int i = 1; i <= alterations; ++i) {
        // Zero-padded to four digits: 7 gives C0007. From 10000 on, the names have five digits.
        q.addBindValue(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
        if (!q.exec())
            fail(QStringLiteral("catalogue insert failed"));
    }
    QSqlQuery(f.db()).exec(QStringLiteral("COMMIT"));
}

void printRow(const char *what, double seconds)
{
    std::printf("  %-44s %9.3f s\n", what, seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int mb = args.size() > 1 ? args[1].toInt() : 1024;
    const int rounds = args.size() > 2 ? args[2].toInt() : 5;
    const int companies = args.size() > 3 ? args[3].toInt() : 3;
    const int rows = args.size() > 4 ? args[4].toInt() : 200000;
    const int alterations = args.size() > 5 ? args[5].toInt() : 100;
    const QString sqlite3 = args.size() > 6 ? args[6] : QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // A value that is not a number reads as 0 and is refused here with the usage message.
    if (mb < 1 || rounds < 1 || companies < 1 || rows < 1 || alterations < 1)
        fail(QStringLiteral("usage: orvo_bench_safety [MB] [ROUNDS] [COMPANIES] [ROWS] [ALTERATIONS] [SQLITE3]"));
    if (sqlite3.isEmpty())
        fail(QStringLiteral("the sqlite3 shell is not installed (apt-get install sqlite3)"));

    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    // Every folder and configuration file the program reads or writes is set to a path inside the
    // temporary folder.
    for (const char *name : {"ORVO_APDIR", "ORVO_WINDIR", "ORVO_LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, QFile::encodeName(dir.filePath(QString::fromLatin1(name))));
    qputenv("ORVO_ENGINE_CONFIG", QFile::encodeName(dir.filePath(QStringLiteral("engine.ini"))));
    qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("odbc.ini"))));
    SilentUserInterface silent;
    ScopedUi installed(silent);

    // 1. Snapshot against .backup.
    const QString big = dir.filePath(QStringLiteral("grande.db"));
    // Each row carries 900 random bytes plus its text, so mb × 1024 rows comes to roughly mb
    // megabytes: 1024 gives 1048576 rows. The real size is read back below.
    const int blobRows = mb * 1024; // rows of about 1 KB
    // The shell creates and fills the file itself, so both backups below start from the same
    // SQLite file.
    shell(sqlite3, {big},
          QStringLiteral("CREATE TABLE Movimento (Cod INTEGER PRIMARY KEY, Historico NVARCHAR(60), Valor "
                         "NUMERIC(10,2), Dados BLOB);\n"
                         "CREATE INDEX IHistorico ON Movimento (Historico);\n"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "INSERT INTO Movimento SELECT i, 'Lançamento ' || i, i * 0.01, randomblob(900) FROM n;\n")
              .arg(blobRows)
              .toUtf8());
    const qint64 bytes = QFileInfo(big).size();
    std::printf("snapshot of a company database of %.0f MB (%d rows), %d rounds\n", bytes / 1048576.0, blobRows,
                rounds);
    SiteSnapshots snapshots(dir.filePath(QStringLiteral("Snapshots")), 1);
    const QString byShell = dir.filePath(QStringLiteral("shell-backup.db"));
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < rounds; ++round) {
        // Which goes first changes every round: the second one meets the
        // first one's writes still on their way to the disk.
        double a = 0, b = 0;
        // The snapshot result is kept outside the lambda so that its file, and the .ini beside it,
        // can be removed after the round.
        DatabaseSnapshot s;
        auto snapshot = [&] {
            QElapsedTimer t;
            t.start();
            s = snapshots.take(QStringLiteral("Bench"), big, QStringLiteral("bench"));
            a = t.nsecsElapsed() / 1e9;
        };
        auto backup = [&] {
            QElapsedTimer t;
            t.start();
            shell(sqlite3, {big, QStringLiteral(".backup '%1'").arg(byShell)});
            b = t.nsecsElapsed() / 1e9;
        };
        // Even rounds take the snapshot first and odd rounds run .backup first, so each side goes
        // second in half of the rounds.
        if (round % 2 == 0) {
            snapshot();
            backup();
        } else {
            backup();
            snapshot();
        }
        // Both outputs are deleted every round, so each round writes new files and the disk holds
        // only one copy of each at a time.
        QFile::remove(byShell);
        QFile::remove(s.arquivo);
        QFile::remove(s.arquivo + QStringLiteral(".ini"));
        ours.push_back(a);
        theirs.push_back(b);
        // The ratio is taken within each round, and its median is printed, not the ratio of the
        // two medians.
        ratios.push_back(a / b);
    }
    // The large file is deleted once part 1 ends, before the part 2 databases are created.
    QFile::remove(big);
    printRow("orvo snapshot (median)", median(ours));
    printRow("sqlite3 DB \".backup FILE\" (median)", median(theirs));
    std::printf("  ratio snapshot / .backup: median %.2f, min %.2f, max %.2f (target: within 1.2)\n\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));

    // 2. Rehearsal against the real run plus the copies.
    std::printf("release of %d column additions with an index each over %d companies of %d rows, %d rounds\n",
                alterations, companies, rows, rounds);
    // This path lies under the folder that ORVO_APDIR was set to above, and the catalogue is
    // placed there under the name the script gives.
    const QString scripts = dir.filePath(QStringLiteral("ORVO_APDIR/Upd_Base/Scripts"));
    QDir().mkpath(scripts);
    const QString catalogue = scripts + QStringLiteral("/Orvo.mdb");
    // Built once outside the loop and copied over the catalogue at the start of every round, so
    // each round begins with every alteration at Alterado 0.
    const QString pristineCatalogue = dir.filePath(QStringLiteral("Orvo.pristine"));
    makeCatalogue(pristineCatalogue, alterations);
    QStringList originals;
    for (int c = 1; c <= companies; ++c) {
        originals << dir.filePath(QStringLiteral("origem/empresa%1.db").arg(c));
        QDir().mkpath(QFileInfo(originals.back()).absolutePath());
        makeCompany(originals.back(), rows);
    }
    const QString script = dir.filePath(QStringLiteral("bench.dbu"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("[Information]\r\nAliasName=Bench\r\nDataBaseUpdate=Orvo.mdb\r\n");
    }
    // Deletes the old file first, then writes one Empresa1, Empresa2, … section per database with
    // its DataBaseDir, so no stale section survives.
    auto companyList = [&](const QString &file, const QStringList &databases) {
        QFile::remove(file);
        IniFile ini(file);
        for (int c = 0; c < databases.size(); ++c)
            ini.WriteString(QStringLiteral("Empresa%1").arg(c + 1), QStringLiteral("DataBaseDir"), databases[c]);
    };
    const QString originalList = dir.filePath(QStringLiteral("origem/emp.inf"));
    companyList(originalList, originals);

    std::vector<double> rehearsals, runs, copies, ratiosRun;
    for (int round = 0; round < rounds; ++round) {
        // The copy's result is not checked; the success count checked later shows whether the
        // round ran.
        QFile::remove(catalogue);
        QFile::copy(pristineCatalogue, catalogue);
        SetAliasPath(QStringLiteral("Bench"), originals.front(), MsAccess);

        // The rehearsal over the originals.
        QElapsedTimer t;
        t.start();
        {
            TD data;
            // The target comes from the script, and its company list is then replaced with the
            // list of originals.
            RehearsalTarget target = RehearsalTarget::fromScript(script, data.Dir.ApDir());
            target.empresas = originalList;
            AlterationRehearsal rehearsal(data);
            const RunReport report = rehearsal.rehearse(target);
            // Each company gets every alteration, so 100 alterations over 3 companies must give
            // 300 successes.
            if (report.resumo.comExito != alterations * companies)
                fail(QStringLiteral("the rehearsal did %1 alterations").arg(report.resumo.comExito));
        }
        const double rehearsed = t.nsecsElapsed() / 1e9;

        // The copies a rehearsal makes, alone.
        const QString copyFolder = dir.filePath(QStringLiteral("copias"));
        // The folder is emptied each round. Then the catalogue and every original are copied with
        // copySqliteDatabase while the timer runs.
        QDir(copyFolder).removeRecursively();
        QDir().mkpath(copyFolder);
        t.restart();
        db::copySqliteDatabase(catalogue, copyFolder + QStringLiteral("/Orvo.mdb"));
        for (int c = 0; c < originals.size(); ++c)
            db::copySqliteDatabase(originals[c], copyFolder + QStringLiteral("/%1.db").arg(c));
        const double copied = t.nsecsElapsed() / 1e9;

        // The real run on fresh copies of the same databases (snapshots
        // included, as a real run takes them).
        QStringList fresh;
        // The fresh copies and their list are made before the timer restarts, so copying them is
        // not counted in the real run's time.
        const QString runFolder = dir.filePath(QStringLiteral("real"));
        QDir(runFolder).removeRecursively();
        QDir().mkpath(runFolder);
        for (int c = 0; c < originals.size(); ++c) {
            fresh << runFolder + QStringLiteral("/empresa%1.db").arg(c + 1);
            QFile::copy(originals[c], fresh.back());
        }
        const QString freshList = runFolder + QStringLiteral("/emp.inf");
        companyList(freshList, fresh);
        // The alias is moved to the first fresh copy so the real run does not touch the originals.
        SetAliasPath(QStringLiteral("Bench"), fresh.front(), MsAccess);
        SiteSnapshots siteSnapshots(dir.filePath(QStringLiteral("SiteSnapshots")), 1);
        t.restart();
        {
            TD data;
            data.OpenWorkspace(script);
            // Set after OpenWorkspace, so the run works over the list of fresh copies.
            data.CompanyList = std::make_unique<IniFile>(freshList);
            AlterationRun run(data);
            // Handing the run a SiteSnapshots makes it take snapshots, as a real run does.
            run.Copias = &siteSnapshots;
            run.prepare();
            run.refresh();
            run.run();
            if (run.Resumo().comExito != alterations * companies)
                fail(QStringLiteral("the run did %1 alterations").arg(run.Resumo().comExito));
        }
        const double real = t.nsecsElapsed() / 1e9;
        rehearsals.push_back(rehearsed);
        runs.push_back(real);
        copies.push_back(copied);
        // Rehearsal time over real run plus copies: 13 s against 9 s plus 1 s gives 1.30.
        ratiosRun.push_back(rehearsed / (real + copied));
    }
    printRow("rehearsal (median)", median(rehearsals));
    printRow("real run, snapshots included (median)", median(runs));
    printRow("copies of the catalogue and databases (median)", median(copies));
    std::printf("  ratio rehearsal / (real run + copies): median %.2f, min %.2f, max %.2f (target: within 1.3)\n",
                median(ratiosRun), *std::min_element(ratiosRun.begin(), ratiosRun.end()),
                *std::max_element(ratiosRun.begin(), ratiosRun.end()));
    return 0;
}
