// Times the alteration run over companies whose databases live on a
// PostgreSQL server: ALTERATIONS column additions, each with its index, on a
// table of ROWS rows in each of COMPANIES databases, through the whole run
// (catalogue rows, look-ups of tables, columns and indexes, one transaction
// per alteration, the history and the update log), against the same
// statements as PostgreSQL runs them, given to psql, one transaction per
// alteration as well, on databases made alike, in the same run.
//
//   orvo_bench_server ADMIN_URI [COMPANIES] [ALTERATIONS] [ROWS]
//
// ADMIN_URI: a database of the server where this program may create and drop
// databases (postgresql://postgres@/postgres?host=/socket/folder).
// Defaults: 10 companies, 50 alterations, 1000 rows. Prints both times and
// the ratio (target: within 1.5 times). The databases it makes are dropped
// at the end.

#include "alter/AlterationRun.h"
#include "db/CatalogueDatabase.h"
#include "db/OrvoAliasEditor.h"
#include "dialect/AccessDialect.h"
#include "dialect/ServerConnection.h"
#include "dialect/SqliteFile.h"
#include "dialect/TargetDatabase.h"
#include "platform/IniFile.h"
#include "ui/UserInterface.h"
#include "workspace/TD.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <cstdlib>

using namespace orvo;

namespace {

// Prints the message with the program's name on stderr and ends the process with status 1. Callers
// need no return after it. std::exit runs no destructors of local objects, so the temporary folder
// and any databases already made stay behind.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "orvo_bench_server: %s\n", qPrintable(message));
    std::exit(1);
}

// Every question gets the dialog's close answer, and every input and file choice is cancelled, so
// the run never stops to wait for a person.
class SilentUserInterface : public UserInterface {
public:
    Answer ask(const Dialog &dialog) override { return dialog.closeAnswer; }
    std::optional<QString> input(const InputRequest &) override { return std::nullopt; }
    std::optional<QString> chooseOpenFile(const OpenFileRequest &) override { return std::nullopt; }
};

// The URI of another database of the same server.
QString databaseUri(const QString &admin, const QString &name)
{
    QUrl url(admin);
    url.setPath(QLatin1Char('/') + name);
    return url.toString();
}

void run(QSqlDatabase &db, const QString &sql)
{
    // Any statement that fails ends the program, reporting the statement and the server's error.
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
}

// Makes one company database: it is created through the admin database, then set up with
// db::createTargetDatabase, then given the Clientes table in the Access dialect and filled on the
// server. The admin connection lives only in the inner block.
void makeCompany(const QString &admin, const QString &name, int rows)
{
    {
        db::TargetDatabase server(admin, db::SqliteFile::ReadWrite);
        // Clears a database of the same name left by an earlier run that ended through fail().
        run(server.db(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        run(server.db(), QStringLiteral("CREATE DATABASE %1").arg(name));
    }
    const QString uri = databaseUri(admin, name);
    db::createTargetDatabase(uri);
    db::TargetDatabase company(uri, db::SqliteFile::ReadWrite);
    db::executeAccessStatement(company.db(),
                               QStringLiteral("Create Table Clientes (Cod  Long Not Null, Nome  Text(40))"));
    // The INSERT names "Clientes" quoted, so it relies on the Access statement having made the
    // table with that exact case. With rows = 3 it fills (1, 'Cliente 1') to (3, 'Cliente 3').
    run(company.db(), QStringLiteral("INSERT INTO \"Clientes\" SELECT g, 'Cliente ' || g FROM generate_series(1, %1) g")
                          .arg(rows));
}

void dropCompany(const QString &admin, const QString &name)
{
    db::TargetDatabase server(admin, db::SqliteFile::ReadWrite);
    run(server.db(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
}

// Builds a catalogue whose only table is Clientes (CodTabela 1). It holds alterations rows for
// that table, all with the same field values and differing only in their names. psqlScript mirrors
// them with varchar(20) and one index per column.
void makeCatalogue(const QString &file, int alterations)
{
    db::createCatalogueDatabase(file);
    db::SqliteFile f(file, db::SqliteFile::ReadWrite);
    QSqlQuery(f.db()).exec(QStringLiteral("Insert Into Tabelas (CodTabela, Tabela) Values (1, 'Clientes')"));
    QSqlQuery q(f.db());
    q.prepare(QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, "
                             "Indexado, ChavePrimaria, Requerido, Prioridade, Alterado) "
                             "Values (1, ?, '2024-05-10T00:00:00', 2, 6, 20, 1, 0, 0, 100, 0)"));
    for (int i = 1; i <= alterations; ++i) {
        // Names are zero-padded to four digits: i = 7 gives C0007 and i = 12 gives C0012.
        q.addBindValue(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
        if (!q.exec())
            fail(QStringLiteral("catalogue insert failed"));
    }
}

// The same alterations as PostgreSQL runs them: the column, its type kept,
// its index named for its table; one transaction each.
QString psqlScript(int alterations)
{
    // With ON_ERROR_STOP on, psql stops at the first failing statement and exits with a nonzero
    // status, which main turns into fail().
    QString text = QStringLiteral("\\set ON_ERROR_STOP on\n");
    for (int i = 1; i <= alterations; ++i) {
        const QString c = QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
        // For i = 1 this writes BEGIN, the ADD COLUMN "C0001", its comment, CREATE INDEX
        // "Clientes.C0001" and COMMIT. Each alteration is its own transaction, as in the run.
        text += QStringLiteral("BEGIN;\nALTER TABLE \"Clientes\" ADD COLUMN \"%1\" varchar(20);\n"
                               "COMMENT ON COLUMN \"Clientes\".\"%1\" IS 'Text(20)';\n"
                               "CREATE INDEX \"Clientes.%1\" ON \"Clientes\" (\"%1\");\nCOMMIT;\n")
                    .arg(c);
    }
    return text;
}

int columnCount(const QString &uri)
{
    db::TargetDatabase t(uri, db::SqliteFile::ReadOnly);
    // Each alteration adds one column and one index. Two databases that received the same number
    // of alterations on the same starting table therefore give the same sum.
    return int(db::tableColumns(t.db(), QStringLiteral("Clientes")).size()
               + db::tableIndexes(t.db(), QStringLiteral("Clientes")).size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument must be a server URI; a file path is refused here.
    if (args.size() < 2 || !db::isServerUri(args[1]))
        fail(QStringLiteral("usage: orvo_bench_server ADMIN_URI [COMPANIES] [ALTERATIONS] [ROWS]"));
    const QString admin = args[1];
    // toInt() gives 0 for a missing or non-numeric count, which the check below rejects.
    const int companies = args.size() > 2 ? args[2].toInt() : 10;
    const int alterations = args.size() > 3 ? args[3].toInt() : 50;
    const int rows = args.size() > 4 ? args[4].toInt() : 1000;
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (companies < 1 || alterations < 1 || rows < 1)
        fail(QStringLiteral("usage: orvo_bench_server ADMIN_URI [COMPANIES] [ALTERATIONS] [ROWS]"));
    if (psql.isEmpty())
        fail(QStringLiteral("psql is not installed (apt-get install postgresql-client)"));

    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    // Points the program's folders and configuration files into the temporary folder, before
    // anything reads them, so the run uses none of the machine's own settings.
    for (const char *name : {"ORVO_APDIR", "ORVO_WINDIR", "ORVO_LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, QFile::encodeName(dir.filePath(QString::fromLatin1(name))));
    qputenv("ORVO_ENGINE_CONFIG", QFile::encodeName(dir.filePath(QStringLiteral("engine.ini"))));
    qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("odbc.ini"))));
    SilentUserInterface silent;
    // The silent interface stays installed until main returns, which covers the whole run.
    ScopedUi installed(silent);

    QStringList runDbs, psqlDbs;
    for (int i = 1; i <= companies; ++i) {
        runDbs << QStringLiteral("orvo_bench_run_%1").arg(i);
        psqlDbs << QStringLiteral("orvo_bench_psql_%1").arg(i);
        // Each company gets two identical databases: one for the run and one for psql.
        makeCompany(admin, runDbs.last(), rows);
        makeCompany(admin, psqlDbs.last(), rows);
    }
    // This path under ORVO_APDIR is where the script's DataBaseUpdate=Orvo.mdb is looked up.
    const QString catalogue = dir.filePath(QStringLiteral("ORVO_APDIR/Upd_Base/Scripts/Orvo.mdb"));
    makeCatalogue(catalogue, alterations);
    const QString script = dir.filePath(QStringLiteral("bench.dbu"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("[Information]\r\nAliasName=Bench\r\nDataBaseUpdate=Orvo.mdb\r\n");
    }
    const QString empInf = dir.filePath(QStringLiteral("emp.inf"));
    {
        // Lists only the run's databases as EMPRESA1 to EMPRESAn, so the run never touches the
        // psql databases. The block closes the file before the run reads it.
        IniFile list(empInf);
        for (int i = 0; i < companies; ++i)
            list.WriteString(QStringLiteral("EMPRESA%1").arg(i + 1), QStringLiteral("DataBaseDir"),
                             databaseUri(admin, runDbs[i]));
    }

    // The run over every company, as an installation starts it.
    double runSeconds = 0;
    {
        TD data;
        // The alias Bench, named in the script, points at the first run database.
        SetAliasPath(QStringLiteral("Bench"), databaseUri(admin, runDbs[0]), MsAccess);
        data.OpenWorkspace(script);
        data.CompanyList = std::make_unique<IniFile>(empInf);
        AlterationRun alterationRun(data);
        // prepare() and refresh() come before the timer starts, so only run() is measured.
        alterationRun.prepare();
        alterationRun.refresh();
        QElapsedTimer timer;
        timer.start();
        alterationRun.run();
        runSeconds = timer.nsecsElapsed() / 1e9;
        // Success means no failures and every alteration succeeded in every company: 50 × 10 = 500
        // successes with the defaults.
        if (alterationRun.Resumo().comFalha != 0 || alterationRun.Resumo().comExito != alterations * companies)
            fail(QStringLiteral("%1 alterations failed").arg(alterationRun.Resumo().comFalha));
        data.CloseWorkspace();
    }

    // The same changes through psql, company after company.
    const QString sqlFile = dir.filePath(QStringLiteral("statements.sql"));
    {
        QFile f(sqlFile);
        f.open(QIODevice::WriteOnly);
        f.write(psqlScript(alterations).toUtf8());
    }
    QElapsedTimer timer;
    timer.start();
    // One psql process per database, in sequence; each process's start-up falls inside the timed
    // span.
    for (const QString &name : psqlDbs) {
        QProcess shell;
        // -X skips the user's psql start-up file and -q silences the per-statement output.
        shell.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-f"), sqlFile,
                           QStringLiteral("--dbname=") + databaseUri(admin, name)});
        // -1 waits with no time limit.
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            fail(QStringLiteral("psql failed: %1").arg(QString::fromUtf8(shell.readAllStandardError())));
    }
    const double psqlSeconds = timer.nsecsElapsed() / 1e9;

    // Only the last company of each set is compared.
    const int runSchema = columnCount(databaseUri(admin, runDbs.last()));
    const int psqlSchema = columnCount(databaseUri(admin, psqlDbs.last()));
    if (runSchema != psqlSchema)
        fail(QStringLiteral("the schemas differ: %1 / %2 columns and indexes").arg(runSchema).arg(psqlSchema));
    // The databases are dropped only after the comparison, so a difference in schema leaves them
    // in place to be looked at.
    for (int i = 0; i < companies; ++i) {
        dropCompany(admin, runDbs[i]);
        dropCompany(admin, psqlDbs[i]);
    }

    std::printf("%d companies on the server, %d rows each, %d column additions with an index each\n", companies, rows,
                alterations);
    std::printf("alteration run: %8.3f s  %8.2f ms per alteration per company\n", runSeconds,
                runSeconds * 1000 / (alterations * companies));
    std::printf("psql:           %8.3f s  %8.2f ms per alteration per company\n", psqlSeconds,
                psqlSeconds * 1000 / (alterations * companies));
    // For example, 12.5 s for the run against 10.0 s for psql gives 1.25.
    std::printf("ratio run / psql: %.2f (target: within 1.5)\n", runSeconds / psqlSeconds);
    return 0;
}
