// The physics world's casts on Bullet: rays, capsule and sphere sweeps, overlaps, and the
// test that spares a sweep the narrow phase of a box it certainly starts inside.
#include "engine/physics/physics_impl.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace nl {

using detail::ColliderProxy;

namespace {
// A hit closer than this fraction of the cast counts as "started inside" and is ignored.
constexpr btScalar kStartFraction = 1e-5f;

// NaN fails here as well as infinity, so the casts can refuse such input before it reaches
// Bullet's bounding-box tests.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

namespace {

// The final filter, run on the exact collider a hit belongs to. A body without a shaped collider
// yields a null proxy, and such a hit is dropped.
bool passes(const ColliderProxy* p, uint32_t mask, QueryTriggers q) {
    if (!p) return false;
    if (p->collider->isTrigger && q == QueryTriggers::Ignore) return false;
    return Physics::Impl::layerIn(p->object, mask);  // the collider's own object decides
}

// A cheap test ahead of the narrow phase. It may let through what passes() refuses later, but it
// must not refuse what passes() would accept: one body can hold colliders on different layers, so
// it cannot be judged as a whole. A null ignore excludes nothing.
bool broadPasses(const btCollisionObject* o, uint32_t mask, QueryTriggers q, const btCollisionObject* ignore) {
    if (o == ignore) return false;
    if (o->getUserIndex() == detail::kColliderObject) {
        auto* p = static_cast<const ColliderProxy*>(o->getUserPointer());
        if (p->collider->isTrigger && q == QueryTriggers::Ignore) return false;
        return Physics::Impl::layerIn(p->object, mask);
    }
    return true;  // a body: its colliders are filtered one by one
}

// Keeps the nearest accepted hit of a ray. m_closestHitFraction starts at 1 and shrinks with each
// nearer hit, and Bullet takes the returned value as the new limit of its search.
struct RayCallback : btCollisionWorld::RayResultCallback {
    const Physics::Impl* impl;
    uint32_t mask;
    QueryTriggers q;
    ColliderProxy* best = nullptr;
    btVector3 normal{0, 0, 0};

    // Replaces Bullet's own group and mask test, so the pairing groups from groupOf and maskOf
    // play no part in a ray.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return broadPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, q, nullptr);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet stores the child's index in m_triangleIndex, and colliderOf
        // compares that with childIndex. For a triangle mesh it is a triangle number, which
        // colliderOf ignores because such an object has a single collider.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* p = impl->colliderOf(r.m_collisionObject, child);
        // Returning the fraction unchanged rejects the hit without shortening the ray, so a
        // collider behind a filtered one can still be found.
        if (!passes(p, mask, q)) return m_closestHitFraction;
        if (r.m_hitFraction < kStartFraction) return m_closestHitFraction;  // started inside
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = p;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        }
        return m_closestHitFraction;
    }
};

// Works in two modes. A plain cast may carry a start capsule and leaves out boxes it begins deep
// inside. A blockingOnly sweep leaves start empty and judges contacts by their normal instead, so
// a surface it already touches can still stop the motion.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const Physics::Impl* impl;
    uint32_t mask;
    QueryTriggers q;
    const btCollisionObject* ignore;
    btVector3 dir;
    bool blockingOnly;
    std::optional<detail::StartCapsule> start;  // a cast that ignores what it starts inside
    ColliderProxy* best = nullptr;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!broadPasses(o, mask, q, ignore)) return false;
        // Only boxes overlapped by a clear depth are left out here. A shallow or doubtful overlap
        // still goes to the narrow phase.
        return !(start && detail::startsDeepInsideBox(*o, *proxy, *start));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitCollisionObject == ignore) return m_closestHitFraction;
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* p = impl->colliderOf(r.m_hitCollisionObject, child);
        if (!passes(p, mask, q)) return m_closestHitFraction;
        if (r.m_hitFraction < kStartFraction && !blockingOnly) return m_closestHitFraction;  // started inside
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // With dir (1,0,0), a floor of normal (0,1,0) gives 0 and is passed through, while a wall
        // of normal (-1,0,0) gives -1 and blocks. The small negative limit keeps rounding from
        // turning a slide along a surface into a hit.
        if (blockingOnly && n.dot(dir) >= -1e-4f) return m_closestHitFraction;  // moving away from it
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            best = p;
            normal = n;
            // Despite its name, m_hitPointLocal is in world space for a convex sweep and needs no
            // transform.
            point = r.m_hitPointLocal;
        }
        return m_closestHitFraction;
    }
};

}  // namespace

// Accepts a dir of any usable length and writes out only on a hit. With dir (0,0,4) and
// maxDistance 20 the ray runs 20 units along (0,0,1), and a hit fraction of 0.25 gives a distance
// of 5.
bool Physics::Impl::ray(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t mask, QueryTriggers q,
                        SweepResult& out) {
    const float len = glm::length(dir);
    // The comparisons are negated so that NaN fails them too. A near-zero direction is refused
    // because the division by len below needs a real length.
    if (!(len > 1e-9f) || !(maxDistance > 0) || !finite(origin) || !finite(dir) || std::isnan(maxDistance))
        return false;
    syncIfStale();
    const Vec3 d = dir / len;
    // An infinite maxDistance is accepted and cut here, since the end point must be finite for hit
    // fractions to mean anything.
    const float dist = std::min(maxDistance, kMaxCastDistance);
    const Vec3 to = origin + d * dist;
    RayCallback cb;
    cb.impl = this;
    cb.mask = mask;
    cb.q = q;
    // Mesh triangles seen from behind do not stop the ray.
    cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    dyn->rayTest(toBt(origin), toBt(to), cb);
    const bool hit = cb.best != nullptr;
    if (hit) {
        out.proxy = cb.best;
        out.distance = cb.m_closestHitFraction * dist;
        out.point = origin + d * out.distance;
        out.normal = glm::normalize(fromBt(cb.normal));
    }
    if (recordCasts) casts.push_back({origin, hit ? out.point : to, hit});
    return hit;
}

// Expects a unit dir and checked input, and does not sync transforms itself: capsuleCast does both
// before calling. On a miss, out keeps its old values.
bool Physics::Impl::sweep(const btConvexShape& shape, const btTransform& from, const Vec3& dir, float maxDistance,
                          uint32_t mask, QueryTriggers q, SweepResult& out, const btCollisionObject* ignore,
                          bool blockingOnly) {
    const float dist = std::min(maxDistance, kMaxCastDistance);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + toBt(dir) * dist);
    SweepCallback cb;
    cb.impl = this;
    cb.mask = mask;
    cb.q = q;
    cb.ignore = ignore;
    cb.dir = toBt(dir);
    cb.blockingOnly = blockingOnly;
    // A blockingOnly sweep must still hear of shapes it touches at the start, so the shortcut is
    // set up for plain casts alone.
    if (!blockingOnly) {
        if (shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
            const auto& cap = static_cast<const btCapsuleShape&>(shape);
            btVector3 up(0, 0, 0);
            // getHalfHeight covers just the cylindrical part, so centre plus and minus this axis
            // gives the two cap centres, not the capsule's tips.
            up[cap.getUpAxis()] = cap.getHalfHeight();
            const btVector3 axis = from.getBasis() * up;
            cb.start = detail::StartCapsule{from.getOrigin() - axis, from.getOrigin() + axis, cap.getRadius()};
        } else if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            const auto& sphere = static_cast<const btSphereShape&>(shape);
            cb.start = detail::StartCapsule{from.getOrigin(), from.getOrigin(), sphere.getRadius()};
        }
    }
    dyn->convexSweepTest(&shape, from, to, cb);
    const bool hit = cb.best != nullptr;
    if (hit) {
        out.proxy = cb.best;
        out.distance = cb.m_closestHitFraction * dist;
        out.point = fromBt(cb.point);
        const float nl = cb.normal.length();
        // A degenerate normal cannot be normalised, so the hit then faces straight back along the
        // motion.
        out.normal = nl > 1e-9f ? fromBt(cb.normal / nl) : -dir;
    }
    if (recordCasts)
        casts.push_back({fromBt(from.getOrigin()), fromBt(from.getOrigin()) + dir * (hit ? out.distance : dist), hit});
    return hit;
}

void Physics::Impl::fillHit(const SweepResult& r, RaycastHit& hit) const {
    Collider& c = *r.proxy->collider;
    hit.collider = Ref<Collider>(&c);
    Rigidbody* rb = c.attachedRigidbody();
    hit.rigidbody = Ref<Rigidbody>(rb);
    hit.object = Ref<SceneObject>(&c.hitObject());
    hit.point = r.point;
    hit.normal = r.normal;
    hit.distance = r.distance;
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
    Impl::SweepResult r;
    // Cleared first, so a miss leaves a default hit rather than the result of an earlier cast.
    hit = RaycastHit{};
    if (!impl_->ray(origin, direction, maxDistance, layerMask, triggers, r)) return false;
    impl_->fillHit(r, hit);
    return true;
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
    Impl::SweepResult r;
    return impl_->ray(origin, direction, maxDistance, layerMask, triggers, r);
}

namespace {

// The capsule with cap centres p1, p2 as a shape (Y along p1 -> p2) and its pose.
// Only the shape the cast uses is made.
struct CastCapsule {
    std::optional<btCapsuleShape> capsule;
    std::optional<btSphereShape> sphere;
    bool isSphere;
    btTransform pose;
    // Coincident centres have no direction to align with, so they become a sphere. Otherwise
    // Bullet's capsule height is the distance between cap centres: p1 (0,0,0), p2 (0,2,0) and
    // radius 0.5 give height 2 and a total length of 3.
    CastCapsule(const Vec3& p1, const Vec3& p2, float radius) : isSphere(glm::length(p2 - p1) < 1e-6f) {
        if (isSphere) sphere.emplace(std::max(radius, 1e-4f));
        else capsule.emplace(std::max(radius, 1e-4f), glm::length(p2 - p1));
        pose.setIdentity();
        pose.setOrigin(toBt((p1 + p2) * 0.5f));
        if (!isSphere) {
            const btVector3 axis = toBt(glm::normalize(p2 - p1));
            pose.setRotation(shortestArcQuat(btVector3(0, 1, 0), axis));
        }
    }
    // The reference points into this object, so the CastCapsule must outlive the sweep that uses
    // it.
    const btConvexShape& shape() const {
        return isSphere ? static_cast<const btConvexShape&>(*sphere) : static_cast<const btConvexShape&>(*capsule);
    }
};

}  // namespace

bool Physics::capsuleCast(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction, RaycastHit& hit,
                          float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    hit = RaycastHit{};
    const float len = glm::length(direction);
    // A radius of 0 is valid and is raised to 1e-4 by CastCapsule; a negative or NaN radius is a
    // miss.
    if (!(len > 1e-9f) || !(maxDistance > 0) || !(radius >= 0) || !finite(point1) || !finite(point2) ||
        !finite(direction) || std::isnan(maxDistance))
        return false;
    impl_->syncIfStale();
    CastCapsule cap(point1, point2, radius);
    Impl::SweepResult r;
    if (!impl_->sweep(cap.shape(), cap.pose, direction / len, maxDistance, layerMask, triggers, r)) return false;
    impl_->fillHit(r, hit);
    return true;
}

bool Physics::capsuleCast(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                          float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    RaycastHit hit;
    return capsuleCast(point1, point2, radius, direction, hit, maxDistance, layerMask, triggers);
}

// Collects each touched collider once, in the order Bullet reports contacts, which is not sorted
// by distance. Invalid input gives an empty list.
std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                              QueryTriggers triggers) {
    std::vector<Collider*> out;
    if (!(radius >= 0) || !finite(center)) return out;
    impl_->syncIfStale();
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is never added to the world. contactTest needs just its shape and pose, and both
    // live on the stack until the call returns.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform x;
    x.setIdentity();
    x.setOrigin(toBt(center));
    probe.setWorldTransform(x);
    struct CB : btCollisionWorld::ContactResultCallback {
        const Impl* impl;
        const btCollisionObject* probe;
        uint32_t mask;
        QueryTriggers q;
        std::vector<Collider*>* out;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return broadPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, q, nullptr);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                                 const btCollisionObjectWrapper* b, int, int indexB) override {
            // Bullet may report the pair in either order, so the probe's side is found first and
            // the child index is taken from the other side.
            const bool aIsProbe = a->getCollisionObject() == probe;
            const btCollisionObject* o = aIsProbe ? b->getCollisionObject() : a->getCollisionObject();
            ColliderProxy* p = impl->colliderOf(o, aIsProbe ? indexB : indexA);
            // Bullet can also report near contacts with a positive gap, which are no overlap. The
            // search keeps a collider with several contact points from being listed twice.
            if (cp.getDistance() <= 0 && passes(p, mask, q) &&
                std::find(out->begin(), out->end(), p->collider) == out->end())
                out->push_back(p->collider);
            return 0;
        }
    } cb;
    cb.impl = impl_.get();
    cb.probe = &probe;
    cb.mask = layerMask;
    cb.q = triggers;
    cb.out = &out;
    impl_->dyn->contactTest(&probe, cb);
    return out;
}
bool Physics::Impl::deepestOverlap(const btCollisionObject& self, float tolerance, Vec3& push) {
    struct CB : btCollisionWorld::ContactResultCallback {
        const Impl* impl;
        const btCollisionObject* self;
        btScalar deepest;
        btVector3 push{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return broadPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), Physics::kAllLayers,
                               QueryTriggers::Ignore, self);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                                 const btCollisionObjectWrapper* b, int, int indexB) override {
            const bool selfIsA = a->getCollisionObject() == self;
            const btCollisionObject* o = selfIsA ? b->getCollisionObject() : a->getCollisionObject();
            const ColliderProxy* p = impl->colliderOf(o, selfIsA ? indexB : indexA);
            if (!passes(p, Physics::kAllLayers, QueryTriggers::Ignore)) return 0;
            // only the level's still geometry: what moves (a door leaf, a body, an agent) goes
            // its own way through the capsule, as it always has
            if (p->moved || p->body || p->character) return 0;
            const btScalar d = cp.getDistance();
            // deepest starts at -tolerance and falls with each deeper contact. With a tolerance of
            // 0.02, a contact at -0.01 is skipped and one at -0.05 is taken.
            if (d >= deepest) return 0;
            // the normal points from b to a: self goes along it when it is a, against it when b
            const btVector3 n = selfIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            // Turns away a zero or NaN normal, which would give no usable push direction.
            if (!(n.length2() > btScalar(0.25))) return 0;
            deepest = d;
            // Moves out by the depth plus a millimetre: a distance of -0.05 gives a push of 0.051
            // along n.
            push = n.normalized() * (-d + btScalar(1e-3));
            return 0;
        }
    } cb;
    cb.impl = this;
    cb.self = &self;
    cb.deepest = -tolerance;
    dyn->contactTest(const_cast<btCollisionObject*>(&self), cb);
    if (cb.deepest >= -tolerance) return false;
    push = fromBt(cb.push);
    return true;
}

// Whether a capsule certainly starts inside the box collider `o`, deeper than the box's margin
// (Bullet rounds its edges by it) and a centimetre more. The sweep would report such a box at
// the very start of the cast or not at all, and a cast that ignores what it starts inside
// then throws the result away: the test spares the sweep's narrow phase, its most costly
// part (a penetration depth), for a sight capsule that starts in its own body.
bool detail::startsDeepInsideBox(const btCollisionObject& o, const btBroadphaseProxy& proxy, const detail::StartCapsule& c) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (!shape || shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const auto& box = *static_cast<const btBoxShape*>(shape);
    // How near the capsule's axis must come to the box for the overlap to be deep enough. Radius
    // 0.3 and margin 0.04 give 0.25; a radius of 0.05 or less with that margin leaves nothing to
    // test.
    const btScalar inner = c.radius - (box.getMargin() + btScalar(0.01));
    if (inner <= 0) return false;
    // The capsule's box must meet the collider's first.
    btVector3 lo = c.a, hi = c.a;
    lo.setMin(c.b);
    hi.setMax(c.b);
    const btVector3 r(c.radius, c.radius, c.radius);
    if (!TestAabbAgainstAabb2(lo - r, hi + r, proxy.m_aabbMin, proxy.m_aabbMax)) return false;
    const btTransform inv = o.getWorldTransform().inverse();
    // In the box's own frame the box is axis-aligned and centred at the origin, so the distance
    // can be taken axis by axis.
    const btVector3 la = inv * c.a, lb = inv * c.b, h = box.getHalfExtentsWithMargin();
    // Squared distance from the axis point at t to the box. An axis within the half extent adds 0,
    // so a point inside the box gives 0.
    auto dist2 = [&](btScalar t) {
        const btVector3 p = la.lerp(lb, t);
        btScalar d = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar e = std::max(std::fabs(p[i]) - h[i], btScalar(0));
            d += e * e;
        }
        return d;
    };
    const btScalar limit = inner * inner;
    if (dist2(0) < limit || dist2(1) < limit) return true;  // an end is in: the usual case
    // The distance to a box along a segment is convex: a ternary search finds its least value.
    btScalar t0 = 0, t1 = 1;
    // Each round keeps two thirds of the range, so 20 rounds leave about 0.0003 of the segment.
    // Stopping short of the exact minimum can only miss a case, and the narrow phase then handles
    // that box as usual.
    for (int i = 0; i < 20; ++i) {
        const btScalar m1 = t0 + (t1 - t0) / 3, m2 = t1 - (t1 - t0) / 3;
        const btScalar d1 = dist2(m1), d2 = dist2(m2);
        if (d1 < limit || d2 < limit) return true;
        if (d1 < d2) t1 = m2;
        else t0 = m1;
    }
    return false;
}

}  // namespace nl
