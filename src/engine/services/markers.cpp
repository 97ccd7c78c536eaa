// The on-screen marker kit.
#include "platform/markers.h"

#include <cmath>

namespace nl {

NL_REGISTER(HudIndicator, Component)

void HudIndicator::bind(Binder<HudIndicator>& b) {
    b.field("icon", &HudIndicator::icon);
    b.field("showDistance", &HudIndicator::showDistance);
    b.field("shown", &HudIndicator::shown);
    b.field("color", &HudIndicator::color);
    b.method("Show", &HudIndicator::Show);
    b.method("Hide", &HudIndicator::Hide);
}

std::optional<HudIndicator::Projection> HudIndicator::project(const Vec3& viewPos, const Quat& viewRot, float fov,
                                                              int width, int height) const {
    if (!visible() || width <= 0 || height <= 0) return std::nullopt;
    const Vec3 p = transform().position();
    const Vec3 local = glm::inverse(viewRot) * (p - viewPos);
    if (local.z <= 1e-4f) return std::nullopt;
    const float tanHalf = std::tan(fov * 0.5f * math::kDeg2Rad);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float nx = local.x / (local.z * tanHalf * aspect), ny = local.y / (local.z * tanHalf);
    Projection out;
    out.screen = {(nx + 1) * 0.5f * width, (1 - ny) * 0.5f * height};
    out.distance = math::distance(viewPos, p);
    if (showDistance) out.label = std::to_string(static_cast<int>(std::lround(out.distance))) + " m";
    return out;
}

}  // namespace nl
