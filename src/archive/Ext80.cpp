#include "archive/Ext80.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvo {

namespace {

constexpr int kExtBias = 16383;
constexpr int kDoubleBias = 1023;

void store(std::uint8_t out[10], std::uint64_t significand, std::uint16_t signAndExponent)
{
    for (int i = 0; i < 8; ++i)
        out[i] = std::uint8_t(significand >> (8 * i));
    out[8] = std::uint8_t(signAndExponent);
    out[9] = std::uint8_t(signAndExponent >> 8);
}

} // namespace

void encodeExt80(double value, std::uint8_t out[10])
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const std::uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int exponent = int((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);

    if (exponent == 0x7FF) { // infinity or NaN: integer bit set, fraction kept
        store(out, (std::uint64_t(1) << 63) | (fraction << 11), std::uint16_t(sign | 0x7FFF));
        return;
    }
    if (exponent == 0) {
        if (fraction == 0) {
            store(out, 0, sign);
            return;
        }
        // Subnormal double: value = fraction * 2^(1 - 1023 - 52); normalise so
        // that the top bit of the 64-bit significand is set.
        const int shift = std::countl_zero(fraction);
        const std::uint64_t significand = fraction << shift;
        const int unbiased = (1 - kDoubleBias - 52) + 63 - shift;
        store(out, significand, std::uint16_t(sign | (unbiased + kExtBias)));
        return;
    }
    const std::uint64_t significand = (std::uint64_t(1) << 63) | (fraction << 11);
    store(out, significand, std::uint16_t(sign | (exponent - kDoubleBias + kExtBias)));
}

double decodeExt80(const std::uint8_t in[10])
{
    std::uint64_t significand = 0;
    for (int i = 0; i < 8; ++i)
        significand |= std::uint64_t(in[i]) << (8 * i);
    const std::uint16_t se = std::uint16_t(in[8] | (in[9] << 8));
    const bool negative = se & 0x8000;
    const int exponent = se & 0x7FFF;

    double result;
    if (exponent == 0x7FFF) {
        const std::uint64_t fraction = significand & ~(std::uint64_t(1) << 63);
        result = fraction == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    } else if (significand == 0) {
        result = 0.0;
    } else if (exponent != 0 && !(significand >> 63)) {
        result = std::numeric_limits<double>::quiet_NaN(); // unnormal: invalid operand on the x87
    } else {
        // value = significand * 2^(e - 63), with e the unbiased exponent
        // (denormals of the extended format use the minimum exponent).
        const int e = (exponent == 0 ? 1 : exponent) - kExtBias;
        const int top = 63 - std::countl_zero(significand); // highest set bit
        const int valueExponent = e - 63 + top;             // value in [2^v, 2^(v+1))
        // Bits the double keeps: 53, fewer in its subnormal range.
        int keep = 53;
        if (valueExponent < -1022)
            keep = 53 - (-1022 - valueExponent);
        const int drop = top + 1 - keep;
        std::uint64_t kept;
        int scale;
        if (keep <= 0) {
            // Below half the smallest subnormal, or exactly at a tie with zero.
            const bool aboveHalf = keep == 0 && (significand & ~(std::uint64_t(1) << top)) != 0;
            kept = aboveHalf ? 1 : 0;
            scale = -1074;
        } else if (drop <= 0) {
            kept = significand;
            scale = e - 63;
        } else {
            kept = significand >> drop;
            const std::uint64_t rest = significand & ((std::uint64_t(1) << drop) - 1);
            const std::uint64_t half = std::uint64_t(1) << (drop - 1);
            if (rest > half || (rest == half && (kept & 1)))
                ++kept; // may carry into a 54th bit; ldexp stays exact
            scale = e - 63 + drop;
        }
        result = std::ldexp(double(kept), scale); // kept fits 54 bits: exact
    }
    return negative ? -result : result;
}

} // namespace orvo
