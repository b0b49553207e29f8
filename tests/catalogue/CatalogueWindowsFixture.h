#pragma once

#include "db/DbTestSupport.h"
#include "workspace/ProgramDataModule.h"

#include "app/TMains.h"
#include "workspace/TD.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace orvo {
class TOrvoDBGrid;
}

namespace orvo::test {

// The desktop program's data module and main window over a real catalogue,
// opened through an update script as a person opens one:
//
//   Upd_Base/Scripts/Orvo.mdb, made by createCatalogueDatabase (what
//   "orvo catalogue init" runs), with the tables
//     1 "Clientes": Nome (Indice 339, Text 40), Cidade (Indice 340, Text 30)
//     7 "Produtos": Preco (Indice 12, Número Real)
//   and its own actions and column types;
//   the target empresa.db on the alias "Empresa"; the script s.upd.
class CatalogueWindowsTest : public DbTest {
protected:
    CatalogueWindowsTest();
    ~CatalogueWindowsTest() override;

    // Opens the workspace on the script and shows the main window.
    void openWorkspace();
    void showMain();

    // Clicks a cell of a grid, a title of a grid.
    static void clickCell(TOrvoDBGrid *grid, int row, int column);
    static void clickTitle(TOrvoDBGrid *grid, int column);
    // Types into the widget that has the focus, one key at a time (accented
    // letters included).
    static void type(const QString &text);
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The text a grid shows in a cell.
    static QString cellText(TOrvoDBGrid *grid, int row, int column);
    // Saves a picture of a widget into the folder ORVO_TEST_SHOTS names, when
    // it is set.
    static void shot(QWidget *widget, const QString &name);

    // The rows of a query on the catalogue file, columns joined by "|".
    QStringList stored(const QString &sql) { return rows(catalogue, sql); }

    QString catalogue;
    QString script;
    std::unique_ptr<TD> data;
    std::unique_ptr<TMains> mains;
};

} // namespace orvo::test
