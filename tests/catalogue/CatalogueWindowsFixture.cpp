/*
 * Builds the fixture for the catalogue window tests: the constructor creates the catalogue file
 * under apDir with two tables and three alterations, a target database under the alias "Empresa"
 * and an update script naming both, then the TD data module reached through D. Tests call
 * openWorkspace and then showMain before using any window. The static helpers send mouse and key
 * events through QTest to grid cells, header sections or whichever widget has the focus. The
 * destructor tears down in reverse order so no window outlives the data module it shows.
 */
#include "CatalogueWindowsFixture.h"

#include "db/CatalogueDatabase.h"
#include "widgets/grid/TOrvoDBGrid.h"

#include <QHeaderView>
#include <QMdiArea>

namespace orvo::test {

CatalogueWindowsTest::CatalogueWindowsTest()
{
    catalogue = env.apDir() + QStringLiteral("/Upd_Base/Scripts/Orvo.mdb");
    db::createCatalogueDatabase(catalogue);
    // The highest Indice across both tables is 340, which is why the tests expect a new alteration
    // to get 341.
    run(catalogue,
        {QStringLiteral("INSERT INTO Tabelas VALUES (1, 'Clientes'), (7, 'Produtos')"),
         QStringLiteral("INSERT INTO Alteracoes (CodTabela, Alteracao, Data, CodTipoDados, CodAcao, Tamanho, Indice, "
                        "Prioridade) VALUES "
                        "(1, 'Nome', '2024-01-10T00:00:00', 2, 6, 40, 339, 100), "
                        "(1, 'Cidade', '2024-01-11T00:00:00', 2, 6, 30, 340, 100), "
                        "(7, 'Preco', '2024-02-01T00:00:00', 4, 6, NULL, 12, 100)")});
    const QString target = env.path(QStringLiteral("empresa.db"));
    db::createTargetDatabase(target);
    addAlias(QStringLiteral("Empresa"), target);
    script =
        env.writeFile(QStringLiteral("s.upd"),
                      "[Information]\r\nCompatedFileName=Pacote\r\nAliasName=Empresa\r\nDataBaseUpdate=Orvo.mdb\r\n");
    data = std::make_unique<TD>();
    D = data.get();
}

CatalogueWindowsTest::~CatalogueWindowsTest()
{
    // Closing only schedules the subwindows' deletion; flushing DeferredDelete runs it now, while
    // D and the data module still exist.
    if (mains) {
        mains->MdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    mains.reset();
    D = nullptr;
    data.reset();
}

void CatalogueWindowsTest::openWorkspace()
{
    data->OpenWorkspace(script);
    ASSERT_TRUE(data->Orvo_DataBase_Update.Connected());
}

void CatalogueWindowsTest::showMain()
{
    mains = std::make_unique<TMains>();
    mains->resize(1000, 640);
    mains->show();
    mains->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mains.get()));
}

void CatalogueWindowsTest::clickCell(TOrvoDBGrid *grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    ASSERT_TRUE(cell.isValid()) << row << "," << column;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void CatalogueWindowsTest::clickTitle(TOrvoDBGrid *grid, int column)
{
    QHeaderView *titles = grid->horizontalHeader();
    // Five pixels past the section's start, at half the header height, lands on that title
    // whatever its width or the scroll position.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(titles->sectionViewportPosition(column) + 5, titles->height() / 2));
}

void CatalogueWindowsTest::type(const QString &text)
{
    for (const QChar c : text) {
        // The focus is looked up for each character because a key can move it, such as one that
        // opens a cell editor.
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "nothing has the focus";
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void CatalogueWindowsTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    ASSERT_TRUE(target) << "nothing has the focus";
    QTest::keyClick(target, key, modifiers);
}

QString CatalogueWindowsTest::cellText(TOrvoDBGrid *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

void CatalogueWindowsTest::shot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVO_TEST_SHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace orvo::test
