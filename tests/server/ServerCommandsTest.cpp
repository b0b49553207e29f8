// The orvo commands that take a database, given a server URI: as a person
// runs them, with the messages and exit codes.

#include "TestServer.h"

#include "support/OrvoCommand.h"
#include "support/TestEnvironment.h"

#include <QFile>

namespace orvo::test {
namespace {

TEST(ServerCommands, DatabaseArgumentsTakeAServerUri)
{
    ORVO_REQUIRE_TEST_SERVER();
    TestEnvironment env;
    const QString uri = newServerDatabase();
    const auto orvo = [&](const QStringList &args) { return runOrvo(args, env.root()); };

    OrvoRun r = orvo({"catalogue", "init-target", uri});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(orvo({"catalogue", "init-target", uri}).out,
              uri + " already has its update log OrvoDataBaseUpdate\n");
    EXPECT_EQ(orvo({"sql", uri, "Create Table Clientes (Cod  Long Not Null, Nome  Text(40), Vip  YesNo)"}).exitCode, 0);
    EXPECT_EQ(orvo({"sql", uri, "Insert Into Clientes (Cod, Nome) Values (1, 'Ana')"}).exitCode, 0);
    r = orvo({"sql", uri, "select cod, NOME, vip from clientes where Nome like 'A*' and Vip = False"});
    EXPECT_EQ(r.out, "Cod\tNome\tVip\n1\tAna\t0\n") << r.err.toStdString();
    r = orvo({"schema", uri});
    EXPECT_EQ(r.out, "table Clientes\n  field Cod Long not null\n  field Nome Text(40)\n  field Vip YesNo not null\n\n"
                     "table OrvoDataBaseUpdate\n  field LastUpdate DateTime\n");
    EXPECT_EQ(orvo({"history", uri}).out, uri + ": no alteration history (no table OrvoDataBaseHistory)\n");

    // An alias of the server kind, without the password anywhere.
    r = orvo({"alias", "set", "Filial", uri});
    EXPECT_EQ(r.out, "Filial\tPOSTGRESQL\t" + uri + "\n") << r.err.toStdString();

    // Refusals: a password in the URI, a database that is not there, a
    // statement the server refuses; nothing is changed.
    QString withPassword = uri;
    withPassword.replace("postgres@", "postgres:segredo@");
    for (const QStringList &args : {QStringList{"sql", withPassword, "Drop Table Clientes"},
                                    QStringList{"alias", "set", "Outra", withPassword}}) {
        r = orvo(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("não pode conter a senha")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("segredo")) << r.err.toStdString();
    }
    QString missing = uri;
    missing.replace("/t_", "/nenhum_");
    r = orvo({"schema", missing});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Não foi possível abrir o banco de dados")) << r.err.toStdString();
    r = orvo({"sql", uri, "ALTER TABLE Clientes DROP COLUMN Faltante"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("O campo Faltante não existe na tabela Clientes.")) << r.err.toStdString();
    EXPECT_EQ(orvo({"sql", uri, "Select Count(*) From Clientes"}).out, "count\n1\n");
    QFile config(env.engineConfig());
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray kept = config.readAll();
    EXPECT_TRUE(kept.contains("POSTGRESQL"));
    EXPECT_FALSE(kept.contains("segredo"));
}

} // namespace
} // namespace orvo::test
