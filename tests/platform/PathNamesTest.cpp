/*
 * Tests the path helpers on Windows-style, Linux-style and mixed paths. It covers splitting a path
 * into drive, name, folder and extension; building paths from parts; and finding a file whose name
 * differs only in its capitals.
 */
#include "platform/PathNames.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace orvo;

TEST(PathNames, SplitsWindowsAndLinuxPaths)
{
    struct Case {
        QString path, drive, name, filePath, dir, ext;
    } cases[] = {
        {"C:\\Vesk\\App\\prog.exe", "C:", "prog.exe", "C:\\Vesk\\App\\", "C:\\Vesk\\App", ".exe"},
        {"/home/dev/app/Vesk.dbu", "", "Vesk.dbu", "/home/dev/app/", "/home/dev/app", ".dbu"},
        {"Relatorios\\vendas.rtm", "", "vendas.rtm", "Relatorios\\", "Relatorios", ".rtm"},
        {"C:prog.exe", "C:", "prog.exe", "C:", "C:", ".exe"},
        {"/pasta.d/sem_extensao", "", "sem_extensao", "/pasta.d/", "/pasta.d", ""},
        {"pacote.tar.gz", "", "pacote.tar.gz", "", "", ".gz"},
        {"C:\\", "C:", "", "C:\\", "C:\\", ""},
        {"/", "", "", "/", "/", ""},
        {"mixed/dir\\file.OrvoSUpd", "", "file.OrvoSUpd", "mixed/dir\\", "mixed/dir", ".OrvoSUpd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ExtractFileDrive(c.path), c.drive);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
        EXPECT_EQ(ExtractFileDir(c.path), c.dir);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    }
}

TEST(PathNames, BuildsPaths)
{
    // ChangeFileExt appends when the name has none, ignoring a dot in the folder. joinPath leaves
    // one separator at the join, and ExcludeTrailingPathDelimiter strips every trailing one.
    EXPECT_EQ(ChangeFileExt(QStringLiteral("C:\\a\\prog.exe"), QStringLiteral(".cfg")),
              QStringLiteral("C:\\a\\prog.cfg"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a.b/prog"), QStringLiteral(".cfg")), QStringLiteral("/a.b/prog.cfg"));
    EXPECT_EQ(joinPath(QStringLiteral("/a/"), QStringLiteral("/b")), QStringLiteral("/a/b"));
    EXPECT_EQ(joinPath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("C:\\x\\")), QStringLiteral("C:\\x\\"));
    EXPECT_EQ(ExcludeTrailingPathDelimiter(QStringLiteral("/x//")), QStringLiteral("/x"));
}

TEST(PathNames, FindsAFixedNameWhateverItsCapitals)
{
    orvo::test::TestEnvironment env;
    env.writeFile(QStringLiteral("conf/EMP.INF"), "[A]\n");
    EXPECT_EQ(findFileIgnoringCase(env.path("conf"), QStringLiteral("emp.inf")), env.path("conf") + "/EMP.INF");
    // Absent: the spelling given, for a new file.
    EXPECT_EQ(findFileIgnoringCase(env.path("conf"), QStringLiteral("LoadFiles.Inf")),
              env.path("conf") + "/LoadFiles.Inf");
}
