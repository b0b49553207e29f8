// orvo alter as a person runs it: the console lines, the messages on
// standard error and the exit codes.

#include "AlterFixture.h"

#include "support/OrvoCommand.h"

namespace orvo::test {
namespace {

// Tests call prepare() before orvo(), because the script and both target databases must exist on
// disk before the process reads them.
class CmdAlter : public AlterTest {
protected:
    // Puts "alter" before the given arguments, so each case lists only what follows the
    // subcommand; env.root() is passed along with every run.
    OrvoRun orvo(const QStringList &args) { return runOrvo(QStringList{QStringLiteral("alter")} + args, env.root()); }
    void prepare()
    {
        // Two alterations on Clientes, run in prioridade order. Email has no codAcao and is
        // reported as "Criar Campo (6)". Fantasma asks for an index (code 11) on a column neither
        // target has, so it fails wherever it runs.
        makeCatalogue({QStringLiteral("Clientes")},
                      {{.alteracao = "Email", .tamanho = 60, .prioridade = 1},
                       {.alteracao = "Fantasma", .codAcao = 11, .prioridade = 2}});
        // Only a is tied to the alias Empresa that the script names. b is reached only through a
        // company list, so a test can tell which database a run touched.
        a = makeTarget(QStringLiteral("a.db"), {QStringLiteral("Create Table Clientes (Cod  Long)")},
                       QStringLiteral("Empresa"));
        b = makeTarget(QStringLiteral("b.db"), {QStringLiteral("Create Table Clientes (Cod  Long)")});
        // The script's [Information] section names the alias of the database to alter, with CRLF
        // line ends.
        env.writeFile(QStringLiteral("alteracoes.dbu"),
                      "[Information]\r\nAliasName=Empresa\r\nDataBaseUpdate=Orvo.mdb\r\n");
    }
    QString a, b;
};

TEST_F(CmdAlter, RunsOverTheCompaniesAndSaysWhatFailed)
{
    // Loja points at b and Perdida at a file that does not exist. The run goes on past the missing
    // one and alters b, while a, the alias database, stays as it was.
    prepare();
    env.writeFile(QStringLiteral("emp.inf"),
                  "[Loja]\r\nDataBaseDir=" + b.toUtf8() + "\r\n[Perdida]\r\nDataBaseDir=nao.db\r\n");
    const OrvoRun r =
        orvo({QStringLiteral("alteracoes.dbu"), QStringLiteral("--companies"), QStringLiteral("emp.inf")});
    // 3 marks a run that finished with failures. ExitCodes checks 1 for bad input and 2 for bad
    // usage.
    EXPECT_EQ(r.exitCode, 3);
    // Each company gets its own block of tab-separated lines: table, name, action with its code,
    // result. A failed alteration is followed by its error lines, indented further. One summary
    // line closes the run, counting updated databases, passed-over companies, and done and failed
    // alterations.
    EXPECT_EQ(r.out,
              QStringLiteral("company Loja: %1\n"
                             "  Clientes\tEmail\tCriar Campo (6)\tok\n"
                             "  Clientes\tFantasma\tCriar Índice (11)\tFAILED\n"
                             "    Campo Não existe para criar indice Fantasma\n"
                             "    Erro Executando Consulta CREATE INDEX Fantasma ON Clientes(Fantasma)\n"
                             "    O campo Fantasma não existe na tabela Clientes.\n"
                             "summary: 1 database(s) updated, 1 company(ies) passed over; 1 alteration(s) done, "
                             "1 failed\n")
                  .arg(QFileInfo(b).absoluteFilePath()));
    // Standard error shows the missing database as the list gives it, nao.db, while standard
    // output shows b's absolute path. The closing warning counts both the failed alteration and
    // the company that was not updated.
    EXPECT_EQ(r.err,
              QStringLiteral("Erro: Não foi encontrado o banco de dados no caminho  nao.db  na empresa Perdida\n"
                             "Alerta: A atualização terminou com falhas: 1 alteração falhou em 1 empresa; 1 "
                             "empresa não foi atualizada (banco de dados não encontrado). Veja os erros de cada "
                             "alteração.\n"));
    // Email stays in b even though Fantasma failed after it in the same company.
    EXPECT_EQ(columns(b, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
    EXPECT_EQ(columns(a, QStringLiteral("Clientes")), QStringList({"Cod Long"}));
}

TEST_F(CmdAlter, ExitCodes)
{
    prepare();
    // With Fantasma gone no alteration can fail, so the dated run below exits with 0 and the
    // success message.
    exec(catalogue, {QStringLiteral("Delete From Alteracoes Where Alteracao = 'Fantasma'")});
    // The same script without AliasName, to reach the error for a script that names no database.
    env.writeFile(QStringLiteral("semalias.dbu"), "[Information]\r\nDataBaseUpdate=Orvo.mdb\r\n");
    // A null err leaves standard error unchecked, as for the run with no arguments.
    struct {
        QStringList args;
        int code;
        const char *err;
    } const cases[] = {
        {{"alteracoes.dbu", "--from", "2024-05-10"}, 0, "Informação: Atualizacao efetuada com exito\n"},
        {{"nada.dbu"}, 1, "orvo alter: the script nada.dbu does not exist\n"},
        {{"semalias.dbu"}, 1, "orvo alter: the script semalias.dbu names no database ([Information] AliasName)\n"},
        {{"alteracoes.dbu", "--companies", "nada.inf"}, 1, "orvo alter: the company list nada.inf does not exist\n"},
        {{"alteracoes.dbu", "--from", "10/05/2024"},
         2,
         "orvo alter: --from takes a day as YYYY-MM-DD, not 10/05/2024\n"
         "usage: orvo alter SCRIPT.dbu [--companies EMP.INF] "
         "[--from YYYY-MM-DD] [--only-pending]\n"
         "                  [--rehearse | --restore-on-failure] [--report FILE]\n"
         "  --rehearse: run on temporary copies of the databases and report; nothing at the site changes\n"
         "  --restore-on-failure: a company in which an alteration fails is put back to its snapshot\n"
         "  --report FILE: the run's report as HTML, with FILE.json beside it\n"},
        {{}, 2, nullptr},
    };
    // The cases run in order against the same files, and only the first has a script, alias and
    // date that all pass.
    for (const auto &c : cases) {
        const OrvoRun r = orvo(c.args);
        // The joined arguments label whichever case fails.
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString();
        if (c.err) {
            EXPECT_EQ(r.err, QString::fromUtf8(c.err));
        }
    }
    // The one run that went through added the column.
    EXPECT_EQ(columns(a, QStringLiteral("Clientes")), QStringList({"Cod Long", "Email Text(60)"}));
}

} // namespace
} // namespace orvo::test
