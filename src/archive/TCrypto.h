#pragma once

#include <cstddef>
#include <cstdint>

namespace orvo {

// A block cipher used by the archive component: the key is set afresh for
// every archive block, then the block is enciphered or deciphered in place.
class TCrypto {
public:
    virtual ~TCrypto() = default;

    // Cipher block size in bytes.
    virtual std::size_t BlockBytes() const = 0;
    // Resets the tables and runs the key schedule; an empty key leaves the
    // initial tables as they are.
    virtual void SetKey(const std::uint8_t *key, std::size_t length) = 0;
    // length is a multiple of BlockBytes(); each block stands alone (ECB).
    virtual void EncryptBuffer(std::uint8_t *data, std::size_t length) const = 0;
    virtual void DecryptBuffer(std::uint8_t *data, std::size_t length) const = 0;
};

} // namespace orvo
