/*
 * Tests `TD::OpenWorkspace` and `CloseWorkspace`, and `DispatchFile` with ".dbu" files. A script's
 * AliasName names the target database and its DataBaseUpdate names a catalogue under
 * Upd_Base/Scripts. Opening a workspace connects both databases, points the target datasets at the
 * alias and opens the catalogue datasets. Each kind of failure is expected to leave everything
 * closed and is reported in its own way. A second script replaces the first workspace. A ".dbu"
 * file either opens a full workspace before the alteration run or, if it is a catalogue itself,
 * opens only the catalogue.
 */
#include "WorkspaceFixture.h"

#include "dialect/EngineError.h"
#include "ui/Abort.h"

#include <QDir>
#include <QFileInfo>

using namespace orvo;
using orvo::test::WorkspaceTest;

namespace {

// Table 3 is inserted before table 1, so a listing in name order differs from insertion order.
// Table 1's two alterations have Indice 10 and 12.
const QStringList kTwoTables = {
    QStringLiteral("Insert Into Tabelas Values (3, 'Produtos')"),
    QStringLiteral("Insert Into Tabelas Values (1, 'Clientes')"),
    QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, Indice) Values (1, 'Nome', 10)"),
    QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, Indice) Values (3, 'Preco', 11)"),
    QStringLiteral("Insert Into Alteracoes (CodTabela, Alteracao, Indice) Values (1, 'Cidade', 12)"),
};

} // namespace

TEST_F(WorkspaceTest, OpensTheCatalogueAndTheTargetTheScriptNames)
{
    openWorkspace(kTwoTables);
    TD &d = *data;
    EXPECT_TRUE(ui.dialogs.empty());

    EXPECT_TRUE(d.BaseAlteracoes.Connected());
    EXPECT_EQ(d.BaseAlteracoes.AliasName(), QStringLiteral("Empresa"));
    // The stored file name is the absolute form of the target's path.
    EXPECT_EQ(d.BaseAlteracoes.FileName(), QFileInfo(target).absoluteFilePath());
    // Empty user name and password are passed as quoted empty values, and there is no login
    // prompt.
    EXPECT_EQ(d.BaseAlteracoes.Params(),
              (QStringList{QStringLiteral("Username=\"\""), QStringLiteral("Password=\"\"")}));
    EXPECT_FALSE(d.BaseAlteracoes.LoginPrompt());
    EXPECT_TRUE(d.Orvo_DataBase_Update.Connected());
    EXPECT_EQ(d.Orvo_DataBase_Update.AliasName(), QStringLiteral("Orvo_DataBase_Update"));
    EXPECT_EQ(d.Orvo_DataBase_Update.FileName(), QFileInfo(catalogue).absoluteFilePath());

    // Four target datasets reach the script's alias directly, two keep the
    // target database.
    for (const db::TDBDataSet *dataSet :
         std::initializer_list<const db::TDBDataSet *>{&d.AuxAlteracao, &d.ExecAlteracao, &d.RxFields, &d.RxTabelas})
        EXPECT_EQ(dataSet->DatabaseName(), QStringLiteral("Empresa")) << dataSet->Name().toStdString();
    EXPECT_EQ(d.RxField2.DatabaseName(), QStringLiteral("BaseAlteracoes"));
    EXPECT_EQ(d.OrvoDataBaseUpdate.DatabaseName(), QStringLiteral("BaseAlteracoes"));
    // The target database made by `makeTarget` holds a single table, the update log.
    d.RxTabelas.Open();
    EXPECT_EQ(test::WorkspaceTest::column(d.RxTabelas, QStringLiteral("NAME")),
              QStringList{QStringLiteral("OrvoDataBaseUpdate")});

    // The catalogue datasets are open, in their orders; the alterations are
    // those of the current table and follow it.
    EXPECT_TRUE(d.TipoDados.Active());
    EXPECT_EQ(d.Acoes.IndexFieldNames(), QStringLiteral("Acao"));
    EXPECT_TRUE(d.Acoes.Active());
    EXPECT_EQ(d.Tabelas.IndexFieldNames(), QStringLiteral("Tabela"));
    // Tabelas is ordered by name, so Clientes (code 1) comes before Produtos (code 3) despite the
    // insert order.
    EXPECT_EQ(column(d.Tabelas, QStringLiteral("Tabela")),
              (QStringList{QStringLiteral("Clientes"), QStringLiteral("Produtos")}));
    // On Clientes the detail shows Nome and Cidade; after Next, on Produtos, it shows only Preco.
    d.Tabelas.First();
    EXPECT_EQ(column(d.Alteracoes, QStringLiteral("Alteracao")),
              (QStringList{QStringLiteral("Nome"), QStringLiteral("Cidade")}));
    d.Tabelas.Next();
    EXPECT_EQ(column(d.Alteracoes, QStringLiteral("Alteracao")), QStringList{QStringLiteral("Preco")});
    // The field list is compared in exact order.
    EXPECT_EQ(d.Alteracoes.FieldNames(),
              (QStringList{QStringLiteral("CodTabela"), QStringLiteral("Alteracao"), QStringLiteral("Data"),
                           QStringLiteral("CodTipoDados"), QStringLiteral("CodAcao"), QStringLiteral("Tamanho"),
                           QStringLiteral("SqlScript"), QStringLiteral("Indice"), QStringLiteral("AcaoL"),
                           QStringLiteral("TipoDadosL"), QStringLiteral("Alterado"), QStringLiteral("Erro"),
                           QStringLiteral("TabelaC"), QStringLiteral("Indexado"), QStringLiteral("ChavePrimaria"),
                           QStringLiteral("Requerido"), QStringLiteral("Sql"), QStringLiteral("Prioridade")}));
    // The display format uses Qt's date pattern.
    EXPECT_EQ(d.Alteracoes.FieldByName(QStringLiteral("Data"))->DisplayFormat(), QStringLiteral("dd/MM/yyyy"));

    // After closing, both connections and all 13 datasets checked by `workspaceClosed` must be
    // inactive.
    d.CloseWorkspace();
    EXPECT_TRUE(workspaceClosed());
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(WorkspaceTest, ACatalogueNamedFromWindowsIsFound)
{
    const QString file = makeCatalogue(QStringLiteral("Base/Orvo.mdb"));
    makeTarget(QStringLiteral("empresa.db"), QStringLiteral("Empresa"));
    // The script names the catalogue with a backslash and in a different case, "Base\\ORVO.MDB";
    // it is expected to resolve to the file created as "Base/Orvo.mdb".
    data->OpenWorkspace(
        makeScript(QStringLiteral("s.upd"), QStringLiteral("Empresa"), QStringLiteral("Base\\ORVO.MDB")));
    EXPECT_EQ(data->Orvo_DataBase_Update.FileName(), QFileInfo(file).absoluteFilePath());
    EXPECT_TRUE(data->Alteracoes.Active());
}

// Each failure leaves the workspace closed, whatever was open before, and is
// told in the program's words, the engine's, or not at all.
TEST_F(WorkspaceTest, FailuresLeaveTheWorkspaceClosed)
{
    const QString scripts = env.apDir() + QStringLiteral("/Upd_Base/Scripts/");
    // A target database is used as a file that lacks the catalogue tables, copied in as Vazio.mdb.
    const QString notACatalogue = makeTarget(QStringLiteral("semcatalogo.db"), QStringLiteral("Lixo"));
    QDir().mkpath(scripts);
    QFile::copy(notACatalogue, scripts + QStringLiteral("Vazio.mdb"));
    makeCatalogue(QStringLiteral("Outro.mdb"));
    makeTarget(QStringLiteral("perdido.db"), QStringLiteral("Perdido"));
    // The alias Perdido stays registered while its file is removed.
    QFile::remove(env.path(QStringLiteral("perdido.db")));

    // Silent means no exception and no dialog. Refused means EAbort after one dialog naming the
    // path in quotes. EngineFailure means `db::EngineError` with no dialog.
    enum Outcome { Silent, Refused, EngineFailure };
    struct Case {
        const char *what;
        QString script;
        Outcome outcome;
        QString pathInMessage;
    } cases[] = {
        {"no script", env.path(QStringLiteral("nenhum.upd")), Silent, {}},
        {"no AliasName", makeScript(QStringLiteral("a.upd"), QString(), QStringLiteral("Outro.mdb")), Silent, {}},
        {"empty AliasName",
         makeScript(QStringLiteral("b.upd"), QStringLiteral(""), QStringLiteral("Outro.mdb")),
         Silent,
         {}},
        {"no DataBaseUpdate", makeScript(QStringLiteral("c.upd"), QStringLiteral("Empresa"), QString()), Refused,
         scripts},
        {"missing catalogue",
         makeScript(QStringLiteral("d.upd"), QStringLiteral("Empresa"), QStringLiteral("Falta.mdb")), Refused,
         scripts + QStringLiteral("Falta.mdb")},
        {"unknown alias",
         makeScript(QStringLiteral("e.upd"), QStringLiteral("Nenhum"), QStringLiteral("Outro.mdb")),
         EngineFailure,
         {}},
        {"alias on a missing file",
         makeScript(QStringLiteral("f.upd"), QStringLiteral("Perdido"), QStringLiteral("Outro.mdb")),
         EngineFailure,
         {}},
        {"file without the catalogue's tables",
         makeScript(QStringLiteral("g.upd"), QStringLiteral("Empresa"), QStringLiteral("Vazio.mdb")),
         EngineFailure,
         {}},
    };
    // Creates Orvo.mdb, empresa.db and the alias Empresa, which each case below reopens.
    openWorkspace();
    for (const Case &c : cases) {
        // A valid workspace is reopened before every case, so each failure is checked against one
        // that was open.
        data->OpenWorkspace(makeScript(QStringLiteral("s.upd"), QStringLiteral("Empresa"), QStringLiteral("Orvo.mdb")));
        ASSERT_TRUE(data->Alteracoes.Active()) << c.what;
        ui.clear();
        switch (c.outcome) {
        case Silent:
            EXPECT_NO_THROW(data->OpenWorkspace(c.script)) << c.what;
            EXPECT_TRUE(ui.dialogs.empty()) << c.what;
            break;
        case Refused:
            EXPECT_THROW(data->OpenWorkspace(c.script), EAbort) << c.what;
            ASSERT_EQ(ui.dialogs.size(), 1u) << c.what;
            // For the script without DataBaseUpdate the quoted path is only the Scripts folder,
            // ending in "/Upd_Base/Scripts/".
            EXPECT_TRUE(ui.lastText().contains(QLatin1Char('"') + c.pathInMessage + QLatin1Char('"'))) << c.what;
            EXPECT_TRUE(ui.lastText().contains(QStringLiteral("não esta disponível"))) << c.what;
            break;
        case EngineFailure:
            EXPECT_THROW(data->OpenWorkspace(c.script), db::EngineError) << c.what;
            EXPECT_TRUE(ui.dialogs.empty()) << c.what;
            break;
        }
        EXPECT_TRUE(workspaceClosed()) << c.what;
    }
}

TEST_F(WorkspaceTest, ASecondScriptReplacesTheFirstWorkspace)
{
    openWorkspace(kTwoTables);
    // The new catalogue has one table and no alterations.
    makeCatalogue(QStringLiteral("Outro.mdb"), {QStringLiteral("Insert Into Tabelas Values (1, 'Fornecedores')")});
    const QString other = makeTarget(QStringLiteral("filial.db"), QStringLiteral("Filial"));
    data->OpenWorkspace(makeScript(QStringLiteral("t.upd"), QStringLiteral("Filial"), QStringLiteral("Outro.mdb")));

    // The target now comes from the alias Filial, not Empresa.
    EXPECT_EQ(data->BaseAlteracoes.FileName(), QFileInfo(other).absoluteFilePath());
    EXPECT_EQ(column(data->Tabelas, QStringLiteral("Tabela")), QStringList{QStringLiteral("Fornecedores")});
    EXPECT_TRUE(data->Alteracoes.IsEmpty());
    for (const db::TDBDataSet *dataSet : std::initializer_list<const db::TDBDataSet *>{
             &data->AuxAlteracao, &data->ExecAlteracao, &data->RxFields, &data->RxTabelas})
        EXPECT_EQ(dataSet->DatabaseName(), QStringLiteral("Filial"));
    EXPECT_TRUE(ui.dialogs.empty());
}

namespace {

// This recorder overrides only the alteration and catalogue steps.
class RecordingWindows : public DispatchWindows {
public:
    void openAlterationRun() override { calls << QStringLiteral("alteration"); }
    void openCatalogue() override { calls << QStringLiteral("catalogue"); }
    QStringList calls;
};

} // namespace

TEST_F(WorkspaceTest, ADatabaseScriptOpensItsWorkspaceBeforeTheRun)
{
    RecordingWindows windows;
    data->setDispatchWindows(&windows);
    openWorkspace();
    // The workspace is closed first, so the dispatch itself must open it.
    data->CloseWorkspace();

    // A ".dbu" file with both keys opens the workspace, then runs the alteration step once.
    data->DispatchFile(
        env.writeFile(QStringLiteral("base.dbu"), "[Information]\r\nAliasName=Empresa\r\nDataBaseUpdate=Orvo.mdb\r\n"));
    EXPECT_EQ(windows.calls, QStringList{QStringLiteral("alteration")});
    EXPECT_TRUE(data->Alteracoes.Active());
    EXPECT_TRUE(data->BaseAlteracoes.Connected());

    // Without its catalogue the run does not start.
    windows.calls.clear();
    // With a missing catalogue the dispatch throws EAbort before the alteration step, and
    // everything stays closed.
    EXPECT_THROW(data->DispatchFile(env.writeFile(QStringLiteral("outra.dbu"),
                                                  "[Information]\r\nAliasName=Empresa\r\nDataBaseUpdate=Nada.mdb\r\n")),
                 EAbort);
    EXPECT_TRUE(windows.calls.isEmpty());
    EXPECT_TRUE(workspaceClosed());
}

TEST_F(WorkspaceTest, ADoubleClickedCatalogueOpensItForItsWindows)
{
    RecordingWindows windows;
    data->setDispatchWindows(&windows);
    openWorkspace(kTwoTables);
    data->CloseWorkspace();

    // The catalogue itself under a ".dbu" name, in a folder with blanks and
    // accents: no script, no target.
    const QString dbu = env.path(QStringLiteral("Catálogos da loja/alterações.dbu"));
    QDir().mkpath(QFileInfo(dbu).path());
    // The copy is itself a catalogue, so dispatch must treat the file as one.
    ASSERT_TRUE(QFile::copy(catalogue, dbu));
    // Only the catalogue step runs; the target database is not connected.
    data->DispatchFile(dbu);
    EXPECT_EQ(windows.calls, QStringList{QStringLiteral("catalogue")});
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(data->Orvo_DataBase_Update.Connected());
    // Canonical paths are compared, so a different but equivalent spelling of the path to the same
    // file still matches.
    EXPECT_EQ(QFileInfo(data->Orvo_DataBase_Update.FileName()).canonicalFilePath(), QFileInfo(dbu).canonicalFilePath());
    EXPECT_FALSE(data->BaseAlteracoes.Connected());
    EXPECT_TRUE(data->Tabelas.Active());
    // Both tables from `kTwoTables` are read from the copied catalogue.
    EXPECT_EQ(data->Tabelas.RecordCount(), 2);
}
