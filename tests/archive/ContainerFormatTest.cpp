// The bytes that the archive component writes and reads.

#include "ArchiveFixture.h"

#include "archive/ArchiveFormat.h"
#include "archive/BlockChecksum.h"
#include "archive/TBlowFish.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>

using namespace orvo;
using namespace orvo::test;

namespace {

// Block as laid out in the file: the sign of stored tells how the payload is kept (negative for
// raw bytes, positive for compressed ones, as the cases below expect) and its magnitude is the
// payload length; check follows it as the second int32.
struct RawBlock {
    std::int32_t stored;
    std::uint32_t check;
    QByteArray payload;
};

// offset is where the entry's name-length field starts in the file, used to check that appends
// leave no gap.
struct RawEntry {
    TFileEntry entry;
    qsizetype offset;
    std::vector<RawBlock> blocks;
};

// An independent walk over archive bytes, as another program would do it.
std::vector<RawEntry> rawEntries(const QByteArray &bytes)
{
    // Assumes well-formed bytes: no field is bounds-checked, and a block run that overshoots
    // SegmentStoredSize simply ends the inner loop.
    std::vector<RawEntry> out;
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const std::int32_t dataEnd = int32At(bytes, 16);
    // Entries begin after the fixed header and its comment, whose length is the int32 at byte 269;
    // the walk stops at DataEnd (offset 16), so any bytes beyond it are never read.
    qsizetype pos = kHeaderFixedSize + int32At(bytes, 269);
    while (pos < dataEnd) {
        RawEntry e;
        e.offset = pos;
        const std::int32_t n = int32At(bytes, pos);
        e.entry.Name = fromWindows1252(bytes.mid(pos + 4, n));
        // Each entry is an int32 name length, the Windows-1252 name, then fixed fields;
        // kEntryFixedSize counts the length field too, which is why the fixed part is parsed at
        // pos + 4 + n.
        parseEntryFixed(p + pos + 4 + n, e.entry);
        pos += kEntryFixedSize + n;
        const qsizetype end = pos + e.entry.SegmentStoredSize;
        // Blocks follow the entry until SegmentStoredSize bytes are used, each taking its 8-byte
        // header plus the absolute stored length.
        while (pos < end) {
            RawBlock b;
            b.stored = int32At(bytes, pos);
            b.check = std::uint32_t(int32At(bytes, pos + 4));
            b.payload = bytes.mid(pos + 8, std::abs(b.stored));
            pos += 8 + std::abs(b.stored);
            e.blocks.push_back(b);
        }
        out.push_back(e);
    }
    return out;
}

} // namespace

class ContainerFormat : public ArchiveTest {};

// A freshly opened and closed archive is only the header: 273 bytes with an empty comment, DataEnd
// equal to the size, and flags byte 18, the compressed bit plus 16 for the last segment.
TEST_F(ContainerFormat, EmptyArchiveIsTheBareHeader)
{
    const QString archive = path(QStringLiteral("novo/vazio.OrvoSUpd"));
    auto a = packageArchiver(archive);
    a->Open();
    a->Close();
    const QByteArray bytes = readFile(archive);
    ASSERT_EQ(bytes.size(), 273);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("38120000"));
    EXPECT_EQ(int32At(bytes, 4), 1);                      // Version
    EXPECT_EQ(int32At(bytes, 12), 65536);                 // BlockSize
    EXPECT_EQ(int32At(bytes, 16), 273);                   // DataEnd
    EXPECT_EQ(int32At(bytes, 20), 1);                     // SegmentNumber
    EXPECT_EQ(quint8(bytes[24]), 18);                     // compressed, last segment
    EXPECT_EQ(bytes.mid(25), QByteArray(273 - 25, '\0')); // totals, user data, reserved, empty comment
}

TEST_F(ContainerFormat, EntriesBlocksAndTotals)
{
    // 65537 random bytes do not compress, so they need one full 65536-byte raw block and a second
    // raw block of 1 byte.
    const QByteArray random = randomBytes(65537, 7);
    const struct {
        const char *name;
        QByteArray data;
        bool encrypt;
        // Flags 13 against 5 differ by the 8 bit, which the encrypted cases carry; "one.bin" is 1
        // byte plus 7 padding plus a count byte, 9 in all, and "eight.bin" needs no padding but
        // still ends with a count byte of 0.
        std::vector<std::int32_t> storedLengths; // 0: compressed, any positive length
        int flags;
    } cases[] = {
        {"zero.bin", QByteArray(), false, {}, 5},
        {"zero-enc.bin", QByteArray(), true, {}, 13},
        {"exact.bin", random.left(65536), false, {-65536}, 5},
        {"more.bin", random, false, {-65536, -1}, 5},
        {"text.txt", textBytes(100000), false, {0, 0}, 5},
        {"one.bin", random.left(1), true, {-9}, 13},       // 1 byte + 7 padding + count
        {"eight.bin", random.mid(100, 8), true, {-9}, 13}, // no padding, count 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = path(QStringLiteral("%1.arc").arg(QLatin1String(c.name)));
        const QString source = writeFile(QStringLiteral("src/%1").arg(QLatin1String(c.name)), c.data);
        auto a = packageArchiver(archive);
        TOptions options = a->Options();
        // packageArchiver encrypts by default, so the plain cases remove the option.
        if (!c.encrypt)
            options -= oEncryptFiles;
        a->SetOptions(options);
        a->AddFile(source);
        a->Close();

        const QByteArray bytes = readFile(archive);
        const std::vector<RawEntry> entries = rawEntries(bytes);
        ASSERT_EQ(entries.size(), 1u);
        const RawEntry &e = entries[0];
        EXPECT_EQ(e.entry.Name, QLatin1String(c.name));
        EXPECT_EQ(e.entry.Flags, c.flags);
        EXPECT_EQ(e.entry.Size, c.data.size());
        EXPECT_EQ(e.entry.SegmentSize, c.data.size());
        EXPECT_EQ(e.entry.EntryOffset, 273);
        EXPECT_EQ(e.entry.Attributes & 32, 32);
        // DateTime is a day count in the format tested by ArchiveDates, so the file's modification
        // time has to land above day 40000.
        EXPECT_GT(e.entry.DateTime, 40000.0);
        ASSERT_EQ(e.blocks.size(), c.storedLengths.size());
        qint64 occupied = 0;
        for (std::size_t i = 0; i < e.blocks.size(); ++i) {
            const RawBlock &b = e.blocks[i];
            if (c.storedLengths[i] == 0)
                EXPECT_GT(b.stored, 0) << "compressed block " << i;
            else
                EXPECT_EQ(b.stored, c.storedLengths[i]) << "block " << i;
            if (c.encrypt) {
                // For encrypted blocks the last payload byte is the padding count: 1 byte of data
                // gives (8 - 1) % 8 = 7, and 8 bytes give 0.
                EXPECT_EQ(quint8(b.payload.back()), (8 - c.data.size() % 8) % 8);
            } else {
                // In unencrypted blocks the check is BlockCheck over the payload exactly as
                // stored.
                EXPECT_EQ(b.check,
                          BlockCheck(reinterpret_cast<const std::uint8_t *>(b.payload.constData()),
                                     std::size_t(b.payload.size())));
            }
            // Each block occupies its payload plus the 8-byte header; with one segment, both
            // stored-size fields must equal this total.
            occupied += std::abs(b.stored) + 8;
        }
        EXPECT_EQ(e.entry.CompressedSize, occupied);
        EXPECT_EQ(e.entry.SegmentStoredSize, occupied);
        EXPECT_EQ(int32At(bytes, 16), bytes.size()); // DataEnd
        // The int32 at 25 counts files in the whole archive and the one at 49 counts files in this
        // segment.
        EXPECT_EQ(int32At(bytes, 25), 1);            // archive file count
        EXPECT_EQ(int32At(bytes, 49), 1);            // segment file count

        // And back.
        auto r = packageArchiver(archive);
        r->SetExtractPath(path(QStringLiteral("out")));
        r->ExtractFiles();
        r->Close();
        const QString extracted = path(QStringLiteral("out/%1").arg(QLatin1String(c.name)));
        EXPECT_TRUE(QFileInfo::exists(extracted));
        EXPECT_EQ(readFile(extracted), c.data);
    }
}

// A compressor that reports an output of a chosen length, to show the rule
// "kept only when strictly shorter".
class FixedLengthArchiver : public TArchiver {
public:
    int delta = 0;

protected:
    // The base class still fills out, but the reported length is replaced by inLength + delta, so
    // the test controls whether the compressed form looks shorter.
    bool CompressBlock(const std::uint8_t *in, int inLength, std::uint8_t *out, int &outLength) override
    {
        TArchiver::CompressBlock(in, inLength, out, outLength);
        outLength = inLength + delta;
        return true;
    }
};

TEST_F(ContainerFormat, CompressedFormIsKeptOnlyWhenShorter)
{
    const QString source = writeFile(QStringLiteral("t.txt"), textBytes(3000));
    for (int delta : {0, -1}) {
        const QString archive = path(QStringLiteral("len%1.arc").arg(delta));
        FixedLengthArchiver a;
        a.delta = delta;
        a.SetFileName(archive);
        a.AddFile(source);
        a.Close();
        const std::vector<RawEntry> entries = rawEntries(readFile(archive));
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_EQ(entries[0].blocks.size(), 1u);
        // An equal length keeps the raw form (stored -3000); one byte shorter keeps the compressed
        // form (stored 2999).
        EXPECT_EQ(entries[0].blocks[0].stored, delta == 0 ? -3000 : 2999);
    }
}

TEST_F(ContainerFormat, PasswordsOutsideEightToSixtyFiveCharactersUseTheUnkeyedTables)
{
    const QString source = writeFile(QStringLiteral("d.bin"), randomBytes(100, 3));
    // Every password sees the same 100-byte source, so two payloads are equal only when the cipher
    // tables are the same.
    auto payloadFor = [&](const QString &password) {
        const QString archive = path(QStringLiteral("pw%1.arc").arg(password.size()));
        auto a = packageArchiver(archive, password);
        a->AddFile(source);
        a->Close();
        return rawEntries(readFile(archive)).at(0).blocks.at(0).payload;
    };
    const QByteArray seven = payloadFor(QString(7, QLatin1Char('a')));
    const QByteArray sixtySix = payloadFor(QString(66, QLatin1Char('b')));
    const QByteArray eight = payloadFor(QString(8, QLatin1Char('a')));
    const QByteArray sixtyFive = payloadFor(QString(65, QLatin1Char('b')));
    // Lengths 7 and 66 both fall outside 8 to 65 and give identical payloads, meaning both use the
    // unkeyed tables; 8 and 65 are keyed and differ from it and from each other.
    EXPECT_EQ(seven, sixtySix);
    EXPECT_NE(seven, eight);
    EXPECT_NE(seven, sixtyFive);
    EXPECT_NE(eight, sixtyFive);
}

TEST_F(ContainerFormat, WrongPasswordIsBadKeyAndAlteredPlainBlockIsBadCRC)
{
    const QString source = writeFile(QStringLiteral("dados.txt"), textBytes(200000));
    const QString sealed = path(QStringLiteral("sealed.arc"));
    {
        // This archiver goes out of scope before the file is opened again.
        auto a = packageArchiver(sealed);
        a->AddFile(source);
    }
    // The archive was sealed with packageArchiver's own password, so a different one must raise
    // EArchiverBadKey once eaAbort turns errors into exceptions.
    auto wrong = packageArchiver(sealed, QStringLiteral("outra-senha"));
    wrong->SetErrorAction(eaAbort);
    wrong->SetExtractPath(path(QStringLiteral("out1")));
    EXPECT_THROW(wrong->ExtractFiles(), EArchiverBadKey);

    const QString plain = path(QStringLiteral("plain.arc"));
    {
        auto a = plainArchiver(plain);
        a->AddFile(source);
    }
    QByteArray bytes = readFile(plain);
    const RawEntry e = rawEntries(bytes).at(0);
    // The offset skips the fixed entry fields and the name, then the block's 8-byte header, and
    // flips a bit 20 bytes into the first payload so the stored check no longer matches.
    bytes[e.offset + 45 + e.entry.Name.size() + 8 + 20] ^= 0x01; // inside the first payload
    writeBytes(plain, bytes);
    auto r = plainArchiver(plain);
    r->SetErrorAction(eaAbort);
    r->SetExtractPath(path(QStringLiteral("out2")));
    try {
        r->ExtractFiles();
        FAIL() << "no error";
    } catch (const EArchiverBadCRC &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Bad CRC: data stored in the archive is corrupted"));
    }
}

TEST_F(ContainerFormat, AdditionsAppendAtDataEndAcrossOpenCloseCycles)
{
    const QString archive = path(QStringLiteral("ciclos.arc"));
    const QString a1 = writeFile(QStringLiteral("a.txt"), textBytes(5000));
    const QString a2 = writeFile(QStringLiteral("b.bin"), randomBytes(70000, 1));
    const QString a3 = writeFile(QStringLiteral("c.txt"), "c");
    auto a = packageArchiver(archive);
    qint64 sizeBefore = 0;
    // One archiver opens, adds and closes three times; each new entry must start at the previous
    // file size, the old DataEnd, and the first at 273.
    for (const QString &file : {a1, a2, a3}) {
        a->Open();
        a->AddFile(file);
        a->Close();
        const QByteArray bytes = readFile(archive);
        const std::vector<RawEntry> entries = rawEntries(bytes);
        EXPECT_EQ(entries.back().offset, sizeBefore == 0 ? 273 : sizeBefore); // no gap
        EXPECT_EQ(int32At(bytes, 16), bytes.size());
        sizeBefore = bytes.size();
    }
    const QByteArray bytes = readFile(archive);
    EXPECT_EQ(rawEntries(bytes).size(), 3u);
    // Both file counts must reach 3 after the three cycles.
    EXPECT_EQ(int32At(bytes, 25), 3);
    EXPECT_EQ(int32At(bytes, 49), 3);
}

TEST_F(ContainerFormat, BytesAfterDataEndAreIgnoredAndOverwritten)
{
    const QString archive = path(QStringLiteral("cauda.arc"));
    const QString first = writeFile(QStringLiteral("um.txt"), "primeiro");
    const QString second = writeFile(QStringLiteral("dois.txt"), "segundo");
    {
        auto a = plainArchiver(archive);
        a->AddFile(first);
    }
    QByteArray bytes = readFile(archive);
    const qsizetype end = bytes.size();
    // An interrupted addition: a partial entry past DataEnd.
    writeBytes(archive, bytes + QByteArray::fromHex("0900000064657363617274652E") + QByteArray(30, 'x'));
    auto a = plainArchiver(archive);
    std::vector<TFileEntry> listed = a->ListFiles();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Name, QStringLiteral("um.txt"));
    a->AddFile(second);
    a->Close();
    bytes = readFile(archive);
    const std::vector<RawEntry> entries = rawEntries(bytes);
    ASSERT_EQ(entries.size(), 2u);
    // The new entry starts at the old end, over the stray tail, not after it.
    EXPECT_EQ(entries[1].offset, end);
    EXPECT_EQ(entries[1].entry.Name, QStringLiteral("dois.txt"));
}

TEST_F(ContainerFormat, ReadsArchivesWrittenByAnotherProgram)
{
    // Built here field by field: one stored plain block, one compressed
    // encrypted block, an empty-folder entry, a Windows-1252 name.
    const QByteArray plainData = "conteúdo simples";
    const QByteArray plainBytes = toWindows1252(QString::fromUtf8(plainData));
    const QByteArray secret = textBytes(1000);

    QByteArray zipped(2000, '\0');
    {
        // The probe archiver compresses only, so the first block's payload is the compressed form
        // of the secret with no encryption.
        TArchiver probe; // the zlib stream of the secret, as any zlib would make it
        probe.SetFileName(path(QStringLiteral("probe.arc")));
        const QString src = writeFile(QStringLiteral("s.txt"), secret);
        probe.SetOptions({oCompress});
        probe.AddFile(src);
        probe.Close();
        zipped = rawEntries(readFile(path(QStringLiteral("probe.arc")))).at(0).blocks.at(0).payload;
    }
    const QByteArray key = "chave-de-teste";
    QByteArray enciphered = zipped;
    // Encrypted payloads are padded to a multiple of 8, encrypted, then followed by one byte
    // giving the pad length; with 301 compressed bytes, pad is 3 and the payload is 304 + 1 = 305
    // bytes.
    const int pad = (8 - enciphered.size() % 8) % 8;
    enciphered += QByteArray(pad, '\x55');
    TBlowFish bf;
    bf.SetKey(reinterpret_cast<const std::uint8_t *>(key.constData()), std::size_t(key.size()));
    bf.EncryptBuffer(reinterpret_cast<std::uint8_t *>(enciphered.data()), std::size_t(enciphered.size()));
    enciphered += char(pad);

    auto entryBytes = [](const QByteArray &name, int flags, std::int32_t size, std::int32_t stored) {
        TFileEntry e;
        e.Name = fromWindows1252(name);
        e.Flags = std::uint8_t(flags);
        e.Size = e.SegmentSize = size;
        // Each entry's stored size is its block payload plus the 8-byte block header.
        e.CompressedSize = e.SegmentStoredSize = stored;
        e.DateTime = 45000.5;
        e.Attributes = 32;
        e.Segment = 1;
        return serializeEntry(e);
    };
    // The check is computed over the data before encryption: the plain text for the first block
    // and the compressed bytes for the second.
    auto blockBytes = [](std::int32_t stored, const QByteArray &plain, const QByteArray &payload) {
        QByteArray b;
        appendInt32(b, stored);
        appendInt32(b,
                    std::int32_t(BlockCheck(reinterpret_cast<const std::uint8_t *>(plain.constData()),
                                            std::size_t(plain.size()))));
        return b + payload;
    };
    QByteArray body;
    body += entryBytes("Relat\xf3rio.txt", 5, plainBytes.size(), plainBytes.size() + 8);
    body += blockBytes(-plainBytes.size(), plainBytes, plainBytes);
    // Flags 6 with a name ending in "\\." marks an empty folder, which extraction must create as
    // the directory Sub/Vazia.
    body += entryBytes("Sub\\Vazia\\.", 6, 0, 0);
    body += entryBytes("Dados\\segredo.txt", 13, secret.size(), enciphered.size() + 8);
    body += blockBytes(enciphered.size(), zipped, enciphered);

    // rawHeader sets DataEnd to cover only the body, so the trailing bytes after it must be
    // ignored.
    const QString archive = writeFile(QStringLiteral("alheio.arc"), rawHeader(body.size()) + body + "lixo");

    TArchiver a;
    a.SetFileName(archive);
    a.SetRestoreAction(raOverwrite);
    a.SetExtractPath(path(QStringLiteral("alheio")));
    // The reader asks for the key through this callback and gets the same key used to encrypt
    // above.
    a.OnRequestCryptKey = [&](TArchiverRoot &, QString &k) { k = QString::fromLatin1(key); };
    a.ExtractFiles();
    a.Close();
    EXPECT_EQ(readFile(path(QString::fromUtf8("alheio/Relatório.txt"))), plainBytes);
    EXPECT_EQ(readFile(path(QStringLiteral("alheio/Dados/segredo.txt"))), secret);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("alheio/Sub/Vazia"))).isDir());
    // Day 45000.5 must be restored as the modification time, noon on that date.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("alheio/Dados/segredo.txt"))).lastModified(),
              QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
}

TEST_F(ContainerFormat, MultiSegmentRoundTrip)
{
    const QString archive = path(QStringLiteral("multi/pacote-7.OrvoSUpd"));
    const QByteArray big = randomBytes(9000, 11);
    const QString f1 = writeFile(QStringLiteral("seg/grande.bin"), big);
    const QString f2 = writeFile(QStringLiteral("seg/texto.txt"), textBytes(20000));
    const QString f3 = writeFile(QStringLiteral("seg/outro.bin"), randomBytes(2500, 12));
    {
        // A 1024-byte block size and a 4096-byte segment cap force the three files over several
        // segment files.
        auto a = packageArchiver(archive);
        a->SetBlockSize(1024);
        a->SetMaxSegmentSize(4096);
        a->AddFile(f1);
        a->Close();
        // Closing and adding again reopens the archive and continues in its last segment.
        a->AddFile(f2); // reopened: continues in the last segment
        a->AddFile(f3);
        a->Close();
    }
    const QString second = path(QStringLiteral("multi/pacote-002.mmm"));
    ASSERT_TRUE(QFileInfo::exists(second));
    const QByteArray first = readFile(archive);
    EXPECT_LE(first.size(), 4096);
    EXPECT_EQ(quint8(first[24]) & 16, 0); // not the last segment
    // After the last addition the archive-wide totals are written back into the first segment.
    EXPECT_EQ(int32At(first, 25), 3);     // archive totals copied back into segment 1
    QDir dir(path(QStringLiteral("multi")));
    const QStringList segments = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(segments.size(), 4);
    // Sorted by name, the first segment "pacote-7..." comes after the numbered "pacote-0..."
    // files, so the last continuation segment is second from the end.
    const QByteArray last = readFile(dir.filePath(segments.at(segments.size() - 2))); // before "pacote-7"
    EXPECT_EQ(quint8(last[24]) & 16, 16);
    for (const QString &s : segments)
        EXPECT_LE(QFileInfo(dir.filePath(s)).size(), 4096) << s.toStdString();

    auto r = packageArchiver(archive);
    std::vector<TFileEntry> listed = r->ListFiles();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].Name, QStringLiteral("grande.bin"));
    EXPECT_EQ(listed[0].Size, 9000);
    r->SetExtractPath(path(QStringLiteral("multi-out")));
    r->ExtractFiles();
    r->Close();
    EXPECT_EQ(readFile(path(QStringLiteral("multi-out/grande.bin"))), big);
    EXPECT_EQ(readFile(path(QStringLiteral("multi-out/texto.txt"))), textBytes(20000));
    EXPECT_EQ(readFile(path(QStringLiteral("multi-out/outro.bin"))), randomBytes(2500, 12));
}

TEST_F(ContainerFormat, ReadOnlyArchivesRefuseAdditions)
{
    const QString archive = path(QStringLiteral("ro.arc"));
    const QString file = writeFile(QStringLiteral("x.txt"), "x");
    {
        auto a = plainArchiver(archive);
        // This option set has no encryption, and oCreateReadOnly sets bit 8 in the header's flag
        // byte.
        a->SetOptions({oCompress, oCreateReadOnly});
        a->Open();
    }
    EXPECT_EQ(quint8(readFile(archive)[24]) & 8, 8);
    auto a = plainArchiver(archive);
    try {
        // Adding to an archive whose header has the read-only bit must throw "Archive is ReadOnly"
        // and leave the 273-byte header unchanged.
        a->AddFile(file);
        FAIL() << "added to a read-only archive";
    } catch (const EArchiver &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Archive is ReadOnly"));
    }
    a->Close();
    EXPECT_EQ(readFile(archive).size(), 273);
}
