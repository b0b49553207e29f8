// The whole road: a package built at the software house from a script with a
// program, the alteration catalogue, a report package, a file for every
// company and a library, installed at a site of two companies, followed by
// the alteration run over both companies' databases.

#include "InstallFixture.h"

#include "alter/AlterationRun.h"
#include "db/CatalogueDatabase.h"
#include "db/OrvoAliasEditor.h"
#include "dialect/AccessDialect.h"
#include "dialect/SqliteFile.h"
#include "package/PackageBuilder.h"
#include "package/PackageInstaller.h"
#include "platform/IniFile.h"
#include "support/SqliteRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvo::test {
namespace {

// Opens the database read-write and runs each statement in order through the Access-dialect
// executor; the file closes when file leaves scope.
void exec(const QString &path, const QStringList &statements)
{
    db::SqliteFile file(path, db::SqliteFile::ReadWrite);
    for (const QString &statement : statements)
        db::executeAccessStatement(file.db(), statement);
}

// An empty subclass, so this test gets its own suite name while sharing the InstallTest site.
class InstallEndToEnd : public InstallTest {};

TEST_F(InstallEndToEnd, PackageBuiltInstalledAndEveryCompanyAltered)
{
    // The software house.
    const QString house = env.root() + "/house";
    // The house tree mirrors the sections of the script below, so each listed path exists when the
    // builder packs it.
    QDir().mkpath(house + "/App/Base");
    QDir().mkpath(house + "/App/Lib");
    // Returns the path so a write can be used inline; a failed open is reported without stopping
    // the test.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    write(house + "/App/Vesk.exe", "programa novo");
    write(house + "/App/Base/Leia-me.txt", "novidades");
    write(house + "/App/Lib/libvesk.so", "biblioteca");
    // The fixture builds the report package under env/packages; it is copied into the house so the
    // script can list it like any other file.
    QFile::copy(reportPackage("vendas.orvor", reportLines()), house + "/vendas.orvor");
    const QString catalogue = house + "/Vesk.dbu";
    // One table and three alterations. The checks at the end show their effects: Email is added as
    // Text(60), Nome gets an index, and dropping Obsoleto fails where the column is missing.
    db::createCatalogueDatabase(catalogue);
    exec(catalogue,
         {"Insert Into Tabelas (CodTabela, Tabela) Values (1, 'Clientes')",
          "Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, Indexado, "
          "ChavePrimaria, Requerido, Prioridade, Alterado) Values (1, 'Email', '2024-11-04T00:00:00', 2, 6, 60, 0, 0, "
          "0, 10, 0)",
          "Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, Indexado, "
          "ChavePrimaria, Requerido, Prioridade, Alterado) Values (1, 'Nome', '2024-11-05T00:00:00', 2, 11, 0, 0, 0, "
          "0, 20, 0)",
          "Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, Indexado, "
          "ChavePrimaria, Requerido, Prioridade, Alterado) Values (1, 'Obsoleto', '2024-11-05T00:00:00', 2, 7, 0, 0, "
          "0, 0, 30, 0)"});
    // Five sections with absolute house paths. Leia-me.txt has Replicar=S and later appears in
    // both Base and Base2. libvesk.so has DllDir=S and lands in Lib, the DllDir that the fixture
    // gave MATRIZ.
    const QString script = write(house + "/Vesk.upd",
                                 "[Information]\r\nCompatedFileName=Vesk_2024_11\r\nAliasName=Vesk\r\n"
                                 "DataBaseUpdate=Vesk.dbu\r\nAplicativo=Vesk\r\n"
                                 "[" + (house + "/App/Vesk.exe").toUtf8()
                                     + "]\r\nReplicar=N\r\n"
                                       "["
                                     + catalogue.toUtf8()
                                     + "]\r\nReplicar=N\r\n"
                                       "["
                                     + (house + "/vendas.orvor").toUtf8()
                                     + "]\r\nReplicar=N\r\n"
                                       "["
                                     + (house + "/App/Base/Leia-me.txt").toUtf8()
                                     + "]\r\nReplicar=S\r\n"
                                       "["
                                     + (house + "/App/Lib/libvesk.so").toUtf8() + "]\r\nDllDir=S\r\n");
    data->ScriptFileName = script;
    data->PackageName = "Vesk_2024_11";
    PackageBuilder builder(*data);
    builder.SetUsesWorkspace(false);
    // The rows are loaded from the script, as the editor would pass them to the builder.
    ScriptItems rows_ = UpdateScript::load(script).Items;
    const QString package = builder.build(rows_, house + "/pacotes").packageFile;
    ASSERT_TRUE(QFileInfo::exists(package));

    // The site: two companies with data; only the first one has the column
    // that the catalogue drops, so the drop fails in the second.
    IniFile companies(site("Base/Conf/emp.inf"));
    companies.WriteString("MATRIZ", "DataBaseDir", site("Base/empresa1.db"));
    companies.WriteString("FILIAL", "DataBaseDir", site("Base2/empresa2.db"));
    for (const QString &db : {site("Base/empresa1.db"), site("Base2/empresa2.db")}) {
        db::createTargetDatabase(db);
        exec(db,
             {"Create Table Clientes (Cod  Long Not Null, Nome  Text(40))", "Insert Into Clientes Values (1, 'Ana')",
              "Insert Into Clientes Values (2, 'Bia')"});
    }
    // Only empresa1 gets Obsoleto, so the drop succeeds there and fails in empresa2.
    exec(site("Base/empresa1.db"), {"ALTER TABLE Clientes ADD COLUMN Obsoleto  Text(10)"});
    // Points the Vesk alias, the script's AliasName, at the first company's database.
    SetAliasPath("Vesk", site("Base/empresa1.db"), MsAccess);

    // Installed, the run as the alteration window makes it.
    PackageInstaller installer(*data);
    QStringList companiesRun;
    // Runs the alteration the way the window does: prepare, refresh, then run. OnEmpresa records
    // the order in which the companies are visited.
    installer.OnAlterationRun = [&] {
        AlterationRun run(*data);
        run.prepare();
        run.refresh();
        run.OnEmpresa = [&](const QString &empresa) { companiesRun << empresa; };
        run.run();
    };
    installer.install(package);
    // Closes the data module's workspace before the files and databases are inspected.
    data->CloseWorkspace();

    // The files.
    EXPECT_EQ(readFile(site("Vesk.exe")), "programa novo");
    EXPECT_TRUE(QFileInfo::exists(scriptsFolder() + "/Vesk.dbu"));
    EXPECT_EQ(readFile(site("Lib/libvesk.so")), "biblioteca");
    EXPECT_EQ(readFile(site("Base/Leia-me.txt")), "novidades");
    EXPECT_EQ(readFile(site("Base2/Leia-me.txt")), "novidades");
    EXPECT_EQ(readFile(site("Base/Relatorios/Padrao/vendas.rtm")), "relatório");
    EXPECT_EQ(IniFile(site("Base/Conf/LoadFiles.Inf")).ReadString("Relatorios", "Vendas"),
              site("Base/Relatorios/Padrao/vendas.rtm"));

    // Both databases altered for real, one log row each.
    EXPECT_EQ(companiesRun, QStringList({"MATRIZ", "FILIAL"}));
    for (const QString &db : {site("Base/empresa1.db"), site("Base2/empresa2.db")}) {
        SCOPED_TRACE(db.toStdString());
        // Both databases end with the same columns: Obsoleto was dropped from empresa1 and never
        // existed in empresa2.
        EXPECT_EQ(sqliteRows(db, "Select name, type From pragma_table_info('Clientes')"),
                  QStringList({"Cod|Long", "Nome|Text(40)", "Email|Text(60)"}));
        EXPECT_EQ(sqliteRows(db, "Select Cod, Nome From Clientes Order By Cod"), QStringList({"1|Ana", "2|Bia"}));
        EXPECT_EQ(sqliteRows(db, "Select count(*) From sqlite_master Where type = 'index' And name = 'Clientes.Nome'"),
                  QStringList({"1"}));
        // Exactly one log row per database, so a run writes its update time once per company.
        EXPECT_EQ(sqliteRows(db, "Select LastUpdate From OrvoDataBaseUpdate"), QStringList({"2024-11-05 00:00:00"}));
    }
    // The catalogue rows hold the second company's results.
    const QStringList outcome =
        sqliteRows(scriptsFolder() + "/Vesk.dbu",
                   "Select Alteracao, Alterado, coalesce(Erro, '') <> '' From Alteracoes Order By Indice");
    // Obsoleto keeps Alterado 0 and an error because the catalogue holds the results of FILIAL,
    // the last company visited.
    EXPECT_EQ(outcome, QStringList({"Email|1|0", "Nome|1|0", "Obsoleto|0|1"}));
    // The drop failed in one company: a warning, not the message of success.
    EXPECT_EQ(displayText(dialogs.lastText()),
              "A atualização terminou com falhas: 1 alteração falhou em 1 empresa. Veja os erros de cada alteração.");
}

} // namespace
} // namespace orvo::test
