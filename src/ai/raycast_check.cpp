#include "ai/raycast_check.h"

#include "platform/markers.h"
#include "platform/rendering.h"

namespace nl {

NL_REGISTER(raycastCheck, Behaviour)

void raycastCheck::bind(Binder<raycastCheck>& b) {
    using R = raycastCheck;
    b.field("count", &R::count).unused();
    b.field("layerMask", &R::layerMask).unit("bit set of layers (1 << layer); 0 hits nothing, -1 every layer");
    b.field("shape", &R::shape).runtime();
    b.field("shouldCast", &R::shouldCast).runtime();
    b.field("shouldPlayAnim", &R::shouldPlayAnim);
    b.field("cutSceneToPlay", &R::cutSceneToPlay);
    b.lintWarnings([](raycastCheck& r, const std::vector<SceneObject*>&, std::vector<std::pair<std::string, std::string>>& out) {
        if (r.shouldPlayAnim && !r.cutSceneToPlay)
            out.emplace_back("cutSceneToPlay", "shouldPlayAnim is set but no cutscene is given");
        if (r.layerMask == 0) out.emplace_back("layerMask", "no layers: the check never fires");
    });
}

void raycastCheck::Start() { shouldCast = true; }

void raycastCheck::FixedUpdate() {
    const Vec3 dir = transform().forward();
    if (!shouldCast) return;
    // The cast is kept for the debug overlay (red to its hit, yellow when it misses), which is
    // the check's development line.
    const Vec3 origin = transform().position();
    if (!Physics::of(world()).raycast(origin, dir, hit, kSightDistance, static_cast<uint32_t>(layerMask))) return;
    SceneObject& seen = *hit.object;
    if (!seen.compareTag("boss")) return;
    SceneObject* parent = seen.parentObject();
    if (!parent) return;
    HudIndicator* marker = parent->getComponent<HudIndicator>();
    if (!marker) return;  // stays armed: a later ray may meet a boss part that has one
    marker->show();
    if (shouldPlayAnim) cutSceneToPlay.need("cutSceneToPlay").play();
    shouldCast = false;  // for good: only the first frame sets it
}

void raycastCheck::RenderVolume(const Vec3& p1, const Vec3& p2, float radius, const Vec3& dir, float distance) {
    // The same steps as the armed enemies' volume box (SightedEnemy::RenderVolume).
    SceneObject* box = shape.get();
    if (!box) {
        box = createPrimitive(world(), PrimitiveShape::Box, object().name + " sight volume");
        if (auto* c = box->getComponent<Collider>()) {
            c->setEnabled(false);
            world().destroy(*c);
        }
        shape = box;
    }
    const float w = 2 * radius;
    Transform& t = box->transform();
    t.setLocalScale({w, w + math::distance(p1, p2), w + distance});
    const float len = glm::length(dir);
    const Vec3 along = len > 0 ? dir * (distance / len) : Vec3(0);
    t.setPosition((p1 + p2 + along) * 0.5f);
    t.setRotation(math::lookRotation(dir, p2 - p1));
    if (auto* r = box->getComponent<Renderer>()) r->setEnabled(true);
}

}  // namespace nl
