/*
 * Checks how TOrvoDir derives its folders from environment variables, the program's location and
 * the running system, and how programInstallationOf and installedProgramFolder recognise an
 * installed copy of the program. Each test first builds a test::TestEnvironment. Variables a test
 * changes go through EnvironmentPatch, whose destructor puts them back. TOrvoDir reads the system
 * when it is built, and its setters ignore the value they are given and read the system again. So
 * a change to the environment shows only after the next assignment, or in a new object.
 */
#include "platform/TOrvoDir.h"
#include "platform/ProgramInstallation.h"
#include "platform/TOrvoDiskInfo.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace orvo;

namespace {

// Sets or clears environment variables for one test, restoring them after.
class EnvironmentPatch {
public:
    // Walks the saved entries newest first, so a name patched twice goes back to its in-between
    // value and then to the value it had before the first patch. A name that was absent beforehand
    // is unset again.
    ~EnvironmentPatch()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
    // Saves the variable's current state before changing it. A null QString unsets the variable,
    // while an empty but non-null one sets it to an empty value.
    void set(const char *name, const QString &value)
    {
        save(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }

private:
    // Uses qEnvironmentVariableIsSet so that a variable set to an empty value is told apart from
    // one not set at all, because qgetenv gives an empty QByteArray for both.
    void save(const char *name)
    {
        m_saved.emplace_back(QByteArray(name),
                             qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    }
    // Variable names with their earlier values, in the order they were patched; nullopt marks a
    // variable that was absent.
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace

// Each case gives both program variables one value and both XDG variables another. A trailing
// slash is dropped, so root/w/ gives root/w for both WinDir and WinTemp. With all four unset, the
// folders fall back to .config and .local/share under root/home.
TEST(TOrvoDir, FoldersComeFromTheirVariablesThenTheDesktopDefaults)
{
    test::TestEnvironment env;
    const QString home = env.root() + QStringLiteral("/home");
    struct Case {
        const char *own; // ORVO_WINDIR / ORVO_LOCALAPPDATA
        const char *xdg; // XDG_CONFIG_HOME / XDG_DATA_HOME
        QString ownValue, xdgValue, expectedWinDir, expectedWinTemp;
    } cases[] = {
        {"set", "set", env.root() + "/w/", env.root() + "/x", env.root() + "/w", env.root() + "/w"},
        {"unset", "set", QString(), env.root() + "/x/", env.root() + "/x", env.root() + "/x"},
        {"unset", "unset", QString(), QString(), home + "/.config", home + "/.local/share"},
    };
    // Each case patches in its own loop scope, so the variables are restored before the next case
    // starts.
    for (const Case &c : cases) {
        EnvironmentPatch patch;
        patch.set("ORVO_WINDIR", c.ownValue);
        patch.set("ORVO_LOCALAPPDATA", c.ownValue);
        patch.set("XDG_CONFIG_HOME", c.xdgValue);
        patch.set("XDG_DATA_HOME", c.xdgValue);
        // A fresh object per case, because the folders are read at construction.
        TOrvoDir dir;
        // The streamed names label a failing case, since the values alone would not say which
        // combination failed.
        EXPECT_EQ(dir.WinDir(), c.expectedWinDir) << c.own << " " << c.xdg;
        EXPECT_EQ(dir.WinTemp(), c.expectedWinTemp) << c.own << " " << c.xdg;
    }
}

// An ORVO_APDIR with a trailing slash gives the folder without it. Once the variable is unset,
// ApDir falls back to the folder of the running executable.
TEST(TOrvoDir, ApDirIsTheProgramsFolderUnlessOverridden)
{
    test::TestEnvironment env;
    {
        EnvironmentPatch patch;
        patch.set("ORVO_APDIR", env.apDir() + QStringLiteral("/"));
        EXPECT_EQ(TOrvoDir().ApDir(), env.apDir());
    }
    // The inner patch has already restored ORVO_APDIR here, so this patch clears whatever value
    // the environment had.
    EnvironmentPatch patch;
    patch.set("ORVO_APDIR", QString());
    EXPECT_EQ(TOrvoDir().ApDir(), QCoreApplication::applicationDirPath());
}

// An executable under prefix/bin counts as installed only when prefix/share/applications holds the
// program's desktop entry. The program folder is then derived from the prefix, as the cases show.
TEST(TOrvoDir, AnInstalledProgramKeepsItsFilesInItsInstallationsProgramFolder)
{
    test::TestEnvironment env;
    const QString entry =
        QStringLiteral("/share/applications/") + QString::fromLatin1(kProgramId) + QStringLiteral(".desktop");
    struct Case {
        QString prefix;
        bool withDesktopEntry;
        QString programFolder; // empty: not an installation
    } cases[] = {
        // A staging or scratch root holding usr/: its own var/lib.
        {env.root() + "/stage/usr", true, env.root() + "/stage/var/lib/orvo-software-update"},
        {env.root() + "/opt/orvo", true, env.root() + "/opt/orvo/var/lib/orvo-software-update"},
        // The executables copied somewhere without the desktop files.
        {env.root() + "/copy/usr", false, QString()},
    };
    for (const Case &c : cases) {
        // The mid call strips the root and its slash, because writeFile takes a path relative to
        // the environment root; the absolute path it returns is the link target.
        const QString exe = env.writeFile(c.prefix.mid(env.root().size() + 1) + "/bin/orvo", "#!");
        if (c.withDesktopEntry)
            env.writeFile(c.prefix.mid(env.root().size() + 1) + entry, "[Desktop Entry]\n");
        // Reached through a link, as /bin is a link to /usr/bin.
        const QString link =
            env.root() + "/link-" + QFileInfo(c.prefix).fileName() + QString::number(c.withDesktopEntry);
        ASSERT_TRUE(QFile::link(exe, link));
        // The link sits outside any bin folder, yet it must give the same prefix as the real path,
        // so the lookup follows links first.
        for (const QString &path : {exe, link}) {
            const std::optional<ProgramInstallation> found = programInstallationOf(path);
            // ASSERT stops the case when presence differs, because the dereferences of found below
            // need a value.
            ASSERT_EQ(found.has_value(), !c.programFolder.isEmpty()) << path.toStdString();
            if (!found)
                continue;
            EXPECT_EQ(found->prefix, c.prefix);
            EXPECT_EQ(found->programFolder, c.programFolder);
            EXPECT_EQ(found->desktopEntry, c.prefix + entry);
            EXPECT_EQ(found->mimePackage, c.prefix + "/share/mime/packages/orvo-software-update.xml");
        }
    }
    // A program run from its build folder, and nothing at all.
    EXPECT_FALSE(programInstallationOf(QCoreApplication::applicationFilePath()));
    // A path with no file behind it is not an installation either.
    EXPECT_FALSE(programInstallationOf(env.root() + "/none/bin/orvo"));

    // /usr, /usr/ and / all map to /var/lib. A prefix whose last folder is exactly usr maps to a
    // var/lib beside it. /usr/local and /srv/usrx keep the folder inside themselves.
    const std::pair<const char *, const char *> folders[] = {
        {"/usr", "/var/lib/orvo-software-update"},
        {"/usr/", "/var/lib/orvo-software-update"},
        {"/", "/var/lib/orvo-software-update"},
        {"/usr/local", "/usr/local/var/lib/orvo-software-update"},
        {"/srv/raiz/usr", "/srv/raiz/var/lib/orvo-software-update"},
        {"/srv/usrx", "/srv/usrx/var/lib/orvo-software-update"},
    };
    for (const auto &[prefix, folder] : folders)
        EXPECT_EQ(installedProgramFolder(QString::fromLatin1(prefix)), QString::fromLatin1(folder)) << prefix;
}

// servesTheDesktop needs two things: the MIME package file under the installation's share folder,
// and that share folder being one the desktop reads. The folder counts if it is listed in
// XDG_DATA_DIRS, where a trailing slash still matches, or if it equals XDG_DATA_HOME.
TEST(TOrvoDir, AnInstallationServesTheDesktopWhereTheDesktopReadsIt)
{
    test::TestEnvironment env;
    env.writeFile(QStringLiteral("inst/usr/bin/orvo-update"), "#!");
    env.writeFile(QStringLiteral("inst/usr/share/applications/") + QString::fromLatin1(kProgramId)
                      + QStringLiteral(".desktop"),
                  "[Desktop Entry]\n");
    const std::optional<ProgramInstallation> installation =
        programInstallationOf(env.root() + QStringLiteral("/inst/usr/bin/orvo-update"));
    ASSERT_TRUE(installation);
    const QString share = env.root() + QStringLiteral("/inst/usr/share");

    env.set("XDG_DATA_DIRS", share + QStringLiteral("/:/usr/share"));
    EXPECT_FALSE(installation->servesTheDesktop()) << "no MIME package";
    env.writeFile(QStringLiteral("inst/usr/share/mime/packages/orvo-software-update.xml"), "<mime-info/>");
    EXPECT_TRUE(installation->servesTheDesktop());
    env.set("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    EXPECT_FALSE(installation->servesTheDesktop()) << "a folder the desktop does not read";
    env.set("XDG_DATA_HOME", share);
    EXPECT_TRUE(installation->servesTheDesktop()) << "installed for the user alone";
}

// Every setter discards its argument and reads the value from the system again. So only a change
// in the environment between assignments shows, and plain reads keep the value from construction.
TEST(TOrvoDir, AssignmentsRecomputeFromTheSystem)
{
    test::TestEnvironment env;
    TOrvoDir dir;
    const QString winDir = dir.WinDir();
    dir.SetWinDir(QStringLiteral("/somewhere/else"));
    EXPECT_EQ(dir.WinDir(), winDir);
    dir.SetApDir(QStringLiteral("/x"));
    EXPECT_EQ(dir.ApDir(), env.apDir());
    // An empty argument is not kept either; WinTemp comes back as the local app data folder.
    dir.SetWinTemp(QString());
    EXPECT_EQ(dir.WinTemp(), env.localAppData());
    const QString systemDir = dir.SystemDir();
    dir.SetSystemDir(QStringLiteral("/x"));
    EXPECT_EQ(dir.SystemDir(), systemDir);

    // The system changed: the next assignment reads it.
    EnvironmentPatch patch;
    patch.set("ORVO_WINDIR", env.root() + QStringLiteral("/other"));
    // Reading alone does not see the new variable; only the assignment below does.
    EXPECT_EQ(dir.WinDir(), winDir);
    dir.SetWinDir(QString());
    EXPECT_EQ(dir.WinDir(), env.root() + QStringLiteral("/other"));
}

// SetFileDrive ignores the Z it is given and stores the drive of the program folder, as
// driveOfPath reports it.
TEST(TOrvoDir, FileDriveIsEmptyUntilAssigned)
{
    test::TestEnvironment env;
    TOrvoDir dir;
    EXPECT_EQ(dir.FileDrive(), QString());
    dir.SetFileDrive(QStringLiteral("Z"));
    EXPECT_EQ(dir.FileDrive(), driveOfPath(env.apDir()));
    EXPECT_FALSE(dir.FileDrive().isEmpty());
}

// The scripted interface installed through ScopedUi collects every dialog, so an empty list shows
// construction opened none. The names stay empty until SetSystemDir reads the system again.
TEST(TOrvoDir, SystemFolderAndOperatingSystem)
{
    test::ScriptedUserInterface dialogs;
    ScopedUi installed(dialogs);
    TOrvoDir dir;
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_EQ(dir.OsFamily(), 2);
    // Construction forgets the names so that the next query reads them afresh.
    EXPECT_EQ(dir.OsName(), QString());
    EXPECT_EQ(dir.ProductName(), QString());
    dir.SetSystemDir(QString());
    EXPECT_EQ(dir.OsName(), QStringLiteral("Linux"));
    // The folder of the C library.
    EXPECT_TRUE(QFileInfo(dir.SystemDir()).isDir());
    EXPECT_FALSE(QDir(dir.SystemDir()).entryList({QStringLiteral("libc.so*")}, QDir::Files).isEmpty());
    // No trailing slash, like the other folders.
    EXPECT_FALSE(dir.SystemDir().endsWith(QLatin1Char('/')));
    // ProductName is kept in capitals, which is why IsServer can be checked with a plain search
    // for SERVER.
    EXPECT_EQ(dir.ProductName(), dir.ProductName().toUpper());
    EXPECT_EQ(dir.IsServer(), dir.ProductName().contains(QLatin1String("SERVER")));
    EXPECT_FALSE(dir.UserName().isEmpty());
}
