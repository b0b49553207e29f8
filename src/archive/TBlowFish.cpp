/*
 * Implements the Blowfish cipher behind TCrypto. ResetTables copies the constant start words into
 * the P array and S-boxes, SetKey mixes the key into them, and EncryptBuffer and DecryptBuffer run
 * each whole 8-byte block through the 16-round network in place. After keying, the tables are only
 * read.
 */
#include "archive/TBlowFish.h"

#include "archive/BlowFishPiTables.h"

#include <algorithm>
#include <cstring>

namespace orvo {

namespace {

inline std::uint32_t loadBigEndian(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

inline void storeBigEndian(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

} // namespace

TBlowFish::TBlowFish()
{
    ResetTables();
}

TBlowFish::~TBlowFish()
{
    // The key text does not outlive the cipher.
    volatile std::uint8_t *p = m_key.data();
    for (std::size_t i = 0; i < m_key.size(); ++i)
        p[i] = 0;
}

void TBlowFish::ResetTables()
{
    std::memcpy(m_p.data(), kBlowFishPiWords, sizeof m_p);
    // The S-boxes take the words that follow the 18 P words in the same table.
    std::memcpy(m_s.data(), kBlowFishPiWords + 18, sizeof m_s);
}

// Each byte of x, from most to least significant, indexes S-box 1 to 4 in turn; the boxes sit 256
// words apart in m_s.
#define ORVO_BF_F(x)                                                                                                   \
    (((s[(x) >> 24] + s[256 + (((x) >> 16) & 0xFF)]) ^ s[512 + (((x) >> 8) & 0xFF)]) + s[768 + ((x)&0xFF)])

void TBlowFish::EncryptBlock(std::uint32_t &left, std::uint32_t &right) const
{
    const std::uint32_t *p = m_p.data();
    const std::uint32_t *s = m_s.data();
    std::uint32_t l = left ^ p[0], r = right;
    // Eight passes of two rounds use p[1] to p[16]. The final assignments swap the halves back.
    for (int i = 1; i <= 16; i += 2) {
        r ^= ORVO_BF_F(l) ^ p[i];
        l ^= ORVO_BF_F(r) ^ p[i + 1];
    }
    r ^= p[17];
    left = r;
    right = l;
}

void TBlowFish::DecryptBlock(std::uint32_t &left, std::uint32_t &right) const
{
    const std::uint32_t *p = m_p.data();
    const std::uint32_t *s = m_s.data();
    // Decryption runs the same rounds with P reversed: p[17] first, p[0] last.
    std::uint32_t l = left ^ p[17], r = right;
    for (int i = 16; i >= 1; i -= 2) {
        r ^= ORVO_BF_F(l) ^ p[i];
        l ^= ORVO_BF_F(r) ^ p[i - 1];
    }
    r ^= p[0];
    left = r;
    right = l;
}

#undef ORVO_BF_F

void TBlowFish::SetKey(const std::uint8_t *key, std::size_t length)
{
    m_key.assign(key, key + length);
    ResetTables();
    // This return also keeps the `% length` below from dividing by zero.
    if (length == 0)
        return; // no schedule: the initial tables alone
    // Key bytes repeat cyclically. With a 3-byte key ABC, the words get ABCA, BCAB, CABC, and so
    // on.
    std::size_t k = 0;
    for (std::uint32_t &word : m_p) {
        std::uint32_t data = 0;
        for (int b = 0; b < 4; ++b) {
            data = (data << 8) | key[k];
            k = (k + 1) % length;
        }
        word ^= data;
    }
    std::uint32_t l = 0, r = 0;
    // Starting from an all-zero block, each encryption overwrites the next two words with tables
    // that change as they go: 9 encryptions for P, 512 for the S-boxes.
    for (std::size_t i = 0; i < m_p.size(); i += 2) {
        EncryptBlock(l, r);
        m_p[i] = l;
        m_p[i + 1] = r;
    }
    for (std::size_t i = 0; i < m_s.size(); i += 2) {
        EncryptBlock(l, r);
        m_s[i] = l;
        m_s[i + 1] = r;
    }
}

void TBlowFish::EncryptBuffer(std::uint8_t *data, std::size_t length) const
{
    // A tail shorter than 8 bytes is left as it is.
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
        std::uint32_t l = loadBigEndian(data + i), r = loadBigEndian(data + i + 4);
        EncryptBlock(l, r);
        storeBigEndian(data + i, l);
        storeBigEndian(data + i + 4, r);
    }
}

void TBlowFish::DecryptBuffer(std::uint8_t *data, std::size_t length) const
{
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
        std::uint32_t l = loadBigEndian(data + i), r = loadBigEndian(data + i + 4);
        DecryptBlock(l, r);
        storeBigEndian(data + i, l);
        storeBigEndian(data + i + 4, r);
    }
}

} // namespace orvo
