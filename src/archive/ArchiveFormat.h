#pragma once

#include "archive/ArchiveTypes.h"

#include <QByteArray>

namespace orvo {

// Byte layout of the archive header and the file entries (little-endian,
// ext80 numbers, texts as int32 length and Windows-1252 bytes).

// The whole header, comment included.
QByteArray serializeHeader(const TArchiveHeader &header);
// The fixed part (kHeaderFixedSize bytes); the comment length is returned in
// *commentLength and the comment itself is read by the caller.
void parseHeaderFixed(const std::uint8_t *bytes, TArchiveHeader &header, std::int32_t *commentLength);

// The whole entry.
QByteArray serializeEntry(const TFileEntry &entry);
// The part after the name (kEntryFixedSize - 4 bytes).
void parseEntryFixed(const std::uint8_t *bytes, TFileEntry &entry);

std::int32_t readInt32(const std::uint8_t *p);
void appendInt32(QByteArray &out, std::int32_t v);

} // namespace orvo
