// The data-aware edit and memo, the record navigator, the lookup combo and
// the MDI child form.

#include "GuiDbFixture.h"

#include "ui/CommonDialogs.h"
#include "ui/MdiChildForm.h"
#include "ui/ShowOrCreateChild.h"
#include "widgets/TDBEdit.h"
#include "widgets/TDBLookupCombo.h"
#include "widgets/TDBMemo.h"
#include "widgets/TDBNavigator.h"

#include <QAbstractItemView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

using namespace orvo;

namespace {

// Builds on the shared database window. It adds an edit on Grupos.Grupo and a memo on the detail
// field Itens.Nome. It adds a navigator on Grupos that shows only Insert, Delete, Post and Cancel,
// and a lookup combo listing Grupo keyed by CodGrupo. All four are laid out before the window is
// shown and focused.
class DataControlsTest : public test::GuiDbTest {
protected:
    void SetUp() override
    {
        edit = new TDBEdit(&window);
        edit->SetDataSource(&dGrupos);
        edit->SetDataField(QStringLiteral("Grupo"));
        memo = new TDBMemo(&window);
        memo->SetDataSource(&dItens);
        memo->SetDataField(QStringLiteral("Nome"));
        navigator = new TDBNavigator(&window);
        navigator->SetDataSource(&dGrupos);
        navigator->SetVisibleButtons(navButtons({nbInsert, nbDelete, nbPost, nbCancel}));
        combo = new TDBLookupCombo(&window);
        combo->SetLookupSource(&dGrupos);
        combo->SetLookupField(QStringLiteral("CodGrupo"));
        combo->SetLookupDisplay(QStringLiteral("Grupo"));
        for (QWidget *w : std::initializer_list<QWidget *>{combo, navigator, edit, memo})
            layout->addWidget(w);
        showWindow();
    }

    // Reads a group name straight from the database file, so it sees only posted rows; a missing
    // row gives an empty string.
    QString stored(int code)
    {
        return scalar(file, QStringLiteral("SELECT Grupo FROM Grupos WHERE CodGrupo = %1").arg(code)).toString();
    }
    // Returns the object names of the buttons that are both visible and enabled, in button order;
    // hidden buttons never count.
    QStringList enabledButtons()
    {
        QStringList out;
        for (int b = 0; b < kNavigateButtonCount; ++b)
            if (navigator->Button(TNavigateBtn(b))->isVisible() && navigator->Button(TNavigateBtn(b))->isEnabled())
                out << navigator->Button(TNavigateBtn(b))->objectName();
        return out;
    }

    TDBEdit *edit = nullptr;
    TDBMemo *memo = nullptr;
    TDBNavigator *navigator = nullptr;
    TDBLookupCombo *combo = nullptr;
};

TEST_F(DataControlsTest, TheEditShowsTheFieldAndWhatIsTypedIsPostedByTheNavigator)
{
    EXPECT_EQ(edit->text(), QStringLiteral("Um"));
    EXPECT_EQ(edit->maxLength(), 40);
    // In browse state only Insert and Delete are enabled; Post and Cancel wait for an edit.
    EXPECT_EQ(enabledButtons(), QStringList({QStringLiteral("nbInsert"), QStringLiteral("nbDelete")}));
    edit->setFocus();
    edit->selectAll();
    type(QStringLiteral("Único"));
    EXPECT_EQ(grupos.State(), db::dsEdit);
    EXPECT_EQ(enabledButtons(),
              QStringList({QStringLiteral("nbInsert"), QStringLiteral("nbDelete"), QStringLiteral("nbPost"),
                           QStringLiteral("nbCancel")}));
    QTest::mouseClick(navigator->Button(nbPost), Qt::LeftButton);
    EXPECT_EQ(grupos.State(), db::dsBrowse);
    EXPECT_EQ(stored(1), QStringLiteral("Único"));

    // Cancel puts the stored value back into the box.
    edit->setFocus();
    type(QStringLiteral("!"));
    QTest::mouseClick(navigator->Button(nbCancel), Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("Único"));

    // The box follows the row.
    grupos.Next();
    EXPECT_EQ(edit->text(), QStringLiteral("Dois"));
}

TEST_F(DataControlsTest, TheNavigatorInsertsAndAsksBeforeDeleting)
{
    QTest::mouseClick(navigator->Button(nbInsert), Qt::LeftButton);
    EXPECT_EQ(grupos.State(), db::dsInsert);
    EXPECT_TRUE(edit->text().isEmpty());
    // The key is set on the field directly because only Grupo has an edit box. The value 3 follows
    // the two seeded codes.
    grupos.FieldByName(QStringLiteral("CodGrupo"))->SetValue(3);
    edit->setFocus();
    type(QStringLiteral("Três"));
    QTest::mouseClick(navigator->Button(nbPost), Qt::LeftButton);
    EXPECT_EQ(stored(3), QStringLiteral("Três"));

    // Cancel refuses the delete question, so group 3 stays. The second attempt answers Ok and
    // deletes it, leaving the two seeded groups.
    ui.answer(Answer::Cancel);
    QTest::mouseClick(navigator->Button(nbDelete), Qt::LeftButton);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.lastText(), QStringLiteral("Apaga registro?"));
    EXPECT_EQ(ui.dialogs.back().dialog.kind, DialogKind::Confirmation);
    EXPECT_EQ(stored(3), QStringLiteral("Três"));
    ui.answer(Answer::Ok);
    QTest::mouseClick(navigator->Button(nbDelete), Qt::LeftButton);
    EXPECT_TRUE(stored(3).isEmpty());
    EXPECT_EQ(grupos.RecordCount(), 2);
}

TEST_F(DataControlsTest, NavigatorHintsShowOnlyWhenAsked)
{
    EXPECT_TRUE(navigator->Button(nbInsert)->toolTip().isEmpty());
    navigator->SetShowHint(true);
    const std::pair<TNavigateBtn, const char *> hints[] = {
        {nbInsert, "Inserir registro"},
        {nbDelete, "Apagar registro"},
        {nbPost, "Gravar edição"},
        {nbCancel, "Cancelar edição"},
    };
    for (const auto &[button, hint] : hints)
        EXPECT_EQ(navigator->Button(button)->toolTip(), QString::fromUtf8(hint));
    // The navigator is 25 pixels wide per visible button, so four buttons give 100.
    EXPECT_EQ(navigator->width(), 4 * 25);
}

TEST_F(DataControlsTest, ChoosingInTheLookupComboMovesTheDataSetAndItsDetails)
{
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Dois"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Um"));
    EXPECT_EQ(combo->maxVisibleItems(), 8);

    combo->setFocus();
    // Down in the combo picks the second group. This moves grupos to record 2 and brings the
    // detail query to the single item of group 2.
    press(Qt::Key_Down); // chooses the next entry
    EXPECT_EQ(grupos.RecNo(), 2);
    EXPECT_EQ(combo->KeyValue().toInt(), 2);
    EXPECT_EQ(itens.RecordCount(), 1); // the detail follows
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Davi"));

    // The combo follows the dataset.
    grupos.First();
    EXPECT_EQ(combo->currentText(), QStringLiteral("Um"));

    // A move that a refused post stops leaves the combo on the row that stays.
    grupos.BeforePost = [](db::TDataSet &) { Fail(QStringLiteral("Não pode")); };
    grupos.Edit();
    grupos.FieldByName(QStringLiteral("Grupo"))->SetValue(QStringLiteral("Outro"));
    press(Qt::Key_Down);
    EXPECT_EQ(grupos.RecNo(), 1);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(ui.lastText(), QStringLiteral(" Não pode"));
    grupos.BeforePost = nullptr;
    grupos.Cancel();
}

TEST_F(DataControlsTest, TheMemoWritesItsLinesIntoTheField)
{
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Bia"));
    memo->setFocus();
    memo->selectAll();
    type(QStringLiteral("Linha"));
    // Return inside the memo adds a line break rather than leaving the control, and the field
    // stores it as a plain newline.
    QTest::keyClick(memo, Qt::Key_Return);
    type(QStringLiteral("dois"));
    EXPECT_EQ(itens.State(), db::dsEdit);
    itens.Post();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Nome FROM Itens WHERE Cod = 1")).toString(),
              QStringLiteral("Linha\ndois"));
}

TEST_F(DataControlsTest, TabLeavesTheMemoWithoutTypingIntoIt)
{
    // Tab and Backtab move the focus out of the memo instead of inserting a character, so the text
    // and the browse state stay unchanged.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        memo->setFocus();
        QTest::keyClick(memo, key);
        EXPECT_NE(QApplication::focusWidget(), memo) << key;
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Bia"));
        EXPECT_EQ(itens.State(), db::dsBrowse);
    }
}

// A form whose close handler returns whatever action the test has set, caFree by default.
class TCloseTestForm : public MdiChildForm {
    Q_OBJECT
public:
    explicit TCloseTestForm(QWidget *parent = nullptr) : MdiChildForm(parent) {}
    // caNone set here keeps the form open when its frame is closed; caFree lets it be freed.
    void FormClose(TCloseAction &Action) override { Action = action; }
    TCloseAction action = caFree;
};

TEST(MdiChildFormTest, OpensMaximisedWithoutMinimiseButtonAndClosesAsItsHandlerSays)
{
    QMdiArea area;
    area.resize(500, 300);
    area.show();
    QPointer<TCloseTestForm> form;
    // The area is passed directly rather than registered as the frame.
    ShowOrCreateChild(form, &area);
    ASSERT_TRUE(form);
    auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowSystemMenuHint);

    // Restored: centred in the frame.
    frame->showNormal();
    frame->resize(200, 100);
    frame->showMaximized();
    frame->showNormal();
    EXPECT_NEAR(frame->geometry().center().x(), area.viewport()->rect().center().x(), 2);

    form->action = caNone;
    frame->close();
    // caNone refuses the close, so after the events are processed the form still exists and is
    // visible.
    QApplication::processEvents();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    form->action = caFree;
    frame->close();
    // caFree lets the close go through. Flushing the deferred deletes frees the form and removes
    // its subwindow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

} // namespace

#include "DataControlsTest.moc"
