// The package installer on a customer site made of folders: where each item
// goes, the extraction filter, every way an installation ends early, and
// that nothing an earlier installation left behind is ever used.

#include "InstallFixture.h"

#include "archive/ArchiveTypes.h"
#include "package/CompactExtractFile.h"
#include "package/PackageInstaller.h"
#include "platform/IniFile.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

namespace orvo::test {
namespace {

// The success text is compared as JoinValues of a single value, the same form in which the dialog
// texts are checked.
const QString kSuccess = QStringLiteral("Arquivos Atualizados com sucesso");

// This builds the exact message shown when a destination file cannot be replaced: the quoted path,
// then three advice lines, each after a "\r". It is expected both for a locked file and for a file
// the script names but the package does not ship.
QString fileInUseText(const QString &path)
{
    return JoinValues({QStringLiteral("Não é possível atualizar o arquivo \""), path, QStringLiteral("\""),
                       QStringLiteral("\r"),
                       QStringLiteral(" 1º verifique se o arquivo esta sendo usado por algum computador na rede ou "
                                      "aberto na maquina local"),
                       QStringLiteral("\r"),
                       QStringLiteral(" 2º se nenhum computador esta usando o arquivo atual recomenda-se "
                                      "reinializar o servidor ou o computador principal"),
                       QStringLiteral("\r"), QStringLiteral(" A operação não pode proseguir")});
}

// Another program holding a file locked.
class LockHolder {
public:
    // The constructor opens the path read-write and tries a non-blocking exclusive flock. locked()
    // is true only when both steps succeed, so a missing file yields false instead of blocking the
    // test.
    explicit LockHolder(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    // Closing the descriptor releases the lock. The holder therefore has to live across the
    // install call for the installer to meet the lock.
    ~LockHolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

class PackageInstallerTest : public InstallTest {
protected:
    // Installs, recording whether the alteration run was asked for.
    void install(const QString &package)
    {
        // A fresh installer is built for each call, but it works on the fixture's shared data,
        // which carries state from one install to the next within a test.
        PackageInstaller installer(*data);
        installer.OnAlterationRun = [this] { ++runs; };
        installer.OnProgress = [this](const InstallProgress &p) { progress = p; };
        // The result is captured even when install throws, and the exception is then rethrown.
        // EXPECT_THROW still sees it, and `last` shows how far a failed install got.
        try {
            installer.install(package);
        } catch (...) {
            last = installer.result();
            throw;
        }
        last = installer.result();
    }

    // `runs` counts alteration-run requests across every install in the test. `progress` keeps
    // only the last report from the progress callback.
    int runs = 0;
    InstallProgress progress;
    PackageInstallation last;
};

TEST_F(PackageInstallerTest, PlacesEachItemWhereItsExtensionAndFlagsSay)
{
    const QString report = reportPackage("vendas.orvor", reportLines());
    // The Windows folders in each package path are not kept at the destination. Where an item goes
    // is decided by its extension and its Replicar and DllDir flags, as the checks below trace
    // item by item.
    const QString package = updatePackage(
        "pacote.OrvoSUpd",
        {
            {.path = "C:\\Vesk\\App\\Vesk.exe", .bytes = QByteArray("programa")},
            {.path = "C:\\Vesk\\App\\vendas.orvor", .bytes = readFile(report)},
            {.path = "C:\\Vesk\\App\\Base\\Leia-me.txt", .replicar = "S", .bytes = QByteArray("leia")},
            {.path = "C:\\Vesk\\App\\Base\\Minusculo.txt", .replicar = "s", .bytes = QByteArray("m")},
            {.path = "C:\\Vesk\\App\\Lib\\libvesk.so", .dllDir = "S", .bytes = QByteArray("biblioteca")},
            {.path = "C:\\Vesk\\App\\Base\\Ambos.txt", .replicar = "S", .dllDir = "S", .bytes = QByteArray("ambos")},
            {.path = "C:\\Vesk\\App\\Lib\\outra.dll", .bytes = QByteArray("dll")},
        });
    install(package);

    // Items unpack into a subfolder of U named for the application. The checks below tell whether
    // an item was moved out of that folder or left in it.
    const QString a = unpackFolder() + "/Vesk";
    // ".exe" into B, moved out of A.
    EXPECT_EQ(readFile(site("Vesk.exe")), "programa");
    EXPECT_FALSE(QFileInfo::exists(a + "/Vesk.exe"));
    // The package keeps no execute permission; the program in B can run.
    EXPECT_TRUE(QFileInfo(site("Vesk.exe")).isExecutable());
    // ".orvor" installed as a report package, for the first company.
    EXPECT_EQ(readFile(site("Base/Relatorios/Padrao/vendas.rtm")), "relatório");
    EXPECT_EQ(IniFile(site("Base/Conf/LoadFiles.Inf")).ReadString("Relatorios", "Vendas"),
              site("Base/Relatorios/Padrao/vendas.rtm"));
    // Replicar "S": every company folder beginning with "Base"; the file
    // stays in A.
    for (const char *company : {"Base", "Base2"})
        EXPECT_EQ(readFile(site(company) + "/Leia-me.txt"), "leia") << company;
    // Dados exists but its name does not begin with "Base", so no copy is made there.
    EXPECT_FALSE(QFileInfo::exists(site("Dados/Leia-me.txt")));
    EXPECT_TRUE(QFileInfo::exists(a + "/Leia-me.txt"));
    // A lower-case "s" replicates nothing.
    EXPECT_FALSE(QFileInfo::exists(site("Base/Minusculo.txt")));
    EXPECT_TRUE(QFileInfo::exists(a + "/Minusculo.txt"));
    // DllDir "S": moved into L; with both flags, copied first, then moved.
    EXPECT_EQ(readFile(site("Lib/libvesk.so")), "biblioteca");
    for (const char *company : {"Base", "Base2"})
        EXPECT_EQ(readFile(site(company) + "/Ambos.txt"), "ambos") << company;
    EXPECT_EQ(readFile(site("Lib/Ambos.txt")), "ambos");
    EXPECT_FALSE(QFileInfo::exists(a + "/Ambos.txt"));
    // No flag, no known extension: only in A.
    EXPECT_EQ(readFile(a + "/outra.dll"), "dll");
    EXPECT_FALSE(QFileInfo::exists(site("Lib/outra.dll")));

    // No database script: the success message, no alteration run.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(dialogs.lastText(), JoinValues({kSuccess}));
    ASSERT_TRUE(data->CompanyList);
    EXPECT_EQ(data->CompanyList->FileName(), site("Base/Conf/emp.inf"));
    EXPECT_EQ(last.baseFolder, site());
    // All seven items count as placed, including the ones that only stay in A.
    EXPECT_EQ(progress.itemsPlaced, 7);
    EXPECT_EQ(progress.itemsTotal, 7);
    EXPECT_GT(progress.bytesTotal, 0);
    EXPECT_EQ(progress.bytesUnpacked, progress.bytesTotal);
    EXPECT_TRUE(dialogs.statuses.contains("Extraindo Arquivo de Configuração"));
    EXPECT_TRUE(dialogs.statuses.contains("Extraindo Arquivos do aplicativo"));
    EXPECT_TRUE(dialogs.statuses.contains("Atualizando arquivo libvesk.so"));
}

TEST_F(PackageInstallerTest, DatabaseScriptGoesToTheScriptsFolderAndStartsTheRun)
{
    // The .dbu extension makes the item a database script.
    install(updatePackage(
        "pacote.OrvoSUpd",
        {{.path = "C:\\Vesk\\Vesk.dbu", .bytes = QByteArray("catalogo")}, {.path = "C:\\Vesk\\App\\Vesk.exe"}}));
    // The script lands in the scripts folder, and its path is kept in the result. One alteration
    // run is requested, and the plain success dialog is not shown.
    EXPECT_EQ(readFile(scriptsFolder() + "/Vesk.dbu"), "catalogo");
    EXPECT_EQ(last.databaseScript, scriptsFolder() + "/Vesk.dbu");
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(dialogs.texts().contains(JoinValues({kSuccess})));
}

TEST_F(PackageInstallerTest, APlacedProgramOrScriptIsAlsoCopiedWhereItsFlagsSay)
{
    // Moved into place first, the file is copied from there: the company
    // folders and the library folder get it, and it stays where it went.
    install(updatePackage(
        "pacote.OrvoSUpd",
        {{.path = "C:\\Vesk\\App\\Base\\Vesk.exe", .replicar = "S", .bytes = QByteArray("programa")},
         {.path = "C:\\Vesk\\App\\Lib\\Ferramenta.exe", .dllDir = "S", .bytes = QByteArray("ferramenta")},
         {.path = "C:\\Vesk\\Base\\Vesk.dbu", .replicar = "S", .dllDir = "S", .bytes = QByteArray("catalogo")}}));
    // Each expected path is paired with its content. A .exe goes to the site root and a .dbu to
    // the scripts folder, and then Replicar adds Base and Base2 copies and DllDir adds a Lib copy.
    const struct {
        QString path;
        QByteArray bytes;
    } placed[] = {
        {site("Vesk.exe"), "programa"},
        {site("Base/Vesk.exe"), "programa"},
        {site("Base2/Vesk.exe"), "programa"},
        {site("Ferramenta.exe"), "ferramenta"},
        {site("Lib/Ferramenta.exe"), "ferramenta"},
        {scriptsFolder() + "/Vesk.dbu", "catalogo"},
        {site("Base/Vesk.dbu"), "catalogo"},
        {site("Base2/Vesk.dbu"), "catalogo"},
        {site("Lib/Vesk.dbu"), "catalogo"},
    };
    for (const auto &p : placed)
        EXPECT_EQ(readFile(p.path), p.bytes) << p.path.toStdString();
    EXPECT_EQ(runs, 1);
}

TEST_F(PackageInstallerTest, ExtractionFilterRules)
{
    // U with a trailing slash, so the expected script paths below are U followed by the bare file
    // name.
    const QString u = unpackFolder() + "/";
    struct Case {
        bool appFiles;
        bool scriptTaken;
        QString name;
        bool accept;
        QString scriptFile; // set when the entry is taken as the script
    };
    // Fields in order: whether application files are being extracted, whether a script was already
    // taken, the entry name, whether it is accepted, and the expected script path. In the first
    // phase only the first ".upd" and Dados.ver are accepted, and "Vesk.UPD" shows that the
    // extension is matched case-sensitively. In the application phase ".upd" entries are refused.
    const QList<Case> cases = {
        {false, false, "Vesk.upd", true, u + "Vesk.upd"},
        {false, true, "Outro.upd", false, {}},
        {false, false, "Dados.ver", true, {}},
        {false, false, "Vesk.exe", false, {}},
        {false, false, "Vesk.UPD", false, {}},
        // The script is unpacked flat: its path is in U whatever its stored name.
        {false, false, "..\\..\\Scripts\\Vesk.upd", true, u + "Vesk.upd"},
        {true, false, "Vesk.upd", false, {}},
        {true, false, "Vesk.exe", true, {}},
        {true, false, "Dados.ver", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        data->ExtractingAppFiles = c.appFiles;
        data->ScriptExtracted = c.scriptTaken;
        // "antes" is a sentinel showing that an entry not taken as the script leaves
        // ScriptFileName untouched.
        data->ScriptFileName = "antes";
        TFileEntry entry;
        entry.Name = c.name;
        // `dest` must come back as "destino", showing that the filter accepts or refuses an entry
        // but never redirects it.
        QString dest = "destino";
        bool accept = true;
        CompactExtractFile(*data, entry, dest, accept);
        EXPECT_EQ(accept, c.accept);
        EXPECT_EQ(dest, "destino");
        if (!c.scriptFile.isEmpty()) {
            EXPECT_TRUE(data->ScriptExtracted);
            // ScriptEntryName keeps the stored name exactly as given, folders included, while
            // ScriptFileName is the flat path in U.
            EXPECT_EQ(ScriptEntryName, c.name);
            EXPECT_EQ(data->ScriptFileName, c.scriptFile);
        } else {
            EXPECT_EQ(data->ScriptFileName, "antes");
        }
    }
}

TEST_F(PackageInstallerTest, FailuresEndTheInstallationWithTheirMessage)
{
    const QList<PackItem> items = {{.path = "C:\\Vesk\\App\\Vesk.exe"}};
    struct Case {
        const char *name;
        std::function<QString()> prepare; // returns the package path
        QString message;
    };
    // The configuration file sits in the Windows folder. One case deletes it and another rewrites
    // EmpDir, so the loop restores it before every case.
    const QString cfg = env.winDir() + "/Vesk.cfg";
    const QList<Case> cases = {
        {"version 1.3", [&] { return updatePackage("p.OrvoSUpd", items, {.version = QByteArray("1.3\r\n")}); },
         JoinValues({"Versão incompatível", "\r", "Reinstale o Orvo Software Update para proseguir"})},
        {"no version line", [&] { return updatePackage("p.OrvoSUpd", items, {.version = QByteArray()}); },
         JoinValues({"Erro obtendo versão imposível continuar"})},
        {"no version file", [&] { return updatePackage("p.OrvoSUpd", items, {.version = std::nullopt}); },
         JoinValues({"Arquivo Dados.ver não encontrado no pacote", env.root() + "/packages/p.OrvoSUpd"})},
        {"no script", [&] { return updatePackage("p.OrvoSUpd", items, {.script = false}); },
         JoinValues({"Script de atualização (.upd) não encontrado no pacote", env.root() + "/packages/p.OrvoSUpd"})},
        {"unsafe application name", [&] { return updatePackage("p.OrvoSUpd", items, {.aplicativo = "../../Vesk"}); },
         JoinValues({"Nome de aplicativo inválido no script (Aplicativo) ->", "../../Vesk"})},
        {"no configuration file",
         [&] {
             QFile::remove(cfg);
             return updatePackage("p.OrvoSUpd", items);
         },
         JoinValues({"Operacao abortada\rNão encontrado arquivo de configuração\r" + cfg})},
        {"E not a folder",
         [&] {
             IniFile(cfg).WriteString("EmpDir", "EmpDir", site("Nada/Conf"));
             return updatePackage("p.OrvoSUpd", items);
         },
         JoinValues({"Não é possível encontrar o diretorio " + site("Nada/Conf")})},
        {"library folder not named",
         [&] {
             // With DllDir removed from MATRIZ, a package holding a DllDir item has no library
             // folder to go to, and the installation aborts.
             IniFile(site("Base/Conf/emp.inf")).DeleteKey("MATRIZ", "DllDir");
             return updatePackage(
                 "p.OrvoSUpd",
                 {{.path = "C:\\Vesk\\App\\Lib\\libvesk.so", .dllDir = "S"}, {.path = "C:\\Vesk\\App\\Vesk.exe"}});
         },
         JoinValues(
             {"Operacao abortada\rDiretório de bibliotecas (DllDir) não informado em\r" + site("Base/Conf/emp.inf")})},
        {"missing package", [&] { return env.root() + "/nao-existe.OrvoSUpd"; },
         JoinValues({"Arquivo não encontrado ->", env.root() + "/nao-existe.OrvoSUpd"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case on a site as the fixture made it.
        QFile::remove(site("Vesk.exe"));
        // The setup undone here is what earlier cases changed: the configuration file, DllDir, the
        // placed program and the recorded dialogs.
        IniFile(cfg).WriteString("EmpDir", "EmpDir", site("Base/Conf"));
        IniFile(site("Base/Conf/emp.inf")).WriteString("MATRIZ", "DllDir", site("Lib"));
        dialogs.clear();
        const QString package = c.prepare();
        // Each failure shows its message and then throws EAbort. The exact last dialog text,
        // together with the absence of Vesk.exe and of the success text, shows that the install
        // stopped before placing anything.
        EXPECT_THROW(install(package), EAbort);
        EXPECT_EQ(dialogs.lastText(), c.message);
        EXPECT_FALSE(QFileInfo::exists(site("Vesk.exe")));
        EXPECT_FALSE(dialogs.texts().contains(JoinValues({kSuccess})));
    }
    // A missing package is not created by the attempt; nothing went to the root.
    EXPECT_FALSE(QFileInfo::exists(env.root() + "/nao-existe.OrvoSUpd"));
    // An empty library folder followed by "/libvesk.so" would be a root path, and this checks that
    // nothing was written there.
    EXPECT_FALSE(QFileInfo::exists("/libvesk.so"));
    EXPECT_EQ(runs, 0);
}

TEST_F(PackageInstallerTest, FileInUseStopsTheInstallation)
{
    QFile old(site("Vesk.exe"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("em uso");
    old.close();
    // The old Vesk.exe is held under an exclusive lock while the install runs.
    LockHolder holder(site("Vesk.exe"));
    ASSERT_TRUE(holder.locked());

    EXPECT_THROW(install(updatePackage(
                     "p.OrvoSUpd",
                     {{.path = "C:\\Vesk\\App\\Vesk.exe"}, {.path = "C:\\Vesk\\App\\Lib\\libvesk.so", .dllDir = "S"}})),
                 EAbort);
    EXPECT_EQ(dialogs.lastText(), fileInUseText(site("Vesk.exe")));
    // The locked file keeps its old content.
    EXPECT_EQ(readFile(site("Vesk.exe")), "em uso");
    EXPECT_FALSE(QFileInfo::exists(site("Lib/libvesk.so"))); // the items after it are not placed
}

TEST_F(PackageInstallerTest, NothingOfAnEarlierInstallationIsUsed)
{
    install(
        updatePackage("primeiro.OrvoSUpd",
                      {{.path = "C:\\Vesk\\App\\Base\\Leia-me.txt", .replicar = "S", .bytes = QByteArray("antigo")}}));
    ASSERT_EQ(readFile(site("Base/Leia-me.txt")), "antigo");
    QFile::remove(site("Base/Leia-me.txt"));

    // A package whose script names a file it does not ship: the file of the
    // first package, still in A, is not copied in its place.
    dialogs.clear();
    // The second package's script names Leia-me.txt but ships no bytes for it. The install must
    // fail with the file-in-use message instead of copying the stale file from A.
    EXPECT_THROW(
        install(updatePackage("segundo.OrvoSUpd",
                              {{.path = "C:\\Vesk\\App\\Base\\Leia-me.txt", .replicar = "S", .bytes = std::nullopt}})),
        EAbort);
    EXPECT_EQ(dialogs.lastText(), fileInUseText(site("Base/Leia-me.txt")));
    EXPECT_FALSE(QFileInfo::exists(site("Base/Leia-me.txt")));

    // Without a version file or a script, those of the first package do not
    // stand in.
    const QList<PackItem> items = {{.path = "C:\\Vesk\\App\\Vesk.exe"}};
    // Each package must carry its own Dados.ver and .upd. A copy left behind by the first install
    // does not count.
    EXPECT_THROW(install(updatePackage("sem-versao.OrvoSUpd", items, {.version = std::nullopt})), EAbort);
    EXPECT_TRUE(dialogs.lastText().contains("Dados.ver não encontrado no pacote"));
    EXPECT_THROW(install(updatePackage("sem-script.OrvoSUpd", items, {.script = false})), EAbort);
    EXPECT_TRUE(dialogs.lastText().contains("Script de atualização (.upd) não encontrado no pacote"));
    EXPECT_FALSE(QFileInfo::exists(site("Vesk.exe")));
}

} // namespace
} // namespace orvo::test
