#include "player/look_at_target.h"

namespace nl {

NL_REGISTER(lookAtTarget, Behaviour)

void lookAtTarget::bind(Binder<lookAtTarget>& b) {
    b.field("Target", &lookAtTarget::Target);
    b.field("smooth", &lookAtTarget::smooth);
    b.field("damping", &lookAtTarget::damping).unit("per second").range(0, 1e6f);
    b.field("invert", &lookAtTarget::invert);
    b.method("StartLooking", &lookAtTarget::StartLooking);
    b.method("StopLooking", &lookAtTarget::StopLooking);
}

void lookAtTarget::StopLooking() {
    if (!enabled()) return;  // not looking: the object stays as whoever turned it left it
    setEnabled(false);
    transform().setLocalRotation(Quat(1, 0, 0, 0));
}

void lookAtTarget::Start() {
    // Looked up once: a target removed later is not replaced, the object just stays still.
    if (!Target) Target = world().findWithTag("MainCamera");
}

void lookAtTarget::LateUpdate() {
    SceneObject* target = Target.get();
    if (!target) return;
    Transform& self = transform();
    const Vec3 own = self.position();
    const Vec3 at = target->transform().position();
    if (smooth) {
        Vec3 level = at - own;
        level.y = 0;  // the smooth mode settles upright, facing the target horizontally
        const Quat want = math::lookRotation(level, math::up());
        // math::slerp treats factors above 1 as 1; the factor itself is left unclamped here
        self.setRotation(math::slerp(self.rotation(), want, world().deltaTime() * damping));
    } else if (invert) {
        self.lookAt(2.0f * own - at);
    } else {
        self.lookAt(at);
    }
}

}  // namespace nl
