// What an installation trusts of the places and names it is given: the
// unpacking folder must be a real folder of the user's own, the names a
// package gives for the installer's own folders are bare names, and the
// temporary copies and unpacked parts of an installation that was killed
// are removed by the next one.

#include "InstallFixture.h"

#include "package/PackageInstaller.h"
#include "ui/Abort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvo::test {
namespace {

class InstallSafetyTest : public InstallTest {
protected:
    void install(const QString &package)
    {
        PackageInstaller installer(*data);
        installer.install(package);
    }

    QString package(const PackOptions &options = {})
    {
        return updatePackage("p.OrvoSUpd", {{.path = "C:\\Vesk\\App\\Vesk.exe", .bytes = QByteArray("programa")}},
                             options);
    }
};

TEST_F(InstallSafetyTest, AnUnpackingFolderThatIsALinkIsRefusedAndItsTargetUntouched)
{
    // Files of the kinds the installer deletes and rewrites in U.
    const QString elsewhere = env.writeFile("elsewhere/Dados.ver", "alheio");
    env.writeFile("elsewhere/outro.upd", "script alheio");
    QDir().mkpath(env.localAppData());
    ASSERT_TRUE(QFile::link(env.root() + "/elsewhere", unpackFolder()));

    EXPECT_THROW(install(package()), EAbort);
    EXPECT_TRUE(dialogs.lastText().contains("link simbólico")) << dialogs.lastText().toStdString();
    EXPECT_EQ(readFile(elsewhere), "alheio");
    EXPECT_EQ(readFile(env.root() + "/elsewhere/outro.upd"), "script alheio");
    EXPECT_EQ(QDir(env.root() + "/elsewhere").entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(site("Vesk.exe")));
}

TEST_F(InstallSafetyTest, AnUnpackingFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    ASSERT_TRUE(QDir().mkpath(unpackFolder()));
    const QString old = env.writeFile("localappdata/Orvo_Software_Update/Dados.ver", "dele");
    ASSERT_EQ(::chown(QFile::encodeName(unpackFolder()).constData(), 4321, 4321), 0);

    EXPECT_THROW(install(package()), EAbort);
    EXPECT_TRUE(dialogs.lastText().contains("pertence a outro usuário")) << dialogs.lastText().toStdString();
    EXPECT_EQ(readFile(old), "dele");
    EXPECT_FALSE(QFileInfo::exists(site("Vesk.exe")));
}

TEST_F(InstallSafetyTest, NamesForTheInstallersFoldersMustBeBareNames)
{
    const QString outside = env.root() + "/somewhere/cat.db";
    QDir().mkpath(env.root() + "/somewhere");
    struct Case {
        const char *name;
        QList<PackItem> items;
        PackOptions options;
        QString named;
    };
    const QList<Case> cases = {
        {"catalogue up the tree",
         {{.path = "C:\\Vesk\\App\\Vesk.exe"}},
         {.aliasName = "Vesk", .dataBaseUpdate = "../../somewhere/cat.db"},
         "../../somewhere/cat.db"},
        {"catalogue in a Windows folder",
         {{.path = "C:\\Vesk\\App\\Vesk.exe"}},
         {.aliasName = "Vesk", .dataBaseUpdate = "..\\..\\somewhere\\cat.db"},
         "..\\..\\somewhere\\cat.db"},
        {"catalogue by an absolute path",
         {{.path = "C:\\Vesk\\App\\Vesk.exe"}},
         {.aliasName = "Vesk", .dataBaseUpdate = outside},
         outside},
        {"an item named ..", {{.path = "C:\\Vesk\\App\\..", .bytes = std::nullopt}}, {}, "C:\\Vesk\\App\\.."},
        {"an item to replicate from ..",
         {{.path = "C:\\Vesk\\..\\Leia.txt", .replicar = "S"}},
         {},
         "C:\\Vesk\\..\\Leia.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        EXPECT_THROW(install(updatePackage("p.OrvoSUpd", c.items, c.options)), EAbort);
        EXPECT_TRUE(dialogs.lastText().contains(c.named)) << dialogs.lastText().toStdString();
        EXPECT_TRUE(dialogs.lastText().contains("inválido")) << dialogs.lastText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(site("Vesk.exe")));
    }
    // A bare catalogue name is taken as before.
    dialogs.clear();
    install(updatePackage("p.OrvoSUpd", {{.path = "C:\\Vesk\\App\\Vesk.exe"}}, {.dataBaseUpdate = "Vesk.dbu"}));
    EXPECT_TRUE(QFileInfo::exists(site("Vesk.exe")));
}

TEST_F(InstallSafetyTest, CopiesLeftByAKilledInstallationAreRemovedByTheNext)
{
    // What a killed installation leaves beside the files it was replacing.
    const QStringList leftovers = {site(".orvo-copy-a1B2c3"), scriptsFolder() + "/.orvo-copy-Zz9Yy8",
                                   site("Base/.orvo-copy-q0Q0q0")};
    for (const QString &path : leftovers)
        env.writeFile(QDir(env.root()).relativeFilePath(path), QByteArray(4096, 'x'));
    // Names that only resemble them, a link of such a name, and the file of
    // a copy that is still running (it holds its lock) stay.
    const QString similar = env.writeFile(QDir(env.root()).relativeFilePath(site(".orvo-copy-a1B2c3.txt")), "meu");
    const QString linkTarget = env.writeFile("alvo.txt", "alvo");
    ASSERT_TRUE(QFile::link(linkTarget, site(".orvo-copy-LnK000")));
    const QString running = env.writeFile(QDir(env.root()).relativeFilePath(site(".orvo-copy-RuN000")), "em curso");
    const int fd = ::open(QFile::encodeName(running).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    install(updatePackage("p.OrvoSUpd",
                          {{.path = "C:\\Vesk\\App\\Vesk.exe", .bytes = QByteArray("programa")},
                           {.path = "C:\\Vesk\\App\\Base\\Leia.txt", .replicar = "S"}}));
    ::close(fd);

    for (const QString &path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(readFile(similar), "meu");
    EXPECT_TRUE(QFileInfo(site(".orvo-copy-LnK000")).isSymLink());
    EXPECT_EQ(readFile(linkTarget), "alvo");
    EXPECT_EQ(readFile(running), "em curso");
    EXPECT_EQ(readFile(site("Vesk.exe")), "programa");
}

TEST_F(InstallSafetyTest, PartFilesOfAKilledExtractionAreRemovedByTheNextInstallation)
{
    // The number of a process that has ended.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const QString dead = QString::number(ended);
    const QString u = QDir(env.root()).relativeFilePath(unpackFolder());

    // Left by an extraction killed before its files took their names, at
    // the top of the unpacking folder and in the application's folder.
    const QStringList leftovers = {env.writeFile(u + "/.orvo-part-" + dead + "-0", QByteArray(4096, 'x')),
                                   env.writeFile(u + "/Vesk/.orvo-part-" + dead + "-17", "y")};
    // A running process's file and names that only resemble them stay.
    const QStringList kept = {env.writeFile(u + "/.orvo-part-" + QString::number(::getpid()) + "-3", "em curso"),
                              env.writeFile(u + "/.orvo-part-" + dead + "-1.txt", "meu"),
                              env.writeFile(u + "/.orvo-part-x-1", "meu")};

    install(package());

    for (const QString &path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(readFile(site("Vesk.exe")), "programa");
}

} // namespace
} // namespace orvo::test
