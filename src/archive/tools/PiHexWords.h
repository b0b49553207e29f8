#pragma once

// Exact binary digits of pi, for the initial Blowfish tables. The fraction of
// pi is computed in fixed point with Machin's formula
//     pi = 16 atan(1/5) - 4 atan(1/239)
// on arrays of 32-bit words (word 0 the integer part, then the fraction, most
// significant word first) with guard words against the truncation of the
// divisions. Only integer arithmetic is used, so the result is the same on
// every compiler.

#include <cstdint>
#include <vector>

namespace orvo::pidigits {

using Fixed = std::vector<std::uint32_t>;

inline bool isZero(const Fixed &x)
{
    for (std::uint32_t w : x)
        if (w)
            return false;
    return true;
}

inline void divide(Fixed &x, std::uint32_t d)
{
    std::uint64_t rest = 0;
    for (std::uint32_t &w : x) {
        std::uint64_t cur = (rest << 32) | w;
        w = std::uint32_t(cur / d);
        rest = cur % d;
    }
}

inline void multiply(Fixed &x, std::uint32_t m)
{
    std::uint64_t carry = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        std::uint64_t cur = std::uint64_t(x[i]) * m + carry;
        x[i] = std::uint32_t(cur);
        carry = cur >> 32;
    }
}

inline void add(Fixed &x, const Fixed &y)
{
    std::uint64_t carry = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        std::uint64_t cur = std::uint64_t(x[i]) + y[i] + carry;
        x[i] = std::uint32_t(cur);
        carry = cur >> 32;
    }
}

inline void subtract(Fixed &x, const Fixed &y)
{
    std::int64_t borrow = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        std::int64_t cur = std::int64_t(x[i]) - y[i] - borrow;
        borrow = cur < 0 ? 1 : 0;
        x[i] = std::uint32_t(cur + (borrow << 32));
    }
}

// atan(1/n) = sum over k of (-1)^k / ((2k+1) n^(2k+1))
inline Fixed arctanInverse(std::uint32_t n, std::size_t words)
{
    Fixed sum(words, 0), power(words, 0), term(words, 0);
    power[0] = 1;
    divide(power, n);
    for (std::uint32_t k = 0; !isZero(power); ++k) {
        term = power;
        divide(term, 2 * k + 1);
        if (k % 2)
            subtract(sum, term);
        else
            add(sum, term);
        divide(power, n);
        divide(power, n);
    }
    return sum;
}

// The first `count` 32-bit words of the fraction of pi (0x243F6A88, ...).
inline std::vector<std::uint32_t> piFractionWords(std::size_t count)
{
    const std::size_t words = count + 1 + 8; // integer word and guard words
    Fixed a = arctanInverse(5, words);
    multiply(a, 16);
    Fixed b = arctanInverse(239, words);
    multiply(b, 4);
    subtract(a, b);
    return std::vector<std::uint32_t>(a.begin() + 1, a.begin() + 1 + std::ptrdiff_t(count));
}

} // namespace orvo::pidigits
