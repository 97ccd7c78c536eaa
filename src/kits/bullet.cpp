#include "platform/shooter.h"


namespace nl {

// ---------------------------------------------------------------- Bullet

NL_REGISTER(Bullet, Behaviour)

void Bullet::bind(Binder<Bullet>& b) {
    b.field("speed", &Bullet::speed).unit("m/s").range(0, 10000);
    b.field("damage", &Bullet::damage).unit("damage points").range(0, 1e9f);
    b.field("lifetime", &Bullet::lifetime).unit("s of game time").range(0, 600);
    b.field("shooter", &Bullet::shooter);
    b.field("impact", &Bullet::impact).unit("spark template");
}

SceneObject* Bullet::fire(World& w, const SceneObject& bulletTemplate, const Transform& muzzle, SceneObject* shooter) {
    SceneObject* b = w.instantiate(bulletTemplate, muzzle.position(), muzzle.rotation());
    if (!b) return nullptr;
    if (auto* bullet = b->getComponent<Bullet>()) bullet->shooter = shooter;
    b->setActive(true);
    return b;
}

void Bullet::Start() { age_ = 0; }

void Bullet::Update() {
    if (spent_) return;
    float dt = world().deltaTime();
    if (dt <= 0) return;
    age_ += dt;
    Vec3 from = transform().position();
    Vec3 dir = transform().forward();
    float step = speed * dt;
    // The flight of this frame is one ray, so a fast bullet cannot pass through a thin wall.
    Physics& physics = Physics::of(world());
    Vec3 origin = from;
    float left = step;
    RaycastHit hit;
    while (left > 0 && physics.raycast(origin, dir, hit, left, hitMask)) {
        SceneObject* o = hit.object.get();
        bool own = false;
        for (SceneObject* p = o; p; p = p->parentObject())
            if (p == &object() || (shooter && p == shooter.get())) own = true;
        if (!own) {
            spent_ = true;
            transform().setPosition(hit.point);
            // The spark sits just off the struck face, toward the shooter, so it is not buried in it.
            if (SceneObject* fx = impact.get())
                if (SceneObject* spark = world().instantiate(*fx, hit.point - dir * 0.05f, transform().rotation()))
                    spark->setActive(true);
            // To what was hit; a collider on a limb passes it up to the body that answers.
            for (SceneObject* p = o; p; p = p->parentObject())
                if (p->sendMessage("Damage", Arg{damage}) > 0) break;
            world().destroy(object());
            return;
        }
        // Through the shooter's own colliders: go on just past them.
        float moved = hit.distance + 0.01f;
        origin += dir * moved;
        left -= moved;
    }
    transform().setPosition(from + dir * step);
    if (age_ >= lifetime) {
        spent_ = true;
        world().destroy(object());
    }
}

}  // namespace nl
