// The model that shows a dataset in Qt item views.

#include "DbTestSupport.h"

#include "db/DataSetModel.h"
#include "db/Table.h"
#include "ui/Abort.h"
#include "ui/OrvoError.h"

using namespace orvo;
using namespace orvo::db;

namespace {

// Fixture that joins a table to a source and the model to that source, and records every model
// signal in events so that tests can check both which signals fire and their order.
class DataSetModelTest : public test::DbTest {
protected:
    void SetUp() override
    {
        // The two rows get CodAcao 1 and 2, and Ativa is 1 only on the first, so later checks
        // expect Qt::Checked at cell (0, 2).
        file = makeDatabase(QStringLiteral("dados.db"),
                            {QStringLiteral("CREATE TABLE Acoes (CodAcao Integer PRIMARY KEY, Acao Text(20), "
                                            "Ativa YesNo Default 0)"),
                             QStringLiteral("INSERT INTO Acoes VALUES (1, 'Criar', 1), (2, 'Apagar', 0)")});
        addAlias(QStringLiteral("Dados"), file);
        table.SetDatabaseName(QStringLiteral("Dados"));
        table.SetTableName(QStringLiteral("Acoes"));
        // Ordering by CodAcao makes model row 0 'Criar' and row 1 'Apagar', which the index checks
        // rely on.
        table.SetIndexFieldNames(QStringLiteral("CodAcao"));
        source.SetDataSet(&table);
        // The model reaches the table only through the source, so every change the tests see must
        // travel table, then source, then model.
        model.SetDataSource(&source);
        // The lambdas capture the fixture by reference; events is declared before model, so it
        // outlives the model's connections during destruction.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { events << QStringLiteral("inserted"); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { events << QStringLiteral("removed"); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { events << QStringLiteral("reset"); });
        QObject::connect(&model, &DataSetModel::currentRowChanged,
                         [&](int row) { events << QStringLiteral("current %1").arg(row); });
    }

    QStringList events;
    QString file;
    // Members are destroyed in reverse order, so the model goes first, then the source, then the
    // table each of them points at.
    TTable table;
    TDataSource source;
    DataSetModel model;
};

TEST_F(DataSetModelTest, FollowsTheDataSetWithoutBeingTold)
{
    EXPECT_EQ(model.rowCount(), 0);
    // Only the table is opened; the model must pick up the two rows and three columns through the
    // source by itself.
    table.Open();
    EXPECT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Acao"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Apagar"));
    // The YesNo column answers CheckStateRole, so Ativa 1 in row 0 reads as Qt::Checked.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::CheckStateRole).toInt(), Qt::Checked);

    // Cleared here so that only the signals from the navigation and append below are compared.
    events.clear();
    // Trace: Next moves to row 1 ("current 1"), Append adds a row and moves onto it ("inserted",
    // "current 2"), and Cancel drops it and returns ("removed", "current 1").
    table.Next();
    table.Append();
    EXPECT_EQ(model.rowCount(), 3);
    table.Cancel();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(events,
              QStringList({QStringLiteral("current 1"), QStringLiteral("inserted"), QStringLiteral("current 2"),
                           QStringLiteral("removed"), QStringLiteral("current 1")}));

    // This row is written straight to the file, so only Refresh makes the model show a third row.
    run(file, {QStringLiteral("INSERT INTO Acoes VALUES (3, 'Renomear', 0)")});
    table.Refresh();
    EXPECT_EQ(model.rowCount(), 3);
    // First is 'Criar' (CodAcao 1); deleting it leaves 'Apagar' as model row 0.
    table.First();
    table.Delete();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Apagar"));
    // Closing empties the rows and also the columns.
    table.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(DataSetModelTest, EditsGoThroughTheDataSetAndItsEvents)
{
    // Counts BeforePost calls; both accepted setData calls below post, so the count ends at 2.
    int beforePost = 0;
    table.BeforePost = [&](TDataSet &ds) {
        ++beforePost;
        // An Error thrown here, rather than EAbort, is what the model reports through ui.
        if (ds.FieldByName(QStringLiteral("Acao"))->AsString() == QStringLiteral("proibido"))
            throw Error(QStringLiteral("Nome proibido"));
    };
    table.Open();
    EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    // setData edits and posts in one call, leaving dsBrowse with the cursor on the edited row:
    // model row 1 is RecNo 2, since RecNo counts from 1.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("Excluir")));
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.RecNo(), 2);
    // Checked written through CheckStateRole reaches the YesNo column as 1.
    EXPECT_TRUE(model.setData(model.index(1, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rows(file, QStringLiteral("SELECT Acao, Ativa FROM Acoes WHERE CodAcao = 2")),
              QStringList({QStringLiteral("Excluir|1")}));
    EXPECT_EQ(beforePost, 2);

    // A refused edit shows the message and keeps what was typed.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("proibido")));
    // The expected text is the Error's text with a leading blank.
    EXPECT_EQ(ui.lastText(), QStringLiteral(" Nome proibido"));
    // After the refusal the table stays in dsEdit and the cell still shows the typed value until
    // Cancel restores 'Criar'.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("proibido"));
    table.Cancel();
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Criar"));

    // setCurrentRow takes a zero-based row (1 becomes RecNo 2) and returns false for a row past
    // the end, such as 7.
    EXPECT_TRUE(model.setCurrentRow(1));
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_FALSE(model.setCurrentRow(7));
}

} // namespace
