/*
 * Writes and reads the archive header and file entry records byte by byte. Integers are
 * little-endian, doubles are 10-byte ext80 values, and entry names are Windows-1252. The
 * serializers append fields in a fixed order, and the parse functions read the same fields at
 * hard-coded offsets, so both sides must change together. The parsers do no bounds checks on the
 * bytes they are given.
 */
#include "archive/ArchiveFormat.h"

#include "archive/Ext80.h"
#include "platform/TextCodec.h"

namespace orvo {

namespace {

void appendUInt16(QByteArray &out, std::uint16_t v)
{
    // Low byte first, as every integer of the format.
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void appendExt80(QByteArray &out, double v)
{
    std::uint8_t bytes[10];
    encodeExt80(v, bytes);
    out.append(reinterpret_cast<const char *>(bytes), 10);
}

// Each totals block is 24 bytes: 4 for the count and 10 for each ext80 sum, matching the spans at
// offsets 25 and 49 in parseHeaderFixed.
void appendTotals(QByteArray &out, const TArchiveTotals &t)
{
    appendInt32(out, t.FileCount);
    appendExt80(out, t.Size);
    appendExt80(out, t.CompressedSize);
}

void parseTotals(const std::uint8_t *p, TArchiveTotals &t)
{
    t.FileCount = readInt32(p);
    t.Size = decodeExt80(p + 4);
    t.CompressedSize = decodeExt80(p + 14);
}

} // namespace

std::int32_t readInt32(const std::uint8_t *p)
{
    // Bytes are widened to unsigned before shifting and only then cast to signed, so FF FF FF FF
    // reads as -1.
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                        | std::uint32_t(p[3]) << 24);
}

void appendInt32(QByteArray &out, std::int32_t v)
{
    // Negative values go out as two's-complement bytes, so -1 becomes FF FF FF FF.
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xFF));
}

QByteArray serializeHeader(const TArchiveHeader &h)
{
    QByteArray out;
    out.reserve(h.Size());
    appendInt32(out, h.Signature);
    appendInt32(out, h.Version);
    appendInt32(out, h.ArchiveId);
    appendInt32(out, h.BlockSize);
    appendInt32(out, h.DataEnd);
    appendInt32(out, h.SegmentNumber);
    out.append(char(h.Flags));
    appendTotals(out, h.ArchiveTotals);
    appendTotals(out, h.SegmentTotals);
    // UserData (132 bytes) and Reserved (64 bytes) land at offsets 73 and 205.
    out.append(reinterpret_cast<const char *>(h.UserData.data()), qsizetype(h.UserData.size()));
    out.append(reinterpret_cast<const char *>(h.Reserved.data()), qsizetype(h.Reserved.size()));
    // The comment length sits at offset 269; 269 + 4 = 273 = kHeaderFixedSize, so the comment
    // bytes follow the fixed part.
    appendInt32(out, std::int32_t(h.Comment.size()));
    out.append(h.Comment);
    return out;
}

// p must point at kHeaderFixedSize readable bytes.
void parseHeaderFixed(const std::uint8_t *p, TArchiveHeader &h, std::int32_t *commentLength)
{
    h.Signature = readInt32(p);
    h.Version = readInt32(p + 4);
    h.ArchiveId = readInt32(p + 8);
    h.BlockSize = readInt32(p + 12);
    h.DataEnd = readInt32(p + 16);
    h.SegmentNumber = readInt32(p + 20);
    h.Flags = p[24];
    parseTotals(p + 25, h.ArchiveTotals);
    parseTotals(p + 49, h.SegmentTotals);
    std::copy(p + 73, p + 73 + 132, h.UserData.begin());
    std::copy(p + 205, p + 205 + 64, h.Reserved.begin());
    *commentLength = readInt32(p + 269);
}

QByteArray serializeEntry(const TFileEntry &e)
{
    // The stored length counts Windows-1252 bytes, not QString characters.
    const QByteArray name = toWindows1252(e.Name);
    QByteArray out;
    // The fixed 45 bytes are the length 4, date 10, attributes 4, segment 2, two offsets 8, flags
    // 1 and four sizes 16.
    out.reserve(kEntryFixedSize + name.size());
    appendInt32(out, std::int32_t(name.size()));
    out.append(name);
    appendExt80(out, e.DateTime);
    appendInt32(out, e.Attributes);
    appendUInt16(out, e.Segment);
    appendInt32(out, e.EntryOffset);
    appendInt32(out, e.StartOffset);
    out.append(char(e.Flags));
    appendInt32(out, e.Size);
    appendInt32(out, e.CompressedSize);
    appendInt32(out, e.SegmentSize);
    appendInt32(out, e.SegmentStoredSize);
    return out;
}

// p points just past the name, so each offset is the serialized one minus the 4-byte length and
// the name. The last size ends at 41 = kEntryFixedSize - 4.
void parseEntryFixed(const std::uint8_t *p, TFileEntry &e)
{
    e.DateTime = decodeExt80(p);
    e.Attributes = readInt32(p + 10);
    // Segment is the only 16-bit field, low byte first.
    e.Segment = std::uint16_t(p[14] | (p[15] << 8));
    e.EntryOffset = readInt32(p + 16);
    e.StartOffset = readInt32(p + 20);
    e.Flags = p[24];
    e.Size = readInt32(p + 25);
    e.CompressedSize = readInt32(p + 29);
    e.SegmentSize = readInt32(p + 33);
    e.SegmentStoredSize = readInt32(p + 37);
}

} // namespace orvo
