// Installing signed packages: with trusted keys only a package signed by one
// of them, untouched since, is installed, and a refused one is refused
// before anything of it is unpacked; without trusted keys an unsigned
// package is installed after one notice.

#include "InstallFixture.h"

#include "package/PackageInstaller.h"
#include "signing/PackageSignature.h"
#include "signing/PackageTrustCheck.h"
#include "signing/TrustedKeys.h"
#include "ui/Abort.h"
#include "ui/CommonDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/file.h>

namespace orvo::test {
namespace {

const QString kSuccess = QStringLiteral("Arquivos Atualizados com sucesso");
const QString kUnsignedNotice = QStringLiteral("não está assinado");

class SignedPackageInstallTest : public InstallTest {
protected:
    void install(const QString &package)
    {
        PackageInstaller installer(*data);
        installer.install(package);
    }

    // Trusts the public half of a key.
    void trust(const SecretKey &key)
    {
        const QString file =
            env.writeFile(QStringLiteral("keys/%1.pub").arg(keyIdText(key.id)), publicKeyText(key.publicKey()));
        TrustedKeys::trust(file);
    }

    QString package()
    {
        return updatePackage("p.OrvoSUpd", {{.path = "C:\\Vesk\\App\\Vesk.exe", .bytes = QByteArray("programa")}});
    }

    // Nothing of the package reached the site or the unpacking folder.
    void expectNothingUnpacked()
    {
        EXPECT_FALSE(QFileInfo::exists(site("Vesk.exe")));
        EXPECT_TRUE(QDir(unpackFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << unpackFolder().toStdString();
    }

    int noticesShown() const
    {
        int count = 0;
        for (const QString &text : dialogs.texts())
            count += text.contains(kUnsignedNotice);
        return count;
    }

    SecretKey house = generateSecretKey();
    SecretKey other = generateSecretKey();
};

TEST_F(SignedPackageInstallTest, SignedByATrustedKeyInstallsWithoutNotice)
{
    trust(other); // a second trusted key, as while keys are changed
    trust(house);
    const QString p = package();
    signPackage(p, house);
    install(p);
    EXPECT_EQ(readFile(site("Vesk.exe")), "programa");
    EXPECT_EQ(dialogs.lastText(), JoinValues({kSuccess}));
    EXPECT_EQ(noticesShown(), 0);
}

TEST_F(SignedPackageInstallTest, TrustedKeysRefuseEveryOtherPackageBeforeUnpacking)
{
    trust(house);
    const QString houseId = keyIdText(house.id);
    const QString otherId = keyIdText(other.id);
    struct Case {
        const char *name;
        std::function<void(const QString &)> prepare;
        QStringList said; // what the refusal names
    };
    const QList<Case> cases = {
        {"unsigned", [](const QString &) {}, {"não está assinado", houseId}},
        {"another key", [&](const QString &p) { signPackage(p, other); }, {"assinado pela chave " + otherId}},
        {"a block changed after signing",
         [&](const QString &p) {
             signPackage(p, house);
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(file.size() - 3);
             const char last = file.peek(1).at(0);
             file.write(QByteArray(1, char(last ^ 0x01)));
         },
         {"assinatura da chave " + houseId, "não confere"}},
        {"bytes appended after signing",
         [&](const QString &p) {
             signPackage(p, house);
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("x");
         },
         {"assinatura da chave " + houseId, "não confere"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(unpackFolder()).removeRecursively();
        dialogs.clear();
        const QString p = package();
        c.prepare(p);
        EXPECT_THROW(install(p), EAbort);
        for (const QString &part : c.said)
            EXPECT_TRUE(dialogs.lastText().contains(part)) << dialogs.lastText().toStdString();
        EXPECT_TRUE(dialogs.lastText().contains("Instalação recusada"));
        expectNothingUnpacked();
    }
}

TEST_F(SignedPackageInstallTest, WithoutTrustedKeysAnUnsignedPackageInstallsAfterOneNotice)
{
    install(package());
    EXPECT_EQ(readFile(site("Vesk.exe")), "programa");
    EXPECT_EQ(noticesShown(), 1);
    EXPECT_EQ(dialogs.lastText(), JoinValues({kSuccess}));

    // A signed one is installed without the notice.
    dialogs.clear();
    const QString p = package();
    signPackage(p, other);
    install(p);
    EXPECT_EQ(noticesShown(), 0);
}

TEST_F(SignedPackageInstallTest, WhatIsInstalledIsTheCopyThatWasChecked)
{
    trust(house);
    const QString p = package();
    signPackage(p, house);
    const QByteArray checked = readFile(p);
    const QString folder = env.path("privado");
    // A copy that a killed installation left; one that a running one holds.
    const QString left = env.writeFile("privado/.orvo-package-AbC123", "restos");
    const QString running = env.writeFile("privado/.orvo-package-RuN000", "em uso");
    QFile held(running);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    QString copy;
    {
        const TrustedPackage trusted = checkPackageTrust(p, folder);
        copy = trusted.path();
        EXPECT_NE(copy, p);
        EXPECT_TRUE(copy.startsWith(folder + "/.orvo-package-"));
        // The package changed after the check: the copy is what was checked.
        QFile original(p);
        ASSERT_TRUE(original.open(QIODevice::WriteOnly));
        original.write("outro conteúdo");
        original.close();
        EXPECT_EQ(readFile(copy), checked);
        EXPECT_FALSE(QFile::exists(left));
        EXPECT_TRUE(QFile::exists(running));
    }
    EXPECT_FALSE(QFile::exists(copy));

    // Without trusted keys nothing is copied.
    TrustedKeys::untrust(keyIdText(house.id));
    EXPECT_EQ(checkPackageTrust(p, folder).path(), p);
}

TEST_F(SignedPackageInstallTest, AnUnreadableTrustedKeyStopsTheInstallation)
{
    // A damaged trust folder never makes the computer accept more.
    env.writeFile("config/orvo-software-update/trusted-keys/ABCDEF0123456789.pub", "não é uma chave");
    EXPECT_THROW(install(package()), Error);
    EXPECT_FALSE(QFileInfo::exists(site("Vesk.exe")));
}

} // namespace
} // namespace orvo::test
