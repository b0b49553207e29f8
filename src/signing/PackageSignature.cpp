/*
 * Signs and verifies packages through a record kept in the archive header's UserData field. The
 * record holds the marker, the algorithm tag, a key id at offset 10 and a 64-byte Ed25519
 * signature at offset 18, with every later byte zero. What is signed is a 64-byte BLAKE2b hash of
 * the whole file in which the signature's own bytes read as zero. recordOf parses the field,
 * hashOf hashes the file, verify matches the key id against the public keys and checks the
 * signature, and signPackage builds and writes the record.
 */
#include "signing/PackageSignature.h"

#include "archive/ArchiveTypes.h"
#include "ui/OrvoError.h"

#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace orvo {

namespace {

constexpr qint64 kUserDataOffset = 73;
constexpr int kUserDataSize = int(std::tuple_size_v<decltype(TArchiveHeader::UserData)>);
const QByteArray kMarker = "ORVOSIGN";
const QByteArray kAlgorithm = "ED";
constexpr int kKeyIdAt = 10;
constexpr int kSignatureAt = 18;
constexpr int kRecordEnd = kSignatureAt + 64;
// This ties the signature's file offset to the record layout: 73 + 18 must equal
// kSignatureBytesOffset, the range that hashOf zeroes.
static_assert(kUserDataOffset + kSignatureAt == kSignatureBytesOffset);
static_assert(kRecordEnd <= kUserDataSize, "the signature record fits the UserData field");

// Big enough that reading costs no more than hashing.
constexpr qint64 kChunk = 1 << 20;

std::int32_t le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    // Little-endian: the bytes 01 02 03 04 give 0x04030201.
    return std::int32_t(std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16
                        | std::uint32_t(u[3]) << 24);
}

// The header's UserData, after checking that the file is a package.
QByteArray readUserData(QFile &file)
{
    // Reading starts at the current position, which is the start of a freshly opened file. The
    // position is left after the header, so hashOf seeks back to 0.
    const QByteArray head = file.read(kHeaderFixedSize);
    if (head.size() < kHeaderFixedSize || le32(head.constData()) != kArchiveSignature)
        throw Error(QStringLiteral("O arquivo %1 não é um pacote do Orvo Software Update").arg(file.fileName()));
    return head.mid(kUserDataOffset, kUserDataSize);
}

void openForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível abrir o pacote %1: %2").arg(file.fileName(), file.errorString()));
}

PackageSignature recordOf(const QByteArray &userData)
{
    PackageSignature record;
    // Without the marker, the record keeps its default status and an empty key id and signature.
    if (!userData.startsWith(kMarker))
        return record;
    const bool restZero = std::all_of(userData.begin() + kRecordEnd, userData.end(), [](char c) { return c == 0; });
    // A marker followed by another tag, or any non-zero byte from offset 82 on, marks the record
    // Damaged.
    if (userData.mid(kMarker.size(), 2) != kAlgorithm || !restZero) {
        record.status = PackageSignature::Damaged;
        return record;
    }
    // Valid here only means well formed; verify still checks the key and the signature.
    record.status = PackageSignature::Valid;
    std::memcpy(record.keyId.data(), userData.constData() + kKeyIdAt, record.keyId.size());
    std::memcpy(record.signature.data(), userData.constData() + kSignatureAt, record.signature.size());
    return record;
}

// The hash of the signed data; `userData`, when given, stands for the
// header's UserData field as it will be written. With `copy`, every byte
// read is also written there, as read.
std::array<std::uint8_t, 64> hashOf(QFile &file, const QByteArray &userData = QByteArray(), QFile *copy = nullptr)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 64);
    if (!file.seek(0))
        throw Error(QStringLiteral("Erro de leitura no pacote %1").arg(file.fileName()));
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 position = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data(), kChunk);
        if (got < 0)
            throw Error(QStringLiteral("Erro de leitura no pacote %1: %2").arg(file.fileName(), file.errorString()));
        if (got == 0)
            break;
        // The copy gets the bytes as read, before the overlay and the zeroing below change the
        // buffer.
        if (copy && copy->write(buffer.constData(), got) != got)
            throw Error(QStringLiteral("Não foi possível copiar o pacote %1 para %2: %3")
                            .arg(file.fileName(), copy->fileName(), copy->errorString()));
        if (!userData.isEmpty()) {
            // The overlap of this chunk with the field is computed on each read, because a short
            // read can split the field across chunks. For a first read of 1 MiB, it covers the
            // whole field from offset 73.
            const qint64 from = std::max(position, kUserDataOffset);
            const qint64 to = std::min(position + got, kUserDataOffset + kUserDataSize);
            if (from < to)
                std::memcpy(buffer.data() + (from - position), userData.constData() + (from - kUserDataOffset),
                            std::size_t(to - from));
        }
        // The signature's own bytes count as zero.
        const qint64 from = std::max(position, kSignatureBytesOffset);
        const qint64 to = std::min(position + got, kSignatureBytesOffset + kSignatureBytesSize);
        // The zeroing comes after the overlay, so the signature bytes of a record being written
        // count as zero, just like those already in the file.
        if (from < to)
            std::memset(buffer.data() + (from - position), 0, std::size_t(to - from));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(buffer.constData()),
                                  std::size_t(got));
        position += got;
    }
    std::array<std::uint8_t, 64> hash;
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

} // namespace

PackageSignature readPackageSignature(const QString &package)
{
    QFile file(package);
    openForReading(file);
    return recordOf(readUserData(file));
}

namespace {

// Reads the record and, for a known key, checks the signature over the
// whole file, copying it into `copy` on the way when one is given.
PackageSignature verify(const QString &package, const std::vector<PublicKey> &keys, QFile *copy)
{
    initSodium();
    QFile file(package);
    openForReading(file);
    PackageSignature record = recordOf(readUserData(file));
    if (record.status != PackageSignature::Valid)
        return record;
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const PublicKey &k) { return k.id == record.keyId; });
    // With an unknown key, or a record that is not Valid, no hashing happens, so the copy stays
    // empty.
    if (key == keys.end()) {
        record.status = PackageSignature::UnknownKey;
        return record;
    }
    const std::array<std::uint8_t, 64> hash = hashOf(file, QByteArray(), copy);
    if (copy && !copy->flush())
        throw Error(QStringLiteral("Não foi possível copiar o pacote %1 para %2: %3")
                        .arg(package, copy->fileName(), copy->errorString()));
    if (crypto_sign_verify_detached(record.signature.data(), hash.data(), hash.size(), key->key.data()) != 0)
        record.status = PackageSignature::Invalid;
    return record;
}

} // namespace

PackageSignature verifyPackage(const QString &package, const std::vector<PublicKey> &keys)
{
    return verify(package, keys, nullptr);
}

PackageSignature verifyPackageCopy(const QString &package, QFile &copy, const std::vector<PublicKey> &keys)
{
    return verify(package, keys, &copy);
}

void signPackage(const QString &package, const SecretKey &key)
{
    initSodium();
    QFile file(package);
    if (!file.open(QIODevice::ReadWrite))
        throw Error(
            QStringLiteral("Não foi possível abrir o pacote %1 para assinar: %2").arg(package, file.errorString()));
    const QByteArray userData = readUserData(file);
    const bool empty = std::all_of(userData.begin(), userData.end(), [](char c) { return c == 0; });
    // Only an all-zero field or an existing well-formed record can be signed over; any other
    // content is refused rather than overwritten.
    if (!empty && recordOf(userData).status != PackageSignature::Valid)
        throw Error(QStringLiteral("O campo UserData do pacote %1 contém dados de outro programa: "
                                   "o pacote não pode ser assinado")
                        .arg(package));

    // The record without its signature, then the hash over the file with it.
    QByteArray record(kUserDataSize, '\0');
    std::memcpy(record.data(), kMarker.constData(), std::size_t(kMarker.size()));
    std::memcpy(record.data() + kMarker.size(), kAlgorithm.constData(), 2);
    std::memcpy(record.data() + kKeyIdAt, key.id.data(), key.id.size());
    // The tag and key id are among the hashed bytes, while hashOf zeroes the signature area.
    // Writing the signature into this same record therefore keeps the hash the same.
    const std::array<std::uint8_t, 64> hash = hashOf(file, record);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(record.data() + kSignatureAt), nullptr, hash.data(),
                         hash.size(), key.key.data());
    // One write of the whole field: a reader sees the old field or the new.
    if (!file.seek(kUserDataOffset) || file.write(record) != record.size() || !file.flush()
        || ::fsync(file.handle()) != 0)
        throw Error(
            QStringLiteral("Não foi possível gravar a assinatura no pacote %1: %2").arg(package, file.errorString()));
}

} // namespace orvo
