#include "archive/BlockChecksum.h"

#include <array>

namespace orvo {

namespace {

// The 1024 bytes of the standard CRC-32 table, little-endian entries, then
// the words at every byte offset 0..255 (the last one reads bytes 255..258).
constexpr std::array<std::uint32_t, 256> makeOffsetWords()
{
    std::array<std::uint8_t, 1024> bytes{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        for (int b = 0; b < 4; ++b)
            bytes[4 * n + b] = std::uint8_t(c >> (8 * b));
    }
    std::array<std::uint32_t, 256> words{};
    for (std::size_t i = 0; i < 256; ++i)
        words[i] = std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8 | std::uint32_t(bytes[i + 2]) << 16
            | std::uint32_t(bytes[i + 3]) << 24;
    return words;
}

constexpr std::array<std::uint32_t, 256> kOffsetWords = makeOffsetWords();

} // namespace

std::uint32_t BlockChecksum(const std::uint8_t *data, std::size_t length, std::uint32_t start)
{
    std::uint32_t c = start;
    for (std::size_t i = 0; i < length; ++i)
        c = (c >> 8) ^ kOffsetWords[(c ^ data[i]) & 0xFF];
    return c;
}

} // namespace orvo
