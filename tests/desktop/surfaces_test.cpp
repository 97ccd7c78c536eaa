// The surfaces' baked patterns: "None" leaves a renderer's colour as it is (the lit shader reads
// its layer for every plain renderer), every other surface has a pattern, and each repeats
// seamlessly (its last column runs into its first as smoothly as any two neighbours do).
#include "app/desktop/surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace nl::desktop {
namespace {

TEST(Surfaces, NoneIsPlainAndEveryOtherHasASeamlessPattern) {
    constexpr int n = 64;
    const std::vector<uint8_t> none = bakeSurface(Surface::None, n);
    ASSERT_EQ(none.size(), static_cast<size_t>(n * n * 4));
    for (size_t k = 0; k < none.size(); k += 4) {
        ASSERT_EQ(none[k], 0) << "no tone";
        ASSERT_NEAR(none[k + 1], 128, 1) << "brightness 1";
        ASSERT_NEAR(none[k + 2], 128, 1) << "flat";
        ASSERT_NEAR(none[k + 3], 128, 1) << "flat";
    }
    for (int s = 1; s < static_cast<int>(Surface::Count); ++s) {
        const Surface surface = static_cast<Surface>(s);
        const std::vector<uint8_t> px = bakeSurface(surface, n);
        auto at = [&](int x, int y, int c) { return static_cast<int>(px[static_cast<size_t>((y * n + x) * 4 + c)]); };
        double spread = 0, inner = 0, seam = 0;
        int lo = 255, hi = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int v = at(x, y, 0) + at(x, y, 1);
                lo = std::min(lo, v), hi = std::max(hi, v);
                if (x + 1 < n) inner += std::abs(v - (at(x + 1, y, 0) + at(x + 1, y, 1)));
            }
        for (int y = 0; y < n; ++y) seam += std::abs(at(n - 1, y, 0) + at(n - 1, y, 1) - at(0, y, 0) - at(0, y, 1));
        spread = hi - lo;
        inner /= static_cast<double>(n * (n - 1));
        seam /= static_cast<double>(n);
        const std::string name = surfaceNames()[static_cast<size_t>(s)];
        EXPECT_GT(spread, 10) << name << " has a pattern";
        EXPECT_LT(seam, inner * 3 + 4) << name << " repeats without a seam";
        EXPECT_GT(surfaceLook(surface).scale, 0) << name;
    }
}

}  // namespace
}  // namespace nl::desktop
