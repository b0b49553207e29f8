/*
 * Provides the archive tests' files, archivers and raw archives, with files kept in a temporary
 * folder. packageArchiver sets up a TArchiver the way the program's package component is,
 * answering both key requests with one password; plainArchiver keeps the defaults. randomBytes and
 * textBytes give repeatable contents of an exact size. buildArchive and rawHeader assemble archive
 * bytes field by field, so reading can be tested on input the archiver did not write.
 */
#include "ArchiveFixture.h"

#include "archive/ArchiveFormat.h"
#include "platform/PathNames.h"

#include <QFile>

#include <random>

namespace orvo::test {

ArchiveTest::ArchiveTest() = default;
ArchiveTest::~ArchiveTest() = default;

QString ArchiveTest::path(const QString &relative) const
{
    return m_dir.path() + QLatin1Char('/') + relative;
}

QString ArchiveTest::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString p = path(relative);
    // Parent folders are created first, so relative paths may name new subfolders.
    ForceDirectories(ExtractFileDir(p));
    writeBytes(p, bytes);
    return p;
}

QByteArray ArchiveTest::readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void ArchiveTest::writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate makes the new bytes replace the whole old content.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

std::unique_ptr<TArchiver> ArchiveTest::packageArchiver(const QString &archive, const QString &password) const
{
    auto a = std::make_unique<TArchiver>();
    a->SetLanguage(lgPortuguese);
    a->SetFileName(archive);
    a->SetCompressionLevel(clMaximum);
    a->SetRestoreAction(raOverwrite);
    a->SetOptions({oStoreEmptyFolders, oCompress, oEraseNewDisk, oConfirmFileDeletion, oRecurseFolders, oSecureAccess,
                   oEncryptFiles, oShowBusyMessage});
    // The password is captured by value, so the callbacks outlive the argument; with both set,
    // neither adding nor extracting prompts.
    a->OnEnterCryptKey = [password](TArchiverRoot &, QString &key) { key = password; };
    a->OnRequestCryptKey = [password](TArchiverRoot &, QString &key) { key = password; };
    return a;
}

std::unique_ptr<TArchiver> ArchiveTest::plainArchiver(const QString &archive) const
{
    auto a = std::make_unique<TArchiver>();
    a->SetLanguage(lgEnglish);
    a->SetFileName(archive);
    return a;
}

QByteArray ArchiveTest::randomBytes(int size, unsigned seed)
{
    // The same seed gives the same bytes on every run.
    std::mt19937 gen(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(gen() & 0xFF);
    return out;
}

QByteArray ArchiveTest::textBytes(int size)
{
    static const QByteArray line = "Linha de texto do pacote de atualização, repetida para comprimir bem.\r\n";
    QByteArray out;
    // Whole lines are appended until the size is reached, then the excess is cut, so the result
    // has exactly size bytes.
    while (out.size() < size)
        out += line;
    out.truncate(size);
    return out;
}

std::int32_t int32At(const QByteArray &bytes, qsizetype offset)
{
    // The caller must keep offset plus four within bytes.
    return readInt32(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + offset);
}

} // namespace orvo::test

#include "archive/BlockChecksum.h"
#include "archive/Ext80.h"

namespace orvo::test {

QByteArray buildArchive(const std::vector<RawFile> &files)
{
    QByteArray body;
    TArchiveTotals totals;
    for (const RawFile &f : files) {
        QByteArray entry;
        appendInt32(entry, std::int32_t(f.name.size()));
        entry += f.name;
        std::uint8_t date[10];
        encodeExt80(45000.5, date); // 2023-03-15 12:00
        entry.append(reinterpret_cast<const char *>(date), 10);
        appendInt32(entry, f.folder ? 16 : 32);
        entry += QByteArray::fromHex("0100");
        // The offset written is where this entry itself begins in the finished archive: the 273
        // bytes that rawHeader's DataEnd also counts ahead of the body, plus everything already in
        // body.
        appendInt32(entry, std::int32_t(273 + body.size()));
        appendInt32(entry, 0);
        entry += char(f.folder ? 6 : 5);
        const std::int32_t size = f.folder ? 0 : std::int32_t(f.data.size());
        // A stored block is the data plus the two 32-bit fields written before it, so 5 bytes of
        // data give size 5 and stored 13. Folders and empty files store nothing.
        const std::int32_t stored = size ? size + 8 : 0;
        appendInt32(entry, size);
        appendInt32(entry, stored);
        appendInt32(entry, size);
        appendInt32(entry, stored);
        body += entry;
        ++totals.FileCount;
        totals.Size += size;
        totals.CompressedSize += stored;
        if (size) {
            // Each non-empty block follows its own entry: the negated size, a checksum of the
            // data, then the data.
            appendInt32(body, -size);
            appendInt32(body,
                        std::int32_t(
                            BlockCheck(reinterpret_cast<const std::uint8_t *>(f.data.constData()), std::size_t(size))));
            body += f.data;
        }
    }
    // The header is built last, once the body's length and the totals are known, and is put in
    // front.
    return rawHeader(body.size(), totals) + body;
}

QByteArray rawHeader(qsizetype bodySize, const TArchiveTotals &totals)
{
    TArchiveHeader h;
    h.Signature = 4664;
    h.Version = 1;
    h.ArchiveId = 99;
    h.BlockSize = 65536;
    h.SegmentNumber = 1;
    h.Flags = 18;
    // DataEnd is the end of the body counted from the start of the archive: a 100-byte body gives
    // 373.
    h.DataEnd = 273 + std::int32_t(bodySize);
    h.ArchiveTotals = totals;
    h.SegmentTotals = totals;
    return serializeHeader(h);
}

} // namespace orvo::test
