// The in-house edit box and the search box over tables and queries.

#include "GuiDbFixture.h"

#include "widgets/TOrvoFindEdit.h"

using namespace orvo;

namespace {

// Each test gets a find box followed by a plain edit box in the same window, so giving `next` the
// focus is how a test makes the find box lose it.
class FindEditTest : public test::GuiDbTest {
protected:
    void SetUp() override
    {
        // The added Itens row has Cod 5 and a name with an apostrophe and an accented letter, so
        // the quoting cases have a row to match. The doubled quote is the SQL escape for one
        // apostrophe.
        run(file, {QStringLiteral("INSERT INTO Itens VALUES (5, 2, 'D''Ávila', 0, 0, 0, NULL)")});
        find = new TOrvoFindEdit(&window);
        next = new TOrvoEdit(&window);
        layout->addWidget(find);
        layout->addWidget(next);
        showWindow();
    }

    // A query on Itens searched by Cod and Nome.
    void searchQuery()
    {
        lista.SetDatabaseName(QStringLiteral("Grade"));
        lista.SetSQL(QStringLiteral("Select *From Itens"));
        find->SetTableName(QStringLiteral("Itens"));
        find->SetNumberIndexName(QStringLiteral("Cod"));
        find->SetStringIndexName(QStringLiteral("Nome"));
        find->SetDataSet(&lista);
    }
    // Collects Nome from the first record to the last. An empty result gives an empty list, which
    // the cases that expect no rows compare against.
    QStringList names(db::TDataSet &ds)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            out << ds.FieldByName(QStringLiteral("Nome"))->AsString();
            if (ds.RecNo() == ds.RecordCount())
                break;
        }
        return out;
    }

    TOrvoFindEdit *find = nullptr;
    TOrvoEdit *next = nullptr;
    db::TQuery lista;
};

// The cases run in order on one table. The not-found case relies on "dois" having left the table
// on code 2 just before it.
TEST_F(FindEditTest, ATablePositionsOnTheCodeForDigitsAndOnTheNameForOtherTexts)
{
    grupos.Close();
    find->SetNumberIndexName(QStringLiteral("CodGrupo"));
    find->SetStringIndexName(QStringLiteral("Grupo"));
    find->SetDataSet(&grupos);
    EXPECT_TRUE(grupos.Active()); // assigning opens it
    struct Case {
        const char *typed;
        int code;
        const char *index;
    };
    const Case cases[] = {
        {"2", 2, "CodGrupo"},
        {"Um", 1, "Grupo"},
        {"dois", 2, "Grupo"}, // letter case does not matter
        {"9", 2, "CodGrupo"}, // not found: the table stays where it was
    };
    for (const Case &c : cases) {
        find->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(grupos.FieldByName(QStringLiteral("CodGrupo"))->AsInteger(), c.code) << c.typed;
        EXPECT_EQ(grupos.IndexFieldNames(), QString::fromLatin1(c.index)) << c.typed;
    }
}

// Digits search Cod through the :D1 parameter. Other text searches Nome, with Like and * around it
// when approximate, or with = :D1 when not. In the literal every apostrophe is doubled. So "x' Or
// 'a'='a" stays one quoted text and matches no row. With onlyText on, "2" is searched as a name
// and finds nothing.
TEST_F(FindEditTest, AQueryIsReopenedOnTheRowsThatMatchWithTheTypedTextQuoted)
{
    searchQuery();
    struct Case {
        const char *typed;
        bool onlyText;
        bool approximate;
        const char *sql;
        QStringList found;
    };
    const Case cases[] = {
        {"2", false, true, "Select *From Itens Where Cod = :D1", {QStringLiteral("Ana")}},
        {"i",
         false,
         true,
         "Select *From Itens Where Nome Like '*i*'",
         {QStringLiteral("Bia"), QStringLiteral("Caio"), QStringLiteral("Davi"), QStringLiteral("D'Ávila")}},
        {"D'Á", false, true, "Select *From Itens Where Nome Like '*D''Á*'", {QStringLiteral("D'Ávila")}},
        {"x' Or 'a'='a", false, true, "Select *From Itens Where Nome Like '*x'' Or ''a''=''a*'", {}},
        {"Ana", false, false, "Select *From Itens Where Nome = :D1", {QStringLiteral("Ana")}},
        {"2", true, false, "Select *From Itens Where Nome = :D1", {}},
    };
    for (const Case &c : cases) {
        find->SetSoProcurarString(c.onlyText);
        find->SetBuscaAproximada(c.approximate);
        // Clearing before focusing and typing makes each case start from an empty box, whatever
        // the previous case left.
        find->clear();
        find->setFocus();
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(lista.SQL(), QString::fromUtf8(c.sql)) << c.typed;
        EXPECT_EQ(names(lista), c.found) << c.typed;
    }
    // Checked once after all cases: none of the searches, including the quoted ones, raised a
    // dialog.
    EXPECT_TRUE(ui.dialogs.empty()) << ui.lastText().toStdString();
}

// Typing "3" finds Caio by Cod. Typing "x" then makes the box hold "3x", which is still taken as a
// number. The message names that whole text, and the query keeps the Cod search and the row from
// the last search that worked.
TEST_F(FindEditTest, ANumberThatIsNoIntegerIsReportedAndTheQueryKeepsItsRows)
{
    searchQuery();
    find->setFocus();
    type(QStringLiteral("3"));
    ASSERT_EQ(names(lista), QStringList({QStringLiteral("Caio")}));
    type(QStringLiteral("x"));
    EXPECT_EQ(ui.lastText(), QStringLiteral("'3x' não é um valor inteiro válido"));
    EXPECT_EQ(lista.SQL(), QStringLiteral("Select *From Itens Where Cod = :D1"));
    EXPECT_EQ(names(lista), QStringList({QStringLiteral("Caio")}));
}

TEST_F(FindEditTest, ArrowKeysStepThroughTheRows)
{
    find->SetStringIndexName(QStringLiteral("Grupo"));
    find->SetDataSet(&grupos);
    // Starting from First makes the expected record numbers 2, then back to 1.
    grupos.First();
    find->setFocus();
    press(Qt::Key_Down);
    EXPECT_EQ(grupos.RecNo(), 2);
    press(Qt::Key_Up);
    EXPECT_EQ(grupos.RecNo(), 1);
}

// The steps share the table's position. Typing "2" leaves the table on code 2, "Dois". When "Tr"
// matches nothing, leaving the box writes that current row's name, "Dois", into it.
TEST_F(FindEditTest, LeavingTheBoxCompletesTheTextOrOffersToInsertIt)
{
    grupos.SetIndexFieldNames(QStringLiteral("Grupo"));
    find->SetNumberIndexName(QStringLiteral("CodGrupo"));
    find->SetStringIndexName(QStringLiteral("Grupo"));
    find->SetDataSet(&grupos);

    // A code is completed to the code of the row found.
    find->setFocus();
    type(QStringLiteral("2"));
    next->setFocus();
    EXPECT_EQ(find->text(), QStringLiteral("2"));
    // A text no row has: replaced by the current row's value.
    find->setFocus();
    find->clear();
    type(QStringLiteral("Tr"));
    next->setFocus();
    EXPECT_EQ(find->text(), QStringLiteral("Dois"));
    EXPECT_TRUE(ui.dialogs.empty());

    // With Insert on, the question; No puts the row's value back.
    find->SetInsert(true);
    find->setFocus();
    find->clear();
    // The answer is set before typing, because the question is asked only when focus leaves the
    // box.
    ui.answer(Answer::No);
    type(QStringLiteral("Três"));
    next->setFocus();
    EXPECT_EQ(ui.lastText(), QStringLiteral(" Deseja inserir um novo registro"));
    EXPECT_EQ(find->text(), QStringLiteral("Dois"));
    // Answering No leaves the table browsing, with no row inserted.
    EXPECT_EQ(grupos.State(), db::dsBrowse);
    // Yes inserts a row with the text.
    find->setFocus();
    find->clear();
    ui.answer(Answer::Yes);
    type(QStringLiteral("Três"));
    next->setFocus();
    EXPECT_EQ(grupos.State(), db::dsInsert);
    EXPECT_EQ(grupos.FieldByName(QStringLiteral("Grupo"))->AsString(), QStringLiteral("Três"));
    // Cancel drops the inserted row, so the empty-box step sees the table as it was.
    grupos.Cancel();

    // An empty box changes nothing and asks nothing.
    ui.clear();
    find->setFocus();
    find->clear();
    next->setFocus();
    EXPECT_TRUE(find->text().isEmpty());
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(FindEditTest, TheBoxIsAquaWhileItHasTheFocusAndEnterMovesTheFocusOn)
{
    const QColor own(250, 240, 200);
    next->SetColor(own);
    find->setFocus();
    // `next` is focused here, so its colour must be the shared focus colour rather than its own.
    next->setFocus();
    EXPECT_EQ(next->Color(), TOrvoEdit::focusColor());
    EXPECT_EQ(TOrvoEdit::focusColor(), QColor(0, 255, 255));
    // Once focus moves away, `next` shows the colour set on it again.
    find->setFocus();
    EXPECT_EQ(next->Color(), own);

    // Return in the find box moves focus on to `next`. After SetUsarEnter(false), Return in `next`
    // leaves focus where it is.
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), next);
    next->SetUsarEnter(false);
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), next);
}

} // namespace
