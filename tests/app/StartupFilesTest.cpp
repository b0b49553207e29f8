// The files the desktop program writes when it starts: the default company
// file.

#include "app/StartupFiles.h"
#include "platform/IniFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace orvo;

// The return value says whether a file was written: true the first time, when Base/Conf/Emp.Inf is
// missing, and false on a second call for the same folder, which finds it there.
TEST(DefaultCompanyFile, WrittenOnceWhenMissing)
{
    test::TestEnvironment env;
    const QString apDir = env.apDir();
    ASSERT_TRUE(writeDefaultCompanyFile(apDir));
    const QString file = apDir + QStringLiteral("/Base/Conf/Emp.Inf");
    IniFile ini(file);
    // Only one section, TESTE, holding exactly two keys, both pointing at the Base folder under
    // apDir.
    EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("TESTE")});
    EXPECT_EQ(ini.ReadSection(QStringLiteral("TESTE")),
              (QStringList{QStringLiteral("DataDir"), QStringLiteral("UserConfDir")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TESTE"), QStringLiteral("DataDir")), apDir + QStringLiteral("/Base"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TESTE"), QStringLiteral("UserConfDir")), apDir + QStringLiteral("/Base"));
    EXPECT_FALSE(writeDefaultCompanyFile(apDir));
}

TEST(DefaultCompanyFile, AnExistingOneIsLeftUntouchedWhateverItsCapitals)
{
    test::TestEnvironment env;
    // Each spelling gets its own program folder (ap-Emp.Inf, ap-EMP.INF, ap-emp.inf), so a file
    // left by one round cannot answer for the next.
    for (const char *name : {"Emp.Inf", "EMP.INF", "emp.inf"}) {
        const QString apDir = env.root() + QStringLiteral("/ap-") + QString::fromLatin1(name);
        const QByteArray content = "[OUTRA]\r\nDataDir=Z:\\Dados\r\n";
        QDir().mkpath(apDir + QStringLiteral("/Base/Conf"));
        const QString existing = apDir + QStringLiteral("/Base/Conf/") + QString::fromLatin1(name);
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        EXPECT_FALSE(writeDefaultCompanyFile(apDir)) << name;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), content) << name;
        // A single file in Conf means no Emp.Inf was added beside the differently capitalised one.
        EXPECT_EQ(QDir(apDir + QStringLiteral("/Base/Conf")).entryList(QDir::Files).size(), 1) << name;
    }
}
