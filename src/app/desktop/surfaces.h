#pragma once
// The surfaces renderers are drawn with (platform/rendering.h's Surface): a pattern baked at
// start-up from noise into one layer of a texture array, laid over the renderer's colour.
#include "platform/math.h"
#include "platform/rendering.h"

#include <cstdint>
#include <vector>

namespace nl::desktop {

/// How a surface is laid over the renderer's colour. The pattern's tone mixes the colour towards
/// `second` (the mortar of a brick wall, the grout of tiles, the grain of wood, rust on metal):
/// `second` times the colour when `absolute` is 0, `second` itself at 1.
struct SurfaceLook {
    Vec3 second{0.5f};
    float absolute = 0;
    float scale = 1;   ///< metres one repeat of the pattern covers
    float relief = 0;  ///< how much its bumps bend the light, 0 flat
};

const SurfaceLook& surfaceLook(Surface s);

/// The layer of `s`, `size` x `size` RGBA8 texels (size a power of two, the pattern repeats
/// seamlessly): r the tone (0 the colour, 255 the second colour), g the brightness (128 as it
/// is), b and a the slopes of the relief along u and v (128 flat). None is flat and plain.
std::vector<uint8_t> bakeSurface(Surface s, int size);

}  // namespace nl::desktop
