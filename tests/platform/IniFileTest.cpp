/*
 * Tests IniFile against real files on disk. It covers lookups that ignore letter case; edits made
 * in place that keep comments, blank lines, spacing, line endings and the file's encoding; reads
 * that follow another writer; and an Error when a file cannot be written. readAll returns the raw
 * bytes so that writes are compared byte for byte.
 */
#include "platform/IniFile.h"
#include "support/TestEnvironment.h"
#include "ui/OrvoError.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace orvo;
using orvo::test::TestEnvironment;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

// Section and key names match whatever their capitals. Values lose surrounding spaces and
// enclosing double quotes, and lines starting with ';' are not keys. A second [information]
// heading neither adds a section nor overrides the first: CompatedFileName stays Pacote, not
// Duplicada.
TEST(IniFile, ReadsLikeAWindowsProfileFile)
{
    TestEnvironment env;
    QString path = env.writeFile("script.upd",
                                 "[Information]\r\n"
                                 "CompatedFileName = Pacote \r\n"
                                 "AliasName=\"Base Vesk\"\r\n"
                                 "; comment=ignored\r\n"
                                 "[C:\\Vesk\\App\\prog.exe]\r\n"
                                 "Replicar=S\r\n"
                                 "[/home/dev/Meus Relatórios]\r\n"
                                 "DllDir=S\r\n"
                                 "[information]\r\n"
                                 "CompatedFileName=Duplicada\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), QStringList({"Information", "C:\\Vesk\\App\\prog.exe", "/home/dev/Meus Relatórios"}));
    EXPECT_EQ(ini.ReadString("INFORMATION", "compatedfilename"), "Pacote");
    EXPECT_EQ(ini.ReadString("Information", "AliasName"), "Base Vesk");
    EXPECT_EQ(ini.ReadString("Information", "comment", "def"), "def");
    EXPECT_EQ(ini.ReadString("c:\\vesk\\app\\PROG.EXE", "Replicar"), "S");
    EXPECT_EQ(ini.ReadString("Nada", "Nada", "padrão"), "padrão");
    EXPECT_EQ(ini.ReadSection("Information"), QStringList({"CompatedFileName", "AliasName"}));
    EXPECT_TRUE(ini.SectionExists("/HOME/DEV/meus relatórios"));

    // A file that does not exist reads as empty: defaults come back and no sections are listed.
    IniFile missing(env.path("nao/existe.ini"));
    EXPECT_EQ(missing.ReadString("A", "B", "x"), "x");
    EXPECT_TRUE(missing.ReadSections().isEmpty());
}

// Each write touches only its own lines. An existing key keeps its spelling and place and gets the
// new value. A new key goes after the last key of its section, before the blank line, and a new
// section goes at the end. CRLF endings and the spacing of untouched lines stay as they were.
TEST(IniFile, WritesInPlaceAndKeepsEverythingElse)
{
    TestEnvironment env;
    const QByteArray original = "; header comment\r\n"
                                "[Information]\r\n"
                                "AliasName=Vesk\r\n"
                                "\r\n"
                                "[Item]\r\n"
                                "Replicar=N\r\n"
                                "Other = kept  \r\n";
    QString path = env.writeFile("s.upd", original);
    IniFile ini(path);
    ini.WriteString("item", "REPLICAR", "S");
    ini.WriteString("Information", "DataBaseUpdate", "Vesk.dbu");
    ini.WriteString("Novo", "DllDir", "S");
    EXPECT_EQ(readAll(path),
              QByteArray("; header comment\r\n"
                         "[Information]\r\n"
                         "AliasName=Vesk\r\n"
                         "DataBaseUpdate=Vesk.dbu\r\n"
                         "\r\n"
                         "[Item]\r\n"
                         "Replicar=S\r\n"
                         "Other = kept  \r\n"
                         "[Novo]\r\n"
                         "DllDir=S\r\n"));
    ini.DeleteKey("Item", "Other");
    // Erasing a section removes its heading, its keys and the blank line that followed them; the
    // header comment survives.
    ini.EraseSection("Information");
    EXPECT_EQ(readAll(path),
              QByteArray("; header comment\r\n"
                         "[Item]\r\n"
                         "Replicar=S\r\n"
                         "[Novo]\r\n"
                         "DllDir=S\r\n"));
}

TEST(IniFile, KeepsTheEncodingItFound)
{
    TestEnvironment env;
    // Windows-1252: "Ação"
    QString path = env.writeFile("emp.inf", "[Empresa A\xE7\xE3o]\nDataDir=/d\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), QStringList({QStringLiteral("Empresa Ação")}));
    ini.WriteString(QStringLiteral("Empresa Ação"), "Nome", QStringLiteral("Ótica"));
    EXPECT_EQ(readAll(path), QByteArray("[Empresa A\xE7\xE3o]\nDataDir=/d\nNome=\xD3tica\n"));

    // A text that Windows-1252 cannot hold turns the file into UTF-8 rather
    // than losing characters.
    ini.WriteString("X", "Y", QStringLiteral("日本"));
    EXPECT_EQ(readAll(path), QStringLiteral("[Empresa Ação]\nDataDir=/d\nNome=Ótica\n[X]\nY=日本\n").toUtf8());

    // A new file in a folder that does not yet exist is created with its folder and written as
    // UTF-8 with LF endings.
    IniFile fresh(env.path("novo/arquivo.ini"));
    fresh.WriteString(QStringLiteral("Seção"), "k", "v");
    EXPECT_EQ(readAll(fresh.FileName()), QStringLiteral("[Seção]\nk=v\n").toUtf8());
}

TEST(IniFile, SeesChangesMadeByAnotherWriter)
{
    TestEnvironment env;
    QString path = env.writeFile("a.ini", "[A]\nk=1\n");
    IniFile reader(path);
    EXPECT_EQ(reader.ReadString("A", "k"), "1");
    IniFile writer(path);
    writer.WriteString("A", "k", "22");
    // The reader sees the writer's change, so an IniFile gives no stale answer from an earlier
    // read.
    EXPECT_EQ(reader.ReadString("A", "k"), "22");
}

TEST(IniFile, ReportsAFileThatCannotBeWritten)
{
    TestEnvironment env;
    // Writing under this path fails, and WriteString reports it by throwing orvo::Error.
    IniFile ini(env.path("ro") + "/missing-folder/x.ini");
    EXPECT_THROW(ini.WriteString("A", "k", "v"), orvo::Error);
}
