// orvo install and orvo install-report, run as a person runs them: what they
// print and their exit codes.

#include "InstallFixture.h"

#include "db/CatalogueDatabase.h"
#include "db/OrvoAliasEditor.h"
#include "dialect/AccessDialect.h"
#include "dialect/SqliteFile.h"
#include "platform/IniFile.h"
#include "support/FileHashes.h"
#include "support/OrvoCommand.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace orvo::test {
namespace {

// Opens the file read-write and runs the statements one by one, in the order given, through the
// Access-dialect executor. Test rows are therefore written in the same dialect the catalogue and
// the company databases are read in.
void exec(const QString &path, const QStringList &statements)
{
    db::SqliteFile file(path, db::SqliteFile::ReadWrite);
    for (const QString &statement : statements)
        db::executeAccessStatement(file.db(), statement);
}

// This empty subclass only gives the command tests their own suite name over the shared
// InstallTest setup.
class OrvoInstallCommand : public InstallTest {};

TEST_F(OrvoInstallCommand, RehearsalUnpacksAndAltersCopiesOnlyThenTheRealInstallReports)
{
    const QString catalogue = env.root() + "/Vesk.dbu";
    db::createCatalogueDatabase(catalogue);
    // Both alterations on Clientes have Alterado set to 0, so they are pending. Action 6 adds
    // Email with size 60, and action 7 drops Obsoleto. The company tables made below have only a
    // Cod column, so the drop has nothing to remove.
    exec(catalogue,
         {"Insert Into Tabelas (CodTabela, Tabela) Values (1, 'Clientes')",
          "Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, Prioridade, "
          "Alterado) Values (1, 'Email', '2024-11-04T00:00:00', 2, 6, 60, 10, 0)",
          "Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, Prioridade, "
          "Alterado) Values (1, 'Obsoleto', '2024-11-04T00:00:00', 2, 7, 0, 20, 0)"});
    // Each of the two companies gets its own target database with a Clientes table. The company
    // list maps the company name to that database through DataBaseDir.
    IniFile companies(site("Base/Conf/emp.inf"));
    for (const QString &company : {QString("MATRIZ"), QString("FILIAL")}) {
        const QString db = site(company == "MATRIZ" ? "Base/empresa.db" : "Base2/empresa.db");
        db::createTargetDatabase(db);
        exec(db, {"Create Table Clientes (Cod  Long)"});
        companies.WriteString(company, "DataBaseDir", db);
    }
    // The alias named in the package options resolves to the MATRIZ database.
    SetAliasPath("Vesk", site("Base/empresa.db"), MsAccess);
    const QString package = updatePackage(
        "r.OrvoSUpd",
        {{.path = "C:\\Vesk\\App\\Vesk.exe"}, {.path = "C:\\Vesk\\Vesk.dbu", .bytes = readFile(catalogue)}},
        {.aliasName = "Vesk", .dataBaseUpdate = "Vesk.dbu"});
    // Hashes of every file under the root are taken before the rehearsal. The equality check after
    // it shows that the rehearsal changed nothing there, neither the program nor the company
    // databases.
    const auto before = fileHashes(env.root());
    QTemporaryDir out;
    OrvoRun run = runOrvo({"install", "--rehearse", package, "--report", out.filePath("ensaio.html")});
    // With two companies, Email succeeds twice and Obsoleto fails twice. That gives the "2 done, 2
    // failed" summary, and exit 3 marks a run that completed with failures.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_EQ(fileHashes(env.root()), before);
    EXPECT_FALSE(QFileInfo::exists(site("Vesk.exe")));
    EXPECT_TRUE(run.out.contains("program: C:\\Vesk\\App\\Vesk.exe -> " + site("Vesk.exe") + "\n"))
        << run.out.toStdString();
    // In each company block, an alteration line reads table, field, action name with its code, and
    // outcome, separated by tabs. A successful alteration is followed by the SQL it executed,
    // indented under it.
    EXPECT_TRUE(run.out.contains("  company FILIAL: " + site("Base2/empresa.db")
                                 + "\n"
                                   "    Clientes\tEmail\tCriar Campo (6)\tok\n"
                                   "      > ALTER TABLE Clientes ADD COLUMN Email  Text(60)\n"
                                   "    Clientes\tObsoleto\tApagar Campo (7)\tFAILED\n"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("2 alteration(s) done, 2 failed\n"));
    // The HTML report path given by --report also yields a JSON file with the same base name. Its
    // "arquivos" list carries the same placement line as stdout, without the trailing newline.
    QFile json(out.filePath("ensaio.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(json.readAll())["arquivos"][0].toString(),
              "program: C:\\Vesk\\App\\Vesk.exe -> " + site("Vesk.exe"));

    // The real installation reports the same in its own report, and every
    // company it changed has a snapshot.
    run = runOrvo({"install", package, "--report", out.filePath("real.html")});
    // The real run hits the same two failures, because the rehearsal left the target databases as
    // they were.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(site("Vesk.exe")));
    QFile real(out.filePath("real.json"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(real.readAll()).object();
    // An "ensaio" value of false marks a real installation. The "copia" path recorded for the
    // first company must name a snapshot file that exists after the run.
    EXPECT_FALSE(report["ensaio"].toBool());
    EXPECT_EQ(report["resumo"]["alteracoesComFalha"].toInt(), 2);
    EXPECT_TRUE(QFileInfo::exists(report["empresas"][0]["copia"].toString()));
}

TEST_F(OrvoInstallCommand, PrintsWhereFilesWentAndReportsByExitCode)
{
    // Files only: placed, exit 0.
    OrvoRun run = runOrvo({"install", updatePackage("a.OrvoSUpd", {{.path = "C:\\Vesk\\App\\Vesk.exe"}})});
    // A package of files alone has no catalogue, so nothing is altered and the run exits 0, with
    // the success text on stderr.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("program: C:\\Vesk\\App\\Vesk.exe -> " + site("Vesk.exe") + "\n"))
        << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("Arquivos Atualizados com sucesso"));
    EXPECT_TRUE(QFileInfo::exists(site("Vesk.exe")));

    // A catalogue whose alteration fails in both companies: the run
    // completes, exit 3.
    const QString catalogue = env.root() + "/Vesk.dbu";
    db::createCatalogueDatabase(catalogue);
    exec(catalogue,
         {"Insert Into Tabelas (CodTabela, Tabela) Values (1, 'Clientes')",
          "Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, Prioridade, "
          "Alterado) Values (1, 'Obsoleto', '2024-11-04T00:00:00', 2, 7, 0, 10, 0)"});
    IniFile companies(site("Base/Conf/emp.inf"));
    for (const QString &company : {QString("MATRIZ"), QString("FILIAL")}) {
        const QString db = site(company == "MATRIZ" ? "Base/empresa.db" : "Base2/empresa.db");
        db::createTargetDatabase(db);
        exec(db, {"Create Table Clientes (Cod  Long)"});
        companies.WriteString(company, "DataBaseDir", db);
    }
    SetAliasPath("Vesk", site("Base/empresa.db"), MsAccess);
    run = runOrvo({"install",
                   updatePackage("b.OrvoSUpd", {{.path = "C:\\Vesk\\Vesk.dbu", .bytes = readFile(catalogue)}},
                                 {.aliasName = "Vesk", .dataBaseUpdate = "Vesk.dbu"})});
    // The Obsoleto column is absent in both companies, so both drops fail. The summary still
    // counts both databases as updated, with 0 done and 2 failed.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("company MATRIZ: " + site("Base/empresa.db"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("company FILIAL: " + site("Base2/empresa.db")));
    EXPECT_TRUE(run.out.contains("Clientes\tObsoleto\tApagar Campo (7)\tFAILED\n"));
    EXPECT_TRUE(run.out.contains("summary: 2 database(s) updated, 0 company(ies) passed over; 0 alteration(s) done, "
                                 "2 failed\n"));

    // The same package again, once the column is there: the failures are
    // tried again and done; a third time nothing is executed.
    for (const QString &db : {site("Base/empresa.db"), site("Base2/empresa.db")})
        exec(db, {"ALTER TABLE Clientes ADD COLUMN Obsoleto  Text(10)"});
    // The package file written earlier under packages/ is reused, so the second and third runs
    // install exactly the same catalogue.
    const QString b = env.root() + "/packages/b.OrvoSUpd";
    run = runOrvo({"install", b});
    // With the column now present, the two alterations that failed before are retried and both
    // succeed, so the exit code returns to 0.
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("2 alteration(s) done, 0 failed\n")) << run.out.toStdString();
    // On the third run no alteration is pending any more, so the summary shows 0 done and 0
    // failed, and stderr carries the completion message.
    run = runOrvo({"install", b});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("summary: 2 database(s) updated, 0 company(ies) passed over; 0 alteration(s) done, "
                                 "0 failed\n"))
        << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("Atualizacao efetuada com exito"));

    // An installation that stops: exit 1 with the message; a wrong command
    // line: exit 2.
    run = runOrvo({"install", updatePackage("c.OrvoSUpd", {}, {.version = QByteArray("1.3\r\n")})});
    // A version line of "1.3" stops the installation with exit 1, while a missing package argument
    // is a command-line error with exit 2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Versão incompatível")) << run.err.toStdString();
    EXPECT_EQ(runOrvo({"install"}).exitCode, 2);

    // A report package.
    run = runOrvo({"install-report", reportPackage("vendas.orvor", reportLines())});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Default report lines install the report into the Padrao folder of the first company, and
    // stdout starts with "installed" and that path.
    EXPECT_TRUE(run.out.startsWith("installed " + site("Base/Relatorios/Padrao/vendas.rtm") + "\n"))
        << run.out.toStdString();
    // The third value "1" keeps a report that already exists. vendas.rtm is still there from the
    // previous run, so the outcome is "kept".
    run = runOrvo({"install-report", reportPackage("novo.orvor", reportLines("0", "0", "1"))});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("kept ")) << run.out.toStdString();

    // An encrypted report package asks for its password: with no terminal to
    // answer, the command says what was asked instead of ending in silence.
    const QString encrypted = writePackage(
        "cifrado.orvor",
        {stage("DadosReport.txt", reportLines().join("\r\n").toUtf8() + "\r\n"), stage("vendas.rtm", "relatório")});
    run = runOrvo({"install-report", encrypted});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("(no terminal to answer)")) << run.err.toStdString();

    // A catalogue installed where the company list has no company alters
    // nothing: an error naming the list.
    QFile::resize(site("Base/Conf/emp.inf"), 0);
    run = runOrvo({"install", b});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("A lista de empresas " + site("Base/Conf/emp.inf")
                                 + " não existe ou não tem nenhuma empresa: nenhum banco de dados foi alterado."))
        << run.err.toStdString();
}

} // namespace
} // namespace orvo::test
