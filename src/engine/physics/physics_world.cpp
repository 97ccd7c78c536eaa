// The physics world on Bullet: membership of colliders and bodies, mirroring transforms, the
// fixed step, trigger and contact events, and the debug drawing. The casts are in
// physics_casts.cpp.
#include "engine/physics/physics_impl.h"
#include "platform/rendering.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace nl {

using detail::BodyProxy;
using detail::ColliderProxy;

namespace {

// Contact points at most this far apart count as touching (resting contacts hover).
constexpr btScalar kContactSlop = 0.01f;

// Shape sizes take the scale without its sign: a box of size 1 at scale -2 is 2 wide.
// colliderWorld uses the signed scale for the centre offset.
Vec3 absScale(const Transform& t) {
    Vec3 s = t.lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// The rotation is normalised because Bullet expects a pure rotation, and drift in the quaternion
// would otherwise enter the basis.
btTransform poseOf(const Transform& t) {
    btTransform x;
    x.setOrigin(toBt(t.position()));
    Quat q = t.rotation();
    x.setRotation(toBt(glm::normalize(q)));
    return x;
}

}  // namespace

// ---------------------------------------------------------------- the world

// The Bullet world is made once per process: a world handed back empty (every object removed)
// waits here for the next Physics, so a level start does not pay for Bullet's pools again.
namespace {
// The members stand in the order they are built, and C++ destroys them in reverse, so the world
// goes before the parts it refers to.
struct BulletSet {
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dyn;
};
std::mutex spareMutex;
// Shared by every Physics in the process, so spareMutex must be held while the list is read or
// changed.
std::vector<BulletSet>& spares() {
    static std::vector<BulletSet> s;  // process lifetime
    return s;
}
}  // namespace

// Takes a spare Bullet set if one waits, otherwise builds one. Gravity is set either way, because
// a reused world still holds the value its last owner gave it.
Physics::Impl::Impl(World& w) : world(w) {
    {
        std::lock_guard<std::mutex> lock(spareMutex);
        if (!spares().empty()) {
            BulletSet b = std::move(spares().back());
            spares().pop_back();
            config = std::move(b.config);
            dispatcher = std::move(b.dispatcher);
            broadphase = std::move(b.broadphase);
            solver = std::move(b.solver);
            dyn = std::move(b.dyn);
        }
    }
    if (!dyn) {
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        dyn = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    }
    dyn->setGravity(btVector3(0, -9.81f, 0));
    // Only objects that can move have their bounding boxes refreshed each step: still colliders
    // sleep (see placeCollider) and are refreshed by hand when they change.
    dyn->setForceUpdateAllAabbs(false);
}

Physics::Impl::~Impl() {
    // Vehicles go first, as their simulations refer to bodies that are removed and freed below.
    dropVehicles();
    for (auto& b : bodies)
        if (b->inWorld) dyn->removeRigidBody(b->body.get());
    for (auto& c : colliders) {
        if (c->inWorld && c->own) dyn->removeCollisionObject(c->own.get());
        // Colliders and bodies can outlive this object, so their back pointers are cleared before
        // the proxies are freed.
        if (c->collider) c->collider->proxy_ = nullptr;
    }
    for (auto& b : bodies)
        if (b->rb) b->rb->proxy_ = nullptr;
    bodies.clear();
    colliders.clear();
    // A set is reused only when it is really empty; an object left inside would turn up in the
    // next Physics.
    if (dyn->getNumCollisionObjects() == 0 && dyn->getNumConstraints() == 0) {
        // Emptied: back to the spares, reset as a new one would start (same results run to run).
        broadphase->resetPool(dispatcher.get());
        solver->reset();
        dyn->clearForces();
        std::lock_guard<std::mutex> lock(spareMutex);
        // At most four sets are kept. With the list full, the set stays in the members and is
        // destroyed below.
        if (spares().size() < 4)
            spares().push_back(BulletSet{std::move(config), std::move(dispatcher), std::move(broadphase),
                                         std::move(solver), std::move(dyn)});
    }
    // These do nothing when the set was moved to the spares. Otherwise the order matters: the
    // world goes first because it refers to the rest, and the configuration last because the
    // dispatcher was built on it.
    dyn.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
}

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}
Physics::~Physics() = default;

void Physics::onSceneLoaded() { impl_->syncAll(); }
// With the remembered pairs gone, the next step finds nothing that ended and raises no exit events
// for the old scene.
void Physics::onSceneUnloading() {
    impl_->triggerPairs.clear();
    impl_->contactPairs.clear();
}
void Physics::onFixedStep(float dt) { impl_->step(dt); }

// Turns a pointer press into a message: a ray from the main camera through the pointer, and
// kPressMessage to the object of the nearest hit. Without a press or a main camera nothing is
// cast.
void Physics::afterInput() {
    World& w = impl_->world;
    if (!w.input().pointerDown()) return;
    Camera* cam = Camera::main(w);
    if (!cam) return;
    const Camera::Ray r = cam->screenPointToRay(w.input().pointerPosition());
    RaycastHit hit;
    // No receiver is asked for: a press on a wall or the floor is an ordinary tap.
    if (raycast(r.origin, r.direction, hit)) hit.object->sendMessage(kPressMessage);
}
// debugDraw reads lastCasts, so it shows a finished frame while new casts gather in the other
// list. Swapping also keeps the memory of both lists in use.
void Physics::onEndFrame() {
    impl_->lastCasts.swap(impl_->casts);
    impl_->casts.clear();
}

Vec3 Physics::gravity() const { return fromBt(impl_->dyn->getGravity()); }
void Physics::setGravity(const Vec3& g) {
    impl_->dyn->setGravity(toBt(g));
    // Bullet hands a new world gravity to awake bodies only, so sleeping ones are given it here.
    // Bodies with useGravity off are left alone.
    for (auto& b : impl_->bodies)
        if (b->body && b->rb->useGravity) b->body->setGravity(toBt(g));
}
void Physics::setRecordCasts(bool on) { impl_->recordCasts = on; }

// ---------------------------------------------------------------- membership

int Physics::Impl::groupOf(const ColliderProxy& p) const {
    using F = btBroadphaseProxy;
    const bool still = !p.character && !p.moved && p.collider->attachedRigidbody() == nullptr;
    // Whatever can move goes into the kinematic group, which still colliders do pair with. A
    // trigger gets the sensor bit on top of its group.
    int g = still ? F::StaticFilter : F::KinematicFilter;
    if (p.collider->isTrigger) g |= F::SensorTrigger;
    return g;
}

int Physics::Impl::maskOf(const ColliderProxy& p) const {
    using F = btBroadphaseProxy;
    // Must be the same test as in groupOf and placeCollider. Bullet pairs two objects only if each
    // one's mask takes the other's group, so two still walls, both in the static group and both
    // masking it out, form no pair.
    const bool still = !p.character && !p.moved && p.collider->attachedRigidbody() == nullptr;
    // Two things that never move need no pair test.
    return still ? (F::AllFilter ^ F::StaticFilter) : F::AllFilter;
}

void Physics::Impl::addCollider(Collider& c) {
    // Adding twice is harmless: a collider that already has a proxy keeps it.
    if (c.proxy_) return;
    auto p = std::make_unique<ColliderProxy>();
    p->collider = &c;
    p->object = &c.object();
    p->character = dynamic_cast<CharacterController*>(&c);
    c.proxy_ = p.get();
    // The reference stays good after the move and after the vector grows, because the proxy itself
    // lives on the heap.
    ColliderProxy& ref = *p;
    colliders.push_back(std::move(p));
    placeCollider(ref);
}

// Forgets a leaving collider without an exit event, since raiseEvents reports an end only for
// pairs still in these maps. It also keeps dangling collider pointers out of the keys.
void Physics::Impl::dropPairsOf(Collider* c) {
    for (auto* m : {&triggerPairs, &contactPairs})
        for (auto it = m->begin(); it != m->end();)
            it = (it->first.a == c || it->first.b == c) ? m->erase(it) : std::next(it);
}

void Physics::Impl::removeCollider(Collider& c) {
    ColliderProxy* p = c.proxy_;
    if (!p) return;
    unplaceCollider(*p);
    dropPairsOf(&c);
    c.proxy_ = nullptr;
    auto it = std::find_if(colliders.begin(), colliders.end(), [&](auto& u) { return u.get() == p; });
    if (it != colliders.end()) {
        // Swapping with the last entry avoids shifting the rest, so the order of colliders is not
        // kept.
        std::swap(*it, colliders.back());
        colliders.pop_back();
    }
}

// Solid colliders under a registered body become children of its compound shape; triggers,
// character capsules and the others get an object of their own. The collider must not already be
// placed.
void Physics::Impl::placeCollider(ColliderProxy& p) {
    Collider& c = *p.collider;
    if (!c.isTrigger && !p.character) {
        // A body that has no proxy yet cannot take children. The collider then stands alone until
        // addBody claims it.
        if (Rigidbody* rb = c.attachedRigidbody(); rb && rb->proxy_) {
            BodyProxy& b = *rb->proxy_;
            p.body = &b;
            b.children.push_back(&p);
            b.shapeDirty = true;
            rebuildBody(b);
            return;
        }
    }
    const Vec3 scale = absScale(c.transform());
    p.shape = makeShape(p, scale, false);
    p.seenScale = scale;
    p.seenVersion = c.transform().version();
    if (!p.shape) return;  // nothing to collide with (an empty mesh set at run time)
    p.own = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *p.own;
    o.setCollisionShape(p.shape.get());
    o.setUserPointer(&p);
    o.setUserIndex(detail::kColliderObject);
    int flags = 0;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const bool still = !p.character && !p.moved && c.attachedRigidbody() == nullptr;
    // A still collider is put to sleep so the step passes it over, while one that can move must
    // not fall asleep, or its bounding box would stop being refreshed.
    if (still) {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        o.setActivationState(ISLAND_SLEEPING);  // left out of the per-step bounding-box update
    } else {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        o.setActivationState(DISABLE_DEACTIVATION);
    }
    o.setCollisionFlags(flags);
    o.setFriction(0.6f);
    o.setWorldTransform(colliderWorld(p));
    // The flags and pose are set before this call, since Bullet reads them on entry. The group and
    // mask are also fixed here, so a later change needs a removal and a new add.
    dyn->addCollisionObject(&o, groupOf(p), maskOf(p));
    p.inWorld = true;
}

void Physics::Impl::unplaceCollider(ColliderProxy& p) {
    // What a character touched this frame may be this collider: it must not be reported
    // touched after it left (and it may be freed before the step raises the events).
    for (auto& c : colliders)
        if (c->character)
            std::erase_if(c->touches, [&](const ColliderProxy::Touch& t) { return t.other == &p; });
    if (p.body) {
        BodyProxy& b = *p.body;
        b.children.erase(std::remove(b.children.begin(), b.children.end(), &p), b.children.end());
        p.body = nullptr;
        p.childIndex = -1;
        b.shapeDirty = true;
        // Rebuilt before p.shape is freed below, as the old compound still points at that shape.
        rebuildBody(b);
        p.shape.reset();
        return;
    }
    if (p.own && p.inWorld) dyn->removeCollisionObject(p.own.get());
    p.inWorld = false;
    // The object refers to the shape and a mesh shape refers to its arrays, so they are released
    // in that order.
    p.own.reset();
    p.shape.reset();
    p.meshArrays.reset();
}

void Physics::Impl::addBody(Rigidbody& rb) {
    if (rb.proxy_) return;
    auto b = std::make_unique<BodyProxy>();
    b->rb = &rb;
    b->object = &rb.object();
    // Set before the loop below, because placeCollider joins a collider to a body only when this
    // pointer is there.
    rb.proxy_ = b.get();
    BodyProxy& ref = *b;
    bodies.push_back(std::move(b));
    // Claim the solid colliders below: they stop being static (or part of a body above).
    for (Collider* c : rb.object().getComponentsInChildren<Collider>())
        if (c->proxy_ && c->attachedRigidbody() == &rb) {
            // Triggers are placed anew as well. They stay standalone, but now move with a body and
            // need the kinematic group.
            unplaceCollider(*c->proxy_);
            placeCollider(*c->proxy_);
        }
    ref.shapeDirty = true;
    // Needed for a body with no solid collider, which no placeCollider call has built so far.
    rebuildBody(ref);
}

void Physics::Impl::removeBody(Rigidbody& rb) {
    BodyProxy* b = rb.proxy_;
    if (!b) return;
    removeBodyFromWorld(*b);
    // Saved so that a body added again later resumes its motion: rebuildBody reads these when it
    // has no Bullet body to ask.
    rb.pendingVelocity_ = b->body ? fromBt(b->body->getLinearVelocity()) : Vec3(0.0f);
    rb.pendingAngular_ = b->body ? fromBt(b->body->getAngularVelocity()) : Vec3(0.0f);
    // Cleared before the children are placed again, or placeCollider would attach them to the body
    // being removed.
    rb.proxy_ = nullptr;
    std::vector<ColliderProxy*> kids = b->children;
    b->children.clear();
    for (ColliderProxy* k : kids) {
        k->body = nullptr;
        k->childIndex = -1;
        k->shape.reset();
    }
    // Pairs of the body's own trigger colliders are kept; its solid ones go back static.
    for (ColliderProxy* k : kids) placeCollider(*k);
    // Standalone colliders that followed the body (its triggers) change pairing group.
    for (auto& c : colliders)
        if (c->own && c->inWorld && c->collider->transform().isChildOf(rb.transform())) {
            // Taken out and added afresh because Bullet does not change an object's group while it
            // is in the world.
            dyn->removeCollisionObject(c->own.get());
            c->inWorld = false;
            placeCollider(*c);
        }
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](auto& u) { return u.get() == b; });
    if (it != bodies.end()) {
        std::swap(*it, bodies.back());
        bodies.pop_back();
    }
}

// Removal also drops the contacts Bullet holds for the body, so this must come before the body is
// replaced or freed.
void Physics::Impl::removeBodyFromWorld(BodyProxy& b) {
    if (b.inWorld && b.body) dyn->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void Physics::Impl::addBodyToWorld(BodyProxy& b) {
    if (b.inWorld || !b.body) return;
    dyn->addRigidBody(b.body.get(), b.rb->isKinematic ? btBroadphaseProxy::KinematicFilter
                                                      : btBroadphaseProxy::DefaultFilter,
                      btBroadphaseProxy::AllFilter);
    b.inWorld = true;
}

btTransform Physics::Impl::bodyWorld(const BodyProxy& b) const { return poseOf(b.object->transform()); }

// Builds the compound and a new btRigidBody from the current children and settings, carrying
// velocity over. The btRigidBody address changes, so a raw pointer to the old one is no longer
// valid after this call.
void Physics::Impl::rebuildBody(BodyProxy& b) {
    Rigidbody& rb = *b.rb;
    Vec3 vel = rb.pendingVelocity_, ang = rb.pendingAngular_;
    if (b.body) {
        vel = fromBt(b.body->getLinearVelocity());
        ang = fromBt(b.body->getAngularVelocity());
    }
    removeBodyFromWorld(b);
    // The body's frame is the object's own pose, so Bullet takes the object's origin as the centre
    // of mass, wherever the colliders sit.
    const btTransform pose = bodyWorld(b);
    const btTransform inv = pose.inverse();
    auto compound = std::make_unique<btCompoundShape>();
    int index = 0;
    for (ColliderProxy* k : b.children) {
        const Vec3 scale = absScale(k->collider->transform());
        k->shape = makeShape(*k, scale, true);
        k->seenScale = scale;
        // A child without a shape takes no index, so the childIndex values match the positions in
        // the compound, which colliderOf relies on.
        if (!k->shape) {
            k->childIndex = -1;
            continue;
        }
        // Puts the child in the body's frame: unrotated, with the body at x = 5 and the collider
        // at x = 6, the child sits at x = 1.
        compound->addChildShape(inv * colliderWorld(*k), k->shape.get());
        k->childIndex = index++;
    }
    btCollisionShape* shape = compound.get();
    // Bullet needs a shape to compute inertia, so a body without colliders gets a tiny box, and
    // the no-response flag below keeps it from pushing anything.
    if (index == 0) {
        if (!b.emptyShape) b.emptyShape = std::make_unique<btBoxShape>(btVector3(0.01f, 0.01f, 0.01f));
        shape = b.emptyShape.get();
    }
    // Bullet treats zero mass as immovable, which suits a kinematic body. The floor of 1e-4 keeps
    // a dynamic body with mass 0 from becoming static by accident.
    const float mass = rb.isKinematic ? 0.0f : std::max(rb.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose;
    info.m_friction = 0.6f;
    b.body = std::make_unique<btRigidBody>(info);
    b.compound = std::move(compound);
    btRigidBody& body = *b.body;
    body.setUserPointer(&b);
    body.setUserIndex(detail::kBodyObject);
    int flags = body.getCollisionFlags();
    if (index == 0) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (rb.isKinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    body.setCollisionFlags(flags);
    if (!rb.isKinematic) {
        body.setLinearVelocity(toBt(vel));
        body.setAngularVelocity(toBt(ang));
    }
    b.seenVersion = b.object->transform().version();
    b.seenMass = rb.mass;
    b.seenKinematic = rb.isKinematic;
    b.seenGravity = !rb.useGravity;  // forces the parameters below to be applied
    b.seenFreeze = !rb.freezeRotation;
    b.seenDrag = b.seenAngularDrag = -1;
    b.shapeDirty = false;
    addBodyToWorld(b);
    // Kind, scale and version were recorded above, so syncBody finds nothing to rebuild and goes
    // on to apply gravity, rotation freeze and damping.
    syncBody(b);
}

// ---------------------------------------------------------------- shapes

std::unique_ptr<btCollisionShape> Physics::Impl::makeShape(ColliderProxy& p, const Vec3& s, bool forCompound) {
    Collider& c = *p.collider;
    const float maxS = std::max({s.x, s.y, s.z});
    if (p.character) {
        CharacterController& cc = *p.character;
        const float r = std::max(cc.radius * std::max(s.x, s.z), 1e-3f);
        // The total height is at least two radii, and Bullet wants just the middle part. Height
        // 1.8 with radius 0.3 gives 1.2; height 0.4 gives 0, which is a sphere.
        const float h = std::max(cc.height * s.y, 2 * r);
        return std::make_unique<btCapsuleShape>(r, h - 2 * r);
    }
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        btVector3 half(std::fabs(box->size.x * s.x) * 0.5f, std::fabs(box->size.y * s.y) * 0.5f,
                       std::fabs(box->size.z * s.z) * 0.5f);
        const float minHalf = std::max(std::min({half.x(), half.y(), half.z()}), 1e-4f);
        half.setMax(btVector3(1e-4f, 1e-4f, 1e-4f));
        auto shape = std::make_unique<btBoxShape>(half);
        // Keeps the margin inside a thin box, whose outer size stays the same. A box 0.1 thick has
        // a half extent of 0.05, below 0.08, and gets a margin of 0.025.
        if (minHalf < 0.04f * 2) shape->setMargin(minHalf * 0.5f);
        return shape;
    }
    if (auto* sph = dynamic_cast<SphereCollider*>(&c))
        return std::make_unique<btSphereShape>(std::max(sph->radius * maxS, 1e-4f));
    if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
        // Length follows the scale along the capsule's axis, and radius the larger of the other
        // two. An X capsule at scale (2,1,3) is twice as long and three times as thick.
        float axisS = cap->direction == CapsuleCollider::X ? s.x : cap->direction == CapsuleCollider::Z ? s.z : s.y;
        float crossS = cap->direction == CapsuleCollider::X ? std::max(s.y, s.z)
                       : cap->direction == CapsuleCollider::Z ? std::max(s.x, s.y)
                                                              : std::max(s.x, s.z);
        const float r = std::max(cap->radius * crossS, 1e-4f);
        const float h = std::max(cap->height * axisS, 2 * r);
        if (cap->direction == CapsuleCollider::X) return std::make_unique<btCapsuleShapeX>(r, h - 2 * r);
        if (cap->direction == CapsuleCollider::Z) return std::make_unique<btCapsuleShapeZ>(r, h - 2 * r);
        return std::make_unique<btCapsuleShape>(r, h - 2 * r);
    }
    if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
        const size_t nv = mesh->vertices.size() / 3;
        std::vector<int> idx;
        for (size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
            const int a = mesh->triangles[i], b = mesh->triangles[i + 1], d = mesh->triangles[i + 2];
            // Drops a triangle that names a missing vertex, since Bullet reads the vertex buffer
            // without checking the index.
            if (a < 0 || b < 0 || d < 0 || size_t(a) >= nv || size_t(b) >= nv || size_t(d) >= nv) continue;
            idx.insert(idx.end(), {a, b, d});
        }
        if (idx.empty()) return nullptr;
        std::vector<float> verts(nv * 3);
        Vec3 lo(INFINITY), hi(-INFINITY);
        for (size_t i = 0; i < nv; ++i) {
            Vec3 v(mesh->vertices[i * 3] * s.x, mesh->vertices[i * 3 + 1] * s.y, mesh->vertices[i * 3 + 2] * s.z);
            verts[i * 3] = v.x, verts[i * 3 + 1] = v.y, verts[i * 3 + 2] = v.z;
            lo = glm::min(lo, v), hi = glm::max(hi, v);
        }
        if (forCompound) {  // a moving mesh collides as its bounding box
            p.meshCenter = (lo + hi) * 0.5f;
            Vec3 half = glm::max((hi - lo) * 0.5f, Vec3(1e-3f));
            return std::make_unique<btBoxShape>(toBt(half));
        }
        // Reset because the proxy may have served as a body's child before, with the box centre
        // still stored. Triangle vertices need no such shift.
        p.meshCenter = Vec3(0.0f);
        // Bullet's vertex array keeps pointers to this data instead of copying it, so the buffers
        // must live in the proxy as long as the shape does.
        p.meshVerts = std::move(verts);
        p.meshIndices = std::move(idx);
        p.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
            int(p.meshIndices.size() / 3), p.meshIndices.data(), int(3 * sizeof(int)), int(nv), p.meshVerts.data(),
            int(3 * sizeof(float)));
        return std::make_unique<btBvhTriangleMeshShape>(p.meshArrays.get(), true);
    }
    return nullptr;
}

btTransform Physics::Impl::colliderWorld(const ColliderProxy& p) const {
    const Transform& t = p.collider->transform();
    btTransform x = poseOf(t);
    Vec3 s = t.lossyScale();
    // meshCenter comes from vertices that were already scaled, so it is added unscaled. The sum is
    // then turned by the object's rotation: centre (0,1,0) at scale 2 lies 2 units along the
    // object's own up axis.
    Vec3 offset = p.collider->center * s + p.meshCenter;
    x.setOrigin(x.getOrigin() + x.getBasis() * toBt(offset));
    return x;
}

// ---------------------------------------------------------------- mirroring transforms

void Physics::Impl::syncCollider(ColliderProxy& p, bool force) {
    // Children of a body have no object of their own and are skipped; the body carries them.
    if (!p.own || !p.inWorld) return;
    const uint64_t v = p.collider->transform().version();
    if (v == p.seenVersion && !force) return;
    p.seenVersion = v;
    const Vec3 scale = absScale(p.collider->transform());
    if (scale != p.seenScale) {
        auto shape = makeShape(p, scale, false);
        p.seenScale = scale;
        // makeShape gives null for an emptied mesh before it touches the buffers, so the old shape
        // stays in use and remains valid.
        if (shape) {
            p.own->setCollisionShape(shape.get());
            p.shape = std::move(shape);
        }
    }
    p.own->setWorldTransform(colliderWorld(p));
    p.own->setInterpolationWorldTransform(p.own->getWorldTransform());
    if (!p.moved && !p.character && p.collider->attachedRigidbody() == nullptr) {
        // A static collider moved by hand: it now takes part in pair tests like a kinematic one.
        p.moved = true;
        dyn->removeCollisionObject(p.own.get());
        p.own->setCollisionFlags((p.own->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                 btCollisionObject::CF_KINEMATIC_OBJECT);
        p.own->setActivationState(DISABLE_DEACTIVATION);
        // groupOf and maskOf read p.moved, so the flag has to be set before this call for the
        // collider to enter as a moving one. It is not reset, so this switch happens once per
        // collider.
        dyn->addCollisionObject(p.own.get(), groupOf(p), maskOf(p));
    }
    // Casts find candidates through the broadphase and may run before the next step, so the box is
    // refreshed at once.
    dyn->updateSingleAabb(p.own.get());
}

void Physics::Impl::syncBody(BodyProxy& b) {
    Rigidbody& rb = *b.rb;
    if (!b.body) return;
    btRigidBody& body = *b.body;
    // Changes that need a new Bullet body are handled first. The rebuild applies every other
    // setting itself, hence the early return.
    if (rb.isKinematic != b.seenKinematic || b.shapeDirty) {
        rebuildBody(b);  // calls back here with fresh values
        return;
    }
    for (ColliderProxy* k : b.children)
        if (absScale(k->collider->transform()) != k->seenScale) {
            rebuildBody(b);
            return;
        }
    if (rb.mass != b.seenMass && !rb.isKinematic) {
        b.seenMass = rb.mass;
        const float mass = std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        // The world-space inertia is derived from the mass properties and would otherwise stay
        // that of the old mass.
        body.updateInertiaTensor();
    }
    if (rb.useGravity != b.seenGravity) {
        b.seenGravity = rb.useGravity;
        if (rb.useGravity) {
            // The flag keeps Bullet from handing out the world's gravity again, for example when
            // the body is added or the world's gravity changes.
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(dyn->getGravity());
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
        // A body asleep in mid-air would not start to fall without being woken.
        body.activate(true);
    }
    if (rb.freezeRotation != b.seenFreeze) {
        b.seenFreeze = rb.freezeRotation;
        body.setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
        if (rb.freezeRotation) body.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (rb.drag != b.seenDrag || rb.angularDrag != b.seenAngularDrag) {
        b.seenDrag = rb.drag;
        b.seenAngularDrag = rb.angularDrag;
        // Turns an open-ended drag into the share of speed Bullet removes per second, which must
        // stay below 1: drag 1 gives 0.5 and drag 3 gives 0.75. Zero or less means no damping.
        auto damp = [](float d) { return d <= 0 ? 0.0f : d / (1.0f + d); };
        body.setDamping(damp(rb.drag), damp(rb.angularDrag));
    }
    const uint64_t v = b.object->transform().version();
    if (v != b.seenVersion) {  // written by hand (or a kinematic body's animation)
        b.seenVersion = v;
        body.setWorldTransform(bodyWorld(b));
        // For a kinematic body Bullet works out a velocity from the gap between this transform and
        // the new pose. Overwriting it would make a moving platform look still to its contacts.
        if (!rb.isKinematic) body.setInterpolationWorldTransform(body.getWorldTransform());
        body.activate(true);
        dyn->updateSingleAabb(&body);
    }
}

void Physics::Impl::syncAll() {
    for (auto& b : bodies) syncBody(*b);
    for (auto& c : colliders) syncCollider(*c, false);
    syncedFrame = world.frameCount();
}

// Casts share one sync per frame, however many there are. A transform written after it is picked
// up by the next syncAll, in a step or a later frame.
void Physics::Impl::syncIfStale() {
    if (syncedFrame != world.frameCount()) syncAll();
}

void Physics::Impl::writeBack() {
    for (auto& b : bodies) {
        // Sleeping bodies have not moved, and a kinematic body takes its pose from the object, not
        // the other way round.
        if (!b->body || !b->inWorld || b->rb->isKinematic || !b->body->isActive()) continue;
        const btTransform& x = b->body->getWorldTransform();
        Transform& t = b->object->transform();
        t.setPosition(fromBt(x.getOrigin()));
        t.setRotation(fromBt(x.getRotation()));
        // Records the version this write produced, so the next syncBody does not mistake it for a
        // change made by hand and wake the body.
        b->seenVersion = t.version();
    }
}

// The order matters: transforms go in before the simulation, vehicles after the bodies because
// syncAll may replace a btRigidBody, and events last so that handlers see the new positions.
void Physics::Impl::step(float dt) {
    syncAll();
    syncVehicles();
    // With zero substeps allowed, Bullet uses dt itself as the step instead of gathering time and
    // interpolating.
    dyn->stepSimulation(dt, 0, dt);  // one step of exactly dt
    writeBack();
    raiseEvents();
}

// ---------------------------------------------------------------- events

ColliderProxy* Physics::Impl::colliderOf(const btCollisionObject* o, int childIndex) const {
    if (!o) return nullptr;
    // The object belongs to one collider, so childIndex, perhaps a mesh triangle number, does not
    // matter.
    if (o->getUserIndex() == detail::kColliderObject) return static_cast<ColliderProxy*>(o->getUserPointer());
    if (o->getUserIndex() == detail::kBodyObject) {
        auto* b = static_cast<BodyProxy*>(o->getUserPointer());
        for (ColliderProxy* k : b->children)
            if (k->childIndex == childIndex) return k;
        for (ColliderProxy* k : b->children)  // an unknown part: the body's first collider
            if (k->childIndex >= 0) return k;
    }
    return nullptr;
}

namespace {

// The numeric order is the order of dispatch: raiseEvents sorts by it, so moving an entry changes
// what scripts see first.
enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };

struct PendingEvent {
    EventKind kind;
    Ref<Collider> a, b;
    ContactInfo info;
};

bool isMover(const ColliderProxy& p) { return p.character || p.collider->attachedRigidbody() != nullptr; }

Vec3 velocityOf(Collider& c) {
    if (Rigidbody* rb = c.attachedRigidbody()) return rb->velocity();
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) return cc->velocity();
    return Vec3(0.0f);
}

// Behaviours of the collider's object and, when it belongs to a body elsewhere, of the body's.
template <class F>
void forReceivers(World& w, Collider& self, const char* op, F&& f) {
    std::vector<SceneObject*> objs{&self.object()};
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->object() != &self.object()) objs.push_back(&rb->object());
    for (SceneObject* o : objs) {
        // The list is copied into Refs before any handler runs, because a handler may add or
        // remove components. One that is gone by its turn gives null and is skipped.
        std::vector<Ref<Component>> comps;
        for (auto& c : o->components()) comps.emplace_back(c.get());
        for (auto& r : comps)
            if (Component* c = r.get()) w.guarded(c, op, [&] { f(*c); });
    }
}

}  // namespace

// Gathers the pairs touching now, compares them with those of the previous step, and sends the
// differences as events. Triggers also get a stay event each step; collisions have just enter and
// exit.
void Physics::Impl::raiseEvents() {
    std::unordered_map<PairKey, ContactInfo, PairHash> trig, cont;
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderProxy* a = colliderOf(m->getBody0(), pt.m_index0);
            ColliderProxy* b = colliderOf(m->getBody1(), pt.m_index1);
            if (!a || !b || a == b) continue;
            // Two colliders of one body may come close to each other without that being a
            // collision.
            if (a->body && a->body == b->body) continue;
            // Parts of one thing do not meet each other.
            if (a->object == b->object || &a->collider->hitObject() == &b->collider->hitObject()) continue;
            const bool trigger = a->collider->isTrigger || b->collider->isTrigger;
            const btScalar d = pt.getDistance();
            Vec3 normal = fromBt(pt.m_normalWorldOnB);
            Vec3 point = fromBt(pt.getPositionWorldOnB());
            // Puts each pair in one fixed order, so (a,b) and (b,a) share a key. The normal is
            // flipped along with it to keep pointing from b towards a.
            if (a->collider > b->collider) {
                std::swap(a, b);
                normal = -normal;
            }
            PairKey key{a->collider, b->collider};
            if (trigger) {
                // emplace ignores a key already present, so the pair keeps its first contact
                // point. A trigger needs real overlap, without the slop solid contacts get.
                if (d <= 0) trig.emplace(key, ContactInfo{point, normal});
            } else if (d <= kContactSlop && (isMover(*a) || isMover(*b))) {
                // A resting contact 0.004 apart counts as touching and one 0.02 apart does not.
                // Pairs where neither side can be pushed or steered raise nothing.
                cont.emplace(key, ContactInfo{point, normal});
            }
        }
    }
    // The character capsule keeps a gap to what it walks on: its moves tell what it touched.
    const int64_t frame = world.frameCount();
    for (auto& p : colliders) {
        // Touches from this frame or the one before are used: at frame 10 a touchFrame of 9 counts
        // and 8 does not.
        if (!p->character || p->touchFrame < frame - 1 || !p->inWorld) continue;
        for (auto& t : p->touches) {
            ColliderProxy* a = p.get();
            ColliderProxy* b = t.other;
            if (!b || b->collider->isTrigger) continue;
            Vec3 normal = t.normal;  // the surface's normal: from the other towards the capsule
            if (a->collider > b->collider) {
                std::swap(a, b);
                normal = -normal;
            }
            // Does not replace an entry the manifolds have already given for the pair.
            cont.emplace(PairKey{a->collider, b->collider}, ContactInfo{t.point, normal});
        }
    }

    std::vector<PendingEvent> events;
    for (auto& [k, info] : trig) {
        const bool was = triggerPairs.count(k) != 0;
        // The events hold Refs instead of the raw pointers in the keys, so a collider destroyed by
        // an earlier handler can be noticed below.
        events.push_back({was ? EventKind::TriggerStay : EventKind::TriggerEnter, k.a, k.b, info});
    }
    for (auto& [k, info] : triggerPairs)
        if (!trig.count(k)) events.push_back({EventKind::TriggerExit, k.a, k.b, info});
    for (auto& [k, info] : cont)
        if (!contactPairs.count(k)) events.push_back({EventKind::CollisionEnter, k.a, k.b, info});
    for (auto& [k, info] : contactPairs)
        if (!cont.count(k)) events.push_back({EventKind::CollisionExit, k.a, k.b, info});
    // Stored before any handler runs. A handler that removes a collider makes dropPairsOf edit
    // these maps, and nothing iterates over them by then.
    triggerPairs = std::move(trig);
    contactPairs = std::move(cont);
    // Enter before stay before exit; within a kind, a stable order.
    std::stable_sort(events.begin(), events.end(),
                     [](const PendingEvent& x, const PendingEvent& y) { return int(x.kind) < int(y.kind); });

    for (PendingEvent& e : events) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        // A collider that left the world (disabled, deactivated, destroyed) during this
        // dispatch gets no further events, leave events included.
        if (!a || !b || !a->proxy_ || !b->proxy_) continue;
        switch (e.kind) {
        case EventKind::TriggerEnter:
            forReceivers(world, *a, "OnTriggerEnter", [&](Component& c) { c.OnTriggerEnter(*b); });
            // Checked again because the first side's handlers may have taken either collider out
            // of the world.
            if (b->proxy_ && a->proxy_)
                forReceivers(world, *b, "OnTriggerEnter", [&](Component& c) { c.OnTriggerEnter(*a); });
            break;
        case EventKind::TriggerStay:
            forReceivers(world, *a, "OnTriggerStay", [&](Component& c) { c.OnTriggerStay(*b); });
            if (b->proxy_ && a->proxy_)
                forReceivers(world, *b, "OnTriggerStay", [&](Component& c) { c.OnTriggerStay(*a); });
            break;
        case EventKind::TriggerExit:
            forReceivers(world, *a, "OnTriggerExit", [&](Component& c) { c.OnTriggerExit(*b); });
            if (b->proxy_ && a->proxy_)
                forReceivers(world, *b, "OnTriggerExit", [&](Component& c) { c.OnTriggerExit(*a); });
            break;
        case EventKind::CollisionEnter:
        case EventKind::CollisionExit: {
            const bool enter = e.kind == EventKind::CollisionEnter;
            // The relative velocity is the receiver's minus the other's: 3 against -1 along one
            // axis gives 4. An exit event carries the contact stored while the pair last touched.
            auto make = [&](Collider& other, Collider& self, const Vec3& normal) {
                Collision col;
                col.collider = &other;
                col.rigidbody = other.attachedRigidbody();
                col.object = &other.hitObject();
                col.point = e.info.point;
                col.normal = normal;
                col.relativeVelocity = velocityOf(self) - velocityOf(other);
                return col;
            };
            // Both records are made before any handler runs, so the second side sees the
            // velocities the first one saw. Each normal points towards its receiver.
            const Collision forA = make(*b, *a, e.info.normal);
            const Collision forB = make(*a, *b, -e.info.normal);
            const char* op = enter ? "OnCollisionEnter" : "OnCollisionExit";
            forReceivers(world, *a, op, [&](Component& c) { enter ? c.OnCollisionEnter(forA) : c.OnCollisionExit(forA); });
            if (b->proxy_ && a->proxy_)
                forReceivers(world, *b, op,
                             [&](Component& c) { enter ? c.OnCollisionEnter(forB) : c.OnCollisionExit(forB); });
            break;
        }
        }
    }
}

// ---------------------------------------------------------------- debug draw

void Physics::debugDraw(DebugDraw& out, uint32_t what) const {
    auto box = [&](const btVector3& lo, const btVector3& hi, const Color& c) {
        Vec3 a = fromBt(lo), b = fromBt(hi);
        Vec3 p[8];
        // The bits of i choose low or high for x, y and z: corner 5, binary 101, takes high x, low
        // y and high z. The edges below join corners that differ in a single bit.
        for (int i = 0; i < 8; ++i) p[i] = {(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
        static const int e[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (auto& k : e) out.line(p[k[0]], p[k[1]], c);
    };
    if (what & kDrawColliders) {
        for (auto& c : impl_->colliders) {
            // Children of a body have no object of their own; they show up in the body's single
            // box below.
            if (!c->own || !c->inWorld) continue;
            btVector3 lo, hi;
            c->own->getCollisionShape()->getAabb(c->own->getWorldTransform(), lo, hi);
            const Color col = c->collider->isTrigger ? Color{0, 1, 0, 1} : c->character ? Color{1, 0.5f, 0, 1}
                                                                                         : Color{0.6f, 0.6f, 0.6f, 1};
            box(lo, hi, col);
        }
        for (auto& b : impl_->bodies) {
            if (!b->body || !b->inWorld) continue;
            btVector3 lo, hi;
            b->body->getAabb(lo, hi);
            box(lo, hi, Color{0.2f, 0.4f, 1, 1});
        }
    }
    if (what & kDrawCasts)
        for (auto& c : impl_->lastCasts) out.line(c.from, c.to, c.hit ? Color{1, 0, 0, 1} : Color{1, 1, 0, 1});
    if (what & kDrawContacts)
        for (auto& [k, info] : impl_->contactPairs) out.line(info.point, info.point + info.normal * 0.3f, Color{1, 0, 1, 1});
}

}  // namespace nl
