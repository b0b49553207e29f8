#include "archive/TArchiver.h"

#include "archive/BlockCodec.h"
#include "archive/TBlowFish.h"

#include <zlib.h>

#include <cstring>

namespace orvo {

TArchiver::~TArchiver()
{
    try {
        DoClose(); // while the overrides of this class still exist
    } catch (...) {
    }
}

std::unique_ptr<TCrypto> TArchiver::CreateCipher()
{
    return std::make_unique<TBlowFish>();
}

int TArchiver::BlockBufferSize() const
{
    const int blockSize = m_header.BlockSize > 0 ? m_header.BlockSize : BlockSize();
    return blockSize + blockSize / 100;
}

int TArchiver::GetZlibLevel() const
{
    switch (CompressionLevel()) {
    case clMaximum:
        return 9;
    case clNormal:
        return Z_DEFAULT_COMPRESSION;
    case clFast:
        return 5;
    case clSuperFast:
        return 1;
    case clNone:
        return 0;
    }
    return Z_DEFAULT_COMPRESSION;
}

bool TArchiver::CompressBlock(const std::uint8_t *in, int inLength, std::uint8_t *out, int &outLength)
{
    const int length = BlockCodec::ForThisThread().Compress(GetZlibLevel(), in, inLength, out, outLength);
    if (length < 0)
        return false;
    // A stream that does not fit the buffer is not shorter than the input
    // either: the block is stored.
    outLength = length == 0 ? inLength : length;
    return true;
}

bool TArchiver::UncompressBlock(const std::uint8_t *in, int inLength, std::uint8_t *out, int &outLength)
{
    const int length = BlockCodec::ForThisThread().Uncompress(in, inLength, out, outLength);
    if (length < 0)
        return false;
    outLength = length;
    return true;
}

void TArchiver::EncryptBlock(std::uint8_t *data, int length, int &newLength)
{
    // Padding up to a multiple of 8 (the bytes the buffer holds), then one
    // byte with the padding count.
    // The cipher holds the key schedule of the password (set once, when the
    // password became known): the same tables as setting it per block.
    // The padding is zeros, so that a block enciphers the same whatever its
    // buffer held before (and whichever thread's buffer it was).
    const int pad = (8 - length % 8) % 8;
    std::memset(data + length, 0, std::size_t(pad));
    m_cipher->EncryptBuffer(data, std::size_t(length + pad));
    data[length + pad] = std::uint8_t(pad);
    newLength = length + pad + 1;
}

bool TArchiver::DecryptBlock(std::uint8_t *data, int length, int &newLength)
{
    // Only the writer's form is accepted: whole cipher blocks and a count
    // byte of 0 to 7.
    if (length < 1 || (length - 1) % 8 != 0 || data[length - 1] > 7 || data[length - 1] > length - 1)
        return false;
    m_cipher->DecryptBuffer(data, std::size_t(length - 1));
    newLength = length - 1 - data[length - 1];
    return true;
}

} // namespace orvo
