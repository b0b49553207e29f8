/*
 * Tests for the update script: loading its [Information] header and file sections in order, the
 * 255-item cap when loading and when adding, saving edited rows back into an existing file, and
 * the checks that stop a save or an add. Each test gets a fresh TestEnvironment and a
 * ScriptedUserInterface that ScopedUi installs, so dialogs are recorded rather than shown and
 * their last text can be compared. An operation that is refused shows its message and then throws
 * EAbort.
 */
#include "package/UpdateScript.h"
#include "package/PackageTestSupport.h"
#include "platform/IniFile.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestEnvironment.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::test;

namespace {

// A CRLF script with a header and two file sections. The second section has no DllDir, and its
// path contains a non-ASCII byte, so loading covers both a missing key and byte-to-Unicode
// decoding. The save tests compare files against these exact bytes.
const QByteArray kScript = "[Information]\r\n"
                           "CompatedFileName=Pacote\r\n"
                           "AliasName=Vesk\r\n"
                           "DataBaseUpdate=Orvo.mdb\r\n"
                           "Aplicativo=Vesk\r\n"
                           "[C:\\Vesk\\Vesk.exe]\r\n"
                           "Replicar=N\r\n"
                           "TmpDataBase=\r\n"
                           "DllDir=N\r\n"
                           "[C:\\Vesk\\Relat\xf3rios\\Cadastro.dat]\r\n"
                           "Replicar=S\r\n"
                           "TmpDataBase=Temp\r\n";

// Members are built in declaration order and destroyed in reverse, so installed registers dialogs
// after both exist and is removed before either goes away.
class Scripts : public ::testing::Test {
protected:
    TestEnvironment env;
    ScriptedUserInterface dialogs;
    ScopedUi installed{dialogs};
};

// Omitted flags stay empty strings; item("") is the blank row kept at the end of the list for
// typing.
ScriptItem item(const QString &path, const QString &replicar = {}, const QString &tmp = {}, const QString &dll = {})
{
    return {path, replicar, tmp, dll};
}

// Compares all four fields so EXPECT_TRUE can check loaded items; it lives in the anonymous
// namespace, so only this file sees it.
bool operator==(const ScriptItem &a, const ScriptItem &b)
{
    return a.Arquivo == b.Arquivo && a.Replicar == b.Replicar && a.TmpDataBase == b.TmpDataBase && a.DllDir == b.DllDir;
}

} // namespace

TEST_F(Scripts, LoadsTheHeaderAndTheItemsInFileOrder)
{
    const UpdateScript script = UpdateScript::load(env.writeFile("Vesk.upd", kScript));
    EXPECT_EQ(script.CompatedFileName, "Pacote");
    EXPECT_EQ(script.AliasName, "Vesk");
    EXPECT_EQ(script.DataBaseUpdate, "Orvo.mdb");
    EXPECT_EQ(script.Aplicativo, "Vesk");
    // ASSERT rather than EXPECT, so the indexing below never runs past a shorter list.
    ASSERT_EQ(script.Items.size(), 2u);
    EXPECT_TRUE(script.Items[0] == item("C:\\Vesk\\Vesk.exe", "N", "", "N"));
    // A Windows-1252 script: "ó" arrives as Unicode; a missing key reads empty.
    EXPECT_TRUE(script.Items[1] == item("C:\\Vesk\\Relatórios\\Cadastro.dat", "S", "Temp", ""));

    // Only the header, or no file at all: no items.
    EXPECT_TRUE(UpdateScript::load(env.writeFile("So.upd", "[Information]\nCompatedFileName=X\n")).Items.empty());
    // A path that was never written: load returns an empty script instead of throwing, and the
    // next check shows that no dialog appeared.
    const UpdateScript missing = UpdateScript::load(env.path("nada.upd"));
    EXPECT_TRUE(missing.Items.empty());
    EXPECT_TRUE(missing.CompatedFileName.isEmpty());
    EXPECT_TRUE(dialogs.dialogs.empty());
}

TEST_F(Scripts, RefusesMoreItemsThanTheListHolds)
{
    QByteArray text = "[Information]\nCompatedFileName=Grande\n";
    // Exactly 255 sections is the limit and loads; the 256th section added below makes load report
    // the count and throw EAbort.
    for (int i = 0; i < 255; ++i)
        text += "[/opt/app/arquivo" + QByteArray::number(i) + "]\nReplicar=S\n";
    EXPECT_EQ(UpdateScript::load(env.writeFile("Cheio.upd", text)).Items.size(), 255u);

    const QString big = env.writeFile("Grande.upd", text + "[/opt/app/mais]\n");
    EXPECT_THROW(UpdateScript::load(big), EAbort);
    EXPECT_EQ(
        dialogs.lastText(),
        JoinValues({"O script \"" + big + "\" tem 256 arquivos", "\r", "A lista de arquivos comporta no máximo 255"}));
}

// The save writes only the sections of the given rows and leaves every other section in place,
// even one dropped from the list.
TEST_F(Scripts, SavingWritesTheRowsAndDeletesNothing)
{
    const QString path = env.writeFile("Vesk.upd", kScript);
    // The second item was removed from the list, the first changed, one added;
    // the empty row for typing is skipped.
    saveScriptItems(path, {item("C:\\Vesk\\Vesk.exe", "S", "x", ""), item("/opt/vesk/novo.so", "", "", "S"), item("")});
    // The header and the removed Cadastro section keep their original bytes. The changed row gets
    // all three keys, including an empty DllDir. The new row is appended at the end. The blank row
    // writes nothing, and CRLF line endings are kept.
    const QByteArray saved = readBytes(path);
    EXPECT_EQ(saved,
              "[Information]\r\n"
              "CompatedFileName=Pacote\r\n"
              "AliasName=Vesk\r\n"
              "DataBaseUpdate=Orvo.mdb\r\n"
              "Aplicativo=Vesk\r\n"
              "[C:\\Vesk\\Vesk.exe]\r\n"
              "Replicar=S\r\n"
              "TmpDataBase=x\r\n"
              "DllDir=\r\n"
              "[C:\\Vesk\\Relat\xf3rios\\Cadastro.dat]\r\n"
              "Replicar=S\r\n"
              "TmpDataBase=Temp\r\n"
              "[/opt/vesk/novo.so]\r\n"
              "Replicar=\r\n"
              "TmpDataBase=\r\n"
              "DllDir=S\r\n");
    // Reloading yields three items, and the untouched section still decodes to the same Unicode
    // path.
    const UpdateScript again = UpdateScript::load(path);
    ASSERT_EQ(again.Items.size(), 3u);
    EXPECT_TRUE(again.Items[1] == item("C:\\Vesk\\Relatórios\\Cadastro.dat", "S", "Temp", ""));
}

TEST_F(Scripts, RefusesRowsTheFileCannotHold)
{
    const QString path = env.writeFile("Vesk.upd", kScript);
    // Each case must abort with its message and leave the file byte-identical to kScript, so the
    // checks run before anything is written.
    struct Case {
        ScriptItems rows;
        QStringList message;
    } cases[] = {
        {{item("/opt/a.so", "S\nDllDir=S")},
         {"O arquivo \"/opt/a.so\" tem uma quebra de linha", "\r", "Não é possível salvar o script"}},
        {{item("/opt/App/a.so"), item("/opt/x"), item("/opt/app/A.so")},
         {"Os arquivos \"/opt/App/a.so\" e \"/opt/app/A.so\" diferem só em maiúsculas e minúsculas", "\r",
          "Não é possível salvar o script"}},
    };
    // Case 1 is a value containing a newline, which would otherwise write an extra key line. Case
    // 2 names the first and last rows, which differ only in letter case; the row between them
    // plays no part.
    for (const Case &c : cases) {
        // Cleared so that lastText reflects only this case.
        dialogs.clear();
        EXPECT_THROW(saveScriptItems(path, c.rows), EAbort);
        // JoinValues takes a QVariantList, so the expected lines are converted first.
        QVariantList values(c.message.begin(), c.message.end());
        EXPECT_EQ(dialogs.lastText(), JoinValues(values));
        EXPECT_EQ(readBytes(path), kScript);
    }

    // A script that is not there is not made anew without its header.
    const QString gone = env.path("Apagado.upd");
    // Saving needs the existing header, so a missing script aborts with the path and is not
    // created.
    EXPECT_THROW(saveScriptItems(gone, {item("/opt/a.so", "S")}), EAbort);
    EXPECT_EQ(dialogs.lastText(), JoinValues({"Arquivo não encontrado ->", gone}));
    EXPECT_FALSE(QFile::exists(gone));
}

// Only an exact, case-sensitive match counts as a duplicate, and the count in the full-list
// message leaves out the trailing blank row.
TEST_F(Scripts, ANewItemMustBeNewAndFit)
{
    const ScriptItems rows = {item("C:\\Vesk\\Vesk.exe"), item("")};
    // Differs only in letter case, so it is accepted and no dialog is shown.
    checkNewScriptItem(rows, "C:\\Vesk\\VESK.exe"); // other letter case: a new item
    EXPECT_TRUE(dialogs.dialogs.empty());

    EXPECT_THROW(checkNewScriptItem(rows, "C:\\Vesk\\Vesk.exe"), EAbort);
    EXPECT_EQ(dialogs.lastText(),
              JoinValues({"Arquivo \"C:\\Vesk\\Vesk.exe\" ja existente", "\r", "Não é possível adicionar o arquivo"}));

    ScriptItems full;
    for (int i = 0; i < 255; ++i)
        full.push_back(item(QStringLiteral("/opt/a%1").arg(i)));
    // 255 named rows plus the blank row: the add is refused and the message reports 255.
    full.push_back(item(""));
    EXPECT_THROW(checkNewScriptItem(full, "/opt/b"), EAbort);
    EXPECT_EQ(
        dialogs.lastText(),
        JoinValues({"A lista já tem 255 arquivos, o máximo permitido", "\r", "Não é possível adicionar o arquivo"}));
    // Dropping the blank row and one named row leaves 254, so /opt/b fits and nothing throws.
    full.pop_back();
    full.pop_back();
    checkNewScriptItem(full, "/opt/b");
}
