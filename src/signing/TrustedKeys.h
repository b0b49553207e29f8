#pragma once

#include "signing/SigningKeys.h"

#include <QString>

#include <vector>

namespace orvo {

// The public keys whose packages this computer installs: the files of the
// folder trusted-keys beside the program's settings
// (XDG_CONFIG_HOME/orvo-software-update/trusted-keys), one "<KEY ID>.pub" in
// minisign's form per key. Several keys may be trusted at once, so that a
// software house can change its key: trust the new one, and untrust the old
// one once every package in use is signed with the new.
class TrustedKeys {
public:
    static QString folder();

    struct Entry {
        PublicKey key;
        QString file;
    };

    // Every key of the folder, in the order of their ids. A file of the
    // folder that is no public key stops with an error naming it: a damaged
    // folder never makes the computer trust less than it was told to.
    static std::vector<Entry> entries();
    static std::vector<PublicKey> keys();

    // Trusts the public key of a file; returns it. A key already trusted is
    // left as it is (false in *added); another key with the same id is
    // refused.
    static PublicKey trust(const QString &publicKeyFile, bool *added = nullptr);
    // Stops trusting the key with the id; an unknown id is an error.
    static void untrust(const QString &keyId);
};

} // namespace orvo
