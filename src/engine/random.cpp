/*
 * Maps the generator's raw 32-bit draws to integer and float ranges.
 */
#include "platform/random.h"

namespace nl {

int Random::range(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    // Lemire's multiply-shift with rejection: unbiased and the same on every library.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiExclusive) - lo);
    uint64_t m = static_cast<uint64_t>(next()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        // The draws that would favour some results: span 3 gives threshold 1, so a low word of 0
        // is drawn again.
        const uint32_t threshold = static_cast<uint32_t>((0x100000000ull - span) % span);
        while (low < threshold) {
            m = static_cast<uint64_t>(next()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return lo + static_cast<int>(m >> 32);
}

// Can return exactly 1, as the largest draws round up to the divisor in float.
float Random::value() { return static_cast<float>(next()) / 4294967295.0f; }

float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }

}  // namespace nl
