// Keys in minisign's text forms: written and read back, protected by a
// passphrase, refused when damaged; and the same files and signatures
// understood by minisign itself.

#include "signing/SigningKeys.h"
#include "signing/PackageSignature.h"
#include "support/TestEnvironment.h"
#include "ui/Abort.h"
#include "ui/OrvoError.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sodium.h>

namespace orvo::test {
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::function<std::optional<QString>()> answer(std::optional<QString> passphrase, int *asked = nullptr)
{
    return [passphrase, asked] {
        if (asked)
            ++*asked;
        return passphrase;
    };
}

// A protected key at scrypt's light cost: the program's own cost (about a
// second and 1 GiB for each passphrase tried) is paid where a key made by
// `orvo keys generate` or minisign is opened.
const QByteArray &protectedKeyText()
{
    static const QByteArray text = secretKeyText(generateSecretKey(), QStringLiteral("senha-da-casa"),
                                                 {crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_INTERACTIVE,
                                                  crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_INTERACTIVE});
    return text;
}

TEST(SigningKeys, KeyFilesRoundTripAndRefuseToReplaceOrReadDamage)
{
    TestEnvironment env;
    const QString base = env.root() + "/Orvo Sistemas/casa";
    QDir().mkpath(env.root() + "/Orvo Sistemas");
    const PublicKey pk = writeNewKeyPair(base, QString());
    EXPECT_EQ(QFileInfo(base + ".key").permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_TRUE(
        readAll(base + ".pub").startsWith("untrusted comment: minisign public key " + keyIdText(pk.id).toUtf8()));

    int asked = 0;
    const SecretKey sk = readSecretKey(base + ".key", answer(std::nullopt, &asked));
    EXPECT_EQ(asked, 0); // no passphrase: nobody is asked
    EXPECT_EQ(sk.id, pk.id);
    EXPECT_EQ(sk.publicKey().key, readPublicKey(base + ".pub").key);
    EXPECT_EQ(parseKeyId(keyIdText(pk.id)), pk.id);
    EXPECT_EQ(parseKeyId(keyIdText(pk.id).toLower()), pk.id);
    EXPECT_FALSE(parseKeyId("XYZ"));

    // The pair is never replaced.
    const QByteArray before = readAll(base + ".key");
    EXPECT_THROW(writeNewKeyPair(base, QString()), Error);
    EXPECT_EQ(readAll(base + ".key"), before);

    // Damage: any changed byte of the secret key, a public key given as the
    // secret one and the other way round, text that is no key.
    // (The scrypt salt and limits, bytes 6 to 53, serve a protected key
    // only.)
    const QByteArray decoded = QByteArray::fromBase64(before.split('\n').at(1));
    for (int i = 0; i < decoded.size(); ++i) {
        if (i >= 6 && i < 54)
            continue;
        QByteArray bytes = decoded;
        bytes[i] = char(bytes[i] ^ 0x01);
        const QByteArray text = "untrusted comment: x\n" + bytes.toBase64() + "\n";
        try {
            const SecretKey damaged = parseSecretKey(text, "x.key", answer(QStringLiteral("a")));
            ADD_FAILURE() << "byte " << i << " changed was read as a key";
        } catch (const Error &) {
        } catch (const EAbort &) {
            // The derivation marker changed to "Sc": a passphrase would be
            // asked; the answer fails the checksum, so not here.
            ADD_FAILURE() << "byte " << i;
        }
    }
    EXPECT_THROW(parseSecretKey(readAll(base + ".pub"), "casa.pub", {}), Error);
    EXPECT_THROW(readPublicKey(base + ".key"), Error);
    EXPECT_THROW(parsePublicKey("untrusted comment: x\nnão é base64!\n", "x.pub"), Error);
    EXPECT_THROW(readPublicKey(env.root() + "/nenhuma.pub"), Error);
}

TEST(SigningKeys, APassphraseProtectsTheSecretKey)
{
    const QByteArray &text = protectedKeyText();
    EXPECT_TRUE(secretKeyIsProtected(text));
    EXPECT_FALSE(text.contains("senha"));
    int asked = 0;
    const SecretKey key = parseSecretKey(text, "casa.key", answer(QStringLiteral("senha-da-casa"), &asked));
    EXPECT_EQ(asked, 1);
    try {
        parseSecretKey(text, "casa.key", answer(QStringLiteral("senha-errada")));
        ADD_FAILURE() << "a wrong passphrase opened the key";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), "Senha incorreta para a chave secreta casa.key");
    }
    // A cancelled prompt ends silently.
    EXPECT_THROW(parseSecretKey(text, "casa.key", answer(std::nullopt)), EAbort);
}

class Minisign : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("minisign").isEmpty())
            GTEST_SKIP() << "minisign is not installed (scripts/setup.sh installs it)";
    }

    // Runs minisign in the test folder with the input on its standard input.
    int minisign(const QStringList &arguments, const QByteArray &input = QByteArray())
    {
        QProcess process;
        process.setWorkingDirectory(env.root());
        process.start("minisign", arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        output = process.readAll();
        return process.exitCode();
    }

    QString file(const QString &name) const { return env.root() + "/" + name; }

    TestEnvironment env;
    QByteArray output;
};

TEST_F(Minisign, ItsKeysSignAndVerifyPackages)
{
    ASSERT_EQ(minisign({"-G", "-W", "-p", "ms.pub", "-s", "ms.key"}), 0) << output.toStdString();
    const SecretKey sk = readSecretKey(file("ms.key"), {});
    const PublicKey pk = readPublicKey(file("ms.pub"));
    EXPECT_EQ(sk.id, pk.id);
    EXPECT_TRUE(readAll(file("ms.pub")).contains(keyIdText(pk.id).toUtf8())); // minisign shows the id alike

    const QString package = env.writeFile("p.orvor", QByteArray::fromHex("38120000") + QByteArray(400, '\0'));
    signPackage(package, sk);
    EXPECT_EQ(verifyPackage(package, {pk}).status, PackageSignature::Valid);

    // A key protected by minisign opens with its passphrase only.
    ASSERT_EQ(minisign({"-G", "-p", "mp.pub", "-s", "mp.key"}, "frase secreta\nfrase secreta\n"), 0)
        << output.toStdString();
    EXPECT_EQ(readSecretKey(file("mp.key"), answer(QStringLiteral("frase secreta"))).id,
              readPublicKey(file("mp.pub")).id);
}

TEST_F(Minisign, ItReadsOurKeysAndOurSignatures)
{
    const PublicKey pk = writeNewKeyPair(file("casa"), QString());
    const SecretKey sk = readSecretKey(file("casa.key"), {});
    // Our keys sign and verify with minisign.
    env.writeFile("leia.txt", "um arquivo qualquer");
    ASSERT_EQ(minisign({"-S", "-s", "casa.key", "-m", "leia.txt"}), 0) << output.toStdString();
    ASSERT_EQ(minisign({"-V", "-p", "casa.pub", "-m", "leia.txt"}), 0) << output.toStdString();
    // A protected key of ours opens in minisign with its passphrase.
    env.writeFile("protegida.key", protectedKeyText());
    ASSERT_EQ(minisign({"-S", "-s", "protegida.key", "-m", "leia.txt", "-x", "p.minisig"}, "senha-da-casa\n"), 0)
        << output.toStdString();

    // The signature in a package is minisign's prehashed signature of the
    // package with the signature's bytes zeroed. minisign's signature file
    // adds a signature of the trusted comment, made here with the key.
    const QString package =
        env.writeFile("p.OrvoSUpd", QByteArray::fromHex("38120000") + QByteArray(269, '\0') + QByteArray(1000, 'z'));
    signPackage(package, sk);
    const PackageSignature signature = readPackageSignature(package);
    QByteArray zeroed = readAll(package);
    zeroed.replace(kSignatureBytesOffset, kSignatureBytesSize, QByteArray(kSignatureBytesSize, '\0'));
    env.writeFile("zeroed.OrvoSUpd", zeroed);
    const QByteArray comment = "signed by orvo pack sign";
    QByteArray global(64, '\0');
    const QByteArray signed_ = QByteArray(reinterpret_cast<const char *>(signature.signature.data()), 64) + comment;
    crypto_sign_detached(reinterpret_cast<unsigned char *>(global.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(signed_.constData()), std::size_t(signed_.size()),
                         sk.key.data());
    const QByteArray record = "ED" + QByteArray(reinterpret_cast<const char *>(pk.id.data()), 8)
        + QByteArray(reinterpret_cast<const char *>(signature.signature.data()), 64);
    env.writeFile("zeroed.OrvoSUpd.minisig",
                  "untrusted comment: signature from orvo\n" + record.toBase64() + "\ntrusted comment: " + comment
                      + "\n" + global.toBase64() + "\n");
    EXPECT_EQ(minisign({"-V", "-p", "casa.pub", "-m", "zeroed.OrvoSUpd"}), 0) << output.toStdString();
    // The same check on the package as it is fails: the signature is in it.
    QFile::copy(file("zeroed.OrvoSUpd.minisig"), file("p.OrvoSUpd.minisig"));
    EXPECT_NE(minisign({"-V", "-p", "casa.pub", "-m", "p.OrvoSUpd"}), 0);
}

} // namespace
} // namespace orvo::test
