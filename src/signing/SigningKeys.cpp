/*
 * Reads and writes Ed25519 key pairs in minisign's text forms, with libsodium doing key
 * generation, BLAKE2b checksums and scrypt. A key text is a comment line plus one base64 line.
 * splitKeyText and decodeBase64 recover the raw bytes, which the parsers check by size and
 * two-letter tags before copying fields at fixed offsets. A protected secret key's key number, key
 * and checksum are XORed with a scrypt stream made from the passphrase and from the salt and
 * limits stored beside them. The checksum then tells a right passphrase from a wrong one. Buffers
 * holding secret bytes are wiped with sodium_memzero when they go out of scope.
 */
#include "signing/SigningKeys.h"

#include "ui/Abort.h"
#include "ui/OrvoError.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

constexpr char kSignatureAlgorithm[2] = {'E', 'd'};
constexpr char kScrypt[2] = {'S', 'c'};
constexpr char kNoDerivation[2] = {0, 0};
constexpr char kChecksumAlgorithm[2] = {'B', '2'};
const QByteArray kCommentPrefix = "untrusted comment: ";

// The byte layout of the two forms.
constexpr int kPublicKeySize = 2 + 8 + 32;
constexpr int kSaltSize = crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
constexpr int kSealedSize = 8 + 64 + 32; // key number, secret key, checksum
// With libsodium's 32-byte scrypt salt this is 2+2+2+32+8+8+104 = 158 bytes, and the offsets below
// come out as salt 6, ops 38, mem 46, sealed 54.
constexpr int kSecretKeySize = 2 + 2 + 2 + kSaltSize + 8 + 8 + kSealedSize;
constexpr int kSaltAt = 6;
constexpr int kOpsAt = kSaltAt + kSaltSize;
constexpr int kMemAt = kOpsAt + 8;
constexpr int kSealedAt = kMemAt + 8;

// Little-endian, with byte 0 the lowest: the bytes 01 00 00 00 00 00 00 00 give 1. storeLe64
// writes the same order back.
std::uint64_t loadLe64(const std::uint8_t *p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void storeLe64(std::uint8_t *p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Clears a byte array that held secret bytes.
struct Wiped {
    QByteArray bytes;
    // Runs on every way out of the scope, exceptions included, so a throw after a secret was
    // decoded still clears it.
    ~Wiped()
    {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), std::size_t(bytes.size()));
    }
};

// The comment and the base64 line of a key file.
struct KeyLines {
    QString comment;
    QByteArray data;
};

KeyLines splitKeyText(const QByteArray &text)
{
    KeyLines lines;
    // Blank lines are skipped. A comment is kept only when it is the first one and comes before
    // any data line, only the first other line is taken as data, and later lines are ignored.
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(kCommentPrefix)) {
            if (lines.comment.isEmpty() && lines.data.isEmpty())
                lines.comment = QString::fromUtf8(line.mid(kCommentPrefix.size()));
            continue;
        }
        if (lines.data.isEmpty())
            lines.data = line;
    }
    return lines;
}

std::optional<QByteArray> decodeBase64(const QByteArray &text)
{
    // A character outside base64 makes the decode fail instead of being skipped, so junk in the
    // data line is refused.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

[[noreturn]] void notAKey(const QString &origin, const QString &what)
{
    throw Error(QStringLiteral("O arquivo %1 não é uma %2 (formato do minisign, Ed25519)").arg(origin, what));
}

void keyChecksum(std::uint8_t out[32], const KeyId &id, const std::array<std::uint8_t, 64> &key)
{
    crypto_generichash_state state;
    // Unkeyed BLAKE2b with a 32-byte output over "Ed", the key number and the 64 secret-key bytes;
    // this is what fills the sealed part's last 32 bytes.
    crypto_generichash_init(&state, nullptr, 0, 32);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(kSignatureAlgorithm), 2);
    crypto_generichash_update(&state, id.data(), id.size());
    crypto_generichash_update(&state, key.data(), key.size());
    crypto_generichash_final(&state, out, 32);
}

// The secret key's second half must be the public key of its first half.
bool isConsistent(const SecretKey &key)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // Regenerates the pair from the first 32 bytes, the seed. libsodium's secret key is the seed
    // followed by the public key, so equality over all 64 bytes proves the stored second half
    // matches the seed.
    crypto_sign_seed_keypair(pk, sk, key.key.data());
    const bool same = std::memcmp(sk, key.key.data(), sizeof sk) == 0;
    sodium_memzero(sk, sizeof sk);
    return same;
}

// The scrypt stream that protects the sealed part.
void xorWithPassphraseStream(std::uint8_t *sealed, const QString &passphrase, const std::uint8_t *salt,
                             std::uint64_t ops, std::uint64_t mem)
{
    Wiped password{passphrase.toUtf8()};
    unsigned char stream[kSealedSize];
    // Derives exactly kSealedSize bytes. XOR is its own inverse, so the same call seals when
    // writing and unseals when reading. A nonzero result is reported as lack of memory, with mem
    // shifted by 20 into MiB: 1073741824 bytes gives 1024.
    if (crypto_pwhash_scryptsalsa208sha256(stream, sizeof stream, password.bytes.constData(),
                                           std::size_t(password.bytes.size()), salt, ops, std::size_t(mem))
        != 0)
        throw Error(QStringLiteral("Memória insuficiente para abrir a chave secreta (scrypt, %1 MiB)").arg(mem >> 20));
    for (int i = 0; i < kSealedSize; ++i)
        sealed[i] ^= stream[i];
    sodium_memzero(stream, sizeof stream);
}

void writeNewFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL fails when the name exists and O_NOFOLLOW fails when it is a symlink, so no existing
    // file is replaced or followed.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        throw Error(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // The mode asked for, whatever the umask.
    bool ok = ::fchmod(fd, mode) == 0;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    // Loops over short writes and retries a write interrupted by a signal; any other failure, or a
    // write of zero bytes, ends the loop.
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        p += n;
        left -= n;
    }
    // fsync before close, so success is reported only after the bytes were flushed.
    ok = ::fsync(fd) == 0 && ok;
    // errno is saved before close, which could replace it, so the message names the earlier
    // failure.
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(name.constData());
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(saved))));
    }
}

} // namespace

const KeyProtectionCost kSensitiveKeyProtection = {crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE,
                                                   crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE};

SecretKey::~SecretKey()
{
    // Zeroes the seed and the public half whenever a SecretKey, or any copy of one, is destroyed.
    sodium_memzero(key.data(), key.size());
}

PublicKey SecretKey::publicKey() const
{
    PublicKey pk;
    pk.id = id;
    // The public key is the last 32 of the 64 bytes, and the comment is minisign's default
    // followed by the id.
    std::copy(key.begin() + 32, key.end(), pk.key.begin());
    pk.comment = QStringLiteral("minisign public key ") + keyIdText(id);
    return pk;
}

void initSodium()
{
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Não foi possível iniciar a biblioteca de criptografia (libsodium)"));
}

QString keyIdText(const KeyId &id)
{
    // Zero-padded to 16 hexadecimal digits and upper-cased: key number bytes 01 00 00 00 00 00 00
    // 00 give "0000000000000001".
    return QStringLiteral("%1").arg(loadLe64(id.data()), 16, 16, QLatin1Char('0')).toUpper();
}

std::optional<KeyId> parseKeyId(const QString &text)
{
    // Exactly 16 digits are required, so a short id such as "1" is refused instead of padded.
    if (text.size() != 16)
        return std::nullopt;
    bool ok = false;
    const std::uint64_t value = text.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    KeyId id;
    // storeLe64 undoes loadLe64, so keyIdText(*parseKeyId(t)) gives t back in capitals.
    storeLe64(id.data(), value);
    return id;
}

SecretKey generateSecretKey()
{
    initSodium();
    SecretKey key;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // The separate public key is discarded because libsodium also puts it in the secret key's
    // second half.
    crypto_sign_keypair(pk, key.key.data());
    // The key number is random and is not derived from the key.
    randombytes_buf(key.id.data(), key.id.size());
    return key;
}

QByteArray publicKeyText(const PublicKey &key)
{
    QByteArray bytes;
    bytes.append(kSignatureAlgorithm, 2);
    bytes.append(reinterpret_cast<const char *>(key.id.data()), qsizetype(key.id.size()));
    bytes.append(reinterpret_cast<const char *>(key.key.data()), qsizetype(key.key.size()));
    const QString comment =
        key.comment.isEmpty() ? QStringLiteral("minisign public key ") + keyIdText(key.id) : key.comment;
    return kCommentPrefix + comment.toUtf8() + '\n' + bytes.toBase64() + '\n';
}

PublicKey parsePublicKey(const QByteArray &text, const QString &origin)
{
    const KeyLines lines = splitKeyText(text);
    const std::optional<QByteArray> bytes = decodeBase64(lines.data);
    if (!bytes || bytes->size() != kPublicKeySize || std::memcmp(bytes->constData(), kSignatureAlgorithm, 2) != 0)
        notAKey(origin, QStringLiteral("chave pública"));
    PublicKey key;
    key.comment = lines.comment;
    std::memcpy(key.id.data(), bytes->constData() + 2, 8);
    std::memcpy(key.key.data(), bytes->constData() + 10, 32);
    return key;
}

QByteArray secretKeyText(const SecretKey &key, const QString &passphrase, const KeyProtectionCost &cost)
{
    initSodium();
    Wiped bytes{QByteArray(kSecretKeySize, '\0')};
    auto *p = reinterpret_cast<std::uint8_t *>(bytes.bytes.data());
    std::memcpy(p, kSignatureAlgorithm, 2);
    // With an empty passphrase the tag is the two zero bytes, the salt and limits stay zero, and
    // the checksum is stored unsealed.
    std::memcpy(p + 2, passphrase.isEmpty() ? kNoDerivation : kScrypt, 2);
    std::memcpy(p + 4, kChecksumAlgorithm, 2);
    std::uint8_t *sealed = p + kSealedAt;
    std::memcpy(sealed, key.id.data(), 8);
    std::memcpy(sealed + 8, key.key.data(), 64);
    keyChecksum(sealed + 72, key.id, key.key);
    if (!passphrase.isEmpty()) {
        // A fresh salt for each write, so the same key and passphrase give a different stream and
        // a different text each time.
        randombytes_buf(p + kSaltAt, kSaltSize);
        storeLe64(p + kOpsAt, cost.opsLimit);
        storeLe64(p + kMemAt, cost.memLimit);
        xorWithPassphraseStream(sealed, passphrase, p + kSaltAt, cost.opsLimit, cost.memLimit);
    }
    const QByteArray comment =
        passphrase.isEmpty() ? "minisign secret key (sem senha)" : "minisign encrypted secret key";
    return kCommentPrefix + comment + '\n' + bytes.bytes.toBase64() + '\n';
}

bool secretKeyIsProtected(const QByteArray &text)
{
    const std::optional<QByteArray> bytes = decodeBase64(splitKeyText(text).data);
    return bytes && bytes->size() == kSecretKeySize && std::memcmp(bytes->constData() + 2, kScrypt, 2) == 0;
}

SecretKey parseSecretKey(const QByteArray &text, const QString &origin,
                         const std::function<std::optional<QString>()> &askPassphrase)
{
    initSodium();
    // A missing or undecodable data line becomes an empty array, which fails the size check below
    // and is reported as no key.
    Wiped bytes{decodeBase64(splitKeyText(text).data).value_or(QByteArray())};
    const char *raw = bytes.bytes.constData();
    if (bytes.bytes.size() != kSecretKeySize || std::memcmp(raw, kSignatureAlgorithm, 2) != 0
        || std::memcmp(raw + 4, kChecksumAlgorithm, 2) != 0)
        notAKey(origin, QStringLiteral("chave secreta"));
    const bool protectedKey = std::memcmp(raw + 2, kScrypt, 2) == 0;
    if (!protectedKey && std::memcmp(raw + 2, kNoDerivation, 2) != 0)
        notAKey(origin, QStringLiteral("chave secreta"));
    auto *p = reinterpret_cast<std::uint8_t *>(bytes.bytes.data());
    std::uint8_t *sealed = p + kSealedAt;
    if (protectedKey) {
        const std::optional<QString> passphrase = askPassphrase ? askPassphrase() : std::nullopt;
        if (!passphrase)
            Abort();
        // Uses the limits the file records, so keys written at any cost still open.
        xorWithPassphraseStream(sealed, *passphrase, p + kSaltAt, loadLe64(p + kOpsAt), loadLe64(p + kMemAt));
    }
    SecretKey key;
    std::memcpy(key.id.data(), sealed, 8);
    std::memcpy(key.key.data(), sealed + 8, 64);
    std::uint8_t checksum[32];
    keyChecksum(checksum, key.id, key.key);
    // sodium_memcmp compares in constant time.
    const bool checksumHolds = sodium_memcmp(checksum, sealed + 72, 32) == 0;
    // For a protected key the checksum is the only test of the passphrase: a wrong one unseals to
    // unrelated bytes, so the checksums differ.
    if (protectedKey && !checksumHolds)
        throw Error(QStringLiteral("Senha incorreta para a chave secreta %1").arg(origin));
    // minisign writes no checksum into a key without passphrase: there the
    // key pair itself must hold together.
    static const std::uint8_t noChecksum[32] = {};
    const bool checksumAbsent = !protectedKey && std::memcmp(sealed + 72, noChecksum, 32) == 0;
    // An unprotected key passes with either a matching checksum or an all-zero one, but in every
    // case the pair must also be consistent.
    if ((!checksumHolds && !checksumAbsent) || !isConsistent(key))
        throw Error(QStringLiteral("A chave secreta %1 está danificada").arg(origin));
    return key;
}

QByteArray readKeyFile(const QString &path)
{
    QFile file(path);
    // Key files are a few hundred bytes; anything much larger is no key.
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível abrir o arquivo de chave %1: %2").arg(path, file.errorString()));
    // Anything after the first 64 KiB is not read.
    return file.read(64 * 1024);
}

PublicKey readPublicKey(const QString &path)
{
    return parsePublicKey(readKeyFile(path), path);
}

SecretKey readSecretKey(const QString &path, const std::function<std::optional<QString>()> &askPassphrase)
{
    Wiped text{readKeyFile(path)};
    return parseSecretKey(text.bytes, path, askPassphrase);
}

PublicKey writeNewKeyPair(const QString &baseName, const QString &passphrase)
{
    const QString secretFile = baseName + QStringLiteral(".key");
    const QString publicFile = baseName + QStringLiteral(".pub");
    // exists() is false for a symlink whose target is missing, so isSymLink is checked too;
    // writeNewFile's O_EXCL still refuses a file that appears in between.
    for (const QString &file : {secretFile, publicFile})
        if (QFileInfo(file).exists() || QFileInfo(file).isSymLink())
            throw Error(QStringLiteral("O arquivo %1 já existe: escolha outro nome ou remova-o antes").arg(file));
    const SecretKey key = generateSecretKey();
    Wiped text{secretKeyText(key, passphrase)};
    // The secret file is written first, at 0600. If the public file then cannot be written, the
    // secret one is removed, so no half pair is left.
    writeNewFile(secretFile, text.bytes, 0600);
    const PublicKey pk = key.publicKey();
    try {
        writeNewFile(publicFile, publicKeyText(pk), 0644);
    } catch (...) {
        QFile::remove(secretFile);
        throw;
    }
    return pk;
}

} // namespace orvo
