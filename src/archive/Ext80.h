#pragma once

#include <cstdint>

namespace orvo {

// The 10-byte x87 extended-precision number of the archive format: 8-byte
// little-endian significand with an explicit integer bit, then the sign bit
// and the 15-bit exponent (bias 16383) in 2 little-endian bytes. Both
// directions use integer arithmetic only, so they do not depend on the
// compiler's long double.

// Exact: every double has one extended form.
void encodeExt80(double value, std::uint8_t out[10]);
// Rounded to the nearest double (ties to even); infinities and NaNs are kept,
// unnormal forms (integer bit clear with a non-zero exponent) read as NaN.
double decodeExt80(const std::uint8_t in[10]);

} // namespace orvo
