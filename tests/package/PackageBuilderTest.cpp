/*
 * Drives `PackageBuilder` against a test environment in which the drives W: and D: are mapped to
 * folders, dialogs are scripted, and a fresh `TD` holds the open script. A destination that names
 * a folder packs the script's items, then the script, then a "Dados.ver" version file into an
 * encrypted archive. A bare two-character drive such as "D:" instead copies the items onto that
 * drive, replicating items marked Replicar. Checks run before anything is written, so a refused
 * build leaves any older package and version file untouched. The builder closes the workspace
 * databases while it adds files, closes the archive on failure, and refuses another build or an
 * installation that starts while it runs.
 */
#include "package/PackageBuilder.h"
#include "archive/ArchiveFileInfo.h"
#include "archive/TArchiver.h"
#include "db/CatalogueDatabase.h"
#include "db/OrvoAliasEditor.h"
#include "package/PackageInstaller.h"
#include "package/PackageTestSupport.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"
#include "workspace/TD.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

using namespace orvo;
using namespace orvo::test;

namespace {

// Even seconds: the archive keeps dates at 2-second resolution.
const QDateTime kStamp(QDate(2022, 11, 5), QTime(10, 20, 30));
// Also at even seconds, and different from kStamp, so that a date that was not kept shows up.
const QDateTime kOtherStamp(QDate(2019, 1, 2), QTime(3, 4, 6));

// The members are built in the order they are declared: the environment, the scripted dialogs, the
// scope that installs them as the interface, and then the workspace, which the constructor creates
// after them.
class Builder : public ::testing::Test {
protected:
    Builder()
    {
        data = std::make_unique<TD>();
        // W: is the developer's drive, D: the drive copies go to.
        mapDrive('W', env.root() + "/w");
        mapDrive('D', env.root() + "/d");
    }
    // The workspace goes first, while the environment and dialogs it may use still exist.
    ~Builder() override { data.reset(); }

    // The developer's application on W: a program, a text, and a report
    // folder with a subfolder and an empty subfolder.
    void makeApplication()
    {
        const QString app = env.root() + "/w/App";
        // The files have distinct sizes and pattern seeds, so each extracted file can only match
        // its own original.
        writeStampedFile(app + "/Bin/Vesk.exe", patternBytes(150 * 1024 + 3), kStamp);
        writeStampedFile(app + "/Leia-me.txt", QByteArray(5000, 'a'), kOtherStamp);
        writeStampedFile(app + "/Relatorios/vendas.rtm", patternBytes(3000, 2), kStamp);
        writeStampedFile(app + "/Relatorios/Dados/clientes.rtm", patternBytes(70000, 3), kOtherStamp);
        // An empty folder, which the archive keeps as an entry of its own.
        QDir().mkpath(app + "/Relatorios/Vazia");
    }

    // A script naming the package and its items, loaded as the editor does.
    ScriptItems useScript(const QString &packageName, const ScriptItems &items, const QString &alias = {})
    {
        // The script is written with CRLF lines; an alias adds the database settings, and each
        // item becomes a section with its Replicar mark.
        QByteArray text = "[Information]\r\nCompatedFileName=" + packageName.toUtf8() + "\r\n";
        if (!alias.isEmpty())
            text += "AliasName=" + alias.toUtf8() + "\r\nDataBaseUpdate=Orvo.mdb\r\n";
        for (const ScriptItem &item : items)
            text += "[" + item.Arquivo.toUtf8() + "]\r\nReplicar=" + item.Replicar.toUtf8() + "\r\n";
        // The builder reads the script file and package name from the workspace, so both are set
        // here as the editor would set them.
        data->ScriptFileName = env.writeFile("Upd_Base/Scripts/Vesk.upd", text);
        data->PackageName = packageName;
        ScriptItems rows = items;
        // The trailing blank row has to be skipped by the builder, not packed.
        rows.push_back({}); // the empty row for typing
        return rows;
    }

    // Opens the package, lists its entries and closes it again, so later builds can replace the
    // file.
    static std::vector<TFileEntry> entriesOf(const QString &package)
    {
        TArchiver reader;
        reader.SetFileName(package);
        reader.Open();
        std::vector<TFileEntry> entries = reader.ListFiles();
        reader.Close();
        return entries;
    }

    static QStringList namesOf(const std::vector<TFileEntry> &entries)
    {
        QStringList names;
        for (const TFileEntry &e : entries)
            names << e.Name;
        return names;
    }

    TestEnvironment env;
    ScriptedUserInterface dialogs;
    ScopedUi installed{dialogs};
    std::unique_ptr<TD> data;
};

// The second element of each item is its Replicar mark: the program is unmarked and the Relatorios
// folder is marked.
const ScriptItems kItems = {
    {"W:\\App\\Bin\\Vesk.exe", "", "", ""},
    {"W:\\App\\Relatorios", "S", "", ""},
};

} // namespace

TEST_F(Builder, PacksTheItemsTheScriptAndTheVersionFile)
{
    makeApplication();
    const ScriptItems rows =
        useScript("Pacote", {kItems[0], kItems[1], {env.root() + "/w/App/Leia-me.txt", "", "", ""}});
    // Neither Saida nor Pacotes exists yet.
    const QString destination = env.root() + "/Saida/Pacotes"; // created with its parents
    // An old package of the same name goes: every build writes a fresh one.
    env.writeFile("Saida/Pacotes/Pacote.OrvoSUpd", "pacote antigo");

    // A destination naming a folder selects archive mode.
    const PackageBuild build = PackageBuilder(*data).build(rows, destination);
    EXPECT_TRUE(build.archiveMode);
    EXPECT_EQ(build.packageFile, destination + "/Pacote.OrvoSUpd");
    EXPECT_EQ(dialogs.texts(), QStringList{"Copia Terminada"});

    // Items in grid order (files by bare name, a folder's files relative to
    // it), then the script, then the version file.
    const std::vector<TFileEntry> entries = entriesOf(build.packageFile);
    QStringList names = namesOf(entries);
    // Seven entries: the program, three from Relatorios (two files and the empty folder), the
    // text, the script and the version file.
    ASSERT_EQ(names.size(), 7);
    EXPECT_EQ(names.front(), "Vesk.exe");
    QStringList folder = names.mid(1, 3);
    std::sort(folder.begin(), folder.end()); // subfolders come in the file system's order
    // Entries inside the folder use a backslash, and the empty folder appears as "Vazia\.".
    EXPECT_EQ(folder, (QStringList{"Dados\\clientes.rtm", "Vazia\\.", "vendas.rtm"}));
    EXPECT_EQ(names.mid(4), (QStringList{"Leia-me.txt", "Vesk.upd", "Dados.ver"}));
    for (const TFileEntry &e : entries) {
        // The check skips the empty-folder entry, which is not a file.
        if (!e.IsEmptyFolder()) {
            EXPECT_EQ(e.Flags, 13) << e.Name.toStdString(); // a complete, encrypted file
        }
    }

    // The version file stays in WinTemp.
    EXPECT_EQ(readBytes(env.localAppData() + "/Dados.ver"), QByteArray("1.4\r\n"));

    // The package password gives back the same bytes and dates.
    TArchiver reader;
    reader.SetFileName(build.packageFile);
    // oRestorePath recreates each entry's relative folder, so clientes.rtm comes out under Dados.
    reader.SetOptions({oRestorePath});
    reader.SetRestoreAction(raOverwrite);
    reader.SetErrorAction(eaAbort);
    // The reader is given the key the builder encrypts with.
    reader.OnRequestCryptKey = [](TArchiverRoot &, QString &key) { key = buildPackagePassword(); };
    reader.SetExtractPath(env.root() + "/extraido");
    reader.ExtractFiles();
    reader.Close();
    const QString app = env.root() + "/w/App";
    const struct {
        QString extracted, original;
    } files[] = {
        {"Vesk.exe", app + "/Bin/Vesk.exe"},
        {"vendas.rtm", app + "/Relatorios/vendas.rtm"},
        {"Dados/clientes.rtm", app + "/Relatorios/Dados/clientes.rtm"},
        {"Leia-me.txt", app + "/Leia-me.txt"},
        {"Vesk.upd", data->ScriptFileName},
        {"Dados.ver", env.localAppData() + "/Dados.ver"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.extracted.toStdString());
        const QString path = env.root() + "/extraido/" + f.extracted;
        EXPECT_EQ(readBytes(path), readBytes(f.original));
        // Dates survive because the stamps fall on even seconds.
        EXPECT_EQ(fileDateTime(path), fileDateTime(f.original)); // to the archive's two seconds
    }
    EXPECT_TRUE(QFileInfo(env.root() + "/extraido/Vazia").isDir());

    // A second build replaces the package rather than adding to it.
    PackageBuilder(*data).build(rows, destination);
    // Still seven entries, not fourteen.
    EXPECT_EQ(namesOf(entriesOf(build.packageFile)).size(), 7);

    // Three characters are a folder: the root of a drive.
    const PackageBuild onDrive = PackageBuilder(*data).build(rows, "D:\\");
    EXPECT_TRUE(onDrive.archiveMode);
    // D: is mapped to root/d, so the package lands in that folder.
    EXPECT_EQ(onDrive.packageFile, env.root() + "/d/Pacote.OrvoSUpd");
    EXPECT_TRUE(QFile::exists(onDrive.packageFile));
}

TEST_F(Builder, RefusesAWrongBuildBeforeChangingAnything)
{
    makeApplication();
    // A script that is not the open one, used below as an item.
    env.writeFile("w/App/Antigo.upd", "[Information]\r\nAplicativo=Outro\r\n");
    const QString old = env.writeFile("Saida/Pacote.OrvoSUpd", "pacote antigo");
    const QString saida = env.root() + "/Saida";
    // Each case gives the message's parts in the order they are joined for the dialog.
    struct Case {
        const char *what;
        QString packageName;
        ScriptItems items;
        QString destination;
        QStringList message;
    } cases[] = {
        {"no package name", "", kItems, saida, {"O script não informa o nome do pacote (CompatedFileName)"}},
        {"a package name with a folder",
         "../Pacote",
         kItems,
         saida,
         {"Nome de pacote inválido (CompatedFileName) ->", "../Pacote"}},
        {"a missing item",
         "Pacote",
         {kItems[0], {"W:\\App\\Bin\\Falta.dll", "", "", ""}},
         saida,
         {"Arquivo não encontrado ->", "W:\\App\\Bin\\Falta.dll"}},
        {"an item on an unknown drive",
         "Pacote",
         {{"Q:\\App\\x.exe", "", "", ""}},
         saida,
         {"Arquivo não encontrado ->", "Q:\\App\\x.exe"}},
        {"a script as an item: the installer would follow it",
         "Pacote",
         {kItems[0], {"W:\\App\\Antigo.upd", "", "", ""}},
         saida,
         {"Um script de atualização (.upd) não pode ser item do pacote ->", "W:\\App\\Antigo.upd"}},
        {"an unknown drive as destination",
         "Pacote",
         kItems,
         "Q:\\Pacotes",
         {"Unidade não encontrada ->", "Q:\\Pacotes"}},
        {"an unknown drive to copy to", "Pacote", kItems, "Q:", {"Unidade não encontrada ->", "Q:"}},
        {"no destination", "Pacote", kItems, "", {"Unidade não encontrada ->", ""}},
    };
    // Every case must throw EAbort before anything is written: the old package keeps its bytes,
    // Saida gains nothing and no version file appears.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptItems rows = useScript(c.packageName, c.items);
        dialogs.clear();
        EXPECT_THROW(PackageBuilder(*data).build(rows, c.destination), EAbort);
        // The dialog text is the message's parts joined by JoinValues.
        EXPECT_EQ(dialogs.lastText(), JoinValues(QVariantList(c.message.begin(), c.message.end())));
        EXPECT_EQ(readBytes(old), QByteArray("pacote antigo"));
        EXPECT_EQ(folderEntries(saida), QStringList{"Pacote.OrvoSUpd"});
        EXPECT_FALSE(QFile::exists(env.localAppData() + "/Dados.ver"));
    }

    // A folder in the package's place can not be replaced.
    QFile::remove(old);
    // A non-empty folder stands where the package would go.
    QDir().mkpath(saida + "/Pacote.OrvoSUpd/dentro");
    useScript("Pacote", kItems);
    dialogs.clear();
    EXPECT_THROW(PackageBuilder(*data).build(kItems, saida), EAbort);
    // The refusal names the path it could not replace, and the folder survives.
    EXPECT_EQ(dialogs.lastText(),
              JoinValues({"Não foi possível substituir o pacote anterior ->", saida + "/Pacote.OrvoSUpd"}));
    EXPECT_TRUE(QFileInfo(saida + "/Pacote.OrvoSUpd/dentro").isDir());

    // No script at all.
    data->ScriptFileName.clear();
    dialogs.clear();
    EXPECT_THROW(PackageBuilder(*data).build(kItems, saida), EAbort);
    EXPECT_EQ(dialogs.lastText(), JoinValues({"Nenhum script de atualização aberto"}));

    // A script the installer would not take for one: it knows ".upd" only.
    data->ScriptFileName = env.writeFile("Upd_Base/Scripts/Vesk.UPD", "[Information]\r\nCompatedFileName=Pacote\r\n");
    dialogs.clear();
    EXPECT_THROW(PackageBuilder(*data).build(kItems, saida), EAbort);
    EXPECT_EQ(dialogs.lastText(),
              JoinValues({"O script de atualização precisa da extensão .upd ->", data->ScriptFileName}));
    // The folder in the package's place is still untouched.
    EXPECT_TRUE(QFileInfo(saida + "/Pacote.OrvoSUpd/dentro").isDir());
}

TEST_F(Builder, ScriptsInsideAListedFolderAreLeftOut)
{
    // The installer takes the first script of a package for its own.
    makeApplication();
    // A script and an upper-case look-alike inside the listed folder.
    env.writeFile("w/App/Relatorios/Antigo.upd", "[Information]\r\nAplicativo=Outro\r\n");
    env.writeFile("w/App/Relatorios/Maiusculas.UPD", "não é um script para o instalador");
    const ScriptItems rows = useScript("Pacote", {kItems[1]});
    const PackageBuild build = PackageBuilder(*data).build(rows, env.root() + "/Saida");
    QStringList names = namesOf(entriesOf(build.packageFile));
    // The lower-case script in the folder is left out, so the open script is the only ".upd"
    // entry.
    EXPECT_EQ(names.filter(QRegularExpression("\\.upd$")), QStringList{"Vesk.upd"});
    // An ".UPD" file is not taken for a script, so it is packed.
    EXPECT_TRUE(names.contains("Maiusculas.UPD"));
    // The open script and the version file still come last.
    EXPECT_EQ(names.mid(names.size() - 2), (QStringList{"Vesk.upd", "Dados.ver"}));
}

TEST_F(Builder, RefusesAListedFileThatALaterEntryOfItsNameWouldReplace)
{
    // The installer unpacks every file under its bare name: a later entry of
    // the same name takes the listed file's place, and the file's section
    // places the other one.
    makeApplication();
    env.writeFile("w/App/Base/cfg.ini", "da base");
    env.writeFile("w/App/Lib/cfg.ini", "da biblioteca");
    env.writeFile("w/App/Outros/vendas.rtm", "outro relatório");
    env.writeFile("w/App/Versao/Dados.ver", "1.3\r\n");
    const QString w = env.root() + "/w/App";
    // The fourth element of lib is marked "S", so the clash is found whatever that item's other
    // marks are.
    const ScriptItem base{"W:\\App\\Base\\cfg.ini", "S", "", ""}, lib{"W:\\App\\Lib\\cfg.ini", "", "", "S"},
        vendas{"W:\\App\\Outros\\vendas.rtm", "", "", ""}, versao{"W:\\App\\Versao\\Dados.ver", "", "", ""};
    const QString saida = env.root() + "/Saida";
    struct Case {
        const char *what;
        ScriptItems items;
        QStringList message; // empty: built
    } cases[] = {
        {"a later file", {base, kItems[0], lib}, {"W:\\App\\Base\\cfg.ini", w + "/Lib/cfg.ini"}},
        {"a file of a later folder",
         {vendas, kItems[1]},
         {"W:\\App\\Outros\\vendas.rtm", w + "/Relatorios/vendas.rtm"}},
        {"the version file", {versao}, {"W:\\App\\Versao\\Dados.ver", "Dados.ver"}},
        {"the later one wins: it is the one listed", {kItems[1], vendas}, {}},
        {"the same file again in a later folder", {{"W:\\App\\Relatorios\\vendas.rtm", "", "", ""}, kItems[1]}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptItems rows = useScript("Pacote", c.items);
        dialogs.clear();
        if (c.message.isEmpty()) {
            PackageBuilder(*data).build(rows, saida);
            EXPECT_EQ(dialogs.texts(), QStringList{"Copia Terminada"});
            continue;
        }
        EXPECT_THROW(PackageBuilder(*data).build(rows, saida), EAbort);
        EXPECT_EQ(dialogs.lastText(),
                  JoinValues({"Nome de arquivo repetido no pacote ->", c.message[0], "\r",
                              "seria substituído na instalação por", c.message[1]}));
        // A clash stops the build before any package is written.
        EXPECT_FALSE(QFile::exists(saida + "/Pacote.OrvoSUpd"));
    }
}

// A version file that already exists with other capitals does not change the name packed: it is
// still "Dados.ver", and it holds "1.4".
TEST_F(Builder, TheVersionFileIsPackedAsDadosVerWhateverTheOldOnesCapitals)
{
    // The installer takes the version file by its extension ".ver", letter
    // case included, and reads "Dados.ver".
    makeApplication();
    // An older version file spelled in capitals already sits in local app data.
    env.writeFile("localappdata/DADOS.VER", "1.3\r\n");
    ASSERT_TRUE(QFile::exists(env.localAppData() + "/DADOS.VER"));
    const PackageBuild build = PackageBuilder(*data).build(useScript("Pacote", {kItems[0]}), env.root() + "/Saida");
    // The entry is still named "Dados.ver".
    EXPECT_EQ(namesOf(entriesOf(build.packageFile)).last(), "Dados.ver");
    // The new content is written to "Dados.ver" regardless of the capitalised file.
    EXPECT_EQ(readBytes(env.localAppData() + "/Dados.ver"), QByteArray("1.4\r\n"));
}

TEST_F(Builder, ACopyToADriveReplicatesMarkedFiles)
{
    makeApplication();
    writeStampedFile(env.root() + "/w/App/Base/Cadastro.dat", "cadastro novo", kStamp);
    const QString d = env.root() + "/d/App";
    // Target folders on D:, with BaseX made read-only below, and an old Vesk.exe.
    for (const char *folder : {"Base", "Base2", "Dados", "BaseX", "Bin"})
        QDir().mkpath(d + "/" + folder);
    QFile::setPermissions(d + "/BaseX", QFile::ReadOwner | QFile::ExeOwner);
    writeStampedFile(d + "/Bin/Vesk.exe", "programa antigo", kOtherStamp);

    // Cadastro.dat is marked for replication, the Novo folder does not exist on D:, Falta.exe does
    // not exist on W:, and the Trava.dll copy is held locked.
    const ScriptItems rows = useScript("Pacote",
                                       {
                                           {"W:\\App\\Base\\Cadastro.dat", "s", "", ""}, // lower case marks too
                                           {"W:\\App\\Bin\\Vesk.exe", "", "", ""},
                                           {"W:\\App\\Novo\\Vesk.dll", "", "", ""},
                                           {"W:\\App\\Relatorios", "", "", ""},
                                           {"W:\\App\\Bin\\Falta.exe", "S", "", ""},
                                           {"W:\\App\\Bin\\Trava.dll", "", "", ""},
                                       });
    writeStampedFile(env.root() + "/w/App/Bin/Trava.dll", "nova", kStamp);
    const QString locked = writeStampedFile(d + "/Bin/Trava.dll", "em uso", kOtherStamp);
    // An exclusive lock held on the target for the whole build makes that single copy fail.
    const int holder = ::open(QFile::encodeName(locked).constData(), O_RDWR);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    writeStampedFile(env.root() + "/w/App/Novo/Vesk.dll", "dll", kStamp);
    const PackageBuild build = PackageBuilder(*data).build(rows, "D:");
    ::close(holder);

    // A bare two-character drive selects copy mode, so no package is made.
    EXPECT_FALSE(build.archiveMode);
    // The marked file reaches Base and Base2 but not Dados or the read-only BaseX, and there is no
    // message for BaseX.
    EXPECT_EQ(build.copies, (QStringList{d + "/Base/Cadastro.dat", d + "/Base2/Cadastro.dat", d + "/Bin/Vesk.exe"}));
    // Three failures: the missing target folder, the missing source and the locked target.
    EXPECT_EQ(build.failures, 3);
    for (const char *folder : {"Base", "Base2"})
        EXPECT_EQ(readBytes(d + "/" + folder + "/Cadastro.dat"), QByteArray("cadastro novo"));
    EXPECT_FALSE(QFile::exists(d + "/Dados/Cadastro.dat"));
    EXPECT_FALSE(QFile::exists(d + "/BaseX/Cadastro.dat"));
    EXPECT_EQ(readBytes(d + "/Bin/Vesk.exe"), readBytes(env.root() + "/w/App/Bin/Vesk.exe"));
    // The copy keeps the source's modification time.
    EXPECT_EQ(modificationTime(d + "/Bin/Vesk.exe"), kStamp);
    // A folder item copies nothing; a missing target folder, a missing file
    // and a copy that fails are reported, and the build goes on.
    EXPECT_FALSE(QFile::exists(d + "/Relatorios"));
    // The locked target keeps its old content.
    EXPECT_EQ(readBytes(locked), QByteArray("em uso"));
    // Each failure gets its own message and the copy goes on, ending with the completion message.
    EXPECT_EQ(dialogs.texts(),
              (QStringList{JoinValues({"Caminho não encontrado ->", d + "/Novo/Vesk.dll"}),
                           JoinValues({"Arquivo não encontrado ->", "W:\\App\\Bin\\Falta.exe"}),
                           JoinValues({"Não foi possível copiar o arquivo", env.root() + "/w/App/Bin/Trava.dll", "para",
                                       locked}),
                           "Copia Terminada"}));
    // The copy writes to the mapped D: folder and creates no package folder.
    EXPECT_TRUE(folderEntries(env.root()).contains("d"));
    EXPECT_FALSE(QFile::exists(env.root() + "/Saida"));
}

// A failed copy of a file marked for replication aborts the build, unlike a failed plain copy.
TEST_F(Builder, ACompanyFileInUseStopsTheCopy)
{
    writeStampedFile(env.root() + "/w/App/Base/Cadastro.dat", "cadastro novo", kStamp);
    const QString d = env.root() + "/d/App";
    QDir().mkpath(d + "/Base");
    // The Base2 copy exists and is held under an exclusive lock.
    const QString busy = writeStampedFile(d + "/Base2/Cadastro.dat", "aberto", kOtherStamp);
    const int holder = ::open(QFile::encodeName(busy).constData(), O_RDWR);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    const ScriptItems rows = useScript("Pacote", {{"W:\\App\\Base\\Cadastro.dat", "S", "", ""}});
    // Base is written first and then the locked Base2 copy stops the build.
    EXPECT_THROW(PackageBuilder(*data).build(rows, "D:"), EAbort);
    ::close(holder);
    // Only the error dialog appears, with no completion message.
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_TRUE(dialogs.lastText().startsWith(JoinValues({"Não é possível atualizar o arquivo \"", busy, "\"", "\r"})));
    EXPECT_EQ(readBytes(busy), QByteArray("aberto"));
    // The copy made before the failure stays in place.
    EXPECT_EQ(readBytes(d + "/Base/Cadastro.dat"), QByteArray("cadastro novo"));
}

TEST_F(Builder, TheWorkspaceIsClosedDuringTheBuildAndOpenedAfter)
{
    makeApplication();
    // The catalogue is placed where the script's DataBaseUpdate=Orvo.mdb points, and the alias
    // Empresa leads to the target database.
    db::createCatalogueDatabase(env.apDir() + "/Upd_Base/Scripts/Orvo.mdb");
    db::createTargetDatabase(env.path("empresa.db"));
    SetAliasPath("Empresa", env.path("empresa.db"), MsAccess);
    const ScriptItems rows = useScript("Pacote", {kItems[0]}, "Empresa");
    data->OpenWorkspace(data->ScriptFileName);
    ASSERT_TRUE(data->BaseAlteracoes.Connected());

    QList<bool> openWhileAdding;
    // Records whether either workspace database is connected at the moment each file is added.
    data->Compact.OnFileAdded = [&](TCustomArchiver &, const TFileEntry &) {
        openWhileAdding << (data->BaseAlteracoes.Connected() || data->Orvo_DataBase_Update.Connected());
    };
    PackageBuilder(*data).build(rows, env.root() + "/Saida");
    // Three files were added (the program, the script and the version file), and neither database
    // was connected for any of them.
    EXPECT_EQ(openWhileAdding, (QList<bool>{false, false, false}));
    EXPECT_TRUE(data->BaseAlteracoes.Connected());
    // Both connections are open again after the build.
    EXPECT_TRUE(data->Orvo_DataBase_Update.Connected());
}

TEST_F(Builder, AFailedBuildLeavesTheArchiveClosed)
{
    makeApplication();
    const ScriptItems rows = useScript("Pacote", kItems);
    const QString destination = env.root() + "/Saida";
    bool fail = true;
    // Throwing from the first added file makes the build fail partway through.
    data->Compact.OnFileAdded = [&](TCustomArchiver &, const TFileEntry &) {
        if (fail)
            throw EAbort();
    };
    EXPECT_THROW(PackageBuilder(*data).build(rows, destination), EAbort);
    // The archive is not left open after the failure.
    EXPECT_FALSE(data->Compact.IsOpen());
    EXPECT_TRUE(dialogs.dialogs.empty()); // no "Copia Terminada"

    // The next build writes a whole package of its own.
    fail = false;
    const PackageBuild build = PackageBuilder(*data).build(rows, destination);
    // Six entries: the program, three from Relatorios, the script and the version file.
    EXPECT_EQ(namesOf(entriesOf(build.packageFile)).size(), 6);
}

TEST_F(Builder, ABuildOrInstallationStartedDuringABuildIsRefused)
{
    // The build gives the message loop its turn after every file; a window
    // may start another build or an installation meanwhile.
    makeApplication();
    const ScriptItems rows = useScript("Pacote", kItems);
    const QString destination = env.root() + "/Saida";
    int refused = 0;
    // Only the first added file tries to start a second build and an installation; later files
    // return at once.
    data->Compact.OnFileAdded = [&](TCustomArchiver &, const TFileEntry &) {
        if (refused > 0)
            return;
        // Both nested calls throw EAbort, and the second build's destination folder is never
        // created.
        EXPECT_THROW(PackageBuilder(*data).build(rows, env.root() + "/Outra"), EAbort);
        EXPECT_THROW(PackageInstaller(*data).install(destination + "/Pacote.OrvoSUpd"), EAbort);
        ++refused;
    };
    const PackageBuild build = PackageBuilder(*data).build(rows, destination);
    // The outer build still finishes with all six entries.
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(namesOf(entriesOf(build.packageFile)).size(), 6);
    EXPECT_FALSE(QFileInfo::exists(env.root() + "/Outra"));
    // Three dialogs: one refusal for each nested call, then the completion message.
    ASSERT_EQ(dialogs.texts().size(), 3);
    EXPECT_EQ(dialogs.texts()[0],
              QString::fromUtf8(" Outra geração ou instalação de pacote está em andamento. \r "
                                "Aguarde o fim dela e tente novamente."));
    EXPECT_EQ(dialogs.texts()[2], QStringLiteral("Copia Terminada"));
    // The in-use flag is cleared once the build has finished.
    EXPECT_FALSE(data->CompactInUse);
}
