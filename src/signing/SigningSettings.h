#pragma once

#include "signing/SigningKeys.h"

#include <QString>

namespace orvo {

// The signing key of the script editor: when one is set, every package the
// editor builds is signed with it as the build's last step. Kept in the
// program's settings, [Assinatura] ChaveSecreta=<NAME.key>.
class SigningSettings {
public:
    static QString secretKeyFile();
    static void setSecretKeyFile(const QString &path);
};

// Reads a secret key file, asking for its passphrase (masked) through the
// user interface when the key is protected. A cancelled prompt is the silent
// abort; a wrong passphrase an error.
SecretKey loadSecretKeyAsking(const QString &path);

} // namespace orvo
