// The catalogue windows driven as a person drives them: menu entries, combo
// choices, grid keys and clicks, navigator buttons, typed text.

#include "CatalogueWindowsFixture.h"

#include "catalogue/TCadAlteracaos.h"
#include "catalogue/TCadDivs.h"
#include "catalogue/TCadTabelas.h"
#include "widgets/TDBEdit.h"
#include "widgets/TDBLookupCombo.h"
#include "widgets/TDBMemo.h"
#include "widgets/TDBNavigator.h"
#include "widgets/TOrvoFindEdit.h"
#include "widgets/grid/TOrvoDBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QToolButton>

using namespace orvo;

namespace {

// Columns of the alteration grid.
enum { cAlteracao, cData, cTamanho, cAcao, cTipo, cIndexado, cChave, cRequerido, cPrioridade, cAlterado };

// Opens the workspace and main window, then the alterations window through its menu entry; window
// is a QPointer so tests can see it become null when the window is deleted.
class AlterationWindowTest : public test::CatalogueWindowsTest {
protected:
    void SetUp() override
    {
        openWorkspace();
        showMain();
        mains->InformarAlteraes1->trigger();
        QApplication::processEvents(); // the new window becomes the active one
        // CadAlteracaos points to the open alterations window and is expected to be null once that
        // window is deleted.
        window = CadAlteracaos;
        ASSERT_TRUE(window);
        grid = window->TabAlteracoes;
    }

    // Chooses a table in the window's combo with the keyboard.
    void chooseTable(const QString &name)
    {
        // Steps one entry at a time with the arrow keys so each change goes through the combo's
        // own key handling; findText gives -1 for an unknown name, which the ASSERT rejects.
        window->LkTabela->setFocus();
        const int target = window->LkTabela->findText(name);
        ASSERT_GE(target, 0) << name.toStdString();
        while (window->LkTabela->currentIndex() < target)
            press(Qt::Key_Down);
        while (window->LkTabela->currentIndex() > target)
            press(Qt::Key_Up);
    }
    // Types into the current cell and moves on with Enter.
    void enter(const QString &text)
    {
        type(text);
        press(Qt::Key_Return);
    }
    // Chooses an action in the editor of the current "Ação" cell.
    void chooseAction(const QString &name)
    {
        // The F2 editor of the "Ação" column must be a combo; the ASSERT on currentText catches a
        // name not in the list, where findText gives -1 and nothing is selected, before Return
        // commits the choice.
        grid->SetSelectedIndex(cAcao);
        press(Qt::Key_F2);
        auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
        ASSERT_TRUE(combo) << "no list of actions";
        combo->setCurrentIndex(combo->findText(name));
        ASSERT_EQ(combo->currentText(), name);
        press(Qt::Key_Return);
    }
    // Reads the current record of Alteracoes, unposted edits included, unlike alteration, which
    // reads the file.
    QVariant field(const char *name) { return D->Alteracoes.FieldByName(QString::fromLatin1(name))->Value(); }
    QStringList alteration(int indice)
    {
        // Joined by "|" in this column order, so section 1 is Alteracao, 4 CodAcao, 8 Indexado, 9
        // ChavePrimaria and 10 Requerido, the indices the tests below read.
        return stored(QStringLiteral("SELECT CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, Indice, "
                                     "Prioridade, Indexado, ChavePrimaria, Requerido FROM Alteracoes WHERE Indice = %1")
                          .arg(indice));
    }
    // Matches the stored form of Data, whose new rows hold today at midnight.
    QString today() const { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

    QPointer<TCadAlteracaos> window;
    TOrvoDBGrid *grid = nullptr;
};

TEST_F(AlterationWindowTest, OpensMaximisedOnTheCurrentTableWithTheColumnsOfTheEntryGrid)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Alterações"));
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->Label1->text(), QStringLiteral("&Tabela"));
    EXPECT_EQ(window->LkTabela->width(), 305);
    EXPECT_EQ(window->LkTabela->DropDownCount(), 8);
    EXPECT_EQ(window->GroupBox1->title(), QStringLiteral("Script Alterações"));
    EXPECT_EQ(window->GroupBox1->size(), QSize(185, 208));
    // The grid's data set is filtered by the current table through the :CodTabela parameter.
    EXPECT_EQ(D->Alteracoes.SQL(), QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela"));

    const char *const titles[] = {"Alteracao", "Data",  "Size",      "Ação",       "Tipo Dados",
                                  "Indexado",  "Chave", "Requerido", "Prioridade", "Alterado"};
    // Eight given widths for the first eight columns; Prioridade and Alterado are not checked.
    const int widths[] = {109, 73, 32, 103, 97, 50, 58, 39};
    ASSERT_EQ(grid->model()->columnCount(), 10);
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(titles[c]));
    // The given widths, wider where a title or a value would be clipped.
    const QFontMetrics titleFont(grid->TitleFont());
    // Each of those columns must fit its given width, its title in the title font and every cell's
    // text in the grid font.
    for (int c = 0; c < 8; ++c) {
        EXPECT_GE(grid->columnWidth(c), widths[c]) << c;
        EXPECT_GE(grid->columnWidth(c), titleFont.horizontalAdvance(QString::fromUtf8(titles[c]))) << c;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(cellText(grid, r, c))) << c;
    }
    EXPECT_FALSE(grid->SmallIntBool());
    EXPECT_EQ(grid->MultiColor1(), QColor(128, 128, 128));
    EXPECT_EQ(grid->MultiColorFontColor(), QColor(Qt::white));

    EXPECT_EQ(window->LkTabela->currentText(), QStringLiteral("Clientes"));
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(cellText(grid, 0, cAlteracao), QStringLiteral("Nome"));
    // The stored '2024-01-10T00:00:00' is shown day first, with no time.
    EXPECT_EQ(cellText(grid, 0, cData), QStringLiteral("10/01/2024"));
    EXPECT_EQ(cellText(grid, 0, cTamanho), QStringLiteral("40")); // a number, not a check image
    EXPECT_EQ(cellText(grid, 0, cAcao), QStringLiteral("Criar Campo"));
    EXPECT_EQ(cellText(grid, 0, cTipo), QStringLiteral("Texto"));
    // No message was shown; the last text is streamed only to explain a failure.
    EXPECT_TRUE(ui.dialogs.empty()) << ui.lastText().toStdString();

    // The menu entry again: the same window.
    mains->InformarAlteraes1->trigger();
    // Triggering the entry again reuses the open window instead of adding a second subwindow.
    EXPECT_EQ(CadAlteracaos.data(), window.data());
    EXPECT_EQ(mains->MdiArea()->subWindowList().size(), 1);
}

TEST_F(AlterationWindowTest, ANewAlterationGetsItsDefaultsAndIsStoredWhenThePersonMovesOn)
{
    // Produtos holds only Preco, with Indice 12.
    chooseTable(QStringLiteral("Produtos"));
    ASSERT_EQ(grid->model()->rowCount(), 1);
    clickCell(grid, 0, cAlteracao);
    press(Qt::Key_Insert);
    // Insert on a grid row starts a new record in the data set, filled with the defaults checked
    // next.
    ASSERT_EQ(D->Alteracoes.State(), db::dsInsert);
    // The defaults: the current table, the next Indice over the whole
    // catalogue, type 2, priority 100, action 6, today at midnight.
    EXPECT_EQ(field("CodTabela").toInt(), 7);
    // 341 is one above 340, the highest Indice over both tables, not one above Produtos' own 12.
    EXPECT_EQ(field("Indice").toInt(), 341);
    EXPECT_EQ(field("CodTipoDados").toInt(), 2);
    EXPECT_EQ(field("Prioridade").toInt(), 100);
    EXPECT_EQ(field("CodAcao").toInt(), 6);
    EXPECT_EQ(D->Alteracoes.FieldByName(QStringLiteral("Data"))->AsDateTime(),
              QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(cellText(grid, 0, cAcao), QStringLiteral("Criar Campo"));
    EXPECT_EQ(cellText(grid, 0, cTipo), QStringLiteral("Texto"));

    // Each enter moves one cell right: Alteracao, then Data kept by a bare Return, then Tamanho,
    // leaving the Ação cell current.
    enter(QStringLiteral("Descrição"));
    press(Qt::Key_Return); // the date stays
    enter(QStringLiteral("60"));
    EXPECT_EQ(grid->currentIndex().column(), cAcao);
    window->DBMemo1->setFocus();
    type(QStringLiteral("-- campo novo"));
    clickCell(grid, 1, cAlteracao); // another row: the new one is posted
    EXPECT_EQ(D->Alteracoes.State(), db::dsBrowse);
    EXPECT_TRUE(ui.dialogs.empty()) << ui.lastText().toStdString();
    // Table 7, the typed name and size, today at midnight, type 2, action 6, Indice 341, priority
    // 100 and three unticked flags.
    EXPECT_EQ(alteration(341),
              QStringList({QStringLiteral("7|Descrição|%1 00:00:00|2|6|60|341|100|0|0|0").arg(today())}));
    EXPECT_EQ(stored(QStringLiteral("SELECT SqlScript FROM Alteracoes WHERE Indice = 341")),
              QStringList({QStringLiteral("-- campo novo")}));
}

TEST_F(AlterationWindowTest, ASizedTypeNeedsItsSizeWhenEnteredButNotWhenEdited)
{
    clickCell(grid, 0, cAlteracao);
    press(Qt::Key_Insert);
    enter(QStringLiteral("Obs"));
    // Type 2 is sized, so a new row without Tamanho cannot be posted; the message names the absent
    // size.
    press(Qt::Key_Down); // the post is refused; the row stays for correction
    EXPECT_EQ(ui.lastText(), QStringLiteral(" Não é possível continuar não foi definido o tamanho do Campo"));
    EXPECT_EQ(D->Alteracoes.State(), db::dsInsert);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(cellText(grid, 0, cAlteracao), QStringLiteral("Obs"));
    // Nothing reaches the file while the post is refused.
    EXPECT_TRUE(alteration(341).isEmpty());

    clickCell(grid, 0, cTamanho);
    enter(QStringLiteral("10"));
    press(Qt::Key_Down);
    EXPECT_EQ(D->Alteracoes.State(), db::dsBrowse);
    ASSERT_EQ(alteration(341).size(), 1);

    // An existing alteration may be given size 0.
    ui.clear();
    clickCell(grid, 1, cTamanho); // "Nome"
    // Size 0 on an existing row passes, where a new row without a size was refused.
    enter(QStringLiteral("0"));
    press(Qt::Key_Up);
    EXPECT_EQ(D->Alteracoes.State(), db::dsBrowse);
    EXPECT_TRUE(ui.dialogs.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(stored(QStringLiteral("SELECT Tamanho FROM Alteracoes WHERE Indice = 339")), QStringList({"0"}));
}

TEST_F(AlterationWindowTest, ChoosingAnotherTableWhileANewAlterationIsRefusedKeepsTheTable)
{
    // The new row belongs to the table on screen: when its post is refused,
    // the combo, the table and the grid stay with it.
    clickCell(grid, 0, cAlteracao);
    press(Qt::Key_Insert);
    enter(QStringLiteral("Obs"));
    // Remembered to show that the refused change does not move the Tabelas record.
    const QString before = D->Tabelas.FieldByName(QStringLiteral("Tabela"))->AsString();
    // One step towards another table: the combo must not move.
    window->LkTabela->setFocus();
    const int from = window->LkTabela->currentIndex();
    // Down unless the combo is on its last entry, so the step aims at another table rather than
    // past the end of the list.
    press(from + 1 < window->LkTabela->count() ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(window->LkTabela->currentIndex(), from);
    EXPECT_EQ(ui.lastText(), QStringLiteral(" Não é possível continuar não foi definido o tamanho do Campo"));
    EXPECT_EQ(D->Tabelas.FieldByName(QStringLiteral("Tabela"))->AsString(), before);
    EXPECT_EQ(window->LkTabela->currentText(), before);
    EXPECT_EQ(D->Alteracoes.State(), db::dsInsert);
    EXPECT_EQ(cellText(grid, 0, cAlteracao), QStringLiteral("Obs"));
    EXPECT_TRUE(alteration(341).isEmpty());
}

TEST_F(AlterationWindowTest, APrimaryKeyColumnIsRequiredWhenEnteredAndKeepsThePersonsChoiceWhenEdited)
{
    clickCell(grid, 0, cAlteracao);
    press(Qt::Key_Insert);
    enter(QStringLiteral("Codigo"));
    press(Qt::Key_Return);
    enter(QStringLiteral("10"));
    // The first click only makes the check cell current; the second toggles it.
    clickCell(grid, 0, cChave); // selects the cell
    EXPECT_FALSE(field("ChavePrimaria").toBool());
    clickCell(grid, 0, cChave); // ticks it
    EXPECT_TRUE(field("ChavePrimaria").toBool());
    EXPECT_FALSE(field("Requerido").toBool());
    press(Qt::Key_Down);
    // Sections 9 and 10, ChavePrimaria and Requerido: ticking the key on a new row also set
    // Requerido, though it read false before the post.
    EXPECT_EQ(alteration(341).value(0).section(QLatin1Char('|'), 9), QStringLiteral("1|1"));

    // Edited: Requerido stays as the person left it. Down kept the column:
    // the check cell of "Nome" is the current cell, one click ticks it.
    ASSERT_EQ(grid->currentIndex(), grid->model()->index(1, cChave));
    clickCell(grid, 1, cChave);
    press(Qt::Key_Up);
    // On an edited row the key is ticked but Requerido stays 0.
    EXPECT_EQ(alteration(339).value(0).section(QLatin1Char('|'), 9), QStringLiteral("1|0"));
}

TEST_F(AlterationWindowTest, TheDateIsTypedThroughItsMask)
{
    struct Case {
        const char *digits;
        const char *stored;
    };
    // Day, month and year; a year of two digits is the one within 50 years
    // of today.
    const Case cases[] = {{"25122024", "2024-12-25 00:00:00"}, {"010399", "1999-03-01 00:00:00"}};
    for (const Case &c : cases) {
        clickCell(grid, 0, cData);
        press(Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        // Two required digits each for day and month, a year of two required and two optional
        // digits, and '_' for blanks.
        EXPECT_EQ(editor->inputMask(), QStringLiteral("00/00/0099;_"));
        type(QString::fromLatin1(c.digits));
        press(Qt::Key_Return);
        // Down posts the edit so the file can be read; Up at the end returns to row 0 for the next
        // case.
        press(Qt::Key_Down);
        EXPECT_TRUE(ui.dialogs.empty()) << ui.lastText().toStdString();
        EXPECT_EQ(stored(QStringLiteral("SELECT Data FROM Alteracoes WHERE Indice = 339")),
                  QStringList({QString::fromLatin1(c.stored)}));
        press(Qt::Key_Up);
    }
    // The last case typed 01/03/99, shown again with its four-digit year.
    EXPECT_EQ(cellText(grid, 0, cData), QStringLiteral("01/03/1999"));
}

TEST_F(AlterationWindowTest, ARenameNeedsTheOldAndTheNewNameWhenEnteredAndWhenEdited)
{
    // Compared exactly, including its leading space, the carriage return and the double space.
    const QString refusal = QStringLiteral(" Não foi determinado o antigo e o novo campo\rDeve ser usado  "
                                           "\"AntigoCampo/NovoCampo\"");
    clickCell(grid, 0, cAlteracao);
    press(Qt::Key_Insert);
    enter(QStringLiteral("CodCliente"));
    press(Qt::Key_Return);
    enter(QStringLiteral("10"));
    chooseAction(QStringLiteral("Renomear Campo"));
    EXPECT_EQ(field("CodAcao").toInt(), 8);
    // The name has no "/", so the post is refused and the row stays in insert.
    press(Qt::Key_Down);
    EXPECT_EQ(ui.lastText(), refusal);
    EXPECT_EQ(D->Alteracoes.State(), db::dsInsert);

    clickCell(grid, 0, cAlteracao);
    // Old and new names separated by "/", the form the refusal asks for.
    enter(QStringLiteral("CodCli/CodCliente"));
    press(Qt::Key_Down);
    EXPECT_EQ(D->Alteracoes.State(), db::dsBrowse);
    EXPECT_EQ(alteration(341).value(0).section(QLatin1Char('|'), 1, 1), QStringLiteral("CodCli/CodCliente"));
    EXPECT_EQ(alteration(341).value(0).section(QLatin1Char('|'), 4, 4), QStringLiteral("8"));

    // Edited into a rename without "/": refused too; Esc gives the row back.
    ui.clear();
    clickCell(grid, 1, cAlteracao); // "Nome"
    chooseAction(QStringLiteral("Renomear Campo"));
    press(Qt::Key_Up);
    EXPECT_EQ(ui.lastText(), refusal);
    // Refused while editing, the row stays in edit state rather than insert; Escape then cancels
    // it, leaving CodAcao at 6.
    EXPECT_EQ(D->Alteracoes.State(), db::dsEdit);
    press(Qt::Key_Escape);
    EXPECT_EQ(D->Alteracoes.State(), db::dsBrowse);
    EXPECT_EQ(alteration(339).value(0).section(QLatin1Char('|'), 4, 4), QStringLiteral("6"));
}

TEST_F(AlterationWindowTest, EveryRowNamesItsTableAndACalculatedColumnIsNotSorted)
{
    for (const QString &table : {QStringLiteral("Clientes"), QStringLiteral("Produtos")}) {
        chooseTable(table);
        // TabelaC is a calculated field; rowValue reads it for each loaded row, not just the
        // current one.
        db::TField *name = D->Alteracoes.FieldByName(QStringLiteral("TabelaC"));
        ASSERT_GT(D->Alteracoes.RecordCount(), 0);
        for (int r = 0; r < D->Alteracoes.RecordCount(); ++r)
            EXPECT_EQ(D->Alteracoes.rowValue(r, name).toString(), table) << r;
    }
    // A grid that shows the calculated name, as the review window does.
    TOrvoDBGrid review(window);
    review.AddColumn(QStringLiteral("Alteracao"));
    review.AddColumn(QStringLiteral("TabelaC"), QStringLiteral("Tabela"));
    review.SetDataSource(&D->DAlteracoes);
    review.show();
    // Column 1 is TabelaC, titled "Tabela"; the sort is refused with a message.
    clickTitle(&review, 1);
    EXPECT_EQ(ui.lastText(), QStringLiteral(" Não é possível order pelo campo Tabela"));
    // The refused sort leaves the query text untouched.
    EXPECT_EQ(D->Alteracoes.SQL(), QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela"));
}

TEST_F(AlterationWindowTest, ChoosingATableInEitherWindowChangesTheAlterationsShown)
{
    chooseTable(QStringLiteral("Produtos"));
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(cellText(grid, 0, cAlteracao), QStringLiteral("Preco"));
    EXPECT_EQ(cellText(grid, 0, cTipo), QStringLiteral("Número Real"));

    // Opening the tables window shows the same table the alterations window is on.
    mains->CriarTabelas1->trigger();
    ASSERT_TRUE(CadTabelas);
    EXPECT_EQ(CadTabelas->LkCliente->currentText(), QStringLiteral("Produtos"));
    EXPECT_EQ(CadTabelas->DBEdit1->text(), QStringLiteral("Produtos"));
    CadTabelas->LkCliente->setFocus();
    // Up from Produtos reaches Clientes; the alterations combo and grid follow, so both windows
    // are expected to track the same Tabelas record.
    press(Qt::Key_Up);
    EXPECT_EQ(CadTabelas->DBEdit1->text(), QStringLiteral("Clientes"));
    EXPECT_EQ(window->LkTabela->currentText(), QStringLiteral("Clientes"));
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(cellText(grid, 1, cAlteracao), QStringLiteral("Cidade"));
}

TEST_F(AlterationWindowTest, ATitleClickSortsAscendingThenDescendingAndReopeningTheWindowPutsTheListBack)
{
    clickTitle(grid, cAlteracao);
    // The title click leaves SQL as it was; the order lives in OrderedSQL, with the CodTabela
    // parameter still 1 for Clientes.
    EXPECT_EQ(D->Alteracoes.SQL(), QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela"));
    EXPECT_EQ(D->Alteracoes.OrderedSQL(),
              QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela\nOrder By [ALTERACAO]"));
    EXPECT_EQ(D->Alteracoes.Params(0).Value().toInt(), 1);
    // Ascending by name puts "Cidade" before "Nome"; the second click reverses it.
    EXPECT_EQ(cellText(grid, 0, cAlteracao), QStringLiteral("Cidade"));
    clickTitle(grid, cAlteracao);
    EXPECT_EQ(D->Alteracoes.OrderedSQL(),
              QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela\nOrder By [ALTERACAO] DESC"));
    EXPECT_EQ(cellText(grid, 0, cAlteracao), QStringLiteral("Nome"));
    // The sorted list still follows the table chosen.
    chooseTable(QStringLiteral("Produtos"));
    // The table filter still applies under the sort: Produtos shows its one row.
    EXPECT_EQ(grid->model()->rowCount(), 1);

    window->close();
    // The window's deletion is deferred; flushing it lets the QPointer check below see null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CadAlteracaos);
    EXPECT_TRUE(D->Alteracoes.Active()); // the data stays open
    mains->InformarAlteraes1->trigger();
    ASSERT_TRUE(CadAlteracaos);
    // Reopened, the window drops the sort but keeps Produtos, the table last chosen.
    EXPECT_EQ(D->Alteracoes.SQL(), QStringLiteral("Select *From Alteracoes Where CodTabela = :CodTabela"));
    EXPECT_TRUE(D->Alteracoes.OrderBy().isEmpty());
    EXPECT_EQ(CadAlteracaos->TabAlteracoes->model()->rowCount(), 1); // still Produtos
    EXPECT_EQ(CadAlteracaos->LkTabela->currentText(), QStringLiteral("Produtos"));
}

TEST_F(AlterationWindowTest, CheckCellsToggleOnTheSecondClickAndWithSpace)
{
    // A first click only selects; the state stays dsBrowse until the second click toggles and
    // starts an edit.
    clickCell(grid, 0, cIndexado);
    EXPECT_FALSE(field("Indexado").toBool());
    EXPECT_EQ(D->Alteracoes.State(), db::dsBrowse);
    clickCell(grid, 0, cIndexado);
    EXPECT_TRUE(field("Indexado").toBool());
    EXPECT_EQ(D->Alteracoes.State(), db::dsEdit);
    clickCell(grid, 0, cIndexado);
    EXPECT_FALSE(field("Indexado").toBool());
    // Space toggles the current check cell and moves one column right, from Indexado to Chave to
    // Requerido.
    press(Qt::Key_Space);
    EXPECT_TRUE(field("Indexado").toBool());
    EXPECT_EQ(grid->currentIndex().column(), cChave);
    press(Qt::Key_Space);
    EXPECT_TRUE(field("ChavePrimaria").toBool());
    EXPECT_EQ(grid->currentIndex().column(), cRequerido);
    press(Qt::Key_Down);
    // From section 8: Indexado and ChavePrimaria ticked, Requerido not, since this is an edit.
    EXPECT_EQ(alteration(339).value(0).section(QLatin1Char('|'), 8), QStringLiteral("1|1|0"));
}

TEST_F(AlterationWindowTest, EnteringTheGridWhileATableIsBeingInsertedAsksAboutIt)
{
    mains->CriarTabelas1->trigger();
    ASSERT_TRUE(CadTabelas);
    // An unposted table named "Fornecedores" is left in the tables window.
    QTest::mouseClick(CadTabelas->DBNavigator->Button(nbInsert), Qt::LeftButton);
    CadTabelas->DBEdit1->setFocus();
    type(QStringLiteral("Fornecedores"));
    mains->InformarAlteraes1->trigger();
    mains->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(window->parentWidget()));
    // The answer for the question the grid click below raises.
    ui.answer(Answer::Yes);
    // The alterations follow the table being inserted, which has none yet.
    ASSERT_EQ(grid->model()->rowCount(), 0); // the new table has no alterations
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    ASSERT_GE(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].dialog.text, QStringLiteral("Deseja confirmar a inserção do novo dado ???"));
    EXPECT_EQ(D->Tabelas.State(), db::dsBrowse);
    // Yes posts the new table, numbered 8, one above the highest CodTabela, 7.
    EXPECT_EQ(stored(QStringLiteral("SELECT CodTabela, Tabela FROM Tabelas WHERE Tabela = 'Fornecedores'")),
              QStringList({QStringLiteral("8|Fornecedores")}));
}

TEST_F(AlterationWindowTest, Screenshot)
{
    // A rename with its script, then the list sorted by name.
    clickCell(grid, 0, cAlteracao);
    press(Qt::Key_Insert);
    enter(QStringLiteral("Cidade/Municipio"));
    press(Qt::Key_Return);
    enter(QStringLiteral("30"));
    chooseAction(QStringLiteral("Renomear Campo"));
    window->DBMemo1->setFocus();
    type(QStringLiteral("Update Clientes"));
    QTest::keyClick(window->DBMemo1, Qt::Key_Return);
    type(QStringLiteral("Set Municipio = Cidade"));
    // The first click lands on another row and so posts the new rename; the second toggles that
    // row's Indexado, and Up posts it.
    clickCell(grid, 1, cIndexado);
    clickCell(grid, 1, cIndexado);
    press(Qt::Key_Up);
    clickTitle(grid, cAlteracao);
    // Sorted ascending, "Cidade", "Cidade/Municipio" and "Nome" put the new rename in row 1, so
    // the memo shows its two script lines joined by a newline.
    clickCell(grid, 1, cAlteracao);
    EXPECT_EQ(window->DBMemo1->toPlainText(), QStringLiteral("Update Clientes\nSet Municipio = Cidade"));
    EXPECT_TRUE(ui.dialogs.empty()) << ui.lastText().toStdString();
    shot(mains.get(), QStringLiteral("catalogue-alteracoes"));
}

// ---- tables and actions -----------------------------------------------------

class CatalogueFormsTest : public test::CatalogueWindowsTest {
protected:
    // Only opens the workspace and main window; each test opens the window it drives.
    void SetUp() override
    {
        openWorkspace();
        showMain();
    }
};

TEST_F(CatalogueFormsTest, ATableIsEnteredWithTheNavigatorAndNumberedByItself)
{
    mains->CriarTabelas1->trigger();
    QPointer<TCadTabelas> window = CadTabelas;
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Informações Sobre Tabelas"));
    EXPECT_EQ(window->LkCliente->width(), 305);
    EXPECT_EQ(window->DBEdit1->width(), 257);
    EXPECT_EQ(window->Label1->text(), QStringLiteral("&Tabela"));
    EXPECT_EQ(window->Label2->text(), QStringLiteral("Ta&bela"));
    TDBNavigator *navigator = window->DBNavigator;
    EXPECT_TRUE(navigator->Flat());
    EXPECT_EQ(navigator->cursor().shape(), Qt::PointingHandCursor);
    const std::pair<TNavigateBtn, const char *> hints[] = {
        {nbInsert, "Inserir registro"},
        {nbDelete, "Apagar registro"},
        {nbPost, "Gravar edição"},
        {nbCancel, "Cancelar edição"},
    };
    for (const auto &[button, hint] : hints) {
        EXPECT_TRUE(navigator->Button(button)->isVisibleTo(window)) << hint;
        EXPECT_EQ(navigator->Button(button)->toolTip(), QString::fromUtf8(hint));
    }
    // First is hidden, unlike the four editing buttons above.
    EXPECT_FALSE(navigator->Button(nbFirst)->isVisibleTo(window));

    QTest::mouseClick(navigator->Button(nbInsert), Qt::LeftButton);
    // CodTabela 8 is one above the highest seeded code, 7.
    EXPECT_EQ(D->Tabelas.FieldByName(QStringLiteral("CodTabela"))->AsInteger(), 8);
    EXPECT_TRUE(window->DBEdit1->text().isEmpty());
    window->DBEdit1->setFocus();
    type(QStringLiteral("Fornecedores"));
    QTest::mouseClick(navigator->Button(nbPost), Qt::LeftButton);
    EXPECT_TRUE(ui.dialogs.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(
        stored(QStringLiteral("SELECT CodTabela, Tabela FROM Tabelas ORDER BY CodTabela")),
        QStringList({QStringLiteral("1|Clientes"), QStringLiteral("7|Produtos"), QStringLiteral("8|Fornecedores")}));
    // The posted table joins the combo and becomes its current entry.
    ASSERT_EQ(window->LkCliente->count(), 3);
    EXPECT_GE(window->LkCliente->findText(QStringLiteral("Fornecedores")), 0);
    EXPECT_EQ(window->LkCliente->currentText(), QStringLiteral("Fornecedores"));

    // Deleting asks first.
    ui.answer(Answer::Cancel);
    QTest::mouseClick(navigator->Button(nbDelete), Qt::LeftButton);
    EXPECT_EQ(ui.lastText(), QStringLiteral("Apaga registro?"));
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM Tabelas")), QStringList({"3"}));
    shot(mains.get(), QStringLiteral("catalogue-tabelas"));
}

TEST_F(CatalogueFormsTest, AnActionIsEnteredInTheGridAndFoundByCodeOrByName)
{
    mains->CadastrarAes1->trigger();
    QPointer<TCadDivs> window = CadDivs;
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Formulario"));
    EXPECT_EQ(window->Page->currentIndex(), 0);
    EXPECT_EQ(window->Page->tabText(0), QStringLiteral("A&ções"));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Açã&o"));
    EXPECT_TRUE(window->Label1->alignment() & Qt::AlignRight);
    EXPECT_EQ(window->EValorBusca->width(), 241);
    EXPECT_EQ(window->EValorBusca->DataSet(), &D->Acoes);
    EXPECT_TRUE(window->Navigator->Button(nbInsert)->toolTip().isEmpty());
    TOrvoDBGrid *grid = window->OrvoDBGrid1;
    ASSERT_EQ(grid->model()->columnCount(), 2);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("CodAcao"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Acao"));
    EXPECT_EQ(grid->model()->rowCount(), 12);
    EXPECT_EQ(cellText(grid, 0, 1), QStringLiteral("Alterar Tipo")); // ordered by name

    // A new action: numbered by itself, named in the grid, posted.
    QTest::mouseClick(window->Navigator->Button(nbInsert), Qt::LeftButton);
    // The new action gets its code on insert, before anything is typed.
    EXPECT_EQ(D->Acoes.FieldByName(QStringLiteral("CodAcao"))->AsInteger(), 16);
    const int row = grid->currentIndex().row();
    clickCell(grid, row, 0);
    // The code cell is read-only: the typed digit opens no editor and the focus stays on the grid.
    type(QStringLiteral("9")); // the code cannot be typed into
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(D->Acoes.FieldByName(QStringLiteral("CodAcao"))->AsInteger(), 16);
    clickCell(grid, row, 1);
    type(QStringLiteral("Duplicar Índice"));
    press(Qt::Key_Return);
    QTest::mouseClick(window->Navigator->Button(nbPost), Qt::LeftButton);
    EXPECT_TRUE(ui.dialogs.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(stored(QStringLiteral("SELECT CodAcao, Acao FROM Acoes WHERE CodAcao = 16")),
              QStringList({QStringLiteral("16|Duplicar Índice")}));

    // The search box: digits find the code, other texts the name.
    window->EValorBusca->setFocus();
    // A string of digits searches CodAcao: 8 finds "Renomear Campo".
    type(QStringLiteral("8"));
    EXPECT_EQ(D->Acoes.FieldByName(QStringLiteral("Acao"))->AsString(), QStringLiteral("Renomear Campo"));
    // RecNo counts from 1, grid rows from 0.
    EXPECT_EQ(grid->currentIndex().row(), D->Acoes.RecNo() - 1);
    window->EValorBusca->clear();
    // Other text searches Acao regardless of case and switches the index to Acao.
    type(QStringLiteral("criar campo"));
    EXPECT_EQ(D->Acoes.FieldByName(QStringLiteral("CodAcao"))->AsInteger(), 6);
    EXPECT_EQ(D->Acoes.IndexFieldNames(), QStringLiteral("Acao"));
    grid->setFocus(); // leaving the box leaves the typed text as it is
    EXPECT_EQ(window->EValorBusca->text(), QStringLiteral("criar campo"));
    shot(mains.get(), QStringLiteral("catalogue-acoes"));

    ui.answer(Answer::Cancel);
    QTest::mouseClick(window->Navigator->Button(nbDelete), Qt::LeftButton);
    EXPECT_EQ(ui.lastText(), QStringLiteral("Apaga registro?"));
    // Twelve seeded actions plus the one posted above, the delete having been cancelled.
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM Acoes")), QStringList({"13"}));

    // The menu entry again: the same window, on its page "Ações".
    mains->CadastrarAes1->trigger();
    EXPECT_EQ(CadDivs.data(), window.data());
    EXPECT_EQ(mains->MdiArea()->subWindowList().size(), 1);
}

TEST_F(CatalogueFormsTest, TheSearchFindsByPrefixAndANewRowTypedAfterItStaysNew)
{
    mains->CadastrarAes1->trigger();
    QPointer<TCadDivs> window = CadDivs;
    ASSERT_TRUE(window);
    TOrvoDBGrid *grid = window->OrvoDBGrid1;
    auto acao = [] { return D->Acoes.FieldByName(QStringLiteral("Acao"))->AsString(); };

    // Incremental: the first name that begins with what is typed so far.
    window->EValorBusca->setFocus();
    // Each typed letter searches again with the whole text so far, so "Criar T" moves on from
    // "Criar Campo" to "Criar Tabela".
    type(QStringLiteral("Cri"));
    EXPECT_EQ(acao(), QStringLiteral("Criar Campo"));
    type(QStringLiteral("ar T"));
    EXPECT_EQ(acao(), QStringLiteral("Criar Tabela"));
    grid->setFocus();
    // Leaving the box keeps the text typed, not the found name.
    EXPECT_EQ(window->EValorBusca->text(), QStringLiteral("Criar T"));

    // The search box has the focus with a name found; "+" adds a row, the
    // person clicks its cell, types a name and presses Enter.
    window->EValorBusca->setFocus();
    window->EValorBusca->clear();
    type(QStringLiteral("Criar Campo"));
    EXPECT_EQ(D->Acoes.FieldByName(QStringLiteral("CodAcao"))->AsInteger(), 6);
    QTest::mouseClick(window->Navigator->Button(nbInsert), Qt::LeftButton);
    ASSERT_EQ(D->Acoes.State(), db::dsInsert);
    const int row = grid->currentIndex().row();
    // Clicking the new row's cell must not cancel the insert or change the text in the search box.
    clickCell(grid, row, 1);
    EXPECT_EQ(D->Acoes.State(), db::dsInsert);
    EXPECT_EQ(window->EValorBusca->text(), QStringLiteral("Criar Campo"));
    type(QStringLiteral("Nova Acao"));
    press(Qt::Key_Return);
    QTest::mouseClick(window->Navigator->Button(nbPost), Qt::LeftButton);
    EXPECT_TRUE(ui.dialogs.empty()) << ui.lastText().toStdString();
    // Action 6 keeps its name, so the typed name went to the new row, numbered 16, and not to the
    // record the search had found.
    EXPECT_EQ(stored(QStringLiteral("SELECT CodAcao, Acao FROM Acoes WHERE CodAcao IN (6, 16) ORDER BY CodAcao")),
              QStringList({QStringLiteral("6|Criar Campo"), QStringLiteral("16|Nova Acao")}));
}

TEST_F(CatalogueFormsTest, ClosingWithATypedRowAsksWhetherToSaveIt)
{
    // Each answer, in the alterations window and in the tables window; an
    // alteration without its size is refused when stored.
    struct Case {
        // Per case: which window, whether Tamanho is set, the answer to the save question, whether
        // the window closes and whether the row is stored.
        bool alterations;
        bool sized;
        Answer answer;
        bool closed;
        bool stored;
    } const cases[] = {
        {true, true, Answer::Cancel, false, false},  {true, true, Answer::No, true, false},
        {true, true, Answer::Yes, true, true},       {true, false, Answer::Yes, false, false},
        {false, true, Answer::Cancel, false, false}, {false, true, Answer::No, true, false},
        {false, true, Answer::Yes, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        // A distinct name per case keeps the stored counts from seeing rows of earlier cases; the
        // trace shows n before it is incremented, so from 0.
        const QString name = QStringLiteral("Digitada%1").arg(++n);
        QWidget *window = nullptr;
        if (c.alterations) {
            mains->InformarAlteraes1->trigger();
            auto *alteracoes = CadAlteracaos.data();
            ASSERT_TRUE(alteracoes);
            window = alteracoes;
            clickCell(alteracoes->TabAlteracoes, 0, cAlteracao);
            press(Qt::Key_Insert);
            ASSERT_EQ(D->Alteracoes.State(), db::dsInsert);
            if (c.sized)
                D->Alteracoes.FieldByName(QStringLiteral("Tamanho"))->SetAsInteger(40);
            type(name); // still in the cell's editor
        } else {
            mains->CriarTabelas1->trigger();
            auto *tabelas = CadTabelas.data();
            ASSERT_TRUE(tabelas);
            window = tabelas;
            QTest::mouseClick(tabelas->DBNavigator->Button(nbInsert), Qt::LeftButton);
            tabelas->DBEdit1->setFocus();
            type(name);
        }
        QPointer<QWidget> open = window;
        ui.clear();
        ui.answer(c.answer);
        window->close();
        EXPECT_EQ(ui.texts().value(0), QStringLiteral("Salvar as alterações?"));
        // A refused row: its reason, and the window stays.
        EXPECT_EQ(ui.texts().size(), c.answer == Answer::Yes && !c.stored ? 2 : 1);
        // A closing window is waited for up to two seconds; one that should stay is given 50 ms to
        // show it is not deleted.
        if (c.closed)
            EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 2000));
        else
            EXPECT_FALSE(QTest::qWaitFor([&] { return open.isNull(); }, 50));
        const QString table =
            c.alterations ? QStringLiteral("Alteracoes WHERE Alteracao") : QStringLiteral("Tabelas WHERE Tabela");
        // table carries the WHERE column, so this counts rows with the typed name.
        EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM %1 = '%2'").arg(table, name)),
                  QStringList({c.stored ? QStringLiteral("1") : QStringLiteral("0")}));
        if (open) {
            // Kept as typed; dropped for the next case.
            EXPECT_EQ(c.alterations ? D->Alteracoes.State() : D->Tabelas.State(), db::dsInsert);
            // No drops the typed row, so the next case opens the window afresh.
            ui.answer(Answer::No);
            open->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 2000));
        }
    }
    // Nothing typed: closed without a question.
    mains->CriarTabelas1->trigger();
    QPointer<QWidget> quiet = CadTabelas.data();
    ui.clear();
    quiet->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return quiet.isNull(); }, 2000));
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(CatalogueFormsTest, TheWindowsOpenedBeforeAnyScriptWaitForTheCatalogue)
{
    // Closing the workspace first leaves the catalogue unopened when the windows are created.
    data->CloseWorkspace();
    mains->InformarAlteraes1->trigger();
    ASSERT_TRUE(CadAlteracaos);
    // Only the alterations window speaks: one information dialog, its text prefixed with a space
    // like the other messages.
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.lastText(), QStringLiteral(" ") + catalogueClosedMessage());
    EXPECT_EQ(ui.dialogs[0].dialog.kind, DialogKind::Information);
    EXPECT_EQ(CadAlteracaos->TabAlteracoes->model()->rowCount(), 0);
    mains->CadastrarAes1->trigger();
    mains->CriarTabelas1->trigger();
    ASSERT_TRUE(CadDivs);
    EXPECT_EQ(CadDivs->EValorBusca->DataSet(), nullptr);
    EXPECT_FALSE(CadTabelas->DBNavigator->Button(nbInsert)->isEnabled());
    // Opening the actions and tables windows adds no dialog.
    EXPECT_EQ(ui.dialogs.size(), 1u) << ui.lastText().toStdString();

    // A script opens the catalogue: the windows show it.
    data->OpenWorkspace(script);
    // Clientes is the first table again, with its two alterations.
    EXPECT_EQ(CadAlteracaos->TabAlteracoes->model()->rowCount(), 2);
    EXPECT_EQ(CadAlteracaos->LkTabela->currentText(), QStringLiteral("Clientes"));
    EXPECT_EQ(CadDivs->EValorBusca->DataSet(), &D->Acoes);
    EXPECT_EQ(CadTabelas->DBEdit1->text(), QStringLiteral("Clientes"));
    EXPECT_TRUE(CadTabelas->DBNavigator->Button(nbInsert)->isEnabled());
}

} // namespace
