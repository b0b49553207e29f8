#pragma once

#include <cstdint>

namespace orvo {

// The initial Blowfish tables: P-array (18 words), then S-boxes 1 to 4 (256
// words each), the fraction of pi in 32-bit words.
inline constexpr int kBlowFishPiWordCount = 18 + 4 * 256;
extern const std::uint32_t kBlowFishPiWords[kBlowFishPiWordCount];

} // namespace orvo
