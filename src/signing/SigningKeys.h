#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace orvo {

// Ed25519 signing keys in minisign's text forms, so that keys made by
// `minisign -G` serve the program and the program's keys serve minisign:
//
//   NAME.pub  "untrusted comment: minisign public key <ID>", then the base64
//             of "Ed", the 8-byte key number and the 32-byte public key.
//   NAME.key  "untrusted comment: ...", then the base64 of "Ed", the key
//             derivation "Sc" (scrypt from a passphrase) or two zero bytes
//             (no passphrase), "B2", the scrypt salt and limits, and the key
//             number, the 64-byte secret key and its BLAKE2b-256 checksum,
//             these three XORed with the scrypt stream when protected.
//
// The key id is the key number read as a little-endian 64-bit number and
// written in 16 upper-case hexadecimal digits, as minisign shows it.

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId id{};
    std::array<std::uint8_t, 32> key{};
    QString comment; // the file's untrusted comment
};

class SecretKey {
public:
    SecretKey() = default;
    SecretKey(const SecretKey &other) = default;
    SecretKey &operator=(const SecretKey &other) = default;
    ~SecretKey();

    KeyId id{};
    std::array<std::uint8_t, 64> key{}; // seed followed by the public key

    PublicKey publicKey() const;
};

// Makes libsodium ready; throws when the library cannot start.
void initSodium();

QString keyIdText(const KeyId &id);
// Reads a key id as keyIdText writes it (any capitals).
std::optional<KeyId> parseKeyId(const QString &text);

// A new key pair with a random key number.
SecretKey generateSecretKey();

// The cost of the scrypt derivation that protects a secret key; the file
// records it, so a key opens whatever cost it was written with.
struct KeyProtectionCost {
    std::uint64_t opsLimit;
    std::uint64_t memLimit;
};
// minisign's cost for new keys: about a second and 1 GiB of memory for each
// passphrase tried.
extern const KeyProtectionCost kSensitiveKeyProtection;

// The text forms. Parsing throws orvo::Error with a message naming `origin`
// (the file) when the text is no key of the form.
QByteArray publicKeyText(const PublicKey &key);
PublicKey parsePublicKey(const QByteArray &text, const QString &origin);
// An empty passphrase leaves the key unprotected.
QByteArray secretKeyText(const SecretKey &key, const QString &passphrase,
                         const KeyProtectionCost &cost = kSensitiveKeyProtection);
// `askPassphrase` is called only for a protected key; no answer (cancelled)
// ends with the silent abort. A wrong passphrase throws orvo::Error.
SecretKey parseSecretKey(const QByteArray &text, const QString &origin,
                         const std::function<std::optional<QString>()> &askPassphrase);
// Whether the text of a secret key asks for a passphrase.
bool secretKeyIsProtected(const QByteArray &text);

// Files. Reading throws orvo::Error naming the file when it cannot be read.
PublicKey readPublicKey(const QString &path);
SecretKey readSecretKey(const QString &path, const std::function<std::optional<QString>()> &askPassphrase);
QByteArray readKeyFile(const QString &path);

// Writes NAME.key (mode 0600) and NAME.pub for a new key pair; refuses to
// replace either file. Returns the key pair's public half.
PublicKey writeNewKeyPair(const QString &baseName, const QString &passphrase);

} // namespace orvo
