#pragma once

#include "db/DbTestSupport.h"

#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Table.h"

#include <QApplication>
#include <QPoint>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace orvo::test {

// A small database of groups and their items, shown in a window:
//   Grupos (CodGrupo, Grupo): 1 "Um", 2 "Dois"
//   Itens (Cod, CodGrupo, Nome Text(40), Valor Double, Ativo YesNo,
//          Peq SmallInt, Situacao Text(10)): 1..3 in group 1, 4 in group 2
// grupos is a table ordered by CodGrupo, itens the live detail query
// "Select *From Itens Where CodGrupo = :CodGrupo" with the calculated field
// NomeC (Nome in capitals) and the lookup field GrupoL (Grupo of CodGrupo).
class GuiDbTest : public DbTest {
protected:
    GuiDbTest();
    ~GuiDbTest() override;

    // Shows the window and gives it the focus.
    void showWindow();
    // Types text into whatever widget has the focus, one key at a time.
    static void type(const QString &text);
    // Saves a picture of a widget into the folder ORVO_TEST_SHOTS names, when
    // it is set, for a person to look at.
    static void shot(QWidget *widget, const QString &name);
    // Presses a key in whatever widget has the focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    QString file;
    db::TTable grupos;
    db::TDataSource dGrupos;
    db::TQuery itens;
    db::TDataSource dItens;
    QWidget window;
    QVBoxLayout *layout = nullptr;
};

} // namespace orvo::test
