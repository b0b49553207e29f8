// The signature in the header's UserData field: it holds for the package as
// signed and fails for any change of any byte; it names its key; and a
// signed package stays an archive that the archive code, which knows
// nothing of signatures, lists, tests and extracts.

#include "../archive/ArchiveFixture.h"

#include "archive/TArchiver.h"
#include "signing/PackageSignature.h"

#include <QDir>
#include <QFile>

namespace orvo::test {
namespace {

class PackageSignatureTest : public ArchiveTest {
protected:
    // An encrypted package of several entries: a file of several blocks, a
    // small one, an empty one and an empty folder.
    QString makePackage(const QString &name, int blockSize = 128)
    {
        writeFile("in/multi.bin", randomBytes(3 * blockSize + 17, 7));
        writeFile("in/Sub/leia.txt", textBytes(60));
        writeFile("in/vazio.txt", QByteArray());
        QDir().mkpath(path("in/Sub/Vazia"));
        const QString archive = path(name);
        auto a = packageArchiver(archive);
        a->SetBlockSize(blockSize);
        a->Open();
        a->AddDirectory(path("in"));
        a->Close();
        return archive;
    }

    PackageSignature::Status statusOf(const QString &package, const std::vector<PublicKey> &keys)
    {
        return verifyPackage(package, keys).status;
    }

    SecretKey key = generateSecretKey();
    SecretKey other = generateSecretKey();
};

TEST_F(PackageSignatureTest, ASignatureHoldsUntilAnyByteChanges)
{
    const QString package = makePackage("p.OrvoSUpd");
    EXPECT_EQ(statusOf(package, {key.publicKey()}), PackageSignature::Unsigned);
    signPackage(package, key);
    const PackageSignature signature = verifyPackage(package, {key.publicKey()});
    EXPECT_EQ(signature.status, PackageSignature::Valid);
    EXPECT_EQ(signature.keyId, key.id);

    // Every byte of the package, header, signature record, entries and
    // blocks alike, changed in turn.
    const QByteArray signedBytes = readFile(package);
    ASSERT_GT(signedBytes.size(), 600);
    const QString changed = path("changed.OrvoSUpd");
    for (qsizetype i = 0; i < signedBytes.size(); ++i) {
        QByteArray bytes = signedBytes;
        bytes[i] = char(bytes[i] ^ 0x20);
        writeBytes(changed, bytes);
        // (A changed archive signature makes the file no package at all.)
        const bool noPackage = i < 4;
        if (noPackage)
            ASSERT_THROW(statusOf(changed, {key.publicKey()}), Error) << "byte " << i;
        else
            ASSERT_NE(statusOf(changed, {key.publicKey()}), PackageSignature::Valid) << "byte " << i;
    }
    // A byte more or less.
    writeBytes(changed, signedBytes + '\0');
    EXPECT_EQ(statusOf(changed, {key.publicKey()}), PackageSignature::Invalid);
    writeBytes(changed, signedBytes.chopped(1));
    EXPECT_EQ(statusOf(changed, {key.publicKey()}), PackageSignature::Invalid);
}

TEST_F(PackageSignatureTest, OnlyTheSigningKeyVerifiesIt)
{
    const QString package = makePackage("p.OrvoSUpd");
    signPackage(package, key);
    EXPECT_EQ(statusOf(package, {other.publicKey()}), PackageSignature::UnknownKey);
    EXPECT_EQ(statusOf(package, {}), PackageSignature::UnknownKey);
    EXPECT_EQ(statusOf(package, {other.publicKey(), key.publicKey()}), PackageSignature::Valid);
    // A key that claims the signer's id is still another key.
    PublicKey impostor = other.publicKey();
    impostor.id = key.id;
    EXPECT_EQ(statusOf(package, {impostor}), PackageSignature::Invalid);

    // Signing again with the other key replaces the signature.
    signPackage(package, other);
    EXPECT_EQ(statusOf(package, {key.publicKey()}), PackageSignature::UnknownKey);
    EXPECT_EQ(statusOf(package, {other.publicKey()}), PackageSignature::Valid);
}

TEST_F(PackageSignatureTest, ASignedPackageIsAnArchiveForReadersThatIgnoreTheSignature)
{
    const QString package = makePackage("p.OrvoSUpd", 65536);
    signPackage(package, key);

    auto reader = packageArchiver(package);
    reader->Open();
    QStringList names;
    for (const TFileEntry &entry : reader->ListFiles())
        names << entry.Name;
    reader->CheckFiles();
    reader->SetExtractPath(path("out"));
    reader->ExtractFiles();
    reader->Close();
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(readFile(path("out/multi.bin")), readFile(path("in/multi.bin")));
    EXPECT_EQ(readFile(path("out/leia.txt")), readFile(path("in/Sub/leia.txt")));
    EXPECT_TRUE(m_ui.texts().isEmpty()) << m_ui.texts().join('\n').toStdString();
    // Reading changed nothing.
    EXPECT_EQ(statusOf(package, {key.publicKey()}), PackageSignature::Valid);

    // A writer that adds to it rewrites the header without the signature:
    // the package is then plainly unsigned, not signed and failing.
    writeFile("mais.txt", "mais");
    auto writer = packageArchiver(package);
    writer->Open();
    writer->AddFile(path("mais.txt"));
    writer->Close();
    EXPECT_EQ(statusOf(package, {key.publicKey()}), PackageSignature::Unsigned);
}

TEST_F(PackageSignatureTest, AnArchiveMadeByAnotherProgramIsSignedAlike)
{
    const QString package = path("hand.orvor");
    writeBytes(package, buildArchive({{"DadosReport.txt", "1.0\r\n"}, {"vendas.rtm", "relatório"}}));
    signPackage(package, key);
    EXPECT_EQ(statusOf(package, {key.publicKey()}), PackageSignature::Valid);
    auto reader = plainArchiver(package);
    reader->Open();
    reader->CheckFiles();
    EXPECT_EQ(reader->ListFiles().size(), 2u);
    reader->Close();
}

TEST_F(PackageSignatureTest, WhatCannotBeSignedIsRefusedUnchanged)
{
    const QString text = writeFile("texto.OrvoSUpd", QByteArray(400, 'x'));
    EXPECT_THROW(signPackage(text, key), Error);
    EXPECT_EQ(readFile(text), QByteArray(400, 'x'));
    EXPECT_THROW(readPackageSignature(text), Error);
    EXPECT_THROW(signPackage(path("nenhum.OrvoSUpd"), key), Error);

    // UserData that another application put there is kept.
    const QString package = makePackage("p.OrvoSUpd");
    QByteArray bytes = readFile(package);
    bytes.replace(73, 4, "APP!");
    writeBytes(package, bytes);
    EXPECT_THROW(signPackage(package, key), Error);
    EXPECT_EQ(readFile(package), bytes);
    EXPECT_EQ(statusOf(package, {key.publicKey()}), PackageSignature::Unsigned);

    // A signature record of an unknown kind reads as damaged.
    bytes.replace(73, 10, QByteArray("ORVOSIGNXX"));
    writeBytes(package, bytes);
    EXPECT_EQ(readPackageSignature(package).status, PackageSignature::Damaged);
}

} // namespace
} // namespace orvo::test
