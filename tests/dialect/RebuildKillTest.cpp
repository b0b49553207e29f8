#include "DialectDatabase.h"

#include "dialect/AccessDialect.h"
#include "dialect/EngineError.h"
#include "dialect/TableRebuild.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvo::db;

namespace {

using RebuildKill = orvo::test::DialectDatabase;

// The step at which the child process ends itself.
const char *stopAt = nullptr;

void killAtStop(const char *step)
{
    if (stopAt && std::strcmp(step, stopAt) == 0)
        std::raise(SIGKILL);
}

// Runs the statement in a child process that kills itself right after the
// rebuild step 'step', as a power cut would; returns how the child ended.
int runAndKill(const QString &path, const QString &statement, const char *step)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        {
            stopAt = step;
            setRebuildStepHook(killAtStop);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("child"));
            db.setDatabaseName(path);
            try {
                if (db.open()) {
                    prepareSqliteConnection(db);
                    executeAccessStatement(db, statement);
                    code = 0;
                }
            } catch (const EngineError &) {
                code = 2;
            }
        }
        _exit(code); // reached only when the step never came
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(RebuildKill, KilledMidRebuildLeavesTheDatabaseReadableAndAsItWas)
{
    exec({QStringLiteral("Create Table Clientes (Cod  Long Not Null,\rNome  Text(40))"),
          QStringLiteral("CREATE INDEX Nome ON Clientes(Nome)"),
          QStringLiteral("Create Table Pedidos (Numero  Long Not Null,\rCodCliente  Long)"),
          QStringLiteral("Insert Into Pedidos Values (10, 1)")});
    for (int i = 1; i <= 500; ++i)
        exec(QStringLiteral("Insert Into Clientes Values (%1, 'Cliente %1')").arg(i));
    exec(QStringLiteral("ALTER TABLE Clientes add CONSTRAINT CodPKey PRIMARY KEY (Cod)"));
    const QString before = snapshot(m_db);
    m_db.close();

    const QString statements[] = {
        QStringLiteral(
            " Alter Table Pedidos Add CONSTRAINT PedidosClientes FOREIGN KEY (CodCliente) REFERENCES Clientes(Cod)"),
        QStringLiteral("ALTER TABLE Clientes  DROP CONSTRAINT CodPKey"),
        QStringLiteral("ALTER TABLE Clientes ADD COLUMN Ativo  Long Not Null"),
    };
    for (const QString &statement : statements) {
        for (const char *step : {"created", "copied", "dropped", "renamed", "restored", "checked"}) {
            SCOPED_TRACE(statement.toStdString() + " / " + step);
            const int status = runAndKill(m_path, statement, step);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended with " << status;
            ASSERT_TRUE(QFile::exists(m_path + QStringLiteral("-journal")));

            ASSERT_TRUE(m_db.open());
            prepareSqliteConnection(m_db);
            EXPECT_EQ(query(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
            EXPECT_EQ(snapshot(m_db), before);
            EXPECT_EQ(tableIndexes(m_db, QStringLiteral("Clientes")).size(), 2);
            m_db.close();
        }
    }
    // And without the stop the same statements go through.
    ASSERT_TRUE(m_db.open());
    prepareSqliteConnection(m_db);
    exec({statements[0], statements[2]});
    EXPECT_EQ(query(QStringLiteral("SELECT count(*), sum(Ativo) FROM Clientes")), QStringList{"500|0"});
}

} // namespace
