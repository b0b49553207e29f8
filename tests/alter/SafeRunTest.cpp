// Snapshots before a company's pass, restore on demand and on failure,
// rehearsals on copies and the run's report.

#include "AlterFixture.h"

#include "alter/SiteSnapshots.h"
#include "support/FileHashes.h"
#include "support/OrvoCommand.h"
#include "support/SqliteShell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/mount.h>

namespace orvo::test {
namespace {

// The whole content of a database as the sqlite3 shell dumps it: schema,
// rows, triggers and views.
QString dump(const QString &path)
{
    // The dump is compared as plain text between states, so two equal dumps mean the same schema,
    // rows, triggers and views. The shell is given up to sixty seconds to finish.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, QStringLiteral(".dump")});
    shell.waitForFinished(60000);
    return QString::fromUtf8(shell.readAllStandardOutput());
}

// A file that cannot be opened is recorded as a non-fatal failure naming the file, and reading
// goes on. Text that is not a JSON object yields an empty QJsonObject, so the lookups that follow
// return undefined values instead of crashing.
QJsonObject readJson(const QString &file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A store's database as the sqlite3 shell writes it: declared types of its
// own, a key, an index, a trigger, a view, dates with a blank.
const char *kStore = R"(CREATE TABLE Clientes (Cod INTEGER PRIMARY KEY, Nome NVARCHAR(40) NOT NULL,
  Saldo NUMERIC(10,2) DEFAULT 0, Desde DATETIME);
CREATE INDEX IFK_Nome ON Clientes (Nome);
CREATE TABLE Log (Quando DATETIME, Texto NVARCHAR(80));
CREATE TRIGGER Registro AFTER INSERT ON Clientes BEGIN INSERT INTO Log VALUES (NEW.Desde, NEW.Nome); END;
CREATE VIEW Devedores AS SELECT Nome FROM Clientes WHERE Saldo < 0;
INSERT INTO Clientes VALUES (1, 'Ana Maria', 10.5, '2021-01-01 00:00:00');
INSERT INTO Clientes VALUES (2, 'João', -3.25, '2021-02-01 10:30:00');
CREATE TABLE OrvoDataBaseUpdate (LastUpdate DATETIME);
)";

// Fixture for runs of the orvo command against two stores, with helpers for the snapshot folder
// and the settings file.
class SafeRun : public AlterTest {
protected:
    OrvoRun orvo(const QStringList &args) { return runOrvo(args, env.root()); }

    // Two stores; the catalogue adds a column to Clientes and, when asked, an
    // index on a column that does not exist.
    void prepare(bool failing)
    {
        // Priority 1 makes Email run before Fantasma in each company. Action code 11 is the one
        // the rehearsal prints as "Criar Índice (11)". Its index is on a Fantasma column that
        // kStore does not have.
        QList<Row> rowList{{.alteracao = "Email", .tamanho = 60, .prioridade = 1}};
        if (failing)
            rowList << Row{.alteracao = "Fantasma", .codAcao = 11, .prioridade = 2};
        makeCatalogue({QStringLiteral("Clientes")}, rowList);
        // The folder names hold a space and, for b, non-ASCII letters, so every run below works on
        // such paths.
        a = env.path(QStringLiteral("Loja Centro/empresa1.db"));
        b = env.path(QStringLiteral("Filial São Paulo/empresa2.db"));
        sqliteShell(a, QString::fromUtf8(kStore));
        sqliteShell(b, QString::fromUtf8(kStore));
        // The .dbu written below names the alias Empresa, which points at a.
        SetAliasPath(QStringLiteral("Empresa"), a, MsAccess);
        env.writeFile(QStringLiteral("alteracoes.dbu"),
                      "[Information]\r\nAliasName=Empresa\r\nDataBaseUpdate=Orvo.mdb\r\n");
        // Centro comes before Filial in emp.inf. The JSON reports list the companies in that
        // order, so empresas[0] is Centro.
        env.writeFile(QStringLiteral("emp.inf"),
                      "[Centro]\r\nDataBaseDir=" + a.toUtf8() + "\r\n[Filial]\r\nDataBaseDir=" + b.toUtf8() + "\r\n");
    }
    // Real runs in these tests leave their snapshots here unless the Pasta setting sends them
    // elsewhere.
    QString snapshotsFolder() const { return env.apDir() + QStringLiteral("/Snapshots"); }
    // The caller passes raw "key=value\n" lines. They are placed under a [Copias] section header.
    void setting(const QByteArray &lines)
    {
        env.writeFile(QStringLiteral("config/orvo-software-update/settings.ini"), "[Copias]\n" + lines);
    }

    QString a, b;
};

TEST_F(SafeRun, SnapshotRestoresExactRowsAndSchemaAndKeepsTheLastOnes)
{
    const QString file = env.path(QStringLiteral("Loja/empresa.db"));
    sqliteShell(file, QString::fromUtf8(kStore));
    const QString before = dump(file);
    // Keeps at most 3 snapshots per database. Trace: first take gives 1, the restore adds a
    // "before" copy for 2, then four more takes leave only the newest 3.
    SiteSnapshots snapshots(env.path(QStringLiteral("copias")), 3);
    // A snapshot file is named after the company, then "--", then the database file name, then
    // "--" and more text.
    const DatabaseSnapshot first = snapshots.take(QStringLiteral("Loja Ção"), file, QStringLiteral("antes"));
    EXPECT_TRUE(QFileInfo(first.arquivo).fileName().startsWith(QStringLiteral("Loja Ção--empresa.db--")));
    EXPECT_EQ(dump(first.arquivo), before);

    sqliteShell(file,
                QStringLiteral("INSERT INTO Clientes VALUES (3, 'Zé', 0, '2022-01-01');"
                               "DROP VIEW Devedores; ALTER TABLE Clientes ADD COLUMN Novo TEXT;"));
    const QString changed = dump(file);
    // With no time given, restore uses the newest snapshot. Here that is the only one, first.
    const DatabaseSnapshot restored = snapshots.restore(file);
    EXPECT_EQ(restored.arquivo, first.arquivo);
    EXPECT_EQ(dump(file), before);
    // The state before the restore was kept: restoring it undoes the restore.
    const QList<DatabaseSnapshot> kept = snapshots.list(file);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.back().motivo, QStringLiteral("antes de restaurar"));
    EXPECT_EQ(dump(kept.back().arquivo), changed);
    // putBack writes a listed snapshot over its database.
    snapshots.putBack(kept.back());
    EXPECT_EQ(dump(file), changed);

    // --at: the newest taken at or before the time; nothing before the first.
    EXPECT_THROW(snapshots.restore(file, first.quando.addSecs(-60)), Error);
    // A time exactly equal to a snapshot's time counts as "at or before".
    EXPECT_EQ(snapshots.restore(file, first.quando).arquivo, first.arquivo);
    EXPECT_EQ(dump(file), before);

    for (int i = 0; i < 4; ++i)
        snapshots.take(QStringLiteral("Loja Ção"), file, QStringLiteral("antes"));
    // list accepts a database path or a company name. The name matches regardless of case,
    // including the accented letter.
    const QList<DatabaseSnapshot> last = snapshots.list(QStringLiteral("loja ção"));
    ASSERT_EQ(last.size(), 3);
    // Pruning deletes the oldest copy's file from disk, not only its entry in the list.
    EXPECT_FALSE(QFileInfo::exists(first.arquivo));
    // Each snapshot is two files, a copy and a description. The Hidden flag counts description
    // files that start with a dot, so 3 snapshots give 6 entries.
    EXPECT_EQ(QDir(snapshots.folder()).entryList(QDir::Files | QDir::Hidden).size(), 6); // copies and descriptions
}

TEST_F(SafeRun, SchemaDifferencesOfEveryKind)
{
    // Pedido and pedido differ only in case, so the comparison must treat them as one table with
    // changed fields, not as a removal plus an addition.
    const QString before = env.path(QStringLiteral("antes.db")), after = env.path(QStringLiteral("depois.db"));
    sqliteShell(before,
                QStringLiteral("CREATE TABLE Pedido (Cod INTEGER PRIMARY KEY, Cliente INT, Obs TEXT);"
                               "CREATE INDEX \"Pedido.ICliente\" ON Pedido (Cliente);"
                               "CREATE TABLE Velha (a TEXT); CREATE TABLE OrvoDataBaseHistory (x);"));
    sqliteShell(after,
                QStringLiteral("CREATE TABLE Cliente (Cod INTEGER PRIMARY KEY);"
                               "CREATE TABLE pedido (Cod INTEGER PRIMARY KEY, Cliente INT NOT NULL "
                               "REFERENCES Cliente (Cod), Valor NUMERIC(10,2));"
                               "CREATE UNIQUE INDEX \"pedido.ICliente\" ON pedido (Cliente);"));
    QStringList found;
    for (const SchemaDifference &d :
         compareSchemas(SchemaDescription::ofFile(before), SchemaDescription::ofFile(after)))
        found << QStringList{d.tabela, kindText(d.kind), d.nome, changeText(d.change), d.antes, d.depois}.join('|');
    // OrvoDataBaseHistory is absent from the expected list, so it is left out of the comparison.
    // The index names lose their "Pedido."/"pedido." prefix. An INTEGER PRIMARY KEY shows up as an
    // index named PrimaryKey, and a foreign key without a name appears as "(sem nome)".
    EXPECT_EQ(found,
              QStringList({"Velha|tabela||removido|a TEXT|", "Cliente|tabela||adicionado||Cod INTEGER",
                           "Cliente|índice|PrimaryKey|adicionado||primary unique (Cod)",
                           "pedido|campo|Cliente|alterado|INT|INT not null", "pedido|campo|Obs|removido|TEXT|",
                           "pedido|campo|Valor|adicionado||NUMERIC(10,2)",
                           "pedido|índice|ICliente|alterado|(Cliente)|unique (Cliente)",
                           "pedido|chave|(sem nome)|adicionado||(Cliente) references Cliente (Cod)"}))
        << found.join('\n').toStdString();
}

TEST_F(SafeRun, RealRunSnapshotsEachCompanyWithWorkOnly)
{
    prepare(false);
    const QString beforeA = dump(a);
    // Both stores lack Email, so the pass has work in each. That gives one snapshot per company,
    // taken before any change.
    OrvoRun r = orvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu"), QStringLiteral("--companies"),
                      QStringLiteral("emp.inf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    SiteSnapshots site(snapshotsFolder(), 5);
    ASSERT_EQ(site.list().size(), 2);
    EXPECT_EQ(site.list(QStringLiteral("Centro")).size(), 1);
    EXPECT_EQ(dump(site.list(QStringLiteral("Centro")).front().arquivo), beforeA);
    // Nothing left to do: no snapshot.
    r = orvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu"), QStringLiteral("--companies"),
              QStringLiteral("emp.inf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The second pass finds Email already present in both stores, so the count stays at 2.
    EXPECT_EQ(site.list().size(), 2);

    // orvo snapshots lists them; orvo restore puts Centro back as it was.
    r = orvo({QStringLiteral("snapshots"), QStringLiteral("Centro")});
    EXPECT_EQ(r.exitCode, 0);
    // Exactly one newline means one line for Centro's single snapshot. Its fields are
    // tab-separated, with the company before the canonical path of the database.
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("\tCentro\t") + QFileInfo(a).canonicalFilePath())) << r.out.toStdString();
    r = orvo({QStringLiteral("restore"), a});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(dump(a), beforeA);
    // restore snapshotted the updated state before writing, so Centro now has 2 snapshots.
    EXPECT_EQ(site.list(QStringLiteral("Centro")).size(), 2);
    // A time before every snapshot exits 1. A value the command does not accept as a time exits 2.
    EXPECT_EQ(orvo({QStringLiteral("restore"), a, QStringLiteral("--at"), QStringLiteral("2001-01-01")}).exitCode, 1);
    EXPECT_EQ(orvo({QStringLiteral("restore"), a, QStringLiteral("--at"), QStringLiteral("ontem")}).exitCode, 2);
}

TEST_F(SafeRun, RestoreOnFailureLeavesTheFailingCompanyAsItWas)
{
    prepare(true);
    // Filial has the column the index wants: only Centro fails.
    sqliteShell(b, QStringLiteral("ALTER TABLE Clientes ADD COLUMN Fantasma TEXT;"));
    const QString beforeA = dump(a);
    QTemporaryDir out;
    const QString report = out.filePath(QStringLiteral("relatorio.html"));
    const OrvoRun r =
        orvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu"), QStringLiteral("--companies"),
              QStringLiteral("emp.inf"), QStringLiteral("--restore-on-failure"), QStringLiteral("--report"), report});
    // Exit code 3 reports that at least one company failed.
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    // Email runs first and was added to Centro before Fantasma failed there. An equal dump
    // therefore shows the restore also undid that earlier, successful step.
    EXPECT_EQ(dump(a), beforeA);
    // Filial keeps both columns: Fantasma from the test, then Email from the run.
    EXPECT_EQ(columns(b, QStringLiteral("Clientes")),
              QStringList({"Cod INTEGER pk1", "Nome NVARCHAR(40) notnull", "Saldo NUMERIC(10,2)", "Desde DATETIME",
                           "Fantasma TEXT", "Email Text(60)"}));
    EXPECT_TRUE(r.out.contains(QStringLiteral("company Centro: falhou e foi restaurada como estava")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("; 1 company(ies) restored\n")));
    // The JSON report is written next to the HTML one, with the same base name.
    const QJsonArray empresas = readJson(out.filePath(QStringLiteral("relatorio.json")))[u"empresas"].toArray();
    ASSERT_EQ(empresas.size(), 2);
    EXPECT_EQ(empresas[0][u"situacao"].toString(), QStringLiteral("restaurada"));
    EXPECT_EQ(empresas[1][u"situacao"].toString(), QStringLiteral("atualizada"));
    EXPECT_TRUE(QFileInfo(report).size() > 0);
}

TEST_F(SafeRun, FullDiskDuringASnapshotStopsThatCompanyBeforeAnythingChanges)
{
    prepare(false);
    // Centro's database is larger than the file system its snapshot goes to.
    sqliteShell(a,
                QStringLiteral("CREATE TABLE Volume (Texto TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                               "SELECT i + 1 FROM n WHERE i < 3000) INSERT INTO Volume SELECT printf('%.200c', 'x') "
                               "FROM n;"));
    const QString small = env.path(QStringLiteral("cheio"));
    QDir().mkpath(small);
    // Mounting needs root, so without it the test is skipped rather than failed.
    if (::mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    // The destructor detaches the mount when the test ends, including when an assertion returns
    // early. MNT_DETACH lets it go even while the mount is busy.
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(path.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{small};
    // Pasta points the snapshot folder at the small file system.
    setting("Pasta=" + small.toUtf8() + "\n");
    const QString beforeA = dump(a);
    // The database file's hash shows its bytes are untouched. This is stricter than an equal dump.
    const QByteArray bytesA = fileHashes(QFileInfo(a).absolutePath())[a];
    const OrvoRun r = orvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu"), QStringLiteral("--companies"),
                            QStringLiteral("emp.inf")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("A empresa Centro não foi atualizada: Não foi possível fazer a cópia de "
                                              "segurança do banco de dados")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("não há espaço livre no disco"))) << r.err.toStdString();
    EXPECT_EQ(fileHashes(QFileInfo(a).absolutePath())[a], bytesA);
    EXPECT_EQ(dump(a), beforeA);
    // Nothing half-written is left where the snapshots go.
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden).size(), 2); // Filial's copy and description
    // Centro's failed snapshot does not stop the pass: Filial is still updated.
    EXPECT_EQ(columns(b, QStringLiteral("Clientes")).last(), QStringLiteral("Email Text(60)"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("; 1 company(ies) not updated (no snapshot)\n"))) << r.out.toStdString();
}

TEST_F(SafeRun, RehearsalReportsAndLeavesEveryFileOfTheSiteAsItWas)
{
    prepare(true);
    // Covers every file under the root, so the rehearsal must not touch the stores, the catalogue
    // or the settings.
    const auto before = fileHashes(env.root());
    QTemporaryDir out;
    const QString report = out.filePath(QStringLiteral("ensaio.html"));
    const OrvoRun r =
        orvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu"), QStringLiteral("--companies"),
              QStringLiteral("emp.inf"), QStringLiteral("--rehearse"), QStringLiteral("--report"), report});
    // Fantasma would fail in both stores, so the rehearsal exits 3 even though nothing is changed.
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_EQ(fileHashes(env.root()), before);
    EXPECT_TRUE(r.out.contains(QStringLiteral("company Centro: ") + QFileInfo(a).absoluteFilePath()))
        << r.out.toStdString();
    // Each alteration is one tab-separated line: table, alteration, action with its code, and the
    // result. The SQL it ran follows, indented and marked with "> ".
    EXPECT_TRUE(r.out.contains(QStringLiteral("  Clientes\tEmail\tCriar Campo (6)\tok\n"
                                              "    > ALTER TABLE Clientes ADD COLUMN Email  Text(60)\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("  Clientes\tFantasma\tCriar Índice (11)\tFAILED\n")));
    // Differences are listed per company between the state before and after the rehearsed pass.
    EXPECT_TRUE(r.out.contains(QStringLiteral("schema differences in Filial:\n"
                                              "  Clientes\tcampo\tEmail\tadicionado\tText(60)\n")))
        << r.out.toStdString();
    // Two companies each give one success (Email) and one failure (Fantasma): 2 done, 2 failed.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("2 alteration(s) done, 2 failed\n")));
    const QJsonObject json = readJson(out.filePath(QStringLiteral("ensaio.json")));
    EXPECT_TRUE(json[u"ensaio"].toBool());
    EXPECT_EQ(json[u"codigoDeSaida"].toInt(), 3);
    const QJsonObject centro = json[u"empresas"][0].toObject();
    EXPECT_EQ(centro[u"banco"].toString(), QFileInfo(a).absoluteFilePath());
    // Index 1 is Fantasma, the second alteration by priority.
    EXPECT_EQ(centro[u"alteracoes"][1][u"alterado"].toBool(), false);
    EXPECT_FALSE(centro[u"alteracoes"][1][u"erros"].toArray().isEmpty());
    // No temporary copy is left behind.
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("orvo-ensaio-*")}, QDir::Dirs).isEmpty());
    // Without the failing alteration the rehearsal exits 0, the real run too.
    exec(catalogue, {QStringLiteral("Delete From Alteracoes Where Alteracao = 'Fantasma'")});
    // Taken after the catalogue was changed, so that change is not counted against the rehearsal.
    const auto again = fileHashes(env.root());
    EXPECT_EQ(orvo({QStringLiteral("alter"), QStringLiteral("alteracoes.dbu"), QStringLiteral("--companies"),
                    QStringLiteral("emp.inf"), QStringLiteral("--rehearse")})
                  .exitCode,
              0);
    EXPECT_EQ(fileHashes(env.root()), again);
}

} // namespace
} // namespace orvo::test
