// The character capsule: collide and slide with capsule sweeps. A move climbs by the step
// height first, slides horizontally along what it meets (walkable slopes lift it, walls turn
// the motion along them), then comes down by the climb plus any downward motion and lands.
#include "engine/physics/physics_impl.h"

#include <cmath>

namespace nl {

uint32_t Physics::Impl::moveCharacter(CharacterController& cc, const Vec3& motion) {
    detail::ColliderProxy* p = cc.proxy_;
    if (!p || !p->own || !p->inWorld) return kCollidedNone;
    syncIfStale();
    Transform& t = cc.transform();
    const btConvexShape& shape = static_cast<const btConvexShape&>(*p->shape);
    const btTransform start = colliderWorld(*p);
    const btMatrix3x3 basis = start.getBasis();
    const Vec3 startPos = fromBt(start.getOrigin());
    Vec3 pos = startPos;
    const float skin = std::max(cc.skinWidth, 1e-3f);
    const float walkableY = std::cos(std::clamp(cc.slopeLimit, 0.0f, 90.0f) * math::kDeg2Rad) - 1e-4f;
    const btCollisionObject* self = p->own.get();
    uint32_t flags = kCollidedNone;
    bool grounded = false;

    const int64_t frame = world.frameCount();
    if (p->touchFrame != frame) {
        p->touches.clear();
        p->touchFrame = frame;
    }
    auto touch = [&](const SweepResult& r) {
        for (auto& e : p->touches)
            if (e.other == r.proxy) return;
        p->touches.push_back({r.proxy, r.point, r.normal});
    };
    // Sweeps the capsule from pos along unit dir over len; returns the distance it may go.
    auto go = [&](const Vec3& dir, float len, SweepResult& r) -> float {
        btTransform from(basis, toBt(pos));
        if (!sweep(shape, from, dir, len + skin, Physics::kAllLayers, QueryTriggers::Ignore, r, self, true))
            return len;
        touch(r);
        return std::clamp(r.distance - skin, 0.0f, len);
    };

    // 0. out of the still geometry it overlaps (put into a wall by a continue's return, a
    //    teleport or a hiding spot left): a sweep from inside a collider is blocked every way
    //    into it, so the capsule would stay stuck until the player found the one way out
    for (int i = 0; i < 4; ++i) {
        p->own->setWorldTransform(btTransform(basis, toBt(pos)));
        dyn->updateSingleAabb(p->own.get());
        Vec3 push;
        if (!deepestOverlap(*p->own, 2e-3f, push)) break;
        pos += push;
    }

    Vec3 horiz(motion.x, 0, motion.z);
    const float vert = motion.y;
    const Vec3 up(0, 1, 0);
    SweepResult r;

    // 1. climb by the step height when walking
    float climbed = 0;
    if (glm::length(horiz) > 1e-6f && cc.stepOffset > 0) {
        r = {};
        climbed = go(up, cc.stepOffset, r);
        pos.y += climbed;
    }
    // 2. upward motion (a jump)
    if (vert > 0) {
        r = {};
        const float d = go(up, vert, r);
        if (d < vert) flags |= kCollidedAbove;
        pos.y += d;
    }
    // 3. slide horizontally
    Vec3 rest = horiz;
    for (int i = 0; i < 4; ++i) {
        const float len = glm::length(rest);
        if (len < 1e-6f) break;
        const Vec3 dir = rest / len;
        r = {};
        const float d = go(dir, len, r);
        pos += dir * d;
        if (!r.proxy) break;
        Vec3 left = dir * (len - d);
        Vec3 n = r.normal;
        if (n.y >= walkableY) {
            // a ramp: follow its surface up
            left -= n * glm::dot(left, n);
            flags |= kCollidedBelow;
        } else {
            flags |= kCollidedSides;
            n.y = 0;
            const float nl = glm::length(n);
            if (nl < 1e-4f) break;
            n /= nl;
            left -= n * glm::dot(left, n);
            left.y = 0;
        }
        rest = left;
    }
    // 4. come down by the climb plus the downward motion, and land
    const float down = climbed + std::max(0.0f, -vert);
    if (down > 0) {
        r = {};
        const float d = go(-up, down, r);
        pos.y -= d;
        if (r.proxy) {
            if (r.normal.y >= walkableY) {
                grounded = true;
                flags |= kCollidedBelow;
            } else {
                flags |= kCollidedSides;
            }
        }
    }

    // The capsule's centre sits at the object's position plus its (scaled) centre offset.
    const Vec3 offset = fromBt(basis * toBt(cc.center * t.lossyScale()));
    t.setPosition(pos - offset);
    p->seenVersion = t.version();
    p->own->setWorldTransform(btTransform(basis, toBt(pos)));
    dyn->updateSingleAabb(p->own.get());

    cc.grounded_ = grounded;
    cc.flags_ = flags;
    const float dt = world.deltaTime();
    cc.velocity_ = dt > 0 ? (pos - startPos) / dt : Vec3(0.0f);
    return flags;
}

}  // namespace nl
