// Times the alteration run on one company database: ALTERATIONS column
// additions, each with its index, on a table of ROWS rows, through the whole
// run (catalogue rows, look-ups of tables, columns and indexes, the
// reconnections around every statement, the outcome written back to each
// row), against the same generated statements run by the sqlite3 shell on a
// copy of the same file, in the same run.
//
//   orvo_bench_alter [ROWS] [ALTERATIONS] [SQLITE3]
//
// Defaults: 100000 rows, 1000 alterations, sqlite3 from the PATH. Prints the
// cost per alteration of each side and the ratio (target: within 4 times).
// The data lives in a temporary folder that is removed at the end.

#include "alter/AlterationRun.h"
#include "db/CatalogueDatabase.h"
#include "db/OrvoAliasEditor.h"
#include "dialect/AccessDialect.h"
#include "dialect/SqliteFile.h"
#include "ui/UserInterface.h"
#include "workspace/TD.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace orvo;

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "orvo_bench_alter: %s\n", qPrintable(message));
    std::exit(1);
}

// Answers every dialog as closed and says nothing: the run's closing
// message must not wait for anyone.
class SilentUserInterface : public UserInterface {
public:
    Answer ask(const Dialog &dialog) override { return dialog.closeAnswer; }
    std::optional<QString> input(const InputRequest &) override { return std::nullopt; }
    std::optional<QString> chooseOpenFile(const OpenFileRequest &) override { return std::nullopt; }
};

QString scalar(const QString &file, const QString &sql)
{
    db::SqliteFile f(file, db::SqliteFile::ReadOnly);
    QSqlQuery q(f.db());
    if (!q.exec(sql) || !q.next())
        fail(QStringLiteral("%1 failed on %2").arg(sql, file));
    return q.value(0).toString();
}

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
        q.addBindValue(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
        if (!q.exec())
            fail(QStringLiteral("catalogue insert failed"));
    }
    QSqlQuery(f.db()).exec(QStringLiteral("COMMIT"));
}

// The statements the run logged, in the order it ran them.
QStringList loggedStatements(const QString &catalogue)
{
    QStringList statements;
    db::SqliteFile f(catalogue, db::SqliteFile::ReadOnly);
    QSqlQuery q(f.db());
    q.exec(QStringLiteral("Select Sql, Alterado From Alteracoes Order By Prioridade, Indice, CodAcao"));
    while (q.next()) {
        if (q.value(1).toInt() != 1)
            fail(QStringLiteral("an alteration failed: %1").arg(q.value(0).toString()));
        statements << q.value(0).toString().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    }
    return statements;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args[1].toInt() : 100000;
    const int alterations = args.size() > 2 ? args[2].toInt() : 1000;
    const QString sqlite3 = args.size() > 3 ? args[3] : QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (rows < 1 || alterations < 1)
        fail(QStringLiteral("usage: orvo_bench_alter [ROWS] [ALTERATIONS] [SQLITE3]"));
    if (sqlite3.isEmpty())
        fail(QStringLiteral("the sqlite3 shell is not installed (apt-get install sqlite3)"));

    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    // Every folder the program touches, inside the temporary one.
    for (const char *name : {"ORVO_APDIR", "ORVO_WINDIR", "ORVO_LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, QFile::encodeName(dir.filePath(QString::fromLatin1(name))));
    qputenv("ORVO_ENGINE_CONFIG", QFile::encodeName(dir.filePath(QStringLiteral("engine.ini"))));
    qputenv("ODBCINI", QFile::encodeName(dir.filePath(QStringLiteral("odbc.ini"))));

    SilentUserInterface silent;
    ScopedUi installed(silent);

    std::printf("company database of %d rows, %d column additions with an index each\n", rows, alterations);
    const QString company = dir.filePath(QStringLiteral("empresa.db"));
    const QString byShell = dir.filePath(QStringLiteral("shell.db"));
    makeCompany(company, rows);
    if (!QFile::copy(company, byShell))
        fail(QStringLiteral("cannot copy the company database"));
    const QString catalogue = dir.filePath(QStringLiteral("ORVO_APDIR/Upd_Base/Scripts/Orvo.mdb"));
    makeCatalogue(catalogue, alterations);
    const QString script = dir.filePath(QStringLiteral("bench.dbu"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("[Information]\r\nAliasName=Bench\r\nDataBaseUpdate=Orvo.mdb\r\n");
    }

    // The run, as the ".dbu" dispatch starts it.
    double runSeconds = 0;
    {
        TD data;
        SetAliasPath(QStringLiteral("Bench"), company, MsAccess);
        data.OpenWorkspace(script);
        AlterationRun alterationRun(data);
        alterationRun.prepare();
        alterationRun.refresh();
        QElapsedTimer timer;
        timer.start();
        alterationRun.run();
        runSeconds = timer.nsecsElapsed() / 1e9;
        if (alterationRun.Resumo().comFalha != 0 || alterationRun.Resumo().comExito != alterations)
            fail(QStringLiteral("%1 alterations failed").arg(alterationRun.Resumo().comFalha));
    }
    const QStringList statements = loggedStatements(catalogue);

    // The same statements, typed into the shell.
    const QString sqlFile = dir.filePath(QStringLiteral("statements.sql"));
    {
        QFile f(sqlFile);
        f.open(QIODevice::WriteOnly);
        f.write(".bail on\n");
        for (const QString &s : statements)
            f.write((s + QStringLiteral(";\n")).toUtf8());
    }
    QProcess shell;
    shell.setStandardInputFile(sqlFile);
    QElapsedTimer timer;
    timer.start();
    shell.start(sqlite3, {byShell});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        fail(QStringLiteral("sqlite3 failed: %1").arg(QString::fromUtf8(shell.readAllStandardError())));
    const double shellSeconds = timer.nsecsElapsed() / 1e9;

    // Both ended with the same schema.
    const QString columnsSql = QStringLiteral("Select count(*) From pragma_table_info('Clientes')");
    const QString indexesSql =
        QStringLiteral("Select count(*) From sqlite_master Where type = 'index' And tbl_name = 'Clientes'");
    const QString runColumns = scalar(company, columnsSql), shellColumns = scalar(byShell, columnsSql);
    const QString runIndexes = scalar(company, indexesSql), shellIndexes = scalar(byShell, indexesSql);
    if (runColumns != shellColumns || runIndexes != shellIndexes)
        fail(QStringLiteral("the schemas differ: %1/%2 columns, %3/%4 indexes")
                 .arg(runColumns, shellColumns, runIndexes, shellIndexes));

    std::printf("statements: %lld (%s columns, %s indexes at the end)\n", qlonglong(statements.size()),
                qPrintable(runColumns), qPrintable(runIndexes));
    std::printf("alteration run: %8.3f s  %8.2f ms per alteration\n", runSeconds, runSeconds * 1000 / alterations);
    std::printf("sqlite3 shell:  %8.3f s  %8.2f ms per alteration\n", shellSeconds, shellSeconds * 1000 / alterations);
    std::printf("ratio run / shell: %.2f (target: within 4)\n", runSeconds / shellSeconds);
    return 0;
}
