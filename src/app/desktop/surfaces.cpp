/*
 * Works out repeating material patterns from noise and simple geometry, and holds the table of how
 * each is laid over a renderer's colour. For a point (u, v) of the tile, `pattern` gives a tone, a
 * brightness and a height; `bakeSurface` fills a grid with these, then packs them into bytes,
 * turning heights into slopes. Nothing is kept between calls and the randomness comes from fixed
 * seeds, so a surface and size bake to the same texels each time. Some patterns are drawn in real
 * measures that rest on their `scale` in the table, so the two change together.
 */
#include "app/desktop/surfaces.h"

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include <algorithm>
#include <cmath>

namespace nl::desktop {

// The row is picked by the enum's value, so the rows must stand in the order of `Surface`, one for
// each value below Count.
const SurfaceLook& surfaceLook(Surface s) {
    // second colour, absolute, scale (m), relief
    static const SurfaceLook looks[] = {
        {Vec3(1.0f), 0, 1, 0},                             // None
        {Vec3(0.72f, 0.68f, 0.6f), 0, 2.0f, 0.25f},        // Plaster: darker stains
        {Vec3(0.62f, 0.58f, 0.52f), 0, 0.64f, 0.12f},      // Wallpaper: the print
        {Vec3(0.5f, 0.42f, 0.36f), 0, 2.0f, 0.5f},         // WoodFloor: grain and gaps
        {Vec3(0.55f, 0.47f, 0.4f), 0, 2.0f, 0.45f},        // WoodPanel
        {Vec3(0.8f, 0.8f, 0.78f), 0, 3.0f, 0.2f},          // Concrete: stains
        {Vec3(0.3f, 0.3f, 0.28f), 1, 0.6f, 0.7f},          // Tiles: grout
        {Vec3(0.4f, 0.38f, 0.35f), 1, 1.0f, 0.9f},         // Brick: mortar
        {Vec3(0.65f, 0.66f, 0.7f), 0, 1.0f, 0.08f},        // Metal: streaks
        {Vec3(0.24f, 0.13f, 0.08f), 1, 1.5f, 0.5f},        // RustedMetal: rust
        {Vec3(0.34f, 0.31f, 0.14f), 1, 2.0f, 0.4f},        // Grass: dry patches
        {Vec3(0.36f, 0.33f, 0.29f), 1, 2.0f, 0.5f},        // Dirt: pebbles
        {Vec3(0.7f, 0.68f, 0.66f), 0, 0.2f, 0.45f},        // Fabric: the weave's shade
    };
    // A value out of range, Count included, takes the nearest end of the table instead of reading
    // past it.
    const int k = std::clamp(static_cast<int>(s), 0, static_cast<int>(Surface::Count) - 1);
    return looks[k];
}

namespace {

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Eases from 0 at `a` to 1 at `b`, flat beyond both; a quarter of the way gives 0.156. `a` and `b`
// must differ, or it divides by zero.
float smooth(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

/// Perlin noise that repeats over the tile: `fu` and `fv` cells across it (powers of two).
float noise(float u, float v, int fu, int fv, float seed) {
    // The seed is the third coordinate, so each seed cuts another slice of the same noise; only u
    // and v are wrapped to the tile.
    return stb_perlin_noise3(u * static_cast<float>(fu), v * static_cast<float>(fv), seed, fu, fv, 0);
}
// Each octave doubles the cells and halves the weight. Doubling keeps a power of two, so the sum
// still repeats over the tile.
float fbm(float u, float v, int f, int octaves, float seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(u, v, f << o, f << o, seed + static_cast<float>(o) * 7.3f);
        norm += amp;
        amp *= 0.5f;
    }
    // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875; dividing by that keeps the range of a single
    // noise. With no octaves this would be 0 / 0.
    return sum / norm;
}
// A repeatable value from 0 to 1 for a cell; `salt` gives the same cell unrelated values for
// different uses. Unsigned arithmetic lets the products overflow harmlessly.
float hash(int a, int b, int salt) {
    uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u ^
                 static_cast<uint32_t>(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}
// The remainder brings x = 1 back to cell 0; a negative x would give a negative cell.
int cell(float x, int n) { return static_cast<int>(std::floor(x * static_cast<float>(n))) % n; }

// The defaults are the plain surface: no second colour, brightness unchanged, level height.
struct Texel {
    float tone = 0, bright = 1, height = 0;
};

/// Boards `n` across u, grain along v, each board cut once along its length at its own place.
Texel boards(float u, float v, int n, float seed) {
    const int row = cell(u, n);
    const float across = u * static_cast<float>(n) - std::floor(u * static_cast<float>(n));
    const float offset = hash(row, 1, static_cast<int>(seed));
    const float along = v + offset - std::floor(v + offset);
    // The factor 6 measures the cut on another scale than the long sides. On a floor of 16 boards
    // over 2 m, the 0.06 below reaches 7.5 mm in from a long side and 2 cm from a cut.
    const float gapU = std::min(across, 1 - across), gapV = std::min(along, 1 - along) * 6.0f;
    const float edge = smooth(0.0f, 0.06f, std::min(gapU, gapV));
    // Many cells across and few along stretch the noise into streaks. The first layer shifts with
    // the board's offset, so the streaks break from board to board.
    const float grain = noise(u, v + offset, 256, 8, seed) * 0.6f + noise(u, v, 128, 4, seed + 3) * 0.4f;
    Texel t;
    // In a gap `edge` is 0 and the tone becomes 1, the full second colour, whatever the grain.
    t.tone = clamp01(0.35f + 0.45f * grain + 0.25f * (hash(row, 2, 5) - 0.5f)) * edge + (1 - edge);
    t.bright = 0.9f + 0.2f * hash(row, 3, 9) + 0.05f * noise(u, v, 16, 16, seed + 1);
    t.height = edge * (0.8f + 0.1f * grain);
    return t;
}

// Expects u and v from 0 to 1. Whole numbers of cells or repeats across the tile keep its borders
// seamless, so a changed count must stay whole, and a power of two where it goes to `noise` or
// `fbm`. A surface without a case comes out plain.
Texel pattern(Surface s, float u, float v) {
    Texel t;
    switch (s) {
    case Surface::None:
    case Surface::Count: break;
    case Surface::Plaster:
        t.height = 0.5f + 0.5f * fbm(u, v, 32, 3, 1);
        t.bright = 1 + 0.07f * fbm(u, v, 4, 3, 2) + 0.04f * (t.height - 0.5f);
        t.tone = 0.6f * smooth(0.1f, 0.5f, fbm(u, v, 2, 4, 3));
        break;
    case Surface::Wallpaper: {
        const float x = u * 8 - std::floor(u * 8), y = v * 8 - std::floor(v * 8);
        const float lines = std::max(1 - smooth(0.0f, 0.03f, std::abs(x - 0.1f)), 1 - smooth(0.0f, 0.03f, std::abs(x - 0.9f)));
        // A diamond taller than wide: it fades out by 0.22 of a repeat sideways, but by about 0.37
        // up and down.
        const float motif = 1 - smooth(0.18f, 0.22f, std::abs(x - 0.5f) + std::abs(y - 0.5f) * 0.6f);
        t.tone = std::max(lines, motif * 0.8f);
        t.height = 0.5f + 0.3f * t.tone;
        t.bright = 1 + 0.05f * fbm(u, v, 4, 3, 4) - 0.12f * smooth(0.2f, 0.6f, fbm(u, v, 2, 3, 5));
        break;
    }
    case Surface::WoodFloor: t = boards(v, u, 16, 11); break;  // boards along u, 12.5 cm wide
    case Surface::WoodPanel: t = boards(u, v, 8, 12); break;   // upright boards
    case Surface::Concrete: {
        const float pits = smooth(0.2f, 0.5f, noise(u, v, 32, 32, 21));
        t.height = 0.6f + 0.2f * fbm(u, v, 16, 3, 22) - 0.4f * pits;
        t.bright = 1 + 0.12f * fbm(u, v, 4, 4, 23) - 0.1f * pits;
        t.tone = 0.7f * smooth(0.05f, 0.45f, fbm(u, v, 2, 4, 24));
        break;
    }
    case Surface::Tiles: {
        const int n = 3;
        const float x = u * n - std::floor(u * n), y = v * n - std::floor(v * n);
        const float edge = std::min(std::min(x, 1 - x), std::min(y, 1 - y));
        const float face = smooth(0.02f, 0.05f, edge);
        t.tone = 1 - face;
        t.height = face;
        t.bright = 0.94f + 0.12f * hash(cell(u, n), cell(v, n), 31) + 0.03f * fbm(u, v, 8, 2, 32);
        break;
    }
    case Surface::Brick: {
        const int rows = 14, across = 4;
        const int row = cell(v, rows);
        // Odd rows move by half a brick, an eighth of the tile. The number of rows must stay even,
        // or two rows alike would meet at the tile's border.
        const float shift = (row % 2) ? 0.5f / across : 0.0f;
        const float bu = (u + shift) * across, bv = v * rows;
        const float x = bu - std::floor(bu), y = bv - std::floor(bv);
        // mortar about 1 cm: a quarter metre brick, a row of 7 cm
        const float ex = std::min(x, 1 - x) * 0.25f, ey = std::min(y, 1 - y) * (1.0f / rows);
        const float face = smooth(0.004f, 0.009f, std::min(ex, ey));
        // In a shifted row the last brick runs over the border: at u = 0.99 `bu` is 4.46, at u =
        // 0.01 it is 0.54, and both must give column 0 to share one brightness.
        const int col = static_cast<int>(std::floor(bu)) % across;
        t.tone = 1 - face;
        t.height = face * (0.85f + 0.15f * fbm(u, v, 32, 2, 41));
        t.bright = (0.8f + 0.4f * hash(col, row, 42)) * (1 + 0.08f * fbm(u, v, 16, 3, 43));
        break;
    }
    case Surface::Metal: {
        const float streak = noise(u, v, 256, 4, 51);
        t.bright = 1 + 0.06f * streak + 0.05f * fbm(u, v, 4, 3, 52);
        t.height = 0.5f + 0.1f * streak;
        t.tone = 0.4f * smooth(0.2f, 0.6f, fbm(u, v, 2, 3, 53));
        break;
    }
    case Surface::RustedMetal: {
        // One rust mask drives tone, height and brightness, so the flakes roughen the rusted parts
        // and leave bare metal smooth.
        const float rust = 0.85f * smooth(0.0f, 0.4f, fbm(u, v, 8, 4, 61));
        const float flake = fbm(u, v, 64, 2, 62);
        t.tone = clamp01(rust * (0.8f + 0.3f * flake));
        t.height = 0.4f + 0.3f * rust + 0.25f * rust * flake;
        t.bright = 1 + 0.15f * flake * rust + 0.05f * noise(u, v, 128, 4, 63);
        break;
    }
    case Surface::Grass: {
        const float blades = noise(u, v, 128, 128, 71) * 0.6f + noise(u, v, 256, 64, 72) * 0.4f;
        t.bright = 0.85f + 0.35f * blades + 0.1f * fbm(u, v, 4, 3, 73);
        t.tone = 0.8f * smooth(0.1f, 0.4f, fbm(u, v, 4, 4, 74));
        t.height = 0.5f + 0.5f * blades;
        break;
    }
    case Surface::Dirt: {
        const float pebble = smooth(0.25f, 0.5f, noise(u, v, 32, 32, 81));
        t.tone = pebble * 0.8f;
        t.height = 0.4f + 0.25f * fbm(u, v, 16, 3, 82) + 0.35f * pebble;
        t.bright = 1 + 0.18f * fbm(u, v, 4, 4, 83);
        break;
    }
    case Surface::Fabric: {
        const int n = 32;
        const float x = u * n - std::floor(u * n), y = v * n - std::floor(v * n);
        // Neighbouring cells alternate the thread on top, each rounded across its own width. The
        // even count keeps the alternation going over the tile's border.
        const bool warp = ((cell(u, n) + cell(v, n)) % 2) == 0;
        const float h = warp ? std::sin(x * 3.14159f) : std::sin(y * 3.14159f);
        t.height = 0.3f + 0.7f * h;
        t.tone = 0.5f * (1 - h) + 0.4f * smooth(0.1f, 0.5f, fbm(u, v, 2, 3, 91));
        t.bright = 1 + 0.04f * fbm(u, v, 8, 2, 92);
        break;
    }
    }
    return t;
}

// Clamps first, so a pattern that overshoots saturates instead of wrapping round; 0.5 rounds to
// 128.
uint8_t byte(float x) { return static_cast<uint8_t>(std::lround(clamp01(x) * 255.0f)); }

}  // namespace

std::vector<uint8_t> bakeSurface(Surface s, int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    std::vector<Texel> t(static_cast<size_t>(size) * static_cast<size_t>(size));
    // Sampled at texel centres, so u and v stay strictly between 0 and 1. The whole grid must be
    // filled before the next pass, which reads neighbours on all sides.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            t[static_cast<size_t>(y * size + x)] =
                s == Surface::None ? Texel{}
                                   : pattern(s, (static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                                             (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
    // the relief's slopes: the height's change over two texels, wrapping as the pattern does
    const float gain = static_cast<float>(size) / 64.0f;
    // Adding `size` first keeps the remainder from going negative: x = -1 reads column size - 1.
    auto h = [&](int x, int y) { return t[static_cast<size_t>(((y + size) % size) * size + (x + size) % size)].height; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Texel& e = t[static_cast<size_t>(y * size + x)];
            uint8_t* p = &out[static_cast<size_t>(y * size + x) * 4];
            p[0] = byte(e.tone);
            // Halved, so brightness up to 2 fits in the byte.
            p[1] = byte(e.bright * 0.5f);
            // Finer texels differ less in height, and `gain` makes up for it, so the slope stays
            // alike at any size. At 256 the gain is 4: a rise of 0.125 over two texels stores
            // 0.75, or 191, and rises from 0.25 up saturate.
            p[2] = byte(0.5f + 0.5f * (h(x + 1, y) - h(x - 1, y)) * gain);
            p[3] = byte(0.5f + 0.5f * (h(x, y + 1) - h(x, y - 1)) * gain);
        }
    return out;
}

}  // namespace nl::desktop
