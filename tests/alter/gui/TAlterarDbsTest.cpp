// The review window driven as a person does: what it shows, its controls,
// and what closing it or pressing its buttons during a run does.

#include "AlterFixture.h"
#include "support/FileHashes.h"
#include "workspace/ProgramDataModule.h"

#include "alter/TAlterarDbs.h"
#include "app/TMains.h"
#include "ui/BackgroundWork.h"
#include "ui/ShowOrCreateChild.h"
#include "widgets/TDBMemo.h"
#include "widgets/grid/TOrvoDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace orvo::test {
namespace {

// Gives the test a hand in the message loop's turn that the run takes before
// each company.
class TurnUserInterface : public ScriptedUserInterface {
public:
    std::function<void()> onTurn;
    void processEvents() override
    {
        if (onTurn)
            onTurn();
        QCoreApplication::processEvents();
    }
};

class Window : public AlterTest {
protected:
    Window()
    {
        D = data.get();
        area.resize(1100, 700);
        area.show();
        setMdiFrame(&area);
    }
    ~Window() override
    {
        delete window.data();
        setMdiFrame(nullptr);
        D = nullptr;
    }
    // A catalogue of three rows on Clientes (one dated 1 May, two 10 May),
    // a target whose log says 5 May, the workspace and the window.
    void open(const QStringList &more = {})
    {
        indices = makeCatalogue({QStringLiteral("Clientes")},
                                {{.alteracao = "Antiga", .tamanho = 10, .prioridade = 1, .data = "2024-05-01T00:00:00"},
                                 {.alteracao = "Email", .tamanho = 60, .indexado = true, .prioridade = 2},
                                 {.alteracao = "Fantasma",
                                  .codAcao = 11,
                                  .prioridade = 3,
                                  .script = "-- índice sobre um campo que não existe"}});
        target = makeTarget(QStringLiteral("empresa.db"),
                            QStringList{QStringLiteral("Create Table Clientes (Cod  Long)"),
                                        QStringLiteral("Insert Into OrvoDataBaseUpdate Values ('2024-05-05T00:00:00')")}
                                + more,
                            QStringLiteral("Empresa"));
        // Rows left marked by an earlier run.
        exec(catalogue, {QStringLiteral("Update Alteracoes Set Alterado = 1, Sql = 'antes'")});
        openScript();
        ShowOrCreateChild(window);
        ASSERT_TRUE(window);
        window->FormActivate();
    }
    QStringList listed()
    {
        QStringList names;
        const int current = data->Alteracoes.RecNo();
        for (data->Alteracoes.First(); !data->Alteracoes.Eof(); data->Alteracoes.Next())
            names << data->Alteracoes.FieldByName(QStringLiteral("Alteracao"))->AsString();
        data->Alteracoes.SetRecNo(current);
        return names;
    }
    void shot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVO_TEST_SHOTS");
        if (!folder.isEmpty())
            area.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    TurnUserInterface turns;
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
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Alterações a &partir de"));
    EXPECT_EQ(window->ChListAtualizados->text(), QStringLiteral("&Listar Somente não atualizados"));
    EXPECT_EQ(window->Bexec->text(), QStringLiteral("A&tualizar Dados"));
    EXPECT_EQ(window->BCance->text(), QStringLiteral("Ca&ncelar"));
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
    data->CompanyList = std::make_unique<IniFile>(
        env.writeFile(QStringLiteral("emp.inf"), "[Loja1]\r\nDataBaseDir=" + target.toUtf8() + "\r\n"));
    QTest::mouseClick(window->Bexec, Qt::LeftButton);
    window->waitForRun();
    EXPECT_EQ(window->lEmpresa->text(), QStringLiteral("Atualizando empresa LOJA1"));
    EXPECT_EQ(turns.texts(),
              QStringList({"A atualização terminou com falhas: 1 alteração falhou em 1 empresa. Veja os "
                           "erros de cada alteração."}));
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
    EXPECT_EQ(rows(catalogue, QStringLiteral("Select Alteracao, Alterado, Sql From Alteracoes Order By Indice")),
              QStringList({"Antiga|0|antes",
                           "Email|0|ALTER TABLE Clientes ADD COLUMN Email  Text(60)\r"
                           "CREATE INDEX Email ON Clientes(Email)\r",
                           "Fantasma|0|CREATE INDEX Fantasma ON Clientes(Fantasma)\r"}));
    // Activated again, the window takes the day from the log again.
    window->FormActivate();
    EXPECT_EQ(window->D1->date(), QDate(2024, 5, 10));
    EXPECT_EQ(listed(), QStringList({"Email", "Fantasma"}));
}

TEST_F(Window, EnsaiarShowsEachCompanyOnCopiesAndRestaurarUndoesTheRun)
{
    open();
    data->CompanyList = std::make_unique<IniFile>(
        env.writeFile(QStringLiteral("emp.inf"), "[Loja1]\r\nDataBaseDir=" + target.toUtf8() + "\r\n"));
    window->ListarEmpresas();
    EXPECT_FALSE(window->GroupEnsaio->isVisible());
    const auto before = fileHashes(env.root());
    QTest::mouseClick(window->BEnsaiar, Qt::LeftButton);
    EXPECT_EQ(fileHashes(env.root()), before);
    EXPECT_TRUE(turns.texts().isEmpty()) << turns.texts().join('\n').toStdString();
    EXPECT_EQ(window->lEmpresa->text(), QStringLiteral("Ensaio: 1 alteração(ões) falhariam"));
    EXPECT_TRUE(window->GroupEnsaio->isVisible());
    const QStringList ensaio = window->MemoEnsaio->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(ensaio.size(), 3) << ensaio.join('\n').toStdString();
    EXPECT_EQ(ensaio[0], QStringLiteral("Loja1: alterações falhariam (1 de 2 alterações dariam certo)"));
    EXPECT_TRUE(ensaio[1].startsWith(QStringLiteral("    Clientes Fantasma: Campo Não existe para criar indice")));
    EXPECT_TRUE(ensaio.contains(QStringLiteral("    campo Clientes Email adicionado")));
    // The window works on the site's workspace again, as it was.
    EXPECT_TRUE(window->run().WorkspaceAberto());
    EXPECT_EQ(data->BaseAlteracoes.FileName(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(listed(), QStringList({"Email", "Fantasma"}));
    shot(QStringLiteral("alteration-rehearsal"));

    // The real run takes a snapshot first; Restaurar puts it back.
    QTest::mouseClick(window->Bexec, Qt::LeftButton);
    window->waitForRun();
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
    turns.clear();
    turns.answer(Answer::Yes);
    QTest::mouseClick(window->BRestaurar, Qt::LeftButton);
    ASSERT_EQ(turns.texts().size(), 2);
    EXPECT_TRUE(turns.texts()[0].trimmed().startsWith(QStringLiteral("Restaurar o banco de dados de Loja1")));
    EXPECT_TRUE(
        turns.texts()[1].trimmed().startsWith(QStringLiteral("Banco de dados de Loja1 restaurado como estava em ")));
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")), QStringList({"Cod Long"}));
}

TEST_F(Window, ClosingAndButtonsWaitForTheRun)
{
    open();
    const QString b = makeTarget(QStringLiteral("b.db"), {QStringLiteral("Create Table Clientes (Cod  Long)")});
    data->CompanyList = std::make_unique<IniFile>(env.writeFile(
        QStringLiteral("emp.inf"),
        "[Loja1]\r\nDataBaseDir=" + target.toUtf8() + "\r\n[Loja2]\r\nDataBaseDir=" + b.toUtf8() + "\r\n"));
    QTest::mouseClick(window->Bexec, Qt::LeftButton);
    // The run is on its worker: the person presses the buttons, activates
    // the window and closes it.
    ASSERT_TRUE(window->Working());
    EXPECT_FALSE(window->Bexec->isEnabled());
    EXPECT_TRUE(window->BCance->isEnabled()); // it stops the run
    EXPECT_FALSE(window->D1->isEnabled());
    EXPECT_FALSE(window->ChListAtualizados->isEnabled());
    window->BexecClick();
    window->FormActivate();
    window->close();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->closeDeferred());
    // Still there until the run has ended; then it closes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }, 20000));
    // The run went through both companies, once (the second lists from its
    // empty log: everything).
    EXPECT_EQ(columns(b, QStringLiteral("Clientes")), QStringList({"Cod Long", "Antiga Text(10)", "Email Text(60)"}));
    EXPECT_EQ(rows(b, QStringLiteral("Select count(*) From OrvoDataBaseUpdate")), QStringList({"1"}));
    EXPECT_EQ(rows(target, QStringLiteral("Select count(*) From OrvoDataBaseUpdate")), QStringList({"2"}));
    // Fantasma failed in both.
    EXPECT_EQ(turns.texts(),
              QStringList({"A atualização terminou com falhas: 2 alterações falharam em 2 empresas. Veja "
                           "os erros de cada alteração."}));
}

// A run long enough to watch: six indexed columns on a table of 150,000 rows,
// whose update log is empty.
class LongRun : public Window {
protected:
    void openLong()
    {
        QList<Row> list;
        for (int i = 1; i <= 6; ++i)
            list << Row{
                .alteracao = QStringLiteral("Campo%1").arg(i), .tamanho = 40, .indexado = true, .prioridade = i};
        indices = makeCatalogue({QStringLiteral("Clientes")}, list);
        target = makeTarget(QStringLiteral("grande.db"),
                            {QStringLiteral("Create Table Clientes (Cod  Long)"),
                             QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < "
                                            "150000) Insert Into Clientes Select i From n")},
                            QStringLiteral("Empresa"));
        openScript();
        ShowOrCreateChild(window);
        ASSERT_TRUE(window);
        window->FormActivate();
        ASSERT_EQ(listed().size(), 6);
    }
    int done() { return rows(catalogue, QStringLiteral("Select Sum(Alterado) From Alteracoes")).value(0).toInt(); }
    int logRows() { return rows(target, QStringLiteral("Select count(*) From OrvoDataBaseUpdate")).value(0).toInt(); }
    // The Indice of the grid's current row.
    int current() { return data->Alteracoes.FieldByName(QStringLiteral("Indice"))->AsInteger(); }
};

TEST_F(LongRun, TheWindowKeepsTurningAndTicksEachAlteration)
{
    openLong();
    // A timer of the window's thread and the grid's paints go on during the
    // run; the current row follows the alterations as they are done.
    int ticks = 0, paints = 0;
    QList<int> followed;
    QTimer timer;
    // The longest the window's thread went without its timer.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    sinceTick.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        longestGap = qMax(longestGap, sinceTick.restart());
        if (window->Working() && (followed.isEmpty() || followed.back() != current())) {
            followed << current();
            if (followed.size() == 3)
                shot(QStringLiteral("alteration-run-in-progress"));
        }
        window->TabAlteracoes->viewport()->update();
    });
    struct PaintCounter : QObject {
        int &count;
        explicit PaintCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } counter(paints);
    window->TabAlteracoes->viewport()->installEventFilter(&counter);
    timer.start(2);
    QTest::mouseClick(window->Bexec, Qt::LeftButton);
    EXPECT_EQ(window->lEmpresa->text(), QStringLiteral("Atualizando o banco de dados…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Working(); }, 60000));
    timer.stop();

    EXPECT_EQ(done(), 6);
    EXPECT_EQ(turns.texts(), QStringList({" Atualizacao efetuada com exito"}));
    EXPECT_GT(ticks, 20);
    EXPECT_GT(paints, 10);
    RecordProperty("longest_gap_ms", int(longestGap));
    // Row after row, in the run's order, while it went on.
    ASSERT_GE(followed.size(), 4) << "rows seen: " << followed.size();
    EXPECT_TRUE(std::is_sorted(followed.begin(), followed.end()));
    EXPECT_TRUE(indices.contains(followed.back()));
    EXPECT_EQ(logRows(), 1);
}

TEST_F(LongRun, CancelarStopsBeforeTheNextAlterationAndTheNextRunFinishes)
{
    openLong();
    QTest::mouseClick(window->Bexec, Qt::LeftButton);
    // At the first alteration done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return current() != indices.front() || done() > 0; }, 30000));
    QElapsedTimer stopping;
    stopping.start();
    QTest::mouseClick(window->BCance, Qt::LeftButton);
    EXPECT_FALSE(window->BCance->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Working(); }, 30000));
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_EQ(window->lEmpresa->text(), QStringLiteral("Atualização interrompida"));
    const int first = done();
    EXPECT_GE(first, 1);
    EXPECT_LT(first, 6);
    // Each alteration done is whole; the log has no row for a run that did
    // not end, so the next one lists what was left.
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")).size(), 1 + first);
    EXPECT_EQ(logRows(), 0);
    EXPECT_TRUE(turns.texts().isEmpty());

    window->FormActivate();
    QTest::mouseClick(window->Bexec, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Working(); }, 60000));
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")).size(), 7);
    EXPECT_EQ(rows(target, QStringLiteral("Select count(*) From OrvoDataBaseHistory Where Alterado <> 0")),
              QStringList({"6"}));
    EXPECT_EQ(logRows(), 1);
}

TEST_F(LongRun, SairDuringTheRunAsksAndStopsItBeforeTheProgramEnds)
{
    TMains mains;
    mains.resize(1000, 640);
    mains.show();
    openLong();
    QPointer<TAlterarDbs> running = window;
    QTest::mouseClick(running->Bexec, Qt::LeftButton);
    ASSERT_TRUE(running->Working());
    // "Não": the program and the run go on.
    turns.answer(Answer::No);
    EXPECT_FALSE(mains.close());
    EXPECT_TRUE(mains.isVisible());
    EXPECT_TRUE(running->Working());
    // "Sim": the run stops at its next alteration, then the program ends.
    turns.answer(Answer::Yes);
    QElapsedTimer stopping;
    stopping.start();
    EXPECT_TRUE(mains.close());
    EXPECT_LT(stopping.elapsed(), 1500);
    EXPECT_FALSE(BackgroundWork::anyRunning());
    EXPECT_FALSE(mains.isVisible());
    EXPECT_EQ(turns.texts(),
              QStringList({"Há uma atualização em andamento. Interromper e sair?",
                           "Há uma atualização em andamento. Interromper e sair?"}));
    EXPECT_LT(done(), 6);
    EXPECT_EQ(logRows(), 0);
}

TEST_F(Window, ASmallMainWindowScrollsToTheWholeWindow)
{
    TMains mains;
    mains.resize(520, 360);
    mains.show();
    mains.ExecutarAlteraes1->trigger();
    QMdiArea *mdi = mains.MdiArea();
    ASSERT_EQ(mdi->subWindowList().size(), 1);
    QMdiSubWindow *sub = mdi->subWindowList().front();
    EXPECT_TRUE(sub->isMaximized());
    // Taller and wider than the area: the area scrolls to the rest of it.
    ASSERT_GT(sub->height(), mdi->viewport()->height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return mdi->verticalScrollBar()->isVisible(); }, 1000));
    EXPECT_GE(mdi->verticalScrollBar()->maximum(), sub->height() - mdi->viewport()->height());
}

TEST_F(Window, OpenedByTheMenuTheButtonAndADbuFile)
{
    TMains mains;
    mains.resize(1000, 640);
    mains.show();
    turns.clear();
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
    mains.SpeedButton1->click();
    EXPECT_EQ(windows().size(), 1);
    EXPECT_EQ(turns.dialogs.size(), 1u);
    windows().front()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows().isEmpty(); }));

    // A ".dbu" file: its databases, the window, the run.
    makeCatalogue({QStringLiteral("Clientes")}, {{.alteracao = "Email", .tamanho = 60}});
    target = makeTarget(QStringLiteral("empresa.db"), {QStringLiteral("Create Table Clientes (Cod  Long)")},
                        QStringLiteral("Empresa"));
    const QString script = env.writeFile(QStringLiteral("alteracoes.dbu"),
                                         "[Information]\r\nAliasName=Empresa\r\nDataBaseUpdate=Orvo.mdb\r\n");
    turns.clear();
    D->DispatchFile(script);
    ASSERT_EQ(windows().size(), 1);
    windows().front()->waitForRun();
    EXPECT_EQ(turns.texts(), QStringList({" Atualizacao efetuada com exito"}));
    EXPECT_EQ(columns(target, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
    EXPECT_EQ(windows().front()->TabAlteracoes->model()->rowCount(), 1);
}

} // namespace
} // namespace orvo::test
