#pragma once

#include "signing/SigningKeys.h"

#include <QString>

class QFile;

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvo {

// The signature of a package, kept in the archive header's UserData field
// (132 bytes at offset 73), which the format reserves for the application
// and every reader ignores: a signed package stays an archive that any
// reader lists, tests and extracts.
//
// Layout of the field in a signed package:
//   0   8 bytes   "ORVOSIGN"
//   8   2 bytes   "ED": Ed25519 over the BLAKE2b-512 hash of the data,
//                 minisign's prehashed signature
//   10  8 bytes   key number of the signing key
//   18  64 bytes  the signature
//   82  50 bytes  zero
//
// The signed data is the whole package file as it is, with the 64 bytes of
// the signature itself set to zero: every other byte (header, marker, key
// number, entries, blocks, anything after the data end) is covered, so that
// any change of the file makes the signature fail. minisign checks the same
// signature over a copy of the package with those 64 bytes zeroed.
struct PackageSignature {
    enum Status {
        Unsigned,   // no signature in the header
        Damaged,    // a signature record of a form the program does not know
        UnknownKey, // signed by a key that is not among the keys given
        Invalid,    // the key is known and the signature does not hold
        Valid,
    };
    Status status = Unsigned;
    KeyId keyId{};
    std::array<std::uint8_t, 64> signature{};
};

// Offset and size of the signature bytes in the file: what is zeroed in the
// signed data.
inline constexpr qint64 kSignatureBytesOffset = 73 + 18;
inline constexpr qint64 kSignatureBytesSize = 64;

// The signature record of a package, not checked: Unsigned, Damaged, or
// Valid standing for "signed" (with the key id and signature). Throws
// orvo::Error when the file cannot be read or is no package.
PackageSignature readPackageSignature(const QString &package);

// Reads the record and checks it against the keys: Unsigned, Damaged,
// UnknownKey, Invalid or Valid. The whole file is hashed in one pass.
PackageSignature verifyPackage(const QString &package, const std::vector<PublicKey> &keys);

// As verifyPackage, copying the package into `copy` (open for writing) in
// the same pass, so that what was verified can be read from a file nobody
// else writes. The copy is complete only when the result is Valid.
PackageSignature verifyPackageCopy(const QString &package, QFile &copy, const std::vector<PublicKey> &keys);

// Signs the package in place with the key, replacing a signature it had.
// Refuses a file that is no package, or one whose UserData holds bytes of
// another application.
void signPackage(const QString &package, const SecretKey &key);

} // namespace orvo
