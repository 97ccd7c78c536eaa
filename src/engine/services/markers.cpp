// The on-screen marker kit.
#include "platform/markers.h"

#include "platform/navigation.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace nl {

// Turns an object into a mark on the screen: a pixel position, a distance and an optional label.
// project aims at the centre of the object's solid bounds, while distances run to the nearest
// point of those bounds and, farther off, along the navigation path when one is found. The path
// length is held between frames, so distanceFrom changes cached state although it is const.
NL_REGISTER(HudIndicator, Component)

void HudIndicator::bind(Binder<HudIndicator>& b) {
    b.field("icon", &HudIndicator::icon);
    b.field("showDistance", &HudIndicator::showDistance);
    b.field("shown", &HudIndicator::shown);
    b.field("color", &HudIndicator::color);
    b.method("Show", &HudIndicator::Show);
    b.method("Hide", &HudIndicator::Hide);
}

Vec3 HudIndicator::anchor() const {
    Vec3 lo, hi;
    return solidBounds(object(), lo, hi) ? (lo + hi) * 0.5f : transform().position();
}

// Clamping from into the box gives the box's nearest point, so a viewer inside the bounds gets 0.
float HudIndicator::nearestFrom(const Vec3& from) const {
    Vec3 lo, hi;
    if (!solidBounds(object(), lo, hi)) return math::distance(from, transform().position());
    return math::distance(from, glm::clamp(from, lo, hi));
}

std::optional<HudIndicator::Projection> HudIndicator::project(const Vec3& viewPos, const Quat& viewRot, float fov,
                                                              int width, int height) const {
    if (!visible() || width <= 0 || height <= 0) return std::nullopt;
    const Vec3 p = anchor();
    const Vec3 local = glm::inverse(viewRot) * (p - viewPos);
    if (local.z <= 1e-4f) return std::nullopt;
    const float tanHalf = std::tan(fov * 0.5f * math::kDeg2Rad);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // nx and ny run from -1 to 1 across the view. At 90 degrees (tanHalf 1) in 1920x1080, local
    // (0, 5, 10) gives ny 0.5 and lands on pixel (960, 270).
    const float nx = local.x / (local.z * tanHalf * aspect), ny = local.y / (local.z * tanHalf);
    Projection out;
    out.screen = {(nx + 1) * 0.5f * width, (1 - ny) * 0.5f * height};
    out.distance = distanceFrom(viewPos);
    if (showDistance) out.label = std::to_string(static_cast<int>(std::lround(out.distance))) + " m";
    return out;
}

float HudIndicator::distanceFrom(const Vec3& from) const {
    const Vec3 p = anchor();
    const float straight = nearestFrom(from);
    if (straight <= kNearbyMetres) return straight;
    Navigation* nav = world().findService<Navigation>();  // a scene without agents has none
    if (!nav || !nav->hasNavMesh()) {
        pathAt_ = -1;
        return straight;
    }
    // The front end asks every frame; the path is measured a few times a second.
    const double now = world().unscaledTime();
    // A negative pathAt_ means no measurement is held; a clock that went back also forces a new
    // one. Until the interval ends the held length is reused, even for another from.
    if (pathAt_ < 0 || now - pathAt_ >= kPathRefresh || now < pathAt_) {
        pathAt_ = now;
        float metres = 0;
        pathMetres_ = nav->pathLength(from, p, metres, kEyeHeight) ? metres : -1;
    }
    return pathMetres_ < 0 ? straight : std::max(straight, pathMetres_);
}

}  // namespace nl
