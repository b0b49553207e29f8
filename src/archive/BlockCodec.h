#pragma once

#include <cstdint>

struct libdeflate_compressor;
struct libdeflate_decompressor;
struct z_stream_s;

namespace orvo {

// Compression of archive blocks: each block one complete zlib stream
// (RFC 1950). A codec keeps its compressor and decompressor state from block
// to block instead of setting them up for each one; every thread has its own
// (ForThisThread), so blocks can be transformed on several threads at once.
//
// zlib levels 9 and 6 are written with libdeflate at the level that gives
// output no larger than zlib's at a fraction of its time (8 for 9, 7 for 6);
// the other levels with zlib itself. Any zlib stream is read, whoever wrote it.
class BlockCodec {
public:
    BlockCodec();
    ~BlockCodec();
    BlockCodec(const BlockCodec &) = delete;
    BlockCodec &operator=(const BlockCodec &) = delete;

    static BlockCodec &ForThisThread();

    // Compresses at a zlib level (-1 default, 0 to 9). Returns the length, 0
    // when the stream does not fit `capacity` (so it is no shorter than the
    // input), -1 on failure.
    int Compress(int zlibLevel, const std::uint8_t *in, int inLength, std::uint8_t *out, int capacity);
    // Inflates one zlib stream into at most `capacity` bytes; -1 when the data
    // is no valid stream or does not fit.
    int Uncompress(const std::uint8_t *in, int inLength, std::uint8_t *out, int capacity);

private:
    libdeflate_compressor *m_compressors[13] = {};
    libdeflate_decompressor *m_decompressor = nullptr;
    z_stream_s *m_deflate = nullptr;
    int m_deflateLevel = -100;
};

} // namespace orvo
