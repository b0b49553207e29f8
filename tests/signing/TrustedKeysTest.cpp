// The keys a site trusts: a folder of public keys in the settings.

#include "signing/TrustedKeys.h"
#include "support/TestEnvironment.h"
#include "ui/OrvoError.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace orvo::test {
namespace {

// The trust store lives in the temporary config folder, so each test starts empty.
TEST(TrustedKeys, TrustListAndUntrustSeveralKeys)
{
    TestEnvironment env;
    EXPECT_EQ(TrustedKeys::folder(), env.configHome() + "/orvo-software-update/trusted-keys");
    EXPECT_TRUE(TrustedKeys::keys().empty());

    const SecretKey old = generateSecretKey();
    const SecretKey next = generateSecretKey();
    const QString oldFile = env.writeFile("chaves/antiga.pub", publicKeyText(old.publicKey()));
    // The file name with a blank checks that paths with spaces are read.
    const QString nextFile = env.writeFile("chaves/nova chave.pub", publicKeyText(next.publicKey()));
    bool added = false;
    // trust returns the key it read and reports through added whether the key was new. Trusting
    // the same key again leaves added false.
    EXPECT_EQ(TrustedKeys::trust(oldFile, &added).id, old.id);
    EXPECT_TRUE(added);
    TrustedKeys::trust(nextFile, &added);
    EXPECT_TRUE(added);
    TrustedKeys::trust(oldFile, &added);
    EXPECT_FALSE(added); // once is enough
    ASSERT_EQ(TrustedKeys::keys().size(), 2u);
    // The stored file is named after the id text, not after the file it came from.
    EXPECT_TRUE(QFile::exists(TrustedKeys::folder() + "/" + keyIdText(old.id) + ".pub"));

    // Another key under an id already trusted is refused.
    PublicKey impostor = generateSecretKey().publicKey();
    // Same id, different public key: this is refused, so a trusted id keeps its key.
    impostor.id = old.id;
    EXPECT_THROW(TrustedKeys::trust(env.writeFile("chaves/falsa.pub", publicKeyText(impostor))), Error);

    // The old key goes; the id is read in any capitals.
    TrustedKeys::untrust(keyIdText(old.id).toLower());
    ASSERT_EQ(TrustedKeys::keys().size(), 1u);
    EXPECT_EQ(TrustedKeys::keys().front().id, next.id);
    // An id that is gone, text that is no id, and a missing file each throw Error.
    EXPECT_THROW(TrustedKeys::untrust(keyIdText(old.id)), Error);
    EXPECT_THROW(TrustedKeys::untrust("nada"), Error);
    EXPECT_THROW(TrustedKeys::trust(env.root() + "/nenhuma.pub"), Error);
}

TEST(TrustedKeys, AFileOfTheFolderThatIsNoKeyStopsEveryUse)
{
    TestEnvironment env;
    // One damaged file makes keys() throw with that file's name instead of skipping it.
    env.writeFile("config/orvo-software-update/trusted-keys/estragada.pub", "untrusted comment: x\nAAAA\n");
    try {
        TrustedKeys::keys();
        ADD_FAILURE() << "a damaged key was passed over";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("estragada.pub")) << e.message().toStdString();
    }
}

} // namespace
} // namespace orvo::test
