// Alterations on databases other programs made (the sqlite3 shell: declared
// types NVARCHAR, NUMERIC(10,2), DATETIME, its own keys, indexes, triggers
// and views, dates with a blank): each alteration all or nothing, "ok" only
// when the change is in effect, a second run that does nothing twice, a
// failure retried where it failed, a killed run that leaves the table as it
// was, and one run at a time per site.

#include "AlterFixture.h"

#include "alter/AlterationHistory.h"
#include "dialect/SqliteFile.h"
#include "platform/SiteLock.h"
#include "support/OrvoCommand.h"
#include "support/SqliteShell.h"

#include <QSqlQuery>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvo::test {
namespace {

const char *const kLoja = R"(
CREATE TABLE Customer (CustomerId INTEGER NOT NULL, FirstName NVARCHAR(40) NOT NULL, Company NVARCHAR(80),
  Email NVARCHAR(60) NOT NULL, SupportRepId INTEGER, CONSTRAINT PK_Customer PRIMARY KEY (CustomerId));
CREATE INDEX IFK_CustomerSupportRepId ON Customer (SupportRepId);
CREATE TABLE Track (TrackId INTEGER NOT NULL, Name NVARCHAR(200) NOT NULL, Milliseconds INTEGER NOT NULL,
  UnitPrice NUMERIC(10,2) NOT NULL, Rating INTEGER, CONSTRAINT PK_Track PRIMARY KEY (TrackId));
CREATE TABLE Invoice (InvoiceId INTEGER NOT NULL, CustomerId INTEGER NOT NULL, InvoiceDate DATETIME NOT NULL,
  Total NUMERIC(10,2) NOT NULL, CONSTRAINT PK_Invoice PRIMARY KEY (InvoiceId),
  FOREIGN KEY (CustomerId) REFERENCES Customer (CustomerId) ON DELETE NO ACTION ON UPDATE NO ACTION);
CREATE INDEX IFK_InvoiceCustomerId ON Invoice (CustomerId);
CREATE TABLE Audit (What NVARCHAR(80));
CREATE TRIGGER CustomerAudit AFTER UPDATE ON Customer BEGIN INSERT INTO Audit VALUES ('customer ' || NEW.CustomerId); END;
CREATE VIEW CustomerMail AS SELECT FirstName, Email FROM Customer;
CREATE TABLE OrvoDataBaseUpdate (LastUpdate DATETIME);
INSERT INTO Customer VALUES (1, 'Luís', 'Embraer', 'luis@embraer.com.br', 3), (2, 'Leonie', NULL, 'leonie@x.de', 5),
  (3, 'François', NULL, 'ftremblay@gmail.com', 3);
INSERT INTO Track VALUES (1, 'For Those About To Rock', 343719, 0.99, 5), (2, 'Balls to the Wall', 342562, 0.99, NULL);
INSERT INTO Invoice VALUES (1, 2, '2021-01-01 00:00:00', 1.98), (2, 1, '2021-01-02 00:00:00', 3.96),
  (3, 3, '2021-02-01 00:00:00', 5.94);
)";

class AtomicRun : public AlterTest {
protected:
    QString loja(const QString &name, const QString &alias = QString())
    {
        const QString file = env.path(name);
        sqliteShell(file, QString::fromUtf8(kLoja));
        if (!alias.isEmpty())
            SetAliasPath(alias, file, MsAccess);
        return file;
    }
    // Everything a table is: its schema (table, indexes, triggers) and rows.
    QStringList table(const QString &file, const QString &name)
    {
        return rows(file,
                    QStringLiteral("Select type, name, sql From sqlite_master Where tbl_name = '%1' Order By name")
                        .arg(name))
            + rows(file, QStringLiteral("Select * From %1 Order By 1").arg(name));
    }
    void companies(const QByteArray &text)
    {
        data->CompanyList = std::make_unique<IniFile>(env.writeFile(QStringLiteral("Base/Conf/Emp.Inf"), text));
    }
    QStringList history(const QString &file)
    {
        return rows(
            file, QStringLiteral("Select Indice, Alterado, Tabela, Alteracao From OrvoDataBaseHistory Order By rowid"));
    }
};

TEST_F(AtomicRun, FailingAlterationsLeaveTheTableAsItWasAndSayWhy)
{
    const QString file = loja(QStringLiteral("loja.db"), QStringLiteral("Empresa"));
    const QStringList customer = table(file, QStringLiteral("Customer"));
    const QStringList track = table(file, QStringLiteral("Track"));
    const QString naoMuda = QStringLiteral("; nada foi alterado\r");
    const QString reservado = QStringLiteral(
        "O campo TmpNewField é usado pela atualização para guardar os valores de um campo durante a alteração; ele "
        "não pode ser alterado, nem ser o novo nome de um campo\r");
    struct Case {
        Row row;
        QString erro; // empty: only checked to be failed
    };
    const QList<Case> cases = {
        // Not Null over a column holding Nulls: refused before anything.
        {{.alteracao = "Company", .codAcao = 4, .tamanho = 80, .requerido = true},
         "O campo Company da tabela Customer tem 2 registro(s) sem valor e não pode passar a Not Null" + naoMuda},
        // New names that are no names.
        {{.alteracao = "FirstName/a b", .codAcao = 8, .tamanho = 40},
         "O novo nome \"a b\" não serve para um campo: tem o caractere \" \", que não é letra, algarismo nem \"_\""
             + naoMuda},
        {{.alteracao = "FirstName/1abc", .codAcao = 8, .tamanho = 40},
         "O novo nome \"1abc\" não serve para um campo: deve começar por uma letra" + naoMuda},
        {{.alteracao = "FirstName/select", .codAcao = 8, .tamanho = 40},
         "O novo nome \"select\" não serve para um campo: é uma palavra reservada do SQL" + naoMuda},
        {{.alteracao = "FirstName/TmpNewField", .codAcao = 8, .tamanho = 40}, reservado},
        {{.alteracao = "TmpNewField", .codAcao = 4, .tamanho = 40}, reservado},
        // The drop of Email is refused (the view CustomerMail reads it)
        // after TmpNewField was added and filled: all of it is undone.
        {{.alteracao = "Email", .codAcao = 4, .tamanho = 80}, ""},
        {{.alteracao = "Email/Mail", .codAcao = 8, .tamanho = 60}, ""},
        // An added column whose key is refused (the table has one): the
        // column goes too.
        {{.alteracao = "Codigo", .tipo = 3, .chave = true}, ""},
        // A column there with another type is no success.
        {{.codTabela = 2, .alteracao = "Rating", .tipo = 4},
         "Campo Rating já existe na tabela Track com o tipo INTEGER; o catálogo pede Double\r"},
        // The same type under other words is.
        {{.codTabela = 2, .alteracao = "Name", .tamanho = 200}, ""},
    };
    QList<Row> rowList;
    for (int i = 0; i < cases.size(); ++i) {
        rowList << cases[i].row;
        rowList.last().prioridade = i + 1;
    }
    const QList<int> indice = makeCatalogue({QStringLiteral("Customer"), QStringLiteral("Track")}, rowList);
    openWorkspace();
    runAll();
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].row.alteracao.toStdString());
        const Outcome o = outcome(indice[i]);
        const bool last = i == cases.size() - 1;
        EXPECT_EQ(o.alterado, last);
        if (!cases[i].erro.isEmpty()) {
            EXPECT_EQ(o.erro, cases[i].erro);
            EXPECT_EQ(o.sql, QString());
        }
    }
    // The reasons SQLite and the layer give follow the failed statements.
    EXPECT_TRUE(outcome(indice[6]).erro.contains(
        QStringLiteral("Erro Executando Consulta ALTER TABLE Customer DROP COLUMN Email\rerror in view CustomerMail")));
    EXPECT_TRUE(
        outcome(indice[8]).erro.contains(QStringLiteral("A tabela Customer já tem a chave primária PK_Customer.\r")));
    EXPECT_EQ(table(file, QStringLiteral("Customer")), customer);
    EXPECT_EQ(table(file, QStringLiteral("Track")), track);
    EXPECT_EQ(dialogs.texts(),
              QStringList({"A atualização terminou com falhas: 10 alterações falharam em 1 empresa. "
                           "Veja os erros de cada alteração."}));
}

TEST_F(AtomicRun, SuccessfulAlterationsKeepWhatTheOtherProgramMade)
{
    const QString file = loja(QStringLiteral("loja.db"), QStringLiteral("Empresa"));
    const QList<int> indice = makeCatalogue(
        {QStringLiteral("Customer"), QStringLiteral("Invoice")},
        {{.alteracao = "Vip", .tipo = 7, .prioridade = 1},
         {.alteracao = "Company/Empresa", .codAcao = 8, .tamanho = 80, .prioridade = 2},
         {.codTabela = 2, .alteracao = "Total", .codAcao = 4, .tipo = 4, .prioridade = 3},
         {.codAcao = 5,
          .prioridade = 4,
          .script = "Update Customer Set Vip = True Where CustomerId In (Select CustomerId From Invoice Where "
                    "InvoiceDate >= #1/1/2021# And InvoiceDate < #2/1/2021#)"}});
    openWorkspace();
    runAll();
    for (int i : indice)
        EXPECT_TRUE(outcome(i).alterado) << outcome(i).erro.toStdString();
    EXPECT_EQ(rows(file, QStringLiteral("Select CustomerId, FirstName, Empresa, Vip From Customer Order By 1")),
              QStringList({"1|Luís|Embraer|1", "2|Leonie||1", "3|François||0"}));
    EXPECT_EQ(rows(file, QStringLiteral("Select Total, typeof(Total) From Invoice Order By 1")),
              QStringList({"1.98|real", "3.96|real", "5.94|real"}));
    // Its trigger, view, key and indexes are still there and work.
    EXPECT_EQ(rows(file,
                   QStringLiteral("Select name From sqlite_master Where type In ('index', 'trigger', 'view') "
                                  "And sql Is Not Null Order By name")),
              QStringList({"CustomerAudit", "CustomerMail", "IFK_CustomerSupportRepId", "IFK_InvoiceCustomerId"}));
    // The trigger saw every update of Customer: the rename's two copies of
    // three rows and the script's two.
    EXPECT_EQ(rows(file, QStringLiteral("Select count(*) From Audit")), QStringList({"8"}));
    EXPECT_EQ(rows(file, QStringLiteral("Select \"table\", \"from\" From pragma_foreign_key_list('Invoice')")),
              QStringList({"Customer|CustomerId"}));
    EXPECT_EQ(
        history(file),
        QStringList({QString::number(indice[0]) + "|1|Customer|Vip",
                     QString::number(indice[1]) + "|1|Customer|Company/Empresa",
                     QString::number(indice[2]) + "|1|Invoice|Total", QString::number(indice[3]) + "|1|Customer|"}));
    EXPECT_EQ(dialogs.texts(), QStringList({" Atualizacao efetuada com exito"}));
}

// The same package twice: nothing is done twice. An alteration that failed in
// one company is tried again there, and only there, also once later
// alterations moved the update log's date past it.
TEST_F(AtomicRun, SecondRunDoesNothingTwiceAndRetriesWhereItFailed)
{
    const QString a = loja(QStringLiteral("a.db"), QStringLiteral("Empresa"));
    const QString b = loja(QStringLiteral("b.db"));
    exec(b, {QStringLiteral("Drop Table Audit")});
    makeCatalogue({QStringLiteral("Customer"), QStringLiteral("Audit")},
                  {{.codTabela = 2,
                    .alteracao = "Quando",
                    .tipo = 2,
                    .tamanho = 20,
                    .prioridade = 1,
                    .data = "2024-05-01T00:00:00"},
                   {.alteracao = "Vip", .tipo = 7, .prioridade = 2, .data = "2024-05-10T00:00:00"},
                   {.codAcao = 12,
                    .prioridade = 3,
                    .script = "(CustomerId, FirstName, Email) [9, 'Nova', 'n@x']",
                    .data = "2024-05-10T00:00:00"}});
    openWorkspace();
    const QByteArray list = "[A]\r\nDataBaseDir=" + a.toUtf8() + "\r\n[B]\r\nDataBaseDir=" + b.toUtf8() + "\r\n";
    QStringList done;
    run->OnAlteracao = [&](const AlteracaoResultado &r) {
        done << r.empresa + ' ' + r.alteracao + (r.alterado ? " ok" : " FAILED");
    };
    const auto pass = [&] {
        done.clear();
        companies(list);
        runAll();
        return done;
    };
    EXPECT_EQ(pass(), QStringList({"A Quando ok", "A Vip ok", "A  ok", "B Quando FAILED", "B Vip ok", "B  ok"}));
    EXPECT_EQ(rows(b, QStringLiteral("Select LastUpdate From OrvoDataBaseUpdate")),
              QStringList({"2024-05-10 00:00:00"}));
    // Again: only the failure, only in B, though the log lists from 10 May.
    EXPECT_EQ(pass(), QStringList({"B Quando FAILED"}));
    EXPECT_EQ(rows(a, QStringLiteral("Select count(*) From Customer Where CustomerId = 9")), QStringList({"1"}));
    exec(b, {QStringLiteral("Create Table Audit (What  Text(80))")});
    EXPECT_EQ(pass(), QStringList({"B Quando ok"}));
    EXPECT_EQ(pass(), QStringList());
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral(" Atualizacao efetuada com exito"));
    EXPECT_EQ(rows(b, QStringLiteral("Select Alterado, Alteracao From OrvoDataBaseHistory Order By rowid")),
              QStringList({"0|Quando", "1|Vip", "1|", "0|Quando", "1|Quando"}));

    // orvo history prints it.
    const OrvoRun printed = runOrvo({QStringLiteral("history"), b});
    EXPECT_EQ(printed.exitCode, 0);
    const QStringList lines = printed.out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tOrvo.mdb\t1\tAudit\tQuando\t6\tFAILED"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("  ALTER TABLE Audit ADD COLUMN Quando  Text(20)"));
    EXPECT_EQ(lines[2], QStringLiteral("  ! Erro Executando Consulta ALTER TABLE Audit ADD COLUMN Quando  Text(20)"));
    EXPECT_EQ(lines[3], QStringLiteral("  ! A tabela Audit não existe."));
}

// A process killed in the middle of a retype (inside its table rebuild)
// leaves the table as it was, with no TmpNewField; the next run does it.
TEST_F(AtomicRun, KilledRetypeLeavesTheTableAsItWasAndTheRerunFinishesIt)
{
    const QString file = loja(QStringLiteral("loja.db"), QStringLiteral("Empresa"));
    const QStringList track = table(file, QStringLiteral("Track"));
    makeCatalogue({QStringLiteral("Track")},
                  {{.alteracao = "Milliseconds", .codAcao = 4, .tipo = 2, .tamanho = 10, .requerido = true}});
    env.writeFile(QStringLiteral("alteracoes.dbu"),
                  "[Information]\r\nAliasName=Empresa\r\nDataBaseUpdate=Orvo.mdb\r\n");

    qputenv("ORVO_TEST_STOP_REBUILD_AT", "copied");
    const OrvoRun killed = runOrvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu")}, env.root(),
                                   QStringLiteral(ORVO_CLI_REBUILD_STOP));
    EXPECT_EQ(killed.exitCode, -1);
    EXPECT_EQ(table(file, QStringLiteral("Track")), track);
    EXPECT_TRUE(history(file).isEmpty());

    // The program itself knows no such stop.
    const OrvoRun rerun = runOrvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu")}, env.root());
    qunsetenv("ORVO_TEST_STOP_REBUILD_AT");
    EXPECT_EQ(rerun.exitCode, 0) << rerun.out.toStdString() << rerun.err.toStdString();
    EXPECT_EQ(rows(file,
                   QStringLiteral("Select type, \"notnull\" From pragma_table_info('Track') Where name = "
                                  "'Milliseconds'")),
              QStringList({"Text(10)|1"}));
    EXPECT_EQ(rows(file, QStringLiteral("Select TrackId, Milliseconds, typeof(Milliseconds) From Track Order By 1")),
              QStringList({"1|343719|text", "2|342562|text"}));
    EXPECT_EQ(rows(file, QStringLiteral("Select count(*) From pragma_table_info('Track') Where name = 'TmpNewField'")),
              QStringList({"0"}));
}

// While a run holds the site, another one is refused at once; a run whose
// database another program keeps locked waits, then stops with the reason.
TEST_F(AtomicRun, OneRunAtATimeAndLockedDatabasesSayWhy)
{
    const QString file = loja(QStringLiteral("loja.db"), QStringLiteral("Empresa"));
    makeCatalogue({QStringLiteral("Customer")}, {{.alteracao = "Vip", .tipo = 7}});
    env.writeFile(QStringLiteral("alteracoes.dbu"),
                  "[Information]\r\nAliasName=Empresa\r\nDataBaseUpdate=Orvo.mdb\r\n");
    {
        // Another process's lock, as flock keeps it.
        const QByteArray lockFile = QFile::encodeName(SiteLock::fileOf(env.apDir()));
        const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::write(fd, "4242\n", 5), 5);
        const OrvoRun refused = runOrvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu")}, env.root());
        ::close(fd);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err,
                  QStringLiteral("orvo alter: Já há uma atualização em andamento neste local, no processo 4242 "
                                 "(%1). Aguarde o término dela e tente novamente.\n")
                      .arg(QString::fromLocal8Bit(lockFile)));
    }
    EXPECT_EQ(rows(file, QStringLiteral("Select count(*) From pragma_table_info('Customer') Where name = 'Vip'")),
              QStringList({"0"}));

    db::SqliteFile other(file, db::SqliteFile::ReadWrite);
    QSqlQuery hold(other.db());
    ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
    const OrvoRun locked = runOrvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu")}, env.root());
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(locked.err, QStringLiteral("orvo alter: Banco de dados %1: database is locked\n").arg(file));
    ASSERT_TRUE(hold.exec(QStringLiteral("ROLLBACK")));
}

} // namespace
} // namespace orvo::test
