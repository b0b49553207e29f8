// The files the program needs but never makes itself.

#include "DbTestSupport.h"

#include "db/CatalogueDatabase.h"
#include "dialect/EngineError.h"

#include <QFile>

using namespace orvo;
using namespace orvo::db;

namespace {

using CatalogueDatabaseTest = test::DbTest;

TEST_F(CatalogueDatabaseTest, CatalogueHasItsTablesAndRows)
{
    const QString file = env.root() + QStringLiteral("/Upd_Base/Scripts/Orvo.mdb"); // folders made too
    createCatalogueDatabase(file);
    EXPECT_EQ(rows(file,
                   QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                  "'sqlite%' ORDER BY name")),
              QStringList({QStringLiteral("Acoes"), QStringLiteral("Alteracoes"), QStringLiteral("Projeto"),
                           QStringLiteral("Tabelas"), QStringLiteral("TipoDados")}));
    // The exact code list, gaps included, is part of the expected catalogue.
    EXPECT_EQ(rows(file, QStringLiteral("SELECT CodAcao FROM Acoes ORDER BY CodAcao")).join(QLatin1Char(',')),
              QStringLiteral("1,2,4,5,6,7,8,10,11,12,14,15"));
    // rows returns each row as one string with its columns joined by '|'.
    EXPECT_EQ(rows(file, QStringLiteral("SELECT InternalName, UsesTamanho FROM TipoDados WHERE CodTipoDados = 2")),
              QStringList({QStringLiteral("Text|1")}));
    // Indice is numbered by the database when the program gives none.
    run(file, {QStringLiteral("INSERT INTO Alteracoes (CodTabela) VALUES (1)")});
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT Indice FROM Alteracoes")).toInt(), 1);

    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Creating the catalogue over an existing file throws and leaves every byte unchanged.
    EXPECT_THROW(createCatalogueDatabase(file), EngineError);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
    const QString blocker = env.writeFile(QStringLiteral("arquivo"), "x");
    // Here the parent "folder" is a plain file, so creation throws.
    EXPECT_THROW(createCatalogueDatabase(blocker + QStringLiteral("/c.mdb")), EngineError);
}

TEST_F(CatalogueDatabaseTest, TargetGetsItsUpdateLogOnce)
{
    const QString existing =
        makeDatabase(QStringLiteral("empresa.db"), {QStringLiteral("CREATE TABLE Clientes (Cod Integer)")});
    // It returns true when it adds the log table and false when the table is already there.
    // Clientes is kept either way, as the count of 2 shows.
    EXPECT_TRUE(createTargetDatabase(existing));
    EXPECT_FALSE(createTargetDatabase(existing));
    EXPECT_EQ(scalar(existing,
                     QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                    "('Clientes', 'OrvoDataBaseUpdate')"))
                  .toInt(),
              2);

    const QString fresh = env.path(QStringLiteral("nova.db"));
    // A missing file is created.
    EXPECT_TRUE(createTargetDatabase(fresh));
    EXPECT_TRUE(QFile::exists(fresh));

    const QString garbage = env.writeFile(QStringLiteral("lixo.db"), QByteArray(2048, 'z'));
    // 2048 bytes of 'z' are not a database: the call throws, and the file is left untouched.
    EXPECT_THROW(createTargetDatabase(garbage), EngineError);
    QFile g(garbage);
    g.open(QIODevice::ReadOnly);
    EXPECT_EQ(g.readAll(), QByteArray(2048, 'z'));
}

} // namespace
