/*
 * Tests registering a file type for the Linux desktop. RegisterFileType writes a shared MIME
 * package XML and a desktop entry under the data home, and makes that entry the default in
 * mimeapps.list under the config home. fileTypeRegistration maps a name to those paths and its
 * MIME type, so the tests can read back what was written. The arguments are the extension, an
 * optional type name, a description, an icon and the program.
 */
#include "platform/RegisterFileType.h"
#include "platform/IniFile.h"
#include "support/TestEnvironment.h"
#include "ui/OrvoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace orvo;

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// With no type name, the name is the extension after its leading dots followed by _auto_file. The
// MIME type is application/x- plus that name, lowercased and with dashes for underscores:
// OrvoSUpd_auto_file gives application/x-orvosupd-auto-file. The description is escaped in the XML
// but written as it is in the entry's Name.
TEST(RegisterFileType, WritesTheTypeItsEntryAndTheDefault)
{
    test::TestEnvironment env;
    RegisterFileType(QStringLiteral("..OrvoSUpd"), QString(), QStringLiteral("Arquivo <Atualizacao> & Cia"),
                     QStringLiteral("/opt/orvo/orvo-update"), QStringLiteral("/opt/orvo/orvo-update"));

    const FileTypeRegistration r = fileTypeRegistration(QStringLiteral("OrvoSUpd_auto_file"));
    EXPECT_EQ(r.mimeType, QStringLiteral("application/x-orvosupd-auto-file"));
    EXPECT_EQ(r.mimePackage, env.dataHome() + QStringLiteral("/mime/packages/OrvoSUpd_auto_file.xml"));
    EXPECT_EQ(r.desktopEntry, env.dataHome() + QStringLiteral("/applications/OrvoSUpd_auto_file.desktop"));

    const QString xml = readText(r.mimePackage);
    EXPECT_TRUE(xml.contains(QStringLiteral("<mime-type type=\"application/x-orvosupd-auto-file\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<comment>Arquivo &lt;Atualizacao&gt; &amp; Cia</comment>")));
    // One dot, and the extension's letter case counts.
    EXPECT_TRUE(xml.contains(QStringLiteral("<glob pattern=\"*.OrvoSUpd\" case-sensitive=\"true\"/>")));

    const QString entry = readText(r.desktopEntry);
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=/opt/orvo/orvo-update %f\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=/opt/orvo/orvo-update\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=application/x-orvosupd-auto-file;\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Arquivo <Atualizacao> & Cia\n")));

    EXPECT_EQ(IniFile(env.configHome() + QStringLiteral("/mimeapps.list"))
                  .ReadString(QStringLiteral("Default Applications"), r.mimeType),
              QStringLiteral("OrvoSUpd_auto_file.desktop"));
}

// Nothing is written when the program is empty, when the extension is only dots, or when there is
// no extension, even with a type name.
TEST(RegisterFileType, NothingWithoutExtensionOrProgram)
{
    test::TestEnvironment env;
    RegisterFileType(QStringLiteral("upd"), QString(), QStringLiteral("x"), QString(), QString());
    RegisterFileType(QStringLiteral("..."), QString(), QStringLiteral("x"), QString(), QStringLiteral("/bin/p"));
    RegisterFileType(QString(), QStringLiteral("named"), QStringLiteral("x"), QString(), QStringLiteral("/bin/p"));
    EXPECT_FALSE(QFileInfo::exists(env.dataHome() + QStringLiteral("/mime")));
    EXPECT_FALSE(QFileInfo::exists(env.dataHome() + QStringLiteral("/applications")));
    EXPECT_FALSE(QFileInfo::exists(env.configHome() + QStringLiteral("/mimeapps.list")));
}

// Registering the same name again rewrites both files with the later description and program and
// leaves one default entry. An empty icon writes no Icon line.
TEST(RegisterFileType, NamedTypeNoIconAndRegisteringAgainOverwrites)
{
    test::TestEnvironment env;
    RegisterFileType(QStringLiteral(".dbu"), QStringLiteral("Orvo.Script"), QStringLiteral("Primeira"), QString(),
                     QStringLiteral("/bin/p"));
    RegisterFileType(QStringLiteral(".dbu"), QStringLiteral("Orvo.Script"), QStringLiteral("Segunda"), QString(),
                     QStringLiteral("/bin/q"));
    const FileTypeRegistration r = fileTypeRegistration(QStringLiteral("Orvo.Script"));
    const QString entry = readText(r.desktopEntry);
    EXPECT_FALSE(entry.contains(QStringLiteral("Icon=")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=/bin/q %f")));
    EXPECT_TRUE(readText(r.mimePackage).contains(QStringLiteral("<comment>Segunda</comment>")));
    const IniFile apps(r.mimeApps);
    EXPECT_EQ(apps.ReadSection(QStringLiteral("Default Applications")).size(), 1);
}

// A type name holding ../ and / still lands directly in the mime/packages and applications
// folders, and nothing is created outside the test root.
TEST(RegisterFileType, TypeNamesStayInsideTheirFolders)
{
    test::TestEnvironment env;
    RegisterFileType(QStringLiteral("x"), QStringLiteral("../../evil/name"), QStringLiteral("d"), QString(),
                     QStringLiteral("/bin/p"));
    const FileTypeRegistration r = fileTypeRegistration(QStringLiteral("../../evil/name"));
    EXPECT_EQ(QFileInfo(r.mimePackage).absolutePath(), env.dataHome() + QStringLiteral("/mime/packages"));
    EXPECT_EQ(QFileInfo(r.desktopEntry).absolutePath(), env.dataHome() + QStringLiteral("/applications"));
    EXPECT_TRUE(QFileInfo::exists(r.mimePackage));
    EXPECT_FALSE(QFileInfo::exists(env.root() + QStringLiteral("/evil")));
}

TEST(RegisterFileType, AFileThatCannotBeWrittenNamesItsPath)
{
    test::TestEnvironment env;
    // A plain file where the packages folder should be.
    QDir().mkpath(env.dataHome() + QStringLiteral("/mime"));
    // A plain file named packages makes the XML unwritable. The Error names the XML path, and the
    // desktop entry is not written after that failure.
    QFile(env.dataHome() + QStringLiteral("/mime/packages")).open(QIODevice::WriteOnly);
    const QString expected = env.dataHome() + QStringLiteral("/mime/packages/upd_auto_file.xml");
    try {
        RegisterFileType(QStringLiteral(".upd"), QString(), QStringLiteral("d"), QString(), QStringLiteral("/bin/p"));
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Falha ao criar chave ") + expected);
    }
    EXPECT_FALSE(QFileInfo::exists(env.dataHome() + QStringLiteral("/applications/upd_auto_file.desktop")));
}

// A plain argument stays bare, and a space or ; puts it in double quotes. Inside the quotes, $, `,
// " and the backslash each get a backslash. The Exec value's own string escaping then doubles
// every backslash, so $ is written after two backslashes and one backslash becomes four. % is
// doubled everywhere, since it starts field codes such as %f.
TEST(RegisterFileType, ExecArgumentsArriveWhole)
{
    struct Case {
        QString argument;
        QString written;
    } cases[] = {
        {QStringLiteral("/opt/orvo/orvo-update"), QStringLiteral("/opt/orvo/orvo-update")},
        {QStringLiteral("/opt/Orvo Sistemas/orvo-update"), QStringLiteral("\"/opt/Orvo Sistemas/orvo-update\"")},
        {QStringLiteral("/a/$HOME`x`\"q\""), QStringLiteral("\"/a/\\\\$HOME\\\\`x\\\\`\\\\\"q\\\\\"\"")},
        {QStringLiteral("/a/b\\c"), QStringLiteral("\"/a/b\\\\\\\\c\"")},
        {QStringLiteral("/a/100%"), QStringLiteral("/a/100%%")},
        {QStringLiteral("/a/x;rm -rf"), QStringLiteral("\"/a/x;rm -rf\"")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(desktopExecArgument(c.argument), c.written) << c.argument.toStdString();
}
