// The run over the companies of a company list, the update log, the list
// selection and what ends a run.

#include "AlterFixture.h"

#include "dialect/EngineError.h"

namespace orvo::test {
namespace {

class Run : public AlterTest {
protected:
    QString clientes(const QString &name, const QStringList &more = {})
    {
        return makeTarget(name, QStringList{QStringLiteral("Create Table Clientes (Cod  Long)")} + more);
    }
    void companies(const QByteArray &text)
    {
        data->CompanyList = std::make_unique<IniFile>(env.writeFile(QStringLiteral("Base/Conf/Emp.Inf"), text));
    }
    QStringList listed()
    {
        QStringList names;
        for (data->Alteracoes.First(); !data->Alteracoes.Eof(); data->Alteracoes.Next())
            names << data->Alteracoes.FieldByName(QStringLiteral("Alteracao"))->AsString();
        return names;
    }
};

TEST_F(Run, EachCompanyFromItsOwnLogDate)
{
    // In the order of the list, the last row is dated before the first.
    const QList<int> indice =
        makeCatalogue({QStringLiteral("Clientes")},
                      {{.alteracao = "Email", .tamanho = 60, .prioridade = 10, .data = "2024-05-10T09:30:00"},
                       {.alteracao = "Fone", .tamanho = 20, .prioridade = 20, .data = "2024-05-01T00:00:00"}});
    const QString a = clientes(QStringLiteral("a.db"));
    const QString b = clientes(QStringLiteral("b.db"),
                               {QStringLiteral("Insert Into OrvoDataBaseUpdate Values ('2024-05-05T00:00:00')")});
    SetAliasPath(QStringLiteral("Empresa"), a, MsAccess);
    openWorkspace();
    const QString missing = env.path(QStringLiteral("nada/perdida.db"));
    companies("[Empresa1]\r\nDataBaseDir=" + a.toUtf8() + "\r\n[Perdida]\r\nDataBaseDir=" + missing.toUtf8()
              + "\r\n[SemCaminho]\r\nNome=x\r\n[Empresa2]\r\nDataBaseDir=" + b.toUtf8() + "\r\n");
    QStringList companiesRun;
    run->OnEmpresa = [&](const QString &name) { companiesRun << name; };
    runAll();

    EXPECT_EQ(companiesRun, QStringList({"Empresa1", "Empresa2"}));
    EXPECT_EQ(columns(a, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)", "Fone Text(20)"}));
    // The second lists from its log's day: the older row is left alone.
    EXPECT_EQ(columns(b, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
    // One log row each: the Data of the last row of its list in order.
    EXPECT_EQ(rows(a, QStringLiteral("Select LastUpdate From OrvoDataBaseUpdate")),
              QStringList({"2024-05-01 00:00:00"}));
    // The row written before in the earlier form sorts before the new one.
    EXPECT_EQ(rows(b, QStringLiteral("Select LastUpdate From OrvoDataBaseUpdate Order By LastUpdate")),
              QStringList({"2024-05-05T00:00:00", "2024-05-10 09:30:00"}));
    // The catalogue holds the second company's results; its reset cleared
    // the flag of the row it did not list.
    EXPECT_EQ(outcome(indice[0]).sql, QStringLiteral("ALTER TABLE Clientes ADD COLUMN Email  Text(60)\r"));
    EXPECT_TRUE(outcome(indice[0]).alterado);
    EXPECT_FALSE(outcome(indice[1]).alterado);
    EXPECT_EQ(outcome(indice[1]).sql, QStringLiteral("ALTER TABLE Clientes ADD COLUMN Fone  Text(20)\r"));

    EXPECT_EQ(dialogs.texts(),
              QStringList({" Não foi encontrado o banco de dados no caminho  " + missing + "  na empresa Perdida",
                           " Não foi encontrado o banco de dados no caminho    na empresa SemCaminho",
                           "A atualização terminou com falhas: 2 empresas não foram atualizadas (banco de dados não "
                           "encontrado). Veja os erros de cada alteração."}));
    EXPECT_EQ(dialogs.dialogs[0].dialog.kind, DialogKind::Error);
    EXPECT_EQ(dialogs.dialogs[2].dialog.kind, DialogKind::Warning);
    EXPECT_EQ(run->statusText(), QStringLiteral("Atualizando empresa EMPRESA2"));
    EXPECT_EQ(run->Resumo().empresas, 2);
    EXPECT_EQ(run->Resumo().empresasIgnoradas, 2);
    EXPECT_FALSE(run->Running());
    // The target alias now names the last company's file.
    EXPECT_EQ(data->BaseAlteracoes.FileName(), QFileInfo(b).absoluteFilePath());
}

// A company list without companies would alter nothing: an error naming
// the file, and nothing is written.
TEST_F(Run, EmptyCompanyListIsAnError)
{
    makeCatalogue({QStringLiteral("Clientes")}, {{.alteracao = "Email", .tamanho = 60}});
    const QString a = clientes(QStringLiteral("a.db"));
    SetAliasPath(QStringLiteral("Empresa"), a, MsAccess);
    openWorkspace();
    companies("; sem empresas\r\n");
    try {
        runAll();
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(),
                  "A lista de empresas " + env.path(QStringLiteral("Base/Conf/Emp.Inf"))
                      + " não existe ou não tem nenhuma empresa: nenhum banco de dados foi alterado.");
    }
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_TRUE(rows(a, QStringLiteral("Select * From OrvoDataBaseUpdate")).isEmpty());
    EXPECT_EQ(columns(a, QStringLiteral("Clientes")), QStringList({"Cod Long"}));
}

TEST_F(Run, WithoutCompaniesTheListAsItStands)
{
    const QList<int> indice = makeCatalogue({QStringLiteral("Clientes")},
                                            {{.alteracao = "Email", .tamanho = 60},
                                             {.alteracao = "Feito", .tamanho = 10},
                                             {.alteracao = "x", .codAcao = 9},
                                             {.alteracao = "y", .codAcao = 13},
                                             {.alteracao = "z", .codAcao = 99}});
    const QString a = clientes(QStringLiteral("a.db"));
    SetAliasPath(QStringLiteral("Empresa"), a, MsAccess);
    openWorkspace();
    // An empty log lists every alteration.
    EXPECT_EQ(run->startDate(), db::zeroDateTime());
    // A row already done when the walk reaches it is passed over untouched.
    exec(catalogue,
         {QStringLiteral("Update Alteracoes Set Alterado = 1, Sql = 'antes', Erro = 'velho' Where Indice = %1")
              .arg(indice[1])});
    run->listPending();
    runAll();

    EXPECT_EQ(columns(a, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
    const Outcome feito = outcome(indice[1]);
    EXPECT_EQ(feito.sql, QStringLiteral("antes"));
    EXPECT_EQ(feito.erro, QStringLiteral("velho"));
    // Codes without a handler: nothing runs, the row says so and reads as
    // not done.
    for (int i : {2, 3, 4}) {
        const Outcome o = outcome(indice[i]);
        EXPECT_EQ(o.sql, QString());
        EXPECT_FALSE(o.alterado);
        EXPECT_TRUE(o.erro.startsWith(QStringLiteral("Ação %1 não é executada").arg(QList<int>{9, 13, 99}[i - 2])))
            << o.erro.toStdString();
    }
    EXPECT_EQ(rows(a, QStringLiteral("Select count(*) From OrvoDataBaseUpdate")), QStringList({"1"}));
}

TEST_F(Run, EmptyListLogsTheZeroDate)
{
    makeCatalogue({QStringLiteral("Clientes")}, {{.alteracao = "Email", .tamanho = 60, .data = "2024-05-01T00:00:00"}});
    const QString a = clientes(QStringLiteral("a.db"),
                               {QStringLiteral("Insert Into OrvoDataBaseUpdate Values ('2024-06-01T00:00:00')")});
    SetAliasPath(QStringLiteral("Empresa"), a, MsAccess);
    openWorkspace();
    EXPECT_EQ(run->startDate(), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    runAll();
    EXPECT_EQ(rows(a, QStringLiteral("Select LastUpdate From OrvoDataBaseUpdate Order By LastUpdate")),
              QStringList({"1899-12-30 00:00:00", "2024-06-01T00:00:00"}));
    EXPECT_EQ(columns(a, QStringLiteral("Clientes")), QStringList({"Cod Long"}));
}

TEST_F(Run, ListFromTheStartDayAndOnlyNotDone)
{
    makeCatalogue({QStringLiteral("Clientes")},
                  {{.alteracao = "Antes", .data = "2024-05-01T00:00:00"},
                   {.alteracao = "NoDia", .data = "2024-05-05T18:00:00"},
                   // Written without the time, as "2024-05-05" or date('now').
                   {.alteracao = "SemHora", .data = "2024-05-05"},
                   {.alteracao = "Depois", .data = "2024-05-09T00:00:00"}});
    clientes(QStringLiteral("a.db"), {});
    SetAliasPath(QStringLiteral("Empresa"), env.path(QStringLiteral("a.db")), MsAccess);
    openWorkspace();
    EXPECT_EQ(listed(), QStringList({"Antes", "NoDia", "SemHora", "Depois"}));
    // Any moment of a day lists from that day's midnight on.
    run->setStartDate(QDateTime(QDate(2024, 5, 5), QTime(23, 0)));
    run->listPending();
    EXPECT_EQ(listed(), QStringList({"NoDia", "SemHora", "Depois"}));
    exec(catalogue, {QStringLiteral("Update Alteracoes Set Alterado = 1 Where Alteracao = 'Depois'")});
    run->setOnlyPending(true);
    run->listPending();
    EXPECT_EQ(listed(), QStringList({"NoDia", "SemHora"}));
    // Cancelar marks every row of the catalogue as not done.
    run->cancel();
    EXPECT_EQ(listed(), QStringList({"NoDia", "SemHora", "Depois"}));
    EXPECT_EQ(rows(catalogue, QStringLiteral("Select Sum(Alterado) From Alteracoes")), QStringList({"0"}));
}

TEST_F(Run, AFailureOutsideAStatementEndsTheRun)
{
    makeCatalogue({QStringLiteral("Clientes")}, {{.alteracao = "Email", .tamanho = 60}});
    const QString a = clientes(QStringLiteral("a.db"));
    SetAliasPath(QStringLiteral("Empresa"), a, MsAccess);
    openWorkspace();
    // A company database without its update log, then a sound one.
    const QString semLog = env.path(QStringLiteral("semlog.db"));
    exec(a, {});
    {
        QFile file(semLog);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    exec(semLog, {QStringLiteral("Create Table Clientes (Cod  Long)")});
    const QString b = clientes(QStringLiteral("b.db"));
    companies("[SemLog]\r\nDataBaseDir=" + semLog.toUtf8() + "\r\n[Boa]\r\nDataBaseDir=" + b.toUtf8() + "\r\n");
    // The message names the company and its database file.
    try {
        runAll();
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(),
                  "Empresa SemLog, banco de dados " + QFileInfo(semLog).absoluteFilePath()
                      + ": no such table: OrvoDataBaseUpdate");
    }
    EXPECT_FALSE(run->Running());
    EXPECT_EQ(columns(b, QStringLiteral("Clientes")), QStringList({"Cod Long"}));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(Run, AWorkspaceChangedDuringATurnStopsTheRun)
{
    makeCatalogue({QStringLiteral("Clientes")}, {{.alteracao = "Email", .tamanho = 60}});
    const QString a = clientes(QStringLiteral("a.db"));
    const QString b = clientes(QStringLiteral("b.db"));
    SetAliasPath(QStringLiteral("Empresa"), a, MsAccess);
    openWorkspace();
    companies("[Loja1]\r\nDataBaseDir=" + a.toUtf8() + "\r\n[Loja2]\r\nDataBaseDir=" + b.toUtf8() + "\r\n");
    // Between the companies the person opens a package, which closes the
    // workspace.
    struct Turns : ScriptedUserInterface {
        std::function<void()> onTurn;
        void processEvents() override { onTurn(); }
    } turns;
    int turn = 0;
    turns.onTurn = [&] {
        if (++turn == 2)
            data->CloseWorkspace();
    };
    ScopedUi installedTurns(turns);
    EXPECT_THROW(runAll(), Error);
    EXPECT_EQ(columns(a, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
    EXPECT_EQ(columns(b, QStringLiteral("Clientes")), QStringList({"Cod Long"}));
    EXPECT_FALSE(run->Running());
}

} // namespace
} // namespace orvo::test
