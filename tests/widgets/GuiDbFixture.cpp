/*
 * Builds the shared fixture for widget tests on a small database. It creates a file with the
 * Grupos and Itens tables and an alias to it. It sets up a Grupos table ordered by CodGrupo and a
 * live detail query on Itens, linked to the table through its data source. It also provides a
 * window with a vertical layout for derived fixtures to fill, plus helpers that type and press
 * keys into the focused widget and optionally save screenshots.
 */
#include "GuiDbFixture.h"

namespace orvo::test {

GuiDbTest::GuiDbTest()
{
    file = makeDatabase(
        QStringLiteral("grade.db"),
        {QStringLiteral("CREATE TABLE Grupos (CodGrupo Integer PRIMARY KEY, Grupo Text(40))"),
         QStringLiteral("CREATE TABLE Itens (Cod Integer PRIMARY KEY, CodGrupo Integer, Nome Text(40), Valor Double, "
                        "Ativo YesNo Default 0, Peq SmallInt, Situacao Text(10))"),
         QStringLiteral("INSERT INTO Grupos VALUES (1, 'Um'), (2, 'Dois')"),
         QStringLiteral("INSERT INTO Itens VALUES (1, 1, 'Bia', 1.5, 1, 0, 'Nova'), (2, 1, 'Ana', 2.5, 0, 1, 'Velha'), "
                        "(3, 1, 'Caio', 0, 0, 0, NULL), (4, 2, 'Davi', 0, 1, 1, 'Nova')")});
    addAlias(QStringLiteral("Grade"), file);
    grupos.SetDatabaseName(QStringLiteral("Grade"));
    grupos.SetTableName(QStringLiteral("Grupos"));
    grupos.SetIndexFieldNames(QStringLiteral("CodGrupo"));
    dGrupos.SetDataSet(&grupos);
    itens.SetDatabaseName(QStringLiteral("Grade"));
    itens.SetSQL(QStringLiteral("Select *From Itens Where CodGrupo = :CodGrupo"));
    // With dGrupos as its data source, the query takes its :CodGrupo parameter from the current
    // group. It therefore holds only that group's items and follows grupos as it moves.
    itens.SetDataSource(&dGrupos);
    itens.SetRequestLive(true);
    itens.AddCalculatedField(QStringLiteral("NomeC"), db::ftString, 40);
    itens.AddLookupField(QStringLiteral("GrupoL"), db::ftString, 40, QStringLiteral("CodGrupo"), &grupos,
                         QStringLiteral("CodGrupo"), QStringLiteral("Grupo"));
    itens.OnCalcFields = [](db::TDataSet &ds) {
        ds.FieldByName(QStringLiteral("NomeC"))->SetValue(ds.FieldByName(QStringLiteral("Nome"))->AsString().toUpper());
    };
    dItens.SetDataSet(&itens);
    grupos.Open();
    itens.Open();
    layout = new QVBoxLayout(&window);
    window.resize(640, 260);
}

GuiDbTest::~GuiDbTest()
{
    itens.Close();
    grupos.Close();
}

void GuiDbTest::showWindow()
{
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

void GuiDbTest::type(const QString &text)
{
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "nothing has the focus";
        // Each character is sent as its own key click, carrying only its text and no key code. The
        // focused widget is looked up again for each character, so later characters reach an
        // editor that an earlier one opened.
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void GuiDbTest::shot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVO_TEST_SHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void GuiDbTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    ASSERT_TRUE(target) << "nothing has the focus";
    QTest::keyClick(target, key, modifiers);
}

} // namespace orvo::test
