#pragma once

#include "archive/TCrypto.h"

#include <array>
#include <vector>

namespace orvo {

// Blowfish, 64-bit blocks, 16 rounds, in ECB mode. Each 8-byte block is read
// as two 32-bit halves in big-endian byte order (left half first) and written
// back the same way, as in the published test vectors.
class TBlowFish : public TCrypto {
public:
    TBlowFish();
    ~TBlowFish() override;
    TBlowFish(const TBlowFish &) = delete;
    TBlowFish &operator=(const TBlowFish &) = delete;

    std::size_t BlockBytes() const override { return 8; }
    void SetKey(const std::uint8_t *key, std::size_t length) override;
    void EncryptBuffer(std::uint8_t *data, std::size_t length) const override;
    void DecryptBuffer(std::uint8_t *data, std::size_t length) const override;

    void EncryptBlock(std::uint32_t &left, std::uint32_t &right) const;
    void DecryptBlock(std::uint32_t &left, std::uint32_t &right) const;

private:
    void ResetTables();

    std::array<std::uint32_t, 18> m_p;
    std::array<std::uint32_t, 4 * 256> m_s; // S-boxes 1 to 4, one after the other
    std::vector<std::uint8_t> m_key;        // overwritten with zeros on destruction
};

} // namespace orvo
