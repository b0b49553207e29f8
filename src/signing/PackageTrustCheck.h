#pragma once

#include "signing/PackageSignature.h"

#include <QString>

#include <memory>

class QTemporaryFile;

namespace orvo {

// The package an installation reads, once its signature was checked: the
// package itself, or, when its signature was checked, a private copy of the
// bytes that were checked, removed when the object goes.
class TrustedPackage {
public:
    TrustedPackage(const QString &package, PackageSignature signature, std::unique_ptr<QTemporaryFile> copy = {});
    TrustedPackage(TrustedPackage &&) noexcept;
    ~TrustedPackage();

    // The file to read the package from.
    QString path() const;
    const PackageSignature &signature() const { return m_signature; }

private:
    QString m_package;
    PackageSignature m_signature;
    std::unique_ptr<QTemporaryFile> m_copy;
};

// What an installation asks of a package's signature, before anything of it
// is extracted:
// - with at least one trusted key (TrustedKeys), only a package signed by
//   one of them whose signature holds goes on; an unsigned package, one
//   signed by another key, or one whose signature fails is refused with a
//   message naming the key id (then the silent abort). The package is
//   copied into `privateFolder` while it is checked, and the installation
//   reads that copy: a change made to the package after the check cannot
//   reach what is installed;
// - with none, the installation goes on with the package itself; an
//   unsigned package is said to be one, once.
TrustedPackage checkPackageTrust(const QString &package, const QString &privateFolder);

// Removes the copies of packages that installations killed halfway left in
// the folder (those no running installation holds).
void removePackageCopyLeftovers(const QString &privateFolder);

} // namespace orvo
