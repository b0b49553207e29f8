#include "archive/BlockCodec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <new>

namespace orvo {

namespace {

// The libdeflate level that stands for a zlib level, 0 for none (zlib writes
// it). Measured per 64 KiB block on program text, binaries and compressed
// images: libdeflate 8 is smaller than zlib 9 and 1.4 to 2.8 times as fast,
// libdeflate 7 smaller than zlib 6 and 1.3 times as fast.
int libdeflateLevel(int zlibLevel)
{
    switch (zlibLevel) {
    case 9:
        return 8;
    case 6:
    case Z_DEFAULT_COMPRESSION:
        return 7;
    default:
        return 0;
    }
}

} // namespace

BlockCodec::BlockCodec() = default;

BlockCodec::~BlockCodec()
{
    for (libdeflate_compressor *c : m_compressors)
        if (c)
            libdeflate_free_compressor(c);
    if (m_decompressor)
        libdeflate_free_decompressor(m_decompressor);
    if (m_deflate) {
        deflateEnd(m_deflate);
        delete m_deflate;
    }
}

BlockCodec &BlockCodec::ForThisThread()
{
    thread_local BlockCodec codec;
    return codec;
}

int BlockCodec::Compress(int zlibLevel, const std::uint8_t *in, int inLength, std::uint8_t *out, int capacity)
{
    if (const int level = libdeflateLevel(zlibLevel); level > 0) {
        libdeflate_compressor *&c = m_compressors[level];
        if (!c)
            c = libdeflate_alloc_compressor(level);
        if (!c)
            return -1;
        return int(libdeflate_zlib_compress(c, in, std::size_t(inLength), out, std::size_t(capacity)));
    }
    // zlib: one stream per block, its state reset rather than made anew.
    if (!m_deflate || m_deflateLevel != zlibLevel) {
        if (m_deflate) {
            deflateEnd(m_deflate);
            delete m_deflate;
            m_deflate = nullptr;
        }
        auto *stream = new (std::nothrow) z_stream{};
        if (!stream)
            return -1;
        if (deflateInit2(stream, zlibLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            delete stream;
            return -1;
        }
        m_deflate = stream;
        m_deflateLevel = zlibLevel;
    } else if (deflateReset(m_deflate) != Z_OK) {
        return -1;
    }
    m_deflate->next_in = const_cast<std::uint8_t *>(in);
    m_deflate->avail_in = uInt(inLength);
    m_deflate->next_out = out;
    m_deflate->avail_out = uInt(capacity);
    const int result = deflate(m_deflate, Z_FINISH);
    if (result == Z_STREAM_END)
        return int(m_deflate->total_out);
    if (result == Z_OK || result == Z_BUF_ERROR)
        return 0; // did not fit
    return -1;
}

int BlockCodec::Uncompress(const std::uint8_t *in, int inLength, std::uint8_t *out, int capacity)
{
    if (!m_decompressor)
        m_decompressor = libdeflate_alloc_decompressor();
    if (!m_decompressor)
        return -1;
    std::size_t length = 0;
    if (libdeflate_zlib_decompress(m_decompressor, in, std::size_t(inLength), out, std::size_t(capacity), &length)
        != LIBDEFLATE_SUCCESS)
        return -1;
    return int(length);
}

} // namespace orvo
