/*
 * Decides, before installation, which file holds the package to install and whether its signature
 * lets it go on. checkPackageTrust reads the trusted keys. With none, the package is read in place
 * and only an unsigned one is announced. With some, the package is copied into the private folder
 * while verifyPackageCopy hashes it, and a TrustedPackage owning that copy is returned only for a
 * Valid signature. Each copy is flock-ed by its installation, so removePackageCopyLeftovers, run
 * before a new copy is made, deletes only copies that no running installation holds.
 */
#include "signing/PackageTrustCheck.h"

#include "signing/TrustedKeys.h"
#include "ui/CommonDialogs.h"
#include "ui/OrvoError.h"
#include "ui/UserInterface.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

// Shared by the copy's name template and the leftover pattern, so the cleanup finds exactly the
// files checkPackageTrust creates.
const QString kCopyPrefix = QStringLiteral(".orvo-package-");

// Joins the trusted key ids with ", " for the refusal messages.
QString trustedIds(const std::vector<PublicKey> &keys)
{
    QStringList ids;
    for (const PublicKey &key : keys)
        ids << keyIdText(key.id);
    return ids.join(QStringLiteral(", "));
}

void sayUnsigned(const QString &package)
{
    Dialog notice;
    notice.kind = DialogKind::Warning;
    notice.caption = captions::Warning;
    notice.text = QStringLiteral("O pacote %1 não está assinado.\r"
                                 "Nenhuma chave confiável está configurada neste computador: "
                                 "a instalação prossegue sem conferir a origem do pacote.")
                      .arg(package);
    // A single Ok button, and closing the dialog counts as Ok too, so the notice can only be
    // acknowledged and never stops the installation.
    notice.buttons = {{Answer::Ok, captions::Ok}};
    notice.closeAnswer = Answer::Ok;
    ui().ask(notice);
}

} // namespace

TrustedPackage::TrustedPackage(const QString &package, PackageSignature signature, std::unique_ptr<QTemporaryFile> copy)
    : m_package(package), m_signature(signature), m_copy(std::move(copy))
{
}

TrustedPackage::TrustedPackage(TrustedPackage &&) noexcept = default;
// Defined here, where QTemporaryFile is a complete type, as unique_ptr's deleter needs; destroying
// the object destroys the copy, which QTemporaryFile removes from disk.
TrustedPackage::~TrustedPackage() = default;

QString TrustedPackage::path() const
{
    // With a copy, the installation reads the verified bytes and not the original path, which
    // could be rewritten after the check.
    return m_copy ? m_copy->fileName() : m_package;
}

void removePackageCopyLeftovers(const QString &privateFolder)
{
    const QStringList names =
        QDir(privateFolder).entryList({kCopyPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(QDir(privateFolder).filePath(name));
        // O_NOFOLLOW refuses a symlink that matches the prefix, and O_NONBLOCK keeps a FIFO from
        // blocking the open; an entry that cannot be opened is left alone.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        // The lock succeeds only when no live installation holds the file; the lstat comparison
        // then confirms that the name still points to the opened file before it is unlinked, so a
        // file swapped in under that name is not removed.
        struct stat opened {
        }, named{};
        // An installation still running holds its copy locked.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

TrustedPackage checkPackageTrust(const QString &package, const QString &privateFolder)
{
    const std::vector<PublicKey> keys = TrustedKeys::keys();
    // No trusted keys: the signature is read but not checked, and the package itself is installed.
    if (keys.empty()) {
        PackageSignature signature;
        try {
            signature = readPackageSignature(package);
        } catch (const Error &) {
            // No package at all: the archive's own message says so when the
            // installation opens it.
            return TrustedPackage(package, signature);
        }
        // From readPackageSignature, Valid only means "signed", so Unsigned and Damaged both get
        // the notice.
        if (signature.status != PackageSignature::Valid)
            sayUnsigned(package);
        return TrustedPackage(package, signature);
    }
    // Runs before this installation's own copy exists.
    removePackageCopyLeftovers(privateFolder);
    // The XXXXXX becomes a unique suffix, giving a name that the leftover pattern matches.
    auto copy = std::make_unique<QTemporaryFile>(QDir(privateFolder).filePath(kCopyPrefix + QStringLiteral("XXXXXX")));
    if (!copy->open())
        throw Error(QStringLiteral("Não foi possível criar a cópia do pacote em %1: %2")
                        .arg(privateFolder, copy->errorString()));
    ::flock(copy->handle(), LOCK_EX | LOCK_NB); // this installation's, while it lasts
    // The copy is filled in the same pass that hashes, so the bytes read later are exactly those
    // that were verified.
    const PackageSignature signature = verifyPackageCopy(package, *copy, keys);
    const QString id = keyIdText(signature.keyId);
    // Only Valid returns a package; every other status leads to a refusal naming the package, and
    // Invalid leaves the switch for the message after it.
    switch (signature.status) {
    case PackageSignature::Valid:
        ui().status(QStringLiteral("Pacote assinado pela chave confiável %1").arg(id));
        return TrustedPackage(package, signature, std::move(copy));
    case PackageSignature::Unsigned:
        Fail(QStringLiteral("Instalação recusada: o pacote %1 não está assinado.\r"
                            "Este computador só instala pacotes assinados pelas chaves confiáveis %2.")
                 .arg(package, trustedIds(keys)));
    case PackageSignature::Damaged:
        Fail(QStringLiteral("Instalação recusada: a assinatura do pacote %1 está danificada.\r"
                            "Este computador só instala pacotes assinados pelas chaves confiáveis %2.")
                 .arg(package, trustedIds(keys)));
    case PackageSignature::UnknownKey:
        Fail(QStringLiteral("Instalação recusada: o pacote %1 foi assinado pela chave %2, "
                            "que não é confiável neste computador.\r"
                            "Chaves confiáveis: %3.")
                 .arg(package, id, trustedIds(keys)));
    case PackageSignature::Invalid:
        break;
    }
    Fail(QStringLiteral("Instalação recusada: a assinatura da chave %2 não confere com o pacote %1.\r"
                        "O pacote foi alterado ou danificado depois de assinado.")
             .arg(package, id));
}

} // namespace orvo
