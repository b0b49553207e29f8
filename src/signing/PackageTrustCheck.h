#pragma once

#include "signing/PackageSignature.h"

#include <QString>

namespace orvo {

// What an installation asks of a package's signature, before anything of it
// is extracted:
// - with at least one trusted key (TrustedKeys), only a package signed by
//   one of them whose signature holds goes on; an unsigned package, one
//   signed by another key, or one whose signature fails is refused with a
//   message naming the key id (then the silent abort);
// - with none, the installation goes on; an unsigned package is said to be
//   one, once.
// Returns what was found.
PackageSignature checkPackageTrust(const QString &package);

} // namespace orvo
