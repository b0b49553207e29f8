// Pointing aliases at files: the alias editor, SetAliasPath, SetTableIndex,
// the check of the Access driver registration.

#include "DbTestSupport.h"

#include "db/EngineConfig.h"
#include "db/OrvoAliasEditor.h"
#include "db/Session.h"
#include "db/Table.h"
#include "dialect/EngineError.h"
#include "platform/IniFile.h"
#include "ui/Abort.h"

#include <QFile>

#include <sys/stat.h>

using namespace orvo;
using namespace orvo::db;

namespace {

// Each test starts with the termination request cleared and two databases under the test root: a
// catalogue with a two-row Tabelas table, and outro.mdb holding only table T.
class AliasEditorTest : public test::DbTest {
protected:
    void SetUp() override
    {
        // The driver check can set this shared request, as AccessDriverRegistration shows, so it
        // is reset before each test rather than carried over.
        clearTerminationRequest();
        // The names sort in the opposite order to the codes: ordering by Tabela puts 'A' (code 2)
        // first, and ordering by CodTabela puts 'b' (code 1) first, which
        // SetTableIndexReordersOnlyWhenTheOrderDiffers relies on.
        catalogue = makeDatabase(QStringLiteral("Upd_Base/Scripts/Orvo.mdb"),
                                 {QStringLiteral("CREATE TABLE Tabelas (CodTabela Integer PRIMARY KEY, "
                                                 "Tabela Text(40))"),
                                  QStringLiteral("INSERT INTO Tabelas VALUES (1, 'b'), (2, 'A')")});
        other = makeDatabase(QStringLiteral("outro.mdb"), {QStringLiteral("CREATE TABLE T (a Integer)")});
    }

    // Reads the key straight from the configuration file on disk, without the editor, so each
    // check sees what was actually written.
    QString aliasParam(const QString &alias, const QString &key)
    {
        return IniFile(env.engineConfig()).ReadString(alias, key);
    }

    // Returns 0 when stat fails. An unchanged inode shows that the file was neither deleted nor
    // replaced by a newly created file.
    quint64 configInode()
    {
        struct stat st;
        return ::stat(QFile::encodeName(env.engineConfig()).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
    }

    QString catalogue;
    QString other;
};

TEST_F(AliasEditorTest, SetAliasPathCreatesRepointsAndLeavesAGoodAliasAlone)
{
    // The first call creates the alias, and no dialog may appear.
    SetAliasPath(QStringLiteral("Orvo_DataBase_Update"), catalogue, MsAccess);
    EXPECT_TRUE(ui.dialogs.empty());
    // Exactly the driver and the one path parameter.
    EXPECT_EQ(IniFile(env.engineConfig()).ReadSection(QStringLiteral("Orvo_DataBase_Update")),
              QStringList({QStringLiteral("TYPE"), QStringLiteral("DATABASE NAME")}));
    EXPECT_EQ(aliasParam(QStringLiteral("Orvo_DataBase_Update"), QStringLiteral("DATABASE NAME")), catalogue);

    // Already right: neither deleted nor written again.
    const quint64 inode = configInode();
    SetAliasPath(QStringLiteral("Orvo_DataBase_Update"), catalogue, MsAccess);
    // If the alias had been dropped and rewritten into a new file, the inode would differ.
    EXPECT_EQ(configInode(), inode);

    // Another path, also one differing only in letter case: replaced.
    SetAliasPath(QStringLiteral("Orvo_DataBase_Update"), other, MsAccess);
    EXPECT_EQ(aliasParam(QStringLiteral("Orvo_DataBase_Update"), QStringLiteral("DATABASE NAME")), other);
    // A real copy is needed so the path exists and passes the Access file check while differing
    // from the previous path only in letter case.
    const QString upper = env.path(QStringLiteral("OUTRO.mdb"));
    QFile::copy(other, upper);
    // The path must still be replaced, so the comparison with the stored path is case-sensitive.
    SetAliasPath(QStringLiteral("Orvo_DataBase_Update"), upper, MsAccess);
    EXPECT_EQ(aliasParam(QStringLiteral("Orvo_DataBase_Update"), QStringLiteral("DATABASE NAME")), upper);

    // The alias opens on the file it points at.
    TTable t;
    t.SetDatabaseName(QStringLiteral("Orvo_DataBase_Update"));
    t.SetTableName(QStringLiteral("T"));
    // Only outro.mdb and its copy have table T, so the open succeeds only if the alias reaches the
    // re-pointed file and not the catalogue.
    EXPECT_NO_THROW(t.Open());
}

TEST_F(AliasEditorTest, SetAliasPathRefusesAMissingFileWithTheNetworkMessage)
{
    SetAliasPath(QStringLiteral("Orvo_DataBase_Update"), catalogue, MsAccess);
    // The path is a folder ending in a slash, not a file. An MsAccess alias refuses it with an
    // error dialog and then EAbort.
    const QString missing = env.path(QStringLiteral("Upd_Base/Scripts/"));
    EXPECT_THROW(SetAliasPath(QStringLiteral("Orvo_DataBase_Update"), missing, MsAccess), EAbort);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].dialog.kind, DialogKind::Error);
    // The message starts with a space and uses \r as its line breaks.
    EXPECT_EQ(ui.lastText(),
              QStringLiteral(" O caminho ou Conexão de Rede \"") + missing
                  + QStringLiteral("\" não esta disponível\rCaso seu computador estiver conectado em uma rede "
                                   "verifique se o computador principal esta ligado\rCaso esteja ligado verifique se "
                                   "ha uma unidade de rede mapeada corretamente em seu computador\rcaso seu "
                                   "computador não estiver conectado a uma rede verifique se o caminho do arquivo "
                                   "existe"));
    // A refused call leaves the previous path in place.
    EXPECT_EQ(aliasParam(QStringLiteral("Orvo_DataBase_Update"), QStringLiteral("DATABASE NAME")), catalogue);

    // Other kinds are not checked for a file.
    SetAliasPath(QStringLiteral("Paradox"), env.path(QStringLiteral("pasta")), STANDARD);
    EXPECT_EQ(aliasParam(QStringLiteral("Paradox"), QStringLiteral("PATH")), env.path(QStringLiteral("pasta")));
    TOrvoAliasEditor editor;
    editor.SetDefaultAlias(QStringLiteral("Paradox"));
    // AliasPointsTo compares against the stored path even though that folder does not exist.
    EXPECT_TRUE(editor.AliasPointsTo(env.path(QStringLiteral("pasta"))));
}

TEST_F(AliasEditorTest, ARepointedAliasLeavesNoCopyOfItsOldSelfBehind)
{
    // A configuration edited by hand can hold an alias twice, under other
    // capitals. Re-pointing it must reach the new file, never the old copy.
    env.writeFile(QStringLiteral("config/orvo-software-update/engine.ini"),
                  "[DRIVERS\\MSACCESS\\Init]\nDll32=IDDA3532.DLL\n"
                  "[Empresa]\nTYPE=MSACCESS\nDATABASE NAME="
                      + catalogue.toUtf8()
                      + "\n"
                        "[Outro]\nTYPE=MSACCESS\nDATABASE NAME=x\n"
                        "[EMPRESA]\nTYPE=MSACCESS\nDATABASE NAME="
                      + catalogue.toUtf8() + "\n");
    TOrvoAliasEditor editor;
    editor.SetDriveType(MsAccess);
    editor.SetDefaultAlias(QStringLiteral("Empresa"));
    // DropStaleAlias followed by EnsureAlias re-points the alias. The expected section list shows
    // both capitalisations removed and a single Empresa appended after Outro, not edited in place.
    editor.DropStaleAlias(other);
    editor.EnsureAlias(other);
    EXPECT_TRUE(editor.AliasPointsTo(other));
    EXPECT_EQ(
        IniFile(env.engineConfig()).ReadSections(),
        QStringList({QStringLiteral("DRIVERS\\MSACCESS\\Init"), QStringLiteral("Outro"), QStringLiteral("Empresa")}));
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(AliasEditorTest, EditorOperationsAndTheirParameters)
{
    TOrvoAliasEditor editor;
    // A new editor starts on the PARADOX driver.
    EXPECT_EQ(editor.DriverName(), QStringLiteral("PARADOX"));
    editor.SetDriveType(INTRBASE);
    editor.SetDefaultAlias(QStringLiteral("Servidor"));
    // These parameters are set before EnsureAlias. The expected list below puts the path first as
    // SERVER NAME, then these in the given order, with the empty LANGDRIVER value kept.
    editor.SetParams({QStringLiteral("USER NAME=sysdba"), QStringLiteral("LANGDRIVER=")});
    EXPECT_FALSE(editor.AliasExists());
    // A server-style string is accepted here even though no such file exists.
    editor.EnsureAlias(QStringLiteral("srv:/dados/base.gdb"));
    EXPECT_EQ(editor.DefaultPath(), QStringLiteral("srv:/dados/base.gdb"));
    QStringList params;
    editor.GetAliasParams(QStringLiteral("Servidor"), params);
    EXPECT_EQ(params,
              QStringList({QStringLiteral("SERVER NAME=srv:/dados/base.gdb"), QStringLiteral("USER NAME=sysdba"),
                           QStringLiteral("LANGDRIVER=")}));
    EXPECT_EQ(editor.GetAliasDriver(QStringLiteral("Servidor")), QStringLiteral("INTRBASE"));
    // EnsureAlias leaves an existing alias whatever its path.
    editor.EnsureAlias(QStringLiteral("outro"));
    EXPECT_EQ(editor.GetAliasPath(), QStringLiteral("srv:/dados/base.gdb"));
    // A kind this build cannot open says so when opened.
    TTable t;
    t.SetDatabaseName(QStringLiteral("Servidor"));
    t.SetTableName(QStringLiteral("T"));
    // try/catch is used instead of EXPECT_THROW so the message can be checked for the driver name.
    try {
        t.Open();
        ADD_FAILURE();
    } catch (const EngineError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("INTRBASE")));
    }

    // An alias of a driver the editor does not know has no path: replaced.
    Session().AddAlias(QStringLiteral("Estranho"), QStringLiteral("DB2"), {QStringLiteral("DATABASE NAME=x")});
    editor.SetDefaultAlias(QStringLiteral("Estranho"));
    editor.SetDriveType(STANDARD);
    EXPECT_EQ(editor.GetAliasPath(), QString());
    editor.DropStaleAlias(QStringLiteral("x"));
    EXPECT_FALSE(editor.AliasExists());

    // The default session's mode is the component's only while it works.
    Session().SetConfigMode(cfmVirtual);
    editor.SetDefaultAlias(QStringLiteral("Servidor"));
    editor.SetDriveType(INTRBASE);
    EXPECT_TRUE(editor.AliasExists());
    EXPECT_EQ(Session().ConfigMode(), cfmVirtual);
    Session().SetConfigMode(cfmPersistent);
}

TEST_F(AliasEditorTest, OdbcSourcesGoToTheUsersOdbcFile)
{
    TOrvoAliasEditor editor;
    editor.SetDriveType(MsAccessOdbc);
    editor.SetDefaultAlias(QStringLiteral("Loja"));
    EXPECT_FALSE(editor.AliasExists());
    // Before the source exists, the path reads as the literal string "NULL", not as an empty
    // string.
    EXPECT_EQ(editor.GetAliasPath(), QStringLiteral("NULL"));
    editor.DropStaleAlias(catalogue);
    editor.EnsureAlias(catalogue);
    EXPECT_TRUE(editor.AliasPointsTo(catalogue));
    // MsAccessOdbc sources are written to the user's ODBC ini file, not the engine configuration.
    IniFile odbc(odbcIniFileName());
    EXPECT_EQ(odbc.ReadString(QStringLiteral("ODBC Data Sources"), QStringLiteral("Loja")),
              QStringLiteral("Driver para o Microsoft Access (*.mdb)"));
    EXPECT_EQ(odbc.ReadString(QStringLiteral("Loja"), QStringLiteral("DriverId")), QStringLiteral("25"));
    EXPECT_EQ(odbc.ReadString(QStringLiteral("Loja"), QStringLiteral("FIL")), QStringLiteral("MS Access"));
    EXPECT_TRUE(
        odbc.ReadString(QStringLiteral("Loja"), QStringLiteral("Driver")).endsWith(QStringLiteral("/odbcjt32.dll")));
    EXPECT_EQ(odbc.ReadString(QStringLiteral("Loja\\Engines\\Jet"), QStringLiteral("Threads")), QStringLiteral("3"));

    // DeleteAlias removes the source's section and its Jet subsection but keeps its entry under
    // ODBC Data Sources. AliasExists still reports false.
    editor.DeleteAlias(QStringLiteral("Loja"));
    // The IniFile was read before the deletion, so it must reload to see the change.
    odbc.reload();
    EXPECT_FALSE(odbc.SectionExists(QStringLiteral("Loja")));
    EXPECT_FALSE(odbc.SectionExists(QStringLiteral("Loja\\Engines\\Jet")));
    EXPECT_TRUE(odbc.ValueExists(QStringLiteral("ODBC Data Sources"), QStringLiteral("Loja")));
    EXPECT_FALSE(editor.AliasExists());
}

TEST_F(AliasEditorTest, AccessDriverRegistration)
{
    const QString title = QStringLiteral("Orvo Software Update");
    const QString first =
        QStringLiteral("Ha um erro grave na configuração de seu sistema recomenda-se reinstalar o ") + title;
    const QString second = QStringLiteral("As configurações de seu sistema foram alteradas o\r") + title
        + QStringLiteral(" sera finalizado \rfavor execute o ") + title + QStringLiteral("novamente");
    struct Case {
        const char *name;
        QByteArray config; // empty: no file at all
        QStringList messages;
    } cases[] = {
        {"no configuration: created as installed", QByteArray(), {}},
        {"registered", "[DRIVERS\\MSACCESS\\Init]\nDll32=IDDA3532.DLL\n", {}},
        {"another library", "[DRIVERS\\MSACCESS\\Init]\nDll32=OUTRA.DLL\n", {second}},
        {"no library", "[DRIVERS\\MSACCESS\\Init]\nOutro=1\n", {second}},
        {"no key", "[Empresa]\nTYPE=MSACCESS\n", {first, second}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(env.engineConfig());
        // An empty config means no file at all, because the file was removed just above.
        if (!c.config.isEmpty())
            env.writeFile(QStringLiteral("config/orvo-software-update/engine.ini"), c.config);
        ui.clear();
        clearTerminationRequest();
        // How many messages had been shown each time the end was asked for:
        // a request made between two messages would close the second one
        // unread in the desktop program.
        QList<qsizetype> shownAtRequest;
        // The hook records how many dialogs were showing at each request. The previous hook is
        // restored right after the check, so this lambda, which captures loop locals, does not
        // outlive the iteration.
        auto previous = setTerminationHook([&] { shownAtRequest << ui.dialogs.size(); });
        TOrvoAliasEditor editor;
        // Building the editor alone does not run the check; choosing the MsAccess driver does.
        editor.SetDriveType(MsAccess); // runs the check
        setTerminationHook(previous);
        EXPECT_EQ(ui.texts(), c.messages);
        EXPECT_EQ(terminationRequested(), !c.messages.isEmpty());
        // At most one request is expected, and only after every message has been shown. For "no
        // key" it is recorded at 2.
        EXPECT_EQ(shownAtRequest,
                  c.messages.isEmpty() ? QList<qsizetype>() : QList<qsizetype>{qsizetype(c.messages.size())});
        // Every case ends with the expected library registered, so the check writes the
        // registration even when it warns.
        EXPECT_EQ(
            IniFile(env.engineConfig()).ReadString(QStringLiteral("DRIVERS\\MSACCESS\\Init"), QStringLiteral("Dll32")),
            QStringLiteral("IDDA3532.DLL"));
    }

    // A configuration that cannot be written: the message, and false.
    const QString blocked = env.writeFile(QStringLiteral("bloqueio"), "x") + QStringLiteral("/engine.ini");
    qputenv("ORVO_ENGINE_CONFIG", blocked.toUtf8());
    ui.clear();
    TOrvoAliasEditor editor;
    EXPECT_FALSE(editor.CheckAccessDriver());
    // The variable is restored before the assertions, so a failing ASSERT cannot leave it pointing
    // at the blocked path.
    qputenv("ORVO_ENGINE_CONFIG", env.engineConfig().toUtf8());
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_TRUE(ui.lastText().startsWith(QStringLiteral("Não foi possível criar a chave no registro\r")));
    EXPECT_TRUE(ui.lastText().contains(
        QStringLiteral("\rVerifique se voce possui privilegios suficientes para escrever no registro\r")));
}

TEST_F(AliasEditorTest, SetTableIndexReordersOnlyWhenTheOrderDiffers)
{
    SetAliasPath(QStringLiteral("Orvo_DataBase_Update"), catalogue, MsAccess);
    TTable t;
    t.SetDatabaseName(QStringLiteral("Orvo_DataBase_Update"));
    t.SetTableName(QStringLiteral("Tabelas"));
    int opens = 0;
    // Counting opens shows whether SetTableIndex reopened the table.
    t.AfterOpen = [&](TDataSet &) { ++opens; };
    // The table starts closed. The call opens it ordered by Tabela, so the current row is 'A'.
    SetTableIndex(t, QStringLiteral("Tabela"));
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.FieldByName(QStringLiteral("Tabela"))->AsString(), QStringLiteral("A"));
    // This name differs only in case: there is no reopen, and the stored index name keeps its
    // original spelling.
    SetTableIndex(t, QStringLiteral("TABELA"));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(t.IndexFieldNames(), QStringLiteral("Tabela"));
    // A different field reopens the table, and the first row becomes code 1, 'b'.
    SetTableIndex(t, QStringLiteral("CodTabela"));
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(t.FieldByName(QStringLiteral("Tabela"))->AsString(), QStringLiteral("b"));
}

} // namespace
