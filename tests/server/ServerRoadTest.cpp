// The whole road with a company on a database server: a package built at the
// software house, installed at a site of two companies, one on a database
// file and one on the PostgreSQL test server; both altered alike, each with
// its update log and history in its own database.

#include "TestServer.h"

#include "install/InstallFixture.h"

#include "alter/AlterationHistory.h"
#include "alter/AlterationRehearsal.h"
#include "alter/AlterationRun.h"
#include "alter/SchemaDifferences.h"
#include "alter/SiteSnapshots.h"
#include "db/CatalogueDatabase.h"
#include "db/OrvoAliasEditor.h"
#include "dialect/AccessDialect.h"
#include "dialect/TargetDatabase.h"
#include "package/PackageBuilder.h"
#include "package/PackageInstaller.h"
#include "platform/IniFile.h"
#include "ui/OrvoError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace orvo::test {
namespace {

void exec(const QString &database, const QStringList &statements)
{
    db::TargetDatabase target(database, db::SqliteFile::ReadWrite);
    for (const QString &statement : statements)
        db::executeAccessStatement(target.db(), statement);
}

QStringList rows(const QString &database, const QString &accessQuery)
{
    db::TargetDatabase target(database, db::SqliteFile::ReadOnly);
    QSqlQuery q(target.db());
    EXPECT_TRUE(q.exec(db::translateAccessQuery(target.db(), accessQuery))) << accessQuery.toStdString();
    QStringList list;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            values << (v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString("yyyy-MM-dd HH:mm:ss")
                                                          : v.toString());
        }
        list << values.join('|');
    }
    return list;
}

// Columns and indexes as the engine lists them; a Yes/No column, never Null
// on either engine, is listed Not Null by the server only.
QStringList schema(const QString &database)
{
    db::TargetDatabase target(database, db::SqliteFile::ReadOnly);
    QStringList lines;
    for (const QString &table : db::userTables(target.db())) {
        lines << table;
        for (const db::ColumnInfo &c : db::tableColumns(target.db(), table))
            lines << "  " + c.name + ' ' + c.type + (c.notNull && c.type != "YesNo" ? " NN" : "");
        for (const db::IndexInfo &ix : db::tableIndexes(target.db(), table))
            lines << "  index " + ix.name + '(' + ix.columns.join(',') + ')' + (ix.unique ? " unique" : "");
    }
    return lines;
}

class ServerRoad : public InstallTest {};

TEST_F(ServerRoad, ACompanyOnTheServerIsAlteredAsOneOnAFile)
{
    ORVO_REQUIRE_TEST_SERVER();
    // The software house.
    const QString house = env.root() + "/house";
    QDir().mkpath(house + "/App");
    {
        QFile program(house + "/App/Vesk.exe");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("programa novo");
    }
    const QString catalogue = house + "/Vesk.dbu";
    db::createCatalogueDatabase(catalogue);
    const auto linha = [](const char *tabela, const char *alteracao, int acao, int tipo, int tamanho, int indexado,
                          int chave, int prioridade, const char *script = "") {
        return QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, "
                              "Indexado, ChavePrimaria, Requerido, Prioridade, Alterado, SqlScript) Values (%1, '%2', "
                              "'2024-11-04T00:00:00', %3, %4, %5, %6, %7, 0, %8, 0, '%9')")
            .arg(QLatin1String(tabela), QLatin1String(alteracao))
            .arg(tipo)
            .arg(acao)
            .arg(tamanho)
            .arg(indexado)
            .arg(chave)
            .arg(prioridade)
            .arg(QString::fromUtf8(script).replace('\'', "''"));
    };
    exec(catalogue,
         {"Insert Into Tabelas (CodTabela, Tabela) Values (1, 'Clientes')",
          "Insert Into Tabelas (CodTabela, Tabela) Values (2, 'Pedidos')", linha("1", "Email", 6, 2, 60, 1, 0, 10),
          linha("1", "Nome", 11, 2, 0, 0, 0, 20), linha("1", "Cod", 11, 3, 0, 0, 1, 21),
          linha("1", "Idade", 4, 3, 0, 0, 0, 30), linha("1", "Obs/Observacao", 8, 2, 20, 0, 0, 31),
          linha("2", "Pedidos", 1, 0, 0, 0, 0, 40), linha("2", "Num", 6, 3, 0, 0, 1, 41),
          linha("2", "CodCliente", 6, 3, 0, 0, 0, 42), linha("2", "Clientes.Cod/CodCliente", 10, 0, 0, 0, 0, 43),
          linha("2", "", 12, 0, 0, 0, 0, 44, "(Num, CodCliente) [1, 2]"),
          linha("1", "", 5, 0, 0, 0, 0, 50,
                "Update Clientes Set Email = 'b@c' Where Nome Like 'b*' And Desde < #1/1/2024#"),
          linha("1", "Obsoleto", 7, 0, 0, 0, 0, 60)});
    const QString script = house + "/Vesk.upd";
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Information]\r\nCompatedFileName=Vesk_2024_11\r\nAliasName=Vesk\r\nDataBaseUpdate=Vesk.dbu\r\n"
                   "Aplicativo=Vesk\r\n["
                   + (house + "/App/Vesk.exe").toUtf8() + "]\r\nReplicar=N\r\n[" + catalogue.toUtf8()
                   + "]\r\nReplicar=N\r\n");
    }
    data->ScriptFileName = script;
    data->PackageName = "Vesk_2024_11";
    PackageBuilder builder(*data);
    builder.SetUsesWorkspace(false);
    ScriptItems items = UpdateScript::load(script).Items;
    const QString package = builder.build(items, house + "/pacotes").packageFile;
    ASSERT_TRUE(QFileInfo::exists(package));

    // The site: the head office on a file, the branch on the server; the
    // branch lacks the column the catalogue drops, so the drop fails there.
    const QString file = site("Base/empresa1.db");
    const QString server = newServerDatabase();
    IniFile companies(site("Base/Conf/emp.inf"));
    companies.WriteString("MATRIZ", "DataBaseDir", file);
    companies.WriteString("FILIAL", "DataBaseDir", server);
    for (const QString &database : {file, server}) {
        db::createTargetDatabase(database);
        exec(database,
             {"Create Table Clientes (Cod  Long Not Null, Nome  Text(40), Idade  Text(10), Obs  Text(20), "
              "Desde  DateTime)",
              "Insert Into Clientes Values (1, 'Ana', '30', 'x', #3/1/2023#)",
              "Insert Into Clientes Values (2, 'Bia', '41', Null, #12/31/2023 23:00#)"});
    }
    exec(file, {"ALTER TABLE Clientes ADD COLUMN Obsoleto  Text(10)"});
    SetAliasPath("Vesk", file, MsAccess);

    // A rehearsal first: the company on a file is rehearsed on a copy, the
    // one on the server passed over (never altered for real); neither
    // changes.
    {
        const QStringList fileBefore = schema(file), serverBefore = schema(server);
        RehearsalTarget target;
        target.script = script;
        target.alias = "Vesk";
        target.catalogo = catalogue;
        target.banco = file;
        target.empresas = site("Base/Conf/emp.inf");
        AlterationRehearsal rehearsal(*data);
        const RunReport report = rehearsal.rehearse(target);
        data->CloseWorkspace();
        EXPECT_EQ(schema(file), fileBefore);
        EXPECT_EQ(schema(server), serverBefore);
        EXPECT_EQ(rows(server, "Select Cod, Nome, Idade From Clientes Order By Cod"),
                  QStringList({"1|Ana|30", "2|Bia|41"}));
    }

    PackageInstaller installer(*data);
    QStringList companiesRun;
    // As orvo install runs it: each company snapshot before its pass.
    SiteSnapshots runCopies(env.root() + "/copias-da-execucao", 5);
    installer.OnAlterationRun = [&] {
        AlterationRun run(*data);
        run.Copias = &runCopies;
        run.prepare();
        run.refresh();
        run.OnEmpresa = [&](const QString &empresa) { companiesRun << empresa; };
        run.run();
    };
    installer.install(package);
    data->CloseWorkspace();
    EXPECT_EQ(companiesRun, QStringList({"MATRIZ", "FILIAL"}));
    EXPECT_EQ(runCopies.list("MATRIZ").size(), 1);
    EXPECT_EQ(runCopies.list("FILIAL").size(), 1);

    // The same schema and rows on both (the head office drops the column
    // only it had).
    EXPECT_EQ(schema(server), schema(file));
    EXPECT_EQ(schema(server),
              QStringList({"Clientes",
                           "  Cod Long NN",
                           "  Nome Text(40)",
                           "  Desde DateTime",
                           "  Email Text(60)",
                           "  Idade Long",
                           "  Observacao Text(20)",
                           "  index CodPKey(Cod) unique",
                           "  index Email(Email)",
                           "  index Nome(Nome)",
                           "OrvoDataBaseHistory",
                           "  Indice Long NN",
                           "  Catalogo Text(255)",
                           "  DataExecucao DateTime",
                           "  Alterado YesNo",
                           "  Tabela Text(80)",
                           "  Alteracao Text(80)",
                           "  CodAcao Long",
                           "  Sql LongText",
                           "  Erro LongText",
                           "OrvoDataBaseUpdate",
                           "  LastUpdate DateTime",
                           "Pedidos",
                           "  Num Long NN",
                           "  CodCliente Long",
                           "  index NumPKey(Num) unique"}))
        << schema(server).join('\n').toStdString();
    for (const QString &database : {file, server}) {
        SCOPED_TRACE(database.toStdString());
        EXPECT_EQ(rows(database, "Select Cod, Nome, Idade, Observacao, Email From Clientes Order By Cod"),
                  QStringList({"1|Ana|30|x|", "2|Bia|41||b@c"}));
        EXPECT_EQ(rows(database, "Select Num, CodCliente From Pedidos"), QStringList({"1|2"}));
        EXPECT_EQ(rows(database, "Select LastUpdate From OrvoDataBaseUpdate"), QStringList({"2024-11-04 00:00:00"}));
    }
    // The key refuses an order of a client that does not exist, there too.
    EXPECT_THROW(exec(server, {"Insert Into Pedidos (Num, CodCliente) Values (2, 99)"}), std::exception);

    // Each history in its own database: the drop failed on the server only.
    const auto failed = [](const QString &database) {
        db::TargetDatabase target(database, db::SqliteFile::ReadOnly);
        QStringList list;
        for (const AlteracaoNoHistorico &e : AlterationHistory(target.db()).todas())
            if (!e.alterado)
                list << e.alteracao;
        return list;
    };
    EXPECT_EQ(failed(file), QStringList());
    EXPECT_EQ(failed(server), QStringList({"Obsoleto"}));
    EXPECT_EQ(displayText(dialogs.lastText()),
              "A atualização terminou com falhas: 1 alteração falhou em 1 empresa. Veja os erros de cada alteração.");

    // The same package again: only what failed is tried again, where it failed.
    installer.install(package);
    data->CloseWorkspace();
    EXPECT_EQ(failed(server), QStringList({"Obsoleto", "Obsoleto"}));
    EXPECT_EQ(failed(file), QStringList());
    EXPECT_EQ(schema(server), schema(file));

    // The run's report reads the server database's schema as a file's.
    EXPECT_EQ(SchemaDescription::ofFile(server).tables.keys(), SchemaDescription::ofFile(file).tables.keys());
    // A snapshot of the server database, as of any: taken, listed, and put
    // back whole over later changes (schema and rows), the state it replaced
    // kept first.
    SiteSnapshots snapshots(env.root() + "/copias", 3);
    const QStringList schemaBefore = schema(server);
    const QStringList clientsBefore =
        rows(server, "Select Cod, Nome, Idade, Observacao, Email From Clientes Order By Cod");
    const DatabaseSnapshot taken = snapshots.take("FILIAL", server, "antes da atualização");
    EXPECT_TRUE(taken.arquivo.endsWith(".sql")) << taken.arquivo.toStdString();
    EXPECT_EQ(snapshots.list("filial").size(), 1);
    exec(server,
         {"Alter Table Clientes Drop Column Observacao", "Create Table Nova (X Long)",
          "Insert Into Clientes (Cod, Nome) Values (3, 'Caio')"});
    EXPECT_NE(schema(server), schemaBefore);
    snapshots.restore(server);
    EXPECT_EQ(schema(server), schemaBefore);
    EXPECT_EQ(rows(server, "Select Cod, Nome, Idade, Observacao, Email From Clientes Order By Cod"), clientsBefore);
    EXPECT_EQ(snapshots.list(server).size(), 2);
    // The key and the counters' triggers came back with it.
    EXPECT_THROW(exec(server, {"Insert Into Pedidos (Num, CodCliente) Values (2, 99)"}), std::exception);
}

} // namespace
} // namespace orvo::test
