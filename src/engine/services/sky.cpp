// The sky kit: the scene's sky material.
#include "platform/sky.h"

namespace nl {

Sky::Sky(World& w) : world_(w) { onSceneLoaded(); }

Material& Sky::material() { return material_; }

void Sky::onSceneLoaded() {
    // Assigned in place, so references from material() stay valid, while properties set for the
    // previous scene are gone.
    material_ = Material("Sky");
    material_.setFloat("_AtmosphereThickness", static_cast<float>(world_.sceneSetting("sky.atmosphereThickness", 1.0)));
}

Color Sky::skyColor() {
    // Thickness 0 gives night and 1 gives day; 0.5 gives a red of 0.235.
    const Color night{0.02f, 0.03f, 0.08f, 1}, day{0.45f, 0.62f, 0.85f, 1};
    return math::lerp(night, day, atmosphereThickness());
}

}  // namespace nl
