/*
 * Checks that the data module's two archive password handlers hand out one and the same password.
 * It then builds a package through `data->Compact` and reads it back with a second archiver that
 * asks for the key through `CompactRequestCryptKey`. Every stored non-folder entry must be
 * encrypted and must extract intact. A third archiver given any other key must throw and write
 * nothing. The tests share the fixture's data module `data`, the file environment `env` and the
 * recorded dialogs `ui`.
 */
#include "WorkspaceFixture.h"

#include "archive/TArchiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace orvo;
using orvo::test::WorkspaceTest;

TEST_F(WorkspaceTest, BothPasswordHandlersGiveTheSamePassword)
{
    QString entered, requested;
    // Both handlers fill a string for the same archiver, so their results can be compared
    // directly.
    data->CompactEnterCryptKey(data->Compact, entered);
    data->CompactRequestCryptKey(data->Compact, requested);
    EXPECT_EQ(entered.size(), 11);
    EXPECT_EQ(entered, requested);
    EXPECT_EQ(entered, buildPackagePassword());
    // Trimming changes nothing, so the password has no leading or trailing blanks.
    EXPECT_EQ(entered.trimmed(), entered);
}

TEST_F(WorkspaceTest, APackageWrittenByCompactIsReadBackWithThePassword)
{
    const QByteArray program(200000, 'x'); // more than one block
    env.writeFile(QStringLiteral("origem/App/bin/Sistema.exe"), program);
    env.writeFile(QStringLiteral("origem/App/Relatorios/Vendas.rpt"), "relatório");
    // A folder with no files still gets an entry; it is expected in the listing as "Vazia\\.".
    QDir().mkpath(env.path(QStringLiteral("origem/App/Vazia")));
    const QString script = env.writeFile(QStringLiteral("origem/Pacote.upd"), "[Information]\r\nAliasName=Empresa\r\n");
    const QString package = env.path(QStringLiteral("saida/Pacote.OrvoSUpd"));

    // As the package builder does: one open and close per item.
    TArchiver &compact = data->Compact;
    compact.SetFileName(package);
    compact.Open();
    // Names inside the package are relative to the added directory, so
    // "origem/App/bin/Sistema.exe" is listed as "bin\\Sistema.exe", while the file added alone
    // keeps only its name.
    compact.AddDirectory(env.path(QStringLiteral("origem/App")));
    compact.Close();
    compact.Open();
    compact.AddFile(script);
    compact.Close();
    // No dialog means that compaction neither reported an error nor asked for anything.
    EXPECT_TRUE(ui.dialogs.empty());

    TArchiver reader;
    reader.SetFileName(package);
    reader.OnRequestCryptKey = [&](TArchiverRoot &sender, QString &key) { data->CompactRequestCryptKey(sender, key); };
    QStringList names;
    for (const TFileEntry &entry : reader.ListFiles()) {
        names << entry.Name;
        // Empty-folder entries carry no data, so only the other entries are checked for
        // encryption.
        if (!entry.IsEmptyFolder()) {
            EXPECT_TRUE(entry.IsEncrypted()) << entry.Name.toStdString();
        }
    }
    // The sort is case-sensitive, so the upper-case "P", "R" and "V" names come before
    // "bin\\Sistema.exe" in the expected list.
    names.sort();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Pacote.upd"), QStringLiteral("Relatorios\\Vendas.rpt"),
                           QStringLiteral("Vazia\\."), QStringLiteral("bin\\Sistema.exe")}));
    const QString out = env.path(QStringLiteral("lido"));
    QDir().mkpath(out);
    reader.SetExtractPath(out);
    reader.SetRestoreAction(raOverwrite);
    reader.ExtractFiles();
    reader.Close();
    QFile extracted(out + QStringLiteral("/bin/Sistema.exe"));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), program);
    EXPECT_TRUE(ui.dialogs.empty());

    // Another password reads nothing.
    TArchiver stranger;
    stranger.SetFileName(package);
    // With eaAbort the failed decryption is expected to surface as an exception, which
    // EXPECT_ANY_THROW catches.
    stranger.SetErrorAction(eaAbort);
    stranger.OnRequestCryptKey = [](TArchiverRoot &, QString &key) { key = QStringLiteral("outra-senha"); };
    const QString elsewhere = env.path(QStringLiteral("estranho"));
    QDir().mkpath(elsewhere);
    stranger.SetExtractPath(elsewhere);
    EXPECT_ANY_THROW(stranger.ExtractFiles());
    // The wrong key leaves the extraction folder without the program file.
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/bin/Sistema.exe")));
}
