// The data grid: painting, check cells, keys, sorting by title and the
// question about the master row.

#include "GuiDbFixture.h"

#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "widgets/grid/GridBitmaps.h"
#include "widgets/grid/TOrvoDBGrid.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>

using namespace orvo;

namespace orvo::db {
// Lets gtest print an OrderBy entry as its name, followed by desc when descending, so a failed
// comparison of order lists is readable.
inline void PrintTo(const TQuery::OrderField &field, std::ostream *os)
{
    *os << field.name.toStdString() << (field.descending ? " desc" : "");
}
} // namespace orvo::db

namespace {

// Puts a grid on the detail query with six columns: Nome, Valor, Ativo, Situacao, the calculated
// NomeC and the lookup GrupoL. The last three have titles of their own. The window is shown and
// the grid focused before each test.
class GridTest : public test::GuiDbTest {
protected:
    void SetUp() override
    {
        grid = new TOrvoDBGrid(&window);
        grid->setObjectName(QStringLiteral("Grade"));
        grid->SetDataSource(&dItens);
        grid->AddColumn(QStringLiteral("Nome"), QString(), 80);
        grid->AddColumn(QStringLiteral("Valor"), QString(), 60);
        grid->AddColumn(QStringLiteral("Ativo"), QString(), 50);
        grid->AddColumn(QStringLiteral("Situacao"), QStringLiteral("Situação"), 70);
        grid->AddColumn(QStringLiteral("NomeC"), QStringLiteral("Maiúsculo"), 80);
        grid->AddColumn(QStringLiteral("GrupoL"), QStringLiteral("Grupo"), 70);
        layout->addWidget(grid);
        showWindow();
        grid->setFocus();
    }

    // Returns the centre of a cell's rectangle in viewport coordinates, the point that the mouse
    // helpers click.
    QPoint centre(int row, int column) const { return grid->visualRect(grid->model()->index(row, column)).center(); }
    void click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, centre(row, column));
    }
    // Clicks five pixels into the title's section, so the click lands inside that column's header
    // whatever its width.
    void clickTitle(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QHeaderView *titles = grid->horizontalHeader();
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, modifiers,
                          QPoint(titles->sectionViewportPosition(column) + 5, titles->height() / 2));
    }
    // Reads the field of the query's current record, not the grid cell.
    QVariant value(const char *field) { return itens.FieldByName(QString::fromLatin1(field))->Value(); }
    QString cellText(int row, int column) { return grid->model()->index(row, column).data().toString(); }
    bool ativo() { return itens.FieldByName(QStringLiteral("Ativo"))->AsBoolean(); }

    TOrvoDBGrid *grid = nullptr;
};

// An OrderBy of the query from (name, descending) pairs.
QList<db::TQuery::OrderField> order(std::initializer_list<std::pair<const char *, bool>> fields)
{
    QList<db::TQuery::OrderField> list;
    for (const auto &[name, descending] : fields)
        list.append({QString::fromLatin1(name), descending});
    return list;
}

TEST_F(GridTest, ShowsTheColumnsGivenWithTheirTitlesWidthsAndTheDataSetsCurrentRow)
{
    // The model has one column per added column and one row per record of the current group, which
    // gives three items for group 1.
    ASSERT_EQ(grid->model()->columnCount(), 6);
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Situação"));
    EXPECT_EQ(grid->columnWidth(1), 60);
    EXPECT_EQ(cellText(1, 0), QStringLiteral("Ana"));
    // Doubles are shown with a comma. The calculated and lookup columns show ANA and the group
    // name Um.
    EXPECT_EQ(cellText(0, 1), QStringLiteral("1,5"));
    EXPECT_EQ(cellText(1, 4), QStringLiteral("ANA"));
    EXPECT_EQ(cellText(0, 5), QStringLiteral("Um"));
    EXPECT_TRUE(grid->TitleFont().bold());

    itens.Last();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // The grid follows its master: another group, other rows.
    grupos.Next();
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Davi"));
    EXPECT_EQ(cellText(0, 5), QStringLiteral("Dois"));
}

TEST_F(GridTest, OddRowsOnScreenUseTheSecondColourAndFontEvenRowsTheGridsOwn)
{
    QImage shot = grid->viewport()->grab().toImage();
    // Samples a pixel near the bottom-right corner of the first column's cell, away from its text.
    auto colourAt = [&](int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        return QColor(shot.pixel(r.right() - 4, r.bottom() - 2));
    };
    // Row 0 on screen counts as odd and is painted in gray 128, 128, 128; row 1 uses the grid's
    // own colour.
    EXPECT_EQ(colourAt(0), QColor(128, 128, 128)); // the first record row is odd
    EXPECT_EQ(colourAt(1), grid->Color());
    EXPECT_EQ(colourAt(2), QColor(128, 128, 128));

    // Scrolled by one row: the row on top is painted gray, whatever record it shows.
    grid->setFixedHeight(grid->horizontalHeader()->height() + 2 * grid->rowHeight(0) + 4);
    QApplication::processEvents();
    itens.Last();
    QApplication::processEvents();
    ASSERT_EQ(grid->verticalScrollBar()->value(), 1);
    shot = grid->viewport()->grab().toImage();
    // Model row 1 was in the grid's colour before the scroll; it now sits at the top of the
    // viewport and is painted gray.
    EXPECT_EQ(colourAt(1), QColor(128, 128, 128));
    EXPECT_EQ(grid->gridRowOf(1), 1);

    // With multi-colour off, every row uses the grid's colour.
    grid->SetMultiColor(false);
    shot = grid->viewport()->grab().toImage();
    EXPECT_EQ(colourAt(1), grid->Color());
}

TEST_F(GridTest, CheckCellsShowTheImageOfTheFieldsTruthInTheStyleChosen)
{
    // Takes a fresh grab and cuts the check image out of the centre of the Ativo cell of the given
    // row.
    auto picture = [&](int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 2));
        const QImage shot = grid->viewport()->grab().toImage();
        return shot.copy(r.x() + (r.width() - kCheckImageWidth) / 2, r.y() + (r.height() - kCheckImageHeight) / 2,
                         kCheckImageWidth, kCheckImageHeight);
    };
    // Cuts the expected image out of the CHECK_IMAGES strip. The style selects the band
    // vertically, and true selects the second cell horizontally. Palette entries in the
    // transparent colour are replaced by the grid colour, as they appear when painted.
    auto strip = [&](int style, bool truth) {
        QImage cell =
            gridBitmap(QStringLiteral("CHECK_IMAGES"))
                .copy(truth ? kCheckCellWidth : 0, style * kCheckCellHeight, kCheckImageWidth, kCheckImageHeight);
        for (int i = 0; i < cell.colorCount(); ++i)
            if (cell.color(i) == gridBitmapTransparentColor())
                cell.setColor(i, grid->Color().rgb());
        return cell.convertToFormat(QImage::Format_RGB32);
    };
    grid->clearFocus();
    for (TOrvoCheckMark style : {OrvoSimpleMark, OrvoCheckNone, OrvoExtraCheck}) {
        grid->SetTypeCheck(style);
        // Row 0 is Bia with Ativo 1, and row 1 is Ana with Ativo 0.
        EXPECT_EQ(picture(0).convertToFormat(QImage::Format_RGB32), strip(style, true)) << style;
        EXPECT_EQ(picture(1).convertToFormat(QImage::Format_RGB32), strip(style, false)) << style;
    }
    EXPECT_NE(strip(OrvoExtraCheck, true), strip(OrvoExtraCheck, false));
    const QImage checks = gridBitmap(QStringLiteral("CHECK_IMAGES"));
    EXPECT_EQ(checks.size(), QSize(96, 39));
    EXPECT_LE(checks.colorCount(), 16);
    EXPECT_EQ(gridBitmap(QStringLiteral("PosUP")).size(), QSize(10, 9));
    EXPECT_EQ(gridBitmap(QStringLiteral("PosDown")).size(), QSize(10, 9));
}

TEST_F(GridTest, AClickOnACheckCellFirstSelectsItThenToggles)
{
    // Bia's Ativo starts true. The first click only makes the cell current; each later click
    // toggles the field and leaves the query in edit.
    ASSERT_TRUE(ativo());
    click(0, 2); // not the current cell yet: only selected
    EXPECT_EQ(grid->currentIndex().column(), 2);
    EXPECT_EQ(itens.State(), db::dsBrowse);
    EXPECT_TRUE(ativo());
    click(0, 2);
    EXPECT_EQ(itens.State(), db::dsEdit);
    EXPECT_FALSE(ativo());
    click(0, 2);
    EXPECT_TRUE(ativo());

    // A click on a check cell of another row moves there (posting the row)
    // and only selects.
    click(1, 2);
    // Moving to Ana's row posts Bia's edit, so after two toggles the file again holds Ativo 1 for
    // Cod 1.
    EXPECT_EQ(itens.RecNo(), 2);
    EXPECT_FALSE(ativo());
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Ativo FROM Itens WHERE Cod = 1")).toInt(), 1);

    // Space toggles and moves to the next column, like Tab.
    press(Qt::Key_Space);
    EXPECT_TRUE(ativo());
    EXPECT_EQ(grid->currentIndex().column(), 3);
    // Toggling left Ana's row in edit; Post writes her Ativo as 1.
    itens.Post();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Ativo FROM Itens WHERE Cod = 2")).toInt(), 1);
}

TEST_F(GridTest, AReadOnlyGridTogglesNothing)
{
    // While the grid is read-only, neither clicks nor Space change the field. Once it is writable
    // again, a single click toggles, because the cell is already current.
    grid->SetReadOnly(true);
    click(0, 2);
    click(0, 2);
    press(Qt::Key_Space);
    EXPECT_TRUE(ativo());
    EXPECT_EQ(itens.State(), db::dsBrowse);
    grid->SetReadOnly(false);
    click(0, 2);
    EXPECT_FALSE(ativo());
}

TEST_F(GridTest, SixteenBitIntegersAreCheckCellsOnlyWhileSmallIntBoolIsOn)
{
    grid->AddColumn(QStringLiteral("Peq"));
    // Peq is the seventh added column, at index 6.
    const int peq = 6;
    EXPECT_TRUE(grid->isLogicalField(itens.FieldByName(QStringLiteral("Peq"))));
    grid->SetSelectedIndex(peq);
    press(Qt::Key_Space);
    // Space on a SmallInt cell toggles it like a logical field, turning Bia's 0 into 1.
    EXPECT_EQ(itens.FieldByName(QStringLiteral("Peq"))->AsInteger(), 1);
    itens.Cancel();

    // With SmallIntBool off, Peq shows its number and is editable, while the logical Ativo cell
    // stays non-editable.
    grid->SetSmallIntBool(false);
    EXPECT_FALSE(grid->isLogicalField(itens.FieldByName(QStringLiteral("Peq"))));
    EXPECT_EQ(cellText(1, peq), QStringLiteral("1"));
    EXPECT_TRUE(grid->model()->flags(grid->model()->index(0, peq)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 2)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, EnterMovesLikeTabAndWrapsToTheNextRow)
{
    // From column 4, Return moves to column 5. From the last column it moves to column 0 of the
    // next row, which moves the query to record 2.
    grid->SetSelectedIndex(4);
    press(Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 5);
    press(Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 0));
    EXPECT_EQ(itens.RecNo(), 2);

    // Typing opens the editor; Enter writes the cell and moves on.
    type(QStringLiteral("Beatriz"));
    // The first typed character opened the editor on Nome. Return writes Beatriz to the field,
    // leaves the row in edit and moves to column 1.
    press(Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    EXPECT_EQ(itens.State(), db::dsEdit);
    EXPECT_EQ(itens.FieldByName(QStringLiteral("Nome"))->AsString(), QStringLiteral("Beatriz"));
    // Moving to another row posts it.
    press(Qt::Key_Up);
    // Up leaves the row, which posts it before moving to record 1.
    EXPECT_EQ(itens.RecNo(), 1);
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Nome FROM Itens WHERE Cod = 2")).toString(),
              QStringLiteral("Beatriz"));
}

TEST_F(GridTest, ADecimalPointTypedIntoANumberBecomesAComma)
{
    // In the Valor column a typed point becomes a comma, so 3.25 shows as 3,25 and the field reads
    // back 3.25.
    grid->SetSelectedIndex(1);
    type(QStringLiteral("3.25"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("3,25"));
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(itens.FieldByName(QStringLiteral("Valor"))->AsFloat(), 3.25);

    // Not in a text column.
    grid->SetSelectedIndex(0);
    // In the text column Nome, the point is kept as typed.
    type(QStringLiteral("a.b"));
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("a.b"));
}

TEST_F(GridTest, PickListsCycleOnDoubleClickAndSpace)
{
    // Situacao gets a pick list of three entries. Space or a double click replaces the value with
    // the next entry.
    grid->Column(3)->SetPickList({QStringLiteral("Nova"), QStringLiteral("Velha"), QStringLiteral("Usada")});
    struct Case {
        int row;
        const char *before;
        const char *after;
    };
    // The next entry, wrapping; a value not in the list counts as the first.
    const Case cases[] = {{0, "Nova", "Velha"}, {1, "Velha", "Usada"}, {2, "", "Velha"}};
    for (const Case &c : cases) {
        // RecNo counts from 1, and model rows from 0.
        itens.SetRecNo(c.row + 1);
        grid->SetSelectedIndex(3);
        EXPECT_EQ(itens.FieldByName(QStringLiteral("Situacao"))->AsString(), QString::fromLatin1(c.before));
        press(Qt::Key_Space);
        EXPECT_EQ(itens.FieldByName(QStringLiteral("Situacao"))->AsString(), QString::fromLatin1(c.after)) << c.row;
        itens.Cancel();
    }
    itens.First();
    grid->SetSelectedIndex(3);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre(0, 3));
    EXPECT_EQ(itens.FieldByName(QStringLiteral("Situacao"))->AsString(), QStringLiteral("Velha"));
    // After the double-click interval the grid still has the focus, so the double click cycled the
    // value without opening an editor.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(QApplication::focusWidget(), grid); // cycled, no editor
}

TEST_F(GridTest, F3RunsTheEllipsisButtonOfTheColumn)
{
    int clicks = 0;
    grid->OnEditButtonClick = [&] { ++clicks; };
    grid->SetSelectedIndex(0);
    press(Qt::Key_F3);
    EXPECT_EQ(clicks, 0); // no ellipsis button
    // Once column 0 has an ellipsis button, F3 calls the handler once and leaves the query in
    // edit.
    grid->Column(0)->SetButtonStyle(cbsEllipsis);
    grid->SetSelectedIndex(0);
    press(Qt::Key_F3);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(itens.State(), db::dsEdit);
}

TEST_F(GridTest, RowsAreInsertedDeletedAndCancelledFromTheKeyboard)
{
    // Insert adds a model row for the new record; Escape cancels it and the row goes away.
    press(Qt::Key_Insert);
    EXPECT_EQ(itens.State(), db::dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    press(Qt::Key_Escape);
    EXPECT_EQ(itens.State(), db::dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    // Down on the last row appends one; an untouched new row gets no second.
    itens.Last();
    press(Qt::Key_Down);
    EXPECT_EQ(itens.State(), db::dsInsert);
    press(Qt::Key_Down);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    press(Qt::Key_Escape);

    // Ctrl+Del asks first.
    ui.answer(Answer::Cancel);
    // Cancel keeps the row. With Ok the record is also deleted from the file, which then holds
    // three of its four items.
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ui.lastText(), QStringLiteral("Apaga registro?"));
    EXPECT_EQ(grid->model()->rowCount(), 3);
    ui.answer(Answer::Ok);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT count(*) FROM Itens")).toInt(), 3);
}

TEST_F(GridTest, ARefusedPostKeepsTheGridOnTheRow)
{
    // The handler refuses an empty Nome through Fail, which shows the message and raises the
    // silent abort.
    itens.BeforePost = [](db::TDataSet &ds) {
        if (ds.FieldByName(QStringLiteral("Nome"))->AsString().isEmpty())
            Fail(QStringLiteral("Informe o nome"));
    };
    grid->SetSelectedIndex(0);
    press(Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Backspace); // marks the editor as typed into
    // Down tries to post the emptied Nome. The refusal keeps the query on record 1 in edit, and
    // the grid on row 0.
    press(Qt::Key_Down);
    EXPECT_EQ(ui.lastText(), QStringLiteral(" Informe o nome"));
    EXPECT_EQ(itens.RecNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(itens.State(), db::dsEdit);
    // A click on another row is refused in the same way.
    click(2, 0);
    EXPECT_EQ(itens.RecNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(GridTest, AValueTheFieldRefusesStaysInItsEditorForCorrection)
{
    // Enter, Tab and a move to another row: the message, and the typed text
    // waits in the cell's editor.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down}) {
        ui.clear();
        grid->SetSelectedIndex(1);
        press(Qt::Key_F2);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << key;
        editor->clear();
        // 1,2,3 cannot be read as a number for Valor, so the field refuses it, and the message
        // quotes the typed text.
        type(QStringLiteral("1,2,3"));
        press(key);
        ASSERT_EQ(ui.dialogs.size(), 1u) << key;
        EXPECT_TRUE(ui.lastText().contains(QStringLiteral("\"1,2,3\""))) << ui.lastText().toStdString();
        ASSERT_TRUE(editor) << key;
        EXPECT_EQ(QApplication::focusWidget(), editor.data()) << key;
        EXPECT_EQ(editor->text(), QStringLiteral("1,2,3"));
        // The current cell stays at row 0, column 1, and Valor keeps Bia's 1.5.
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 1)) << key;
        EXPECT_DOUBLE_EQ(value("Valor").toDouble(), 1.5);
        // Corrected, the value goes in.
        editor->clear();
        type(QStringLiteral("2,75"));
        // After the correction no second dialog appears, Valor becomes 2.75 and Return moves on to
        // column 2. Cancel then undoes the edit before the next key is tried.
        press(Qt::Key_Return);
        EXPECT_EQ(ui.dialogs.size(), 1u) << ui.lastText().toStdString();
        EXPECT_DOUBLE_EQ(value("Valor").toDouble(), 2.75);
        EXPECT_EQ(grid->currentIndex().column(), 2);
        itens.Cancel();
    }
}

TEST_F(GridTest, ATitleClickSortsTheQueryAscendingThenDescendingKeepingItsParameters)
{
    // The sort goes through OrderBy rather than a rewritten SQL text, so the text and its
    // :CodGrupo parameter stay as they were.
    const QString text = itens.SQL();
    clickTitle(0);
    EXPECT_EQ(itens.SQL(), text);
    EXPECT_EQ(itens.OrderBy(), order({{"NOME", false}}));
    // SortDirection is 0 after the first click and 1 after the second. SortColumns counts from 1,
    // so Nome is 1.
    EXPECT_EQ(grid->SortDirection(), 0);
    EXPECT_EQ(grid->SortColumns(), QList<int>({1}));
    // SortFields is empty after a plain title click.
    EXPECT_TRUE(grid->SortFields().isEmpty());
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Ana"));
    EXPECT_EQ(cellText(2, 0), QStringLiteral("Caio"));

    clickTitle(0);
    shot(&window, QStringLiteral("grid-sorted-descending"));
    EXPECT_EQ(itens.OrderBy(), order({{"NOME", true}}));
    EXPECT_EQ(grid->SortDirection(), 1);
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Caio"));
    EXPECT_EQ(itens.ParamByName(QStringLiteral("CodGrupo")).Value().toInt(), 1);

    // A third click goes back to ascending.
    clickTitle(0);
    EXPECT_EQ(itens.OrderBy(), order({{"NOME", false}}));

    // A lookup column sorts by its key field.
    clickTitle(5);
    // The sort uses CODGRUPO in capitals, and the column is reported as 6.
    EXPECT_EQ(itens.OrderBy(), order({{"CODGRUPO", false}}));
    EXPECT_EQ(itens.SQL(), text);
    EXPECT_EQ(grid->SortColumns(), QList<int>({6}));
}

TEST_F(GridTest, QuotedLiteralsKeepTheirLettersWhenTheQueryIsSorted)
{
    // Detached from the master, the query filters on the quoted 'Nova'. After sorting it still
    // returns Bia and Davi, the two Nova rows, so the literal kept its letters.
    itens.SetDataSource(nullptr);
    itens.SetSQL(QStringLiteral("Select *From Itens Where Situacao = 'Nova'"));
    itens.Open();
    clickTitle(0);
    EXPECT_EQ(itens.OrderBy(), order({{"NOME", false}}));
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Bia"));
    EXPECT_EQ(cellText(1, 0), QStringLiteral("Davi"));
}

TEST_F(GridTest, ACalculatedColumnIsNotSorted)
{
    const QString before = itens.SQL();
    // Column 4 is the calculated NomeC, titled Maiúsculo. The grid reports that it cannot sort by
    // it, leaves the SQL as it was and OrderBy empty, and SortDirection reads 2.
    clickTitle(4);
    EXPECT_EQ(ui.lastText(), QStringLiteral(" Não é possível order pelo campo Maiúsculo"));
    EXPECT_EQ(itens.SQL(), before);
    EXPECT_TRUE(itens.OrderBy().isEmpty());
    EXPECT_EQ(grid->SortDirection(), 2);
    EXPECT_TRUE(grid->SortFields().isEmpty());
}

TEST_F(GridTest, ShiftClicksCollectColumnsAndReleasingShiftSortsByAll)
{
    // While Shift is held, title clicks only collect field names in click order. The query stays
    // unsorted until Shift is released.
    QTest::keyPress(grid, Qt::Key_Shift, Qt::ShiftModifier);
    clickTitle(3, Qt::ShiftModifier);
    clickTitle(0, Qt::ShiftModifier);
    EXPECT_TRUE(grid->ShiftSort());
    EXPECT_EQ(grid->SortFields(), QStringList({QStringLiteral("SITUACAO"), QStringLiteral("NOME")}));
    EXPECT_TRUE(itens.OrderBy().isEmpty());
    QTest::keyRelease(grid, Qt::Key_Shift);
    EXPECT_FALSE(grid->ShiftSort());
    EXPECT_EQ(itens.OrderBy(), order({{"SITUACAO", false}, {"NOME", false}}));
    // Columns 4 and 1 are Situacao and Nome. In group 1 the order is Caio, then Bia with Nova,
    // then Ana with Velha.
    EXPECT_EQ(grid->SortColumns(), QList<int>({4, 1}));
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Caio")); // no situation comes first
    EXPECT_EQ(cellText(1, 0), QStringLiteral("Bia"));
}

TEST_F(GridTest, ACapitalTypedIntoACellLeavesTheNextTitleClickSorting)
{
    // Shift goes down in the grid, the letter opens the cell's editor, and
    // both keys come up in the editor; the person then clicks a title.
    QTest::keyPress(grid, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::sendKeyEvent(QTest::Press, grid, Qt::Key_B, QStringLiteral("B"), Qt::ShiftModifier);
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_B, QStringLiteral("B"), Qt::ShiftModifier);
    QTest::keyRelease(editor, Qt::Key_Shift);
    clickTitle(0);
    // The later title click sorts by Nome alone, so the grid did not stay in its collecting mode,
    // even though it never saw Shift released.
    EXPECT_EQ(itens.OrderBy(), order({{"NOME", false}}));
    EXPECT_EQ(grid->SortColumns(), QList<int>({1}));
}

TEST_F(GridTest, SortsByANamedColumnAndReportsASortThatFails)
{
    // The query is detached from the master and replaced by one with an aliased column and its own
    // Order By. After ClearColumns the grid's first column is the query's first field, which
    // ApplySort then sorts by the name Cliente.
    itens.SetDataSource(nullptr);
    itens.SetSQL(QStringLiteral("Select I.Nome As Cliente, I.Cod From Itens I Order By I.Cod Desc"));
    itens.Open();
    grid->ClearColumns();
    grid->ApplySort({QStringLiteral("Cliente")});
    EXPECT_EQ(itens.OrderBy(), order({{"CLIENTE", false}}));
    // Ascending by Cliente puts Ana first, replacing the query's own descending order by Cod.
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("Ana"));

    // A column computed by an expression with a comma in it sorts too.
    itens.SetSQL(QStringLiteral("Select Coalesce(Situacao, 'nenhuma') As Estado, Nome From Itens"));
    itens.Open();
    grid->ApplySort({QStringLiteral("Estado")});
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("Nova"));
    // ApplySort on the same name again turns the sort descending, so nenhuma, the Coalesce text
    // for a null Situacao, comes first.
    grid->ApplySort({QStringLiteral("Estado")});
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("nenhuma"));
    EXPECT_EQ(grid->SortDirection(), 1);

    // A name the query does not know: the sort fails, says so, and the grid
    // keeps the rows and the order it had.
    grid->ApplySort({QStringLiteral("Estadox")});
    // The message names the field in capitals after a blank and \r. The query stays active with
    // the same SQL, the same OrderBy and its four rows.
    EXPECT_EQ(ui.lastText(),
              QStringLiteral(" Erro executando ordenacao não é possível ordenar pelos campos  \r ESTADOX"));
    EXPECT_EQ(ui.dialogs.back().dialog.kind, DialogKind::Error);
    EXPECT_TRUE(itens.Active());
    EXPECT_EQ(itens.SQL(), QStringLiteral("Select Coalesce(Situacao, 'nenhuma') As Estado, Nome From Itens"));
    EXPECT_EQ(itens.OrderBy(), order({{"ESTADO", true}}));
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("nenhuma"));
    EXPECT_EQ(grid->SortDirection(), 1); // as the last sort that worked left it
    EXPECT_TRUE(grid->SortFields().isEmpty());
}

TEST_F(GridTest, EnteringADetailGridConfirmsOrCancelsTheMastersPendingRow)
{
    // A second focusable box, so that each case can give the grid the focus with a tab reason.
    QLineEdit other(&window);
    layout->addWidget(&other);
    other.show();
    struct Case {
        bool inserting;
        Answer answer;
        const char *question;
        bool kept;
    };
    const Case cases[] = {
        {true, Answer::Cancel, "Deseja confirmar a inserção do novo dado ???", false},
        {true, Answer::Yes, "Deseja confirmar a inserção do novo dado ???", true},
        {false, Answer::Cancel, "Deseja confirmar as alterações nos dados atuais ???", false},
        {false, Answer::Yes, "Deseja confirmar as alterações nos dados atuais ???", true},
    };
    // Each case leaves grupos inserting or editing, with Grupo set to Novo, while the focus is
    // elsewhere. Giving the grid the focus then asks whether to confirm that pending row.
    for (const Case &c : cases) {
        other.setFocus();
        grupos.First();
        if (c.inserting) {
            grupos.Insert();
            grupos.FieldByName(QStringLiteral("CodGrupo"))->SetValue(9);
        } else {
            grupos.Edit();
        }
        grupos.FieldByName(QStringLiteral("Grupo"))->SetValue(QStringLiteral("Novo"));
        ui.clear();
        ui.answer(c.answer);
        grid->setFocus(Qt::TabFocusReason);
        ASSERT_GE(ui.dialogs.size(), 1u);
        EXPECT_EQ(ui.dialogs[0].dialog.text, QString::fromUtf8(c.question));
        // Either way grupos returns to browse: Yes posts the row, and Cancel discards it and adds
        // a warning.
        EXPECT_EQ(grupos.State(), db::dsBrowse);
        const QString stored = scalar(file, QStringLiteral("SELECT Grupo FROM Grupos WHERE Grupo = 'Novo'")).toString();
        EXPECT_EQ(stored == QStringLiteral("Novo"), c.kept);
        if (!c.kept) {
            ASSERT_EQ(ui.dialogs.size(), 2u);
            EXPECT_EQ(ui.dialogs[1].dialog.text, QStringLiteral("Alterações Canceladas "));
            EXPECT_EQ(ui.dialogs[1].dialog.kind, DialogKind::Warning);
        } else {
            EXPECT_EQ(ui.dialogs.size(), 1u);
        }
        // The file and grupos are reset to the seed data, so the next case starts with group 1
        // named Um and no group 9.
        run(file,
            {QStringLiteral("UPDATE Grupos SET Grupo = 'Um' WHERE CodGrupo = 1"),
             QStringLiteral("DELETE FROM Grupos WHERE CodGrupo = 9")});
        grupos.Refresh();
    }
    // Nothing pending: no question.
    other.setFocus();
    ui.clear();
    grid->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST(GridMaskTest, EditMasksOfTheFrameworkBecomeQtInputMasks)
{
    struct Case {
        const char *editMask;
        const char *inputMask;
    };
    // Each case pairs an edit mask with the Qt input mask it becomes; an empty mask stays empty.
    const Case cases[] = {
        {"!99/99/9900;1;_", "00/00/0099;_"},
        {"00:00", "99:99"},
        {"LLL-0000;0; ", "AAA-9999; "},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TOrvoDBGrid::qtInputMask(QString::fromLatin1(c.editMask)), QString::fromLatin1(c.inputMask))
            << c.editMask;
}

} // namespace
