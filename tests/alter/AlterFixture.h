#pragma once

#include "alter/AlterationRun.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "workspace/TD.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace orvo::test {

// One alteration of the catalogue, as the maker enters it.
struct Row {
    int codTabela = 1;
    QString alteracao = QString();
    int codAcao = 6;
    int tipo = 2; // TipoDados of a new catalogue: 1 Integer, 2 Text(n), 3 Long, 4 Double, 7 YesNo
    int tamanho = 0;
    bool chave = false;
    bool indexado = false;
    bool requerido = false;
    int prioridade = 100;
    QString script = QString();
    QString data = QStringLiteral("2024-05-10T00:00:00");
};

// What the run wrote back to a catalogue row.
struct Outcome {
    QString sql;
    QString erro;
    bool alterado = false;
};

// A data module in a fresh folder set, with a catalogue, target databases on
// aliases, a ".dbu" script and the run, and raw SQLite access to check what
// the run left in the files.
class AlterTest : public ::testing::Test {
protected:
    AlterTest();
    ~AlterTest() override;

    // The catalogue "Orvo.mdb" with the tables (code = position + 1) and
    // the rows; returns the Indice of each row, in order.
    QList<int> makeCatalogue(const QStringList &tables, const QList<Row> &rows);
    // A target database with its update log and the statements run on it
    // (Access dialect); with an alias, the alias points at it.
    QString makeTarget(const QString &name, const QStringList &statements, const QString &alias = QString());
    // Opens the workspace of a ".dbu" script on the alias and the catalogue.
    void openScript(const QString &alias = QStringLiteral("Empresa"));
    // openScript, then makes the run as the window does (prepare,
    // refresh).
    void openWorkspace(const QString &alias = QStringLiteral("Empresa"));
    // Runs the alterations (run).
    void runAll();

    Outcome outcome(int indice);
    // Through a connection of their own, values joined by "|".
    QStringList rows(const QString &file, const QString &sql);
    void exec(const QString &file, const QStringList &statements);
    // "name type [notnull] [pk]" per column, through PRAGMA table_info.
    QStringList columns(const QString &file, const QString &table);

    TestEnvironment env;
    ScriptedUserInterface dialogs;
    ScopedUi installed{dialogs};
    std::unique_ptr<TD> data;
    std::unique_ptr<AlterationRun> run;
    QString catalogue;
};

} // namespace orvo::test
