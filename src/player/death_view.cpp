#include "player/death_view.h"

#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace nl {

NL_REGISTER(DeathView, Behaviour)

void DeathView::bind(Binder<DeathView>& b) {
    b.field("killer", &DeathView::killer).runtime();
    b.field("headHeight", &DeathView::headHeight).unit("m").range(0, 10);
    b.field("turnRate", &DeathView::turnRate).unit("per second").range(0, 100);
}

Vec3 DeathView::headOf(const SceneObject& enemy) {
    float height = 1.6f;
    if (enemy.getComponent("WildAnimalsAIWolf")) height = 0.6f;
    else if (const auto* agent = enemy.getComponent<NavMeshAgent>()) height = std::max(0.5f, agent->height * 0.85f);
    return enemy.transform().position() + Vec3(0, height, 0);
}

void DeathView::watch(SceneObject& body, SceneObject& enemy) {
    Camera* camera = body.getComponentInChildren<Camera>(true);
    if (!camera) return;
    // The falling part is the camera's parent (the body tips back about it): turned to face
    // the enemy, level, it falls away from him.
    if (Transform* fall = camera->transform().parent()) {
        Vec3 toward = enemy.transform().position() - fall->position();
        toward.y = 0;
        if (glm::length(toward) > 1e-3f) fall->setRotation(math::lookRotation(glm::normalize(toward), math::up()));
    }
    // The body's own chest and legs would fill the lower half of a view that looks along it.
    for (Renderer* r : body.getComponentsInChildren<Renderer>(true)) r->setEnabled(false);
    auto* view = camera->object().addComponent<DeathView>();
    view->killer = &enemy;
    view->headHeight = headOf(enemy).y - enemy.transform().position().y;
}

void DeathView::Start() {
    localEye_ = transform().localPosition();
    placed_ = true;
}

void DeathView::LateUpdate() {
    SceneObject* enemy = killer.get();
    Transform* parent = transform().parent();
    if (!placed_ || !parent) return;
    // Where the fall puts the eye, kept on the near side of any wall between the body's middle
    // and it (the killer's own colliders do not count).
    const Vec3 pivot = parent->parent() ? parent->parent()->position() : parent->position() + Vec3(0, 0.95f, 0);
    Vec3 eye = parent->transformPoint(localEye_);
    Vec3 dir = eye - pivot;
    const float len = glm::length(dir);
    if (len > 1e-3f) {
        dir /= len;
        Physics& physics = Physics::of(world());
        Vec3 from = pivot;
        for (int i = 0; i < 6; ++i) {
            RaycastHit hit;
            const float left = glm::distance(from, eye);
            if (left < 1e-3f || !physics.raycast(from, dir, hit, left)) break;
            bool his = false;
            for (const Transform* t = hit.object ? &hit.object->transform() : nullptr; t && enemy; t = t->parent())
                if (&t->object() == enemy) his = true;
            if (!his) {
                eye = pivot + dir * std::max(0.0f, glm::distance(pivot, hit.point) - 0.2f);
                break;
            }
            from = hit.point + dir * 0.05f;
        }
    }
    transform().setPosition(eye);
    if (!enemy) return;
    const Vec3 look = enemy->transform().position() + Vec3(0, headHeight, 0) - eye;
    if (glm::length(look) < 1e-3f) return;
    const Quat want = math::lookRotation(glm::normalize(look), math::up());
    transform().setRotation(math::slerp(transform().rotation(), want, std::min(1.0f, world().deltaTime() * turnRate)));
}

}  // namespace nl
