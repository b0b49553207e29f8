// The review window driven as a person does: what it shows, its controls,
// and what closing it or pressing its buttons during a run does.

#include "AlterFixture.h"
#include "support/FileHashes.h"
#include "workspace/ProgramDataModule.h"

#include "alter/TAlterarDbs.h"
#include "app/TMains.h"
#include "ui/ShowOrCreateChild.h"
#include "widgets/TDBMemo.h"
#include "widgets/grid/TOrvoDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace orvo::test {
namespace {

// Gives the test a hand in the message loop's turn that the run takes before
// each company.
class TurnUserInterface : public ScriptedUserInterface {
public:
    // Runs at the start of each processEvents call, so the test can act while a run is in
    // progress.
    std::function<void()> onTurn;
    void processEvents() override
    {
        if (onTurn)
            onTurn();
        // Events queued by onTurn, such as a close, are delivered here while the run is still
        // going.
        QCoreApplication::processEvents();
    }
};

class Window : public AlterTest {
protected:
    Window()
    {
        // D is set for code that reaches the data module through it. It is cleared in the
        // destructor after the window is deleted.
        D = data.get();
        area.resize(1100, 700);
        area.show();
        setMdiFrame(&area);
    }
    ~Window() override
    {
        // window is a QPointer. If the window was already destroyed, data() is null and the delete
        // does nothing.
        delete window.data();
        setMdiFrame(nullptr);
        D = nullptr;
    }
    // A catalogue of three rows on Clientes (one dated 1 May, two 10 May),
    // a target whose log says 5 May, the workspace and the window.
    void open(const QStringList &more = {})
    {
        // Antiga is dated 1 May. Email and Fantasma take the default date, which the fixture's
        // comment gives as 10 May.
        indices = makeCatalogue({QStringLiteral("Clientes")},
                                {{.alteracao = "Antiga", .tamanho = 10, .prioridade = 1, .data = "2024-05-01T00:00:00"},
                                 {.alteracao = "Email", .tamanho = 60, .indexado = true, .prioridade = 2},
                                 {.alteracao = "Fantasma",
                                  .codAcao = 11,
                                  .prioridade = 3,
                                  .script = "-- índice sobre um campo que não existe"}});
        // The log row of 5 May sets the start day, so Antiga (1 May) is left out of the list.
        target = makeTarget(QStringLiteral("empresa.db"),
                            QStringList{QStringLiteral("Create Table Clientes (Cod  Long)"),
                                        QStringLiteral("Insert Into OrvoDataBaseUpdate Values ('2024-05-05T00:00:00')")}
                                + more,
                            QStringLiteral("Empresa"));
        // Rows left marked by an earlier run.
        exec(catalogue, {QStringLiteral("Update Alteracoes Set Alterado = 1, Sql = 'antes'")});
        openScript();
        ShowOrCreateChild(window);
        // A failed ASSERT in this helper returns only from open, so the calling test goes on with
        // a null window.
        ASSERT_TRUE(window);
        // FormActivate is called directly, so the reset of the flags and the choice of day happen
        // at a known point.
        window->FormActivate();
    }
    QStringList listed()
    {
        QStringList names;
        // The walk moves the current record. Restoring it keeps the grid and memos on the row they
        // showed.
        const int current = data->Alteracoes.RecNo();
        for (data->Alteracoes.First(); !data->Alteracoes.Eof(); data->Alteracoes.Next())
            names << data->Alteracoes.FieldByName(QStringLiteral("Alteracao"))->AsString();
        data->Alteracoes.SetRecNo(current);
        return names;
    }
    void shot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVO_TEST_SHOTS");
        // A picture is saved only when ORVO_TEST_SHOTS names a folder.
        if (!folder.isEmpty())
            area.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    TurnUserInterface turns;
    // turnsInstalled is declared after turns, so it is destroyed first and stops using turns
    // before turns goes away.
    ScopedUi turnsInstalled{turns};
    QMdiArea area;
    QPointer<TAlterarDbs> window;
    QList<int> indices;
    QString target;
};

TEST_F(Window, ShowsTheListFromTheLastUpdateWithItsColumns)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Alterar Banco de dados"));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Alterações a partir de"));
    EXPECT_EQ(window->ChListAtualizados->text(), QStringLiteral("Listar Somente não atualizados"));
    EXPECT_EQ(window->Bexec->text(), QStringLiteral("Atualizar Dados"));
    EXPECT_EQ(window->BCance->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(window->lEmpresa->text(), QString());
    EXPECT_TRUE(window->lEmpresa->font().bold());
    EXPECT_EQ(window->Panel1->height(), 65);

    struct {
        const char *field, *title;
        int width;
    } const columns[] = {{"Alteracao", "Alteração", 128}, {"TabelaC", "Tabela", 106}, {"AcaoL", "Ação", -1},
                         {"ChavePrimaria", "Chave", 43},  {"Indexado", "Index", 37},  {"Alterado", "Alterado", 64}};
    TOrvoDBGrid *grid = window->TabAlteracoes;
    ASSERT_EQ(grid->ColumnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(grid->Column(i)->FieldName(), QString::fromUtf8(columns[i].field));
        EXPECT_EQ(grid->Column(i)->Title(), QString::fromUtf8(columns[i].title));
        EXPECT_EQ(grid->Column(i)->Width(), columns[i].width);
    }
    EXPECT_TRUE(grid->ReadOnly());
    EXPECT_EQ(grid->MultiColor1(), QColor(Qt::gray));
    EXPECT_FALSE(grid->SmallIntBool());
    EXPECT_EQ(window->GroupScript->title(), QStringLiteral("Script"));
    EXPECT_EQ(window->GroupErros->title(), QStringLiteral("Erros"));
    EXPECT_EQ(window->GroupSql->title(), QStringLiteral("Sql"));
    EXPECT_EQ(window->MemoErros->DataField(), QStringLiteral("Erro"));

    // Opening reset the done flags; the start day is the log's.
    EXPECT_EQ(rows(catalogue, QStringLiteral("Select Sum(Alterado) From Alteracoes")), QStringList({"0"}));
    EXPECT_EQ(window->D1->date(), QDate(2024, 5, 5));
    EXPECT_EQ(listed(), QStringList({"Email", "Fantasma"}));
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // The memos show the current row.
    data->Alteracoes.Last();
    EXPECT_EQ(window->MemoScript->toPlainText(), QStringLiteral("-- índice sobre um campo que não existe"));
    EXPECT_EQ(window->MemoSql->toPlainText(), QStringLiteral("antes"));
}

TEST_F(Window, RunThenFilterChangeTheDayAndCancel)
{
    open();
    // The run takes its companies from CompanyList. Here that is a single company, Loja1, at the
    // target.
    data->CompanyList = std::make_unique<IniFile>(
        env.writeFile(QStringLiteral("emp.inf"), "[Loja1]\r\nDataBaseDir=" + target.toUtf8() + "\r\n"));
    QTest::mouseClick(window->Bexec, Qt::LeftButton);
    // The company name is shown in upper case.
    EXPECT_EQ(window->lEmpresa->text(), QStringLiteral("Atualizando empresa LOJA1"));
    EXPECT_EQ(turns.texts(),
              QStringList({"A atualização terminou com falhas: 1 alteração falhou em 1 empresa. Veja os "
                           "erros de cada alteração."}));
    // Only the listed rows ran. Antiga is before 5 May and was not applied, and Fantasma's index
    // failed.
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
    data->Alteracoes.Last();
    EXPECT_EQ(window->MemoErros->toPlainText(),
              QStringLiteral("Campo Não existe para criar indice Fantasma\n"
                             "Erro Executando Consulta CREATE INDEX Fantasma ON Clientes(Fantasma)\n"
                             "O campo Fantasma não existe na tabela Clientes.\n"));
    // The company chosen, and the current alteration's runs there.
    EXPECT_EQ(window->CbEmpresa->currentText(), QStringLiteral("Loja1"));
    const QStringList historico = window->MemoHistorico->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(historico.size(), 4);
    EXPECT_TRUE(historico[0].endsWith(QStringLiteral("  falhou")));
    EXPECT_EQ(historico[3], QStringLiteral("    O campo Fantasma não existe na tabela Clientes."));
    shot(QStringLiteral("alteration-window"));

    // Only the rows not done.
    QTest::mouseClick(window->ChListAtualizados, Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList({"Fantasma"}));
    QTest::mouseClick(window->ChListAtualizados, Qt::LeftButton);
    // A later day leaves the earlier rows out; an earlier one takes them in.
    window->D1->setDate(QDate(2024, 5, 11));
    EXPECT_TRUE(listed().isEmpty());
    window->D1->setDate(QDate(2024, 5, 1));
    EXPECT_EQ(listed(), QStringList({"Antiga", "Email", "Fantasma"}));
    // Cancelar clears the flags and keeps what the rows say.
    QTest::mouseClick(window->BCance, Qt::LeftButton);
    // Email and Fantasma keep the SQL from the run, joined by "\r". Antiga was not run and still
    // has 'antes'.
    EXPECT_EQ(rows(catalogue, QStringLiteral("Select Alteracao, Alterado, Sql From Alteracoes Order By Indice")),
              QStringList({"Antiga|0|antes",
                           "Email|0|ALTER TABLE Clientes ADD COLUMN Email  Text(60)\r"
                           "CREATE INDEX Email ON Clientes(Email)\r",
                           "Fantasma|0|CREATE INDEX Fantasma ON Clientes(Fantasma)\r"}));
    // Activated again, the window takes the day from the log again.
    window->FormActivate();
    // The run updated the target's log, which now gives 10 May instead of 5 May, so Antiga is
    // again left out.
    EXPECT_EQ(window->D1->date(), QDate(2024, 5, 10));
    EXPECT_EQ(listed(), QStringList({"Email", "Fantasma"}));
}

TEST_F(Window, EnsaiarShowsEachCompanyOnCopiesAndRestaurarUndoesTheRun)
{
    open();
    data->CompanyList = std::make_unique<IniFile>(
        env.writeFile(QStringLiteral("emp.inf"), "[Loja1]\r\nDataBaseDir=" + target.toUtf8() + "\r\n"));
    // Fills the company list before the rehearsal.
    window->ListarEmpresas();
    EXPECT_FALSE(window->GroupEnsaio->isVisible());
    const auto before = fileHashes(env.root());
    QTest::mouseClick(window->BEnsaiar, Qt::LeftButton);
    EXPECT_EQ(fileHashes(env.root()), before);
    EXPECT_TRUE(turns.texts().isEmpty()) << turns.texts().join('\n').toStdString();
    // The result goes to the label and the Ensaio memo. No message is shown.
    EXPECT_EQ(window->lEmpresa->text(), QStringLiteral("Ensaio: 1 alteração(ões) falhariam"));
    EXPECT_TRUE(window->GroupEnsaio->isVisible());
    const QStringList ensaio = window->MemoEnsaio->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(ensaio.size(), 3) << ensaio.join('\n').toStdString();
    // Email would succeed and Fantasma would fail, so 1 of 2 alterations would work.
    EXPECT_EQ(ensaio[0], QStringLiteral("Loja1: alterações falhariam (1 de 2 alterações dariam certo)"));
    EXPECT_TRUE(ensaio[1].startsWith(QStringLiteral("    Clientes Fantasma: Campo Não existe para criar indice")));
    EXPECT_TRUE(ensaio.contains(QStringLiteral("    campo Clientes Email adicionado")));
    // The window works on the site's workspace again, as it was.
    EXPECT_TRUE(window->run().WorkspaceAberto());
    // After the rehearsal the workspace is open on the site's own target again, not on a copy.
    EXPECT_EQ(data->BaseAlteracoes.FileName(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(listed(), QStringList({"Email", "Fantasma"}));
    shot(QStringLiteral("alteration-rehearsal"));

    // The real run takes a snapshot first; Restaurar puts it back.
    QTest::mouseClick(window->Bexec, Qt::LeftButton);
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
    // Earlier messages are cleared so the confirmation is texts()[0].
    turns.clear();
    // The Yes answer is queued for the confirmation that Restaurar asks for.
    turns.answer(Answer::Yes);
    QTest::mouseClick(window->BRestaurar, Qt::LeftButton);
    ASSERT_EQ(turns.texts().size(), 2);
    EXPECT_TRUE(turns.texts()[0].trimmed().startsWith(QStringLiteral("Restaurar o banco de dados de Loja1")));
    EXPECT_TRUE(
        turns.texts()[1].trimmed().startsWith(QStringLiteral("Banco de dados de Loja1 restaurado como estava em ")));
    // The snapshot predates the run, so the restore removes Email.
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")), QStringList({"Cod Long"}));
}

TEST_F(Window, ClosingAndButtonsWaitForTheRun)
{
    open();
    // b has no log row, so every row is listed for it, Antiga included.
    const QString b = makeTarget(QStringLiteral("b.db"), {QStringLiteral("Create Table Clientes (Cod  Long)")});
    data->CompanyList = std::make_unique<IniFile>(env.writeFile(
        QStringLiteral("emp.inf"),
        "[Loja1]\r\nDataBaseDir=" + target.toUtf8() + "\r\n[Loja2]\r\nDataBaseDir=" + b.toUtf8() + "\r\n"));
    QStringList seen;
    int turnsTaken = 0;
    // Called once per company. It records whether Bexec, BCance and D1 are enabled during each
    // turn.
    turns.onTurn = [&] {
        ++turnsTaken;
        seen << QStringLiteral("%1 %2 %3")
                    .arg(window->Bexec->isEnabled())
                    .arg(window->BCance->isEnabled())
                    .arg(window->D1->isEnabled());
        // The person presses the buttons, activates the window and closes it.
        window->BexecClick();
        window->BCanceClick();
        window->FormActivate();
        window->close();
    };
    QTest::mouseClick(window->Bexec, Qt::LeftButton);
    // Two companies, so exactly two turns. A second run started by BexecClick would add more.
    EXPECT_EQ(turnsTaken, 2);
    EXPECT_EQ(seen, QStringList({"0 0 0", "0 0 0"}));
    // The run went through both companies, once (the second lists from its
    // empty log: everything).
    EXPECT_EQ(columns(b, QStringLiteral("Clientes")), QStringList({"Cod Long", "Antiga Text(10)", "Email Text(60)"}));
    // One log row in b and two in the target (its 5 May row plus one) show each company was
    // updated once.
    EXPECT_EQ(rows(b, QStringLiteral("Select count(*) From OrvoDataBaseUpdate")), QStringList({"1"}));
    EXPECT_EQ(rows(target, QStringLiteral("Select count(*) From OrvoDataBaseUpdate")), QStringList({"2"}));
    // Fantasma failed in both.
    EXPECT_EQ(turns.texts(),
              QStringList({"A atualização terminou com falhas: 2 alterações falharam em 2 empresas. Veja "
                           "os erros de cada alteração."}));
    // Still there until the run has returned; then it closes.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->closeDeferred() || window->isVisible());
    // Closing went ahead once the run returned, and the QPointer becomes null when the window is
    // destroyed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }));
}

TEST_F(Window, OpenedByTheMenuTheButtonAndADbuFile)
{
    TMains mains;
    mains.resize(1000, 640);
    mains.show();
    turns.clear();
    // Collects the alteration windows among the main window's MDI sub-windows.
    auto windows = [&] {
        QList<TAlterarDbs *> found;
        for (QMdiSubWindow *sub : mains.MdiArea()->subWindowList())
            if (auto *w = qobject_cast<TAlterarDbs *>(sub->widget()))
                found << w;
        return found;
    };
    // Without a workspace the window says so and touches nothing.
    mains.ExecutarAlteraes1->trigger();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(turns.texts(),
              QStringList({" O catálogo de alterações e o banco de dados a alterar não estão abertos. Abra um script "
                           "de banco de dados (.dbu) ou de atualização (.upd) para executar as alterações."}));
    // The button reuses the window that is already open instead of adding a second one.
    mains.SpeedButton1->click();
    EXPECT_EQ(windows().size(), 1);
    EXPECT_EQ(turns.dialogs.size(), 1u);
    windows().front()->close();
    // The window is destroyed after close, so the next open starts from a fresh window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows().isEmpty(); }));

    // A ".dbu" file: its databases, the window, the run.
    makeCatalogue({QStringLiteral("Clientes")}, {{.alteracao = "Email", .tamanho = 60}});
    target = makeTarget(QStringLiteral("empresa.db"), {QStringLiteral("Create Table Clientes (Cod  Long)")},
                        QStringLiteral("Empresa"));
    const QString script = env.writeFile(QStringLiteral("alteracoes.dbu"),
                                         "[Information]\r\nAliasName=Empresa\r\nDataBaseUpdate=Orvo.mdb\r\n");
    turns.clear();
    // Dispatching the .dbu opens its databases, shows the window and runs it. The single listed
    // row is the Email alteration.
    D->DispatchFile(script);
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(turns.texts(), QStringList({" Atualizacao efetuada com exito"}));
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
    EXPECT_EQ(windows().front()->TabAlteracoes->model()->rowCount(), 1);
}

} // namespace
} // namespace orvo::test
