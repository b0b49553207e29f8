// orvo keys, orvo pack sign / verify / list, orvo build --sign and the
// refusal of orvo install, as a person runs them without a terminal.

#include "signing/PackageSignature.h"
#include "signing/SigningKeys.h"
#include "support/OrvoCommand.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sodium.h>

namespace orvo::test {
namespace {

// An empty array comes back when the file cannot be opened, so a missing output file shows up as a
// failed comparison in the check that uses it.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test starts in its own temporary environment, where the package p.OrvoSUpd already holds
// a.txt.
class SigningCommands : public ::testing::Test {
protected:
    // A constructor cannot use ASSERT_*, which needs a void function. A failed pack create is
    // therefore only recorded, and the test body still runs.
    SigningCommands()
    {
        // The non-ASCII content is compared byte for byte after extraction, so any change to its
        // UTF-8 bytes on the way would be caught.
        env.writeFile("a.txt", "conteúdo");
        EXPECT_EQ(run({"pack", "create", "p.OrvoSUpd", "--package-key", "a.txt"}).exitCode, 0);
    }

    // Every command runs with the temporary root as its working folder, so relative names such as
    // "casa.key" and "p.OrvoSUpd" resolve there.
    OrvoRun run(const QStringList &arguments) { return runOrvo(arguments, env.root()); }
    QString file(const QString &name) const { return env.root() + "/" + name; }

    // The key id that "keys generate" printed.
    static QString keyIdOf(const OrvoRun &generated) { return generated.out.section("key id ", 1).trimmed(); }

    // The fixture's only field, so it is constructed before the constructor body writes a.txt into
    // it.
    TestEnvironment env;
};

TEST_F(SigningCommands, KeysAreMadeTrustedListedAndUntrusted)
{
    // Without a terminal the passphrase must be said one way or the other.
    OrvoRun r = run({"keys", "generate", "casa"});
    // Across these tests, exit code 2 is expected where an option is missing or a command is
    // unknown. Exit code 1 is expected where a well-formed request is refused.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("--passphrase-file")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("casa.key")));

    r = run({"keys", "generate", "casa", "--no-passphrase"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString id = keyIdOf(r);
    // The key id text is expected to be exactly 16 characters long.
    EXPECT_EQ(id.size(), 16);
    EXPECT_TRUE(r.out.contains("secret key casa.key (mode 0600, no passphrase)"));
    // A second generate under the same name exits 1, and the first pair stays.
    EXPECT_EQ(run({"keys", "generate", "casa", "--no-passphrase"}).exitCode, 1); // never replaced

    r = run({"keys", "list"});
    EXPECT_TRUE(r.out.startsWith("no trusted key")) << r.out.toStdString();
    r = run({"keys", "trust", "casa.pub"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("key " + id + " trusted"));
    r = run({"keys", "list"});
    EXPECT_TRUE(r.out.contains("  " + id + "  minisign public key " + id + "\n")) << r.out.toStdString();
    EXPECT_EQ(run({"keys", "trust", "casa.key"}).exitCode, 1); // a secret key is no public key
    r = run({"keys", "untrust", id});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(run({"keys", "list"}).out.startsWith("no trusted key"));
    // Untrusting an id that is no longer trusted exits 1 with the Portuguese message, not
    // silently.
    r = run({"keys", "untrust", id});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Nenhuma chave confiável tem o id " + id));
    // "rotate" is not accepted, so it exits 2 like any other usage error.
    EXPECT_EQ(run({"keys", "rotate"}).exitCode, 2);
}

TEST_F(SigningCommands, PackagesAreSignedVerifiedAndListedWithTheirKey)
{
    const QString id = keyIdOf(run({"keys", "generate", "casa", "--no-passphrase"}));
    const QString otherId = keyIdOf(run({"keys", "generate", "outra", "--no-passphrase"}));

    // An unsigned package fails verification with exit code 1 even when a key is given.
    OrvoRun r = run({"pack", "verify", "p.OrvoSUpd", "--key", "casa.pub"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "p.OrvoSUpd: not signed\n");
    EXPECT_TRUE(run({"pack", "list", "p.OrvoSUpd"}).out.contains("Signature:      none\n"));

    r = run({"pack", "sign", "p.OrvoSUpd", "casa.key"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "p.OrvoSUpd: signed by key " + id + "\n");
    EXPECT_TRUE(run({"pack", "list", "p.OrvoSUpd"}).out.contains("Signature:      key " + id));
    // Each row is a command with its expected exit code and a fragment of standard output. With no
    // --key and an empty trust store, nothing can vouch for the signature.
    const struct {
        QStringList arguments;
        int exitCode;
        QString out;
    } checks[] = {
        {{"pack", "verify", "p.OrvoSUpd", "--key", "casa.pub"}, 0, "signed by key " + id + ": signature good"},
        {{"pack", "verify", "p.OrvoSUpd", "--key", "outra.pub"}, 1, "not by the key given"},
        {{"pack", "verify", "p.OrvoSUpd"}, 1, "no trusted key to check it against"},
    };
    for (const auto &c : checks) {
        r = run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
    }
    // Trusting only the other key still fails, and the message names the signer's id as untrusted.
    // Once casa.pub is trusted, verify with no --key passes, so it checks against the trust store.
    run({"keys", "trust", "outra.pub"});
    EXPECT_TRUE(run({"pack", "verify", "p.OrvoSUpd"}).out.contains(id + ", which is not trusted"));
    run({"keys", "trust", "casa.pub"});
    EXPECT_EQ(run({"pack", "verify", "p.OrvoSUpd"}).exitCode, 0);

    // The archive commands read it as before.
    EXPECT_EQ(run({"pack", "test", "p.OrvoSUpd", "--package-key"}).exitCode, 0);
    // The signature must not disturb the archive reading: extraction into saida still yields the
    // original bytes.
    r = run({"pack", "extract", "p.OrvoSUpd", "saida", "--package-key"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readAll(file("saida/a.txt")), "conteúdo");

    // A changed byte of a block.
    QByteArray bytes = readAll(file("p.OrvoSUpd"));
    // Flipping the lowest bit of the second-to-last byte changes the content while the signature
    // stays readable. Because of that, the failure still names key id as the signer.
    bytes[bytes.size() - 2] = char(bytes[bytes.size() - 2] ^ 1);
    env.writeFile("alterado.OrvoSUpd", bytes);
    r = run({"pack", "verify", "alterado.OrvoSUpd"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("signed by key " + id + ": SIGNATURE FAILS")) << r.out.toStdString();
    (void)otherId;
}

TEST_F(SigningCommands, InstallRefusesWhatNoTrustedKeySigned)
{
    const QString id = keyIdOf(run({"keys", "generate", "casa", "--no-passphrase"}));
    const QString otherId = keyIdOf(run({"keys", "generate", "outra", "--no-passphrase"}));
    run({"keys", "trust", "casa.pub"});

    // casa is trusted but the package is unsigned. Install refuses with exit code 1, and the
    // message lists the trusted id.
    OrvoRun r = run({"install", "p.OrvoSUpd"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Instalação recusada: o pacote p.OrvoSUpd não está assinado")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(id));

    // Signed by outra, which was generated but never trusted, so install refuses it and names
    // otherId.
    run({"pack", "sign", "p.OrvoSUpd", "outra.key"});
    r = run({"install", "p.OrvoSUpd"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("assinado pela chave " + otherId + ", que não é confiável")) << r.err.toStdString();
    // Nothing unpacked, and the copy that was checked is gone.
    EXPECT_TRUE(QDir(env.localAppData() + "/Orvo_Software_Update")
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(SigningCommands, APassphraseProtectedKeySignsBuildsAndRefusesAWrongPassphrase)
{
    // Both passphrase files end in a newline. The wrong one differs in its text, not just in that
    // newline.
    env.writeFile("senha", "uma frase secreta\n");
    env.writeFile("errada", "outra frase\n");
    OrvoRun r = run({"keys", "generate", "nova", "--passphrase-file", "senha"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("protected by a passphrase"));
    // The key file must be marked as protected and must not hold the passphrase text itself.
    EXPECT_TRUE(secretKeyIsProtected(readAll(file("nova.key"))));
    EXPECT_FALSE(readAll(file("nova.key")).contains("frase"));

    // The rest with a key of the same form at scrypt's light cost.
    const SecretKey key = generateSecretKey();
    const QString id = keyIdText(key.id);
    env.writeFile("casa.key",
                  secretKeyText(key, "uma frase secreta",
                                {crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_INTERACTIVE,
                                 crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_INTERACTIVE}));
    // The public half is written beside it, so Pacote.OrvoSUpd built later can be verified with
    // --key casa.pub.
    env.writeFile("casa.pub", publicKeyText(key.publicKey()));

    // Without the passphrase, or with a wrong one: a clear error, the
    // package untouched.
    const QByteArray before = readAll(file("p.OrvoSUpd"));
    // Without --passphrase-file the request is a usage error (2). With the wrong passphrase it is
    // a refusal (1) with an exact message. Comparing the bytes afterwards shows that neither
    // attempt wrote to the package.
    r = run({"pack", "sign", "p.OrvoSUpd", "casa.key"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("has a passphrase: give --passphrase-file")) << r.err.toStdString();
    r = run({"pack", "sign", "p.OrvoSUpd", "casa.key", "--passphrase-file", "errada"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orvo pack: Senha incorreta para a chave secreta casa.key\n");
    EXPECT_EQ(readAll(file("p.OrvoSUpd")), before);

    // orvo build signs the package as its last step.
    env.writeFile("Vesk.upd", "[Information]\nCompatedFileName=Pacote\n[" + file("a.txt").toUtf8() + "]\n");
    r = run({"build", "Vesk.upd", "--dest", ".", "--sign", "casa.key", "--passphrase-file", "senha"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("signed by key " + id + "\n")) << r.out.toStdString();
    EXPECT_EQ(run({"pack", "verify", "Pacote.OrvoSUpd", "--key", "casa.pub"}).exitCode, 0);
    // The same build with destination "D:" and no --passphrase-file is expected to stop with exit
    // code 2.
    EXPECT_EQ(run({"build", "Vesk.upd", "--dest", "D:", "--sign", "casa.key"}).exitCode, 2);
}

} // namespace
} // namespace orvo::test
