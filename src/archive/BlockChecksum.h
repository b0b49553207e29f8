#pragma once

#include <cstddef>
#include <cstdint>

namespace orvo {

// The block checksum of the archive format. It runs like a table-driven
// CRC-32 over the standard reflected table (polynomial EDB88320), but each
// step takes the 32-bit little-endian word that starts at byte offset i of the
// 1024-byte table, not entry i. Packages depend on this exact variant.
std::uint32_t BlockChecksum(const std::uint8_t *data, std::size_t length, std::uint32_t start = 0xFFFFFFFFu);

// The value stored in a block header: the bitwise NOT of the checksum.
inline std::uint32_t BlockCheck(const std::uint8_t *data, std::size_t length)
{
    return ~BlockChecksum(data, length);
}

} // namespace orvo
