#pragma once
// What the world holds, as the renderer draws it: the active camera, renderers with their
// materials, lamps and the flashlight, the sky, the quality level and post-processing, and the
// debug lines of colliders, casts and the navmesh.
#include "app/desktop/renderer.h"
#include "platform/world.h"

namespace nl::desktop {

struct ViewOptions {
    bool debug = false;  ///< F3: colliders, casts, navmesh
};

/// What the view uses this frame, for the screens and markers.
struct ViewInfo {
    Vec3 eye{0};
    Quat rotation{1, 0, 0, 0};
    float fov = 60;
    int vSync = 0;
    bool hasCamera = false;
};

ViewInfo gatherScene(World& world, const ViewOptions& options, FrameScene& out);

}  // namespace nl::desktop
