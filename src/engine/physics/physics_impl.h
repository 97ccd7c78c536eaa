#pragma once
// The Bullet side of Physics. Only files of src/engine/physics/ include this.
//
// Every collider has a proxy. A static collider, a trigger and the character capsule own a
// btCollisionObject of their own; a solid collider under an active body is a child shape of
// the body's compound shape instead. Proxies mirror their object's transform: each step they
// compare Transform::version() with the one they last saw.
#include "platform/physics.h"
#include "platform/vehicle.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nl {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

namespace detail {

enum ProxyKind : int { kColliderObject = 1, kBodyObject = 2 };

struct ColliderProxy {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
    CharacterController* character = nullptr;  // when the collider is one
    BodyProxy* body = nullptr;                 // compound child of this body
    int childIndex = -1;
    std::unique_ptr<btCollisionObject> own;    // static, trigger, character
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
    std::vector<float> meshVerts;
    std::vector<int> meshIndices;
    Vec3 meshCenter{0.0f};  // a mesh under a body collides as its box, centred here
    uint64_t seenVersion = 0;
    Vec3 seenScale{1.0f};
    bool moved = false;   // a static collider written by hand: now pairs like a kinematic one
    bool inWorld = false;
    // the character capsule: what its moves touched this frame
    int64_t touchFrame = -1;
    struct Touch {
        ColliderProxy* other;
        Vec3 point, normal;
    };
    std::vector<Touch> touches;
};

struct BodyProxy {
    Rigidbody* rb = nullptr;
    SceneObject* object = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btBoxShape> emptyShape;  // a body with no solid collider
    std::vector<ColliderProxy*> children;
    uint64_t seenVersion = 0;
    float seenMass = -1, seenDrag = -1, seenAngularDrag = -1;
    bool seenKinematic = false, seenGravity = true, seenFreeze = false;
    bool inWorld = false;
    bool shapeDirty = true;
};

/// The swept capsule (or sphere: a == b) at the start of a cast, in world space.
struct StartCapsule {
    btVector3 a, b;
    btScalar radius;
};

/// Whether a capsule certainly starts inside the box collider `o` (see physics_world.cpp).
/// Casts that ignore what they start inside leave such boxes out before the narrow phase.
bool startsDeepInsideBox(const btCollisionObject& o, const btBroadphaseProxy& proxy, const StartCapsule& c);

}  // namespace detail

/// A car's wheel simulation (vehicle.cpp): a btRaycastVehicle on the car's body.
struct VehicleRec {
    Vehicle* vehicle = nullptr;
    btRigidBody* chassis = nullptr;  // the body it was built on; rebuilt when that changes
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> sim;
};

struct CastRecord {
    Vec3 from, to;
    bool hit;
};

struct PairKey {
    Collider* a;
    Collider* b;
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};
struct PairHash {
    size_t operator()(const PairKey& k) const {
        return std::hash<const void*>()(k.a) * 31 + std::hash<const void*>()(k.b);
    }
};
struct ContactInfo {
    Vec3 point{0.0f}, normal{0.0f};  // normal from b towards a
};

struct Physics::Impl {
    explicit Impl(World& w);
    ~Impl();
    struct SweepResult {
        detail::ColliderProxy* proxy = nullptr;
        Vec3 point{0.0f}, normal{0.0f};
        float distance = 0;
    };

    World& world;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dyn;

    std::vector<std::unique_ptr<detail::ColliderProxy>> colliders;
    std::vector<std::unique_ptr<detail::BodyProxy>> bodies;
    std::unordered_map<PairKey, ContactInfo, PairHash> triggerPairs, contactPairs;
    int64_t syncedFrame = -1;

    bool recordCasts = false;
    std::vector<CastRecord> casts, lastCasts;

    // membership
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void placeCollider(detail::ColliderProxy& p);   // into the world, standalone or under a body
    void unplaceCollider(detail::ColliderProxy& p); // out of wherever it is
    void dropPairsOf(Collider* c);
    void rebuildBody(detail::BodyProxy& b);
    void addBodyToWorld(detail::BodyProxy& b);
    void removeBodyFromWorld(detail::BodyProxy& b);
    int groupOf(const detail::ColliderProxy& p) const;
    int maskOf(const detail::ColliderProxy& p) const;

    // shapes and poses
    std::unique_ptr<btCollisionShape> makeShape(detail::ColliderProxy& p, const Vec3& scale, bool forCompound);
    btTransform colliderWorld(const detail::ColliderProxy& p) const;  // pose of the shape
    btTransform bodyWorld(const detail::BodyProxy& b) const;

    // the step
    void syncAll();
    void syncIfStale();
    void syncCollider(detail::ColliderProxy& p, bool force);
    void syncBody(detail::BodyProxy& b);
    void step(float dt);
    void writeBack();
    void raiseEvents();

    // cars (vehicle.cpp)
    std::vector<std::unique_ptr<VehicleRec>> vehicles;
    void addVehicle(Vehicle& v);
    void removeVehicle(Vehicle& v);
    void syncVehicles();   // before each step: build, rebuild or drop, then apply the controls
    void dropVehicles();   // every simulation out of the world (before it goes)
    VehicleRec* vehicleOf(const Vehicle& v) const;

    // the character capsule (character.cpp)
    uint32_t moveCharacter(CharacterController& cc, const Vec3& motion);

    // queries
    detail::ColliderProxy* colliderOf(const btCollisionObject* o, int childIndex) const;
    void fillHit(const SweepResult& r, RaycastHit& hit) const;
    bool ray(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t mask, QueryTriggers q, SweepResult& out);
    /// The first blocking hit of a convex shape swept from `from` along unit `dir`. With
    /// `blockingOnly`, surfaces the motion leaves (normal along dir) are passed through.
    bool sweep(const btConvexShape& shape, const btTransform& from, const Vec3& dir, float maxDistance, uint32_t mask,
               QueryTriggers q, SweepResult& out, const btCollisionObject* ignore = nullptr, bool blockingOnly = false);
    /// The deepest overlap of `self` (at its world transform) with a still solid collider (never
    /// moved, no body, no capsule): false when
    /// it overlaps none deeper than `tolerance`; else `push` moves it just clear of that one.
    bool deepestOverlap(const btCollisionObject& self, float tolerance, Vec3& push);
    static bool layerIn(const SceneObject* o, uint32_t mask) {
        return o && (mask & (1u << (o->layer & 31))) != 0;
    }
};

/// The largest distance a cast really travels (an "infinite" cast goes this far).
inline constexpr float kMaxCastDistance = 100000.0f;

namespace detail {
/// A physics component's load-time problems, as its binding's validate() fills them: (field, message).
using Problems = std::vector<std::pair<std::string, std::string>>;

/// The physics world behind a component, or null: not in a world yet, or a world without physics.
inline Physics::Impl* implOf(const Component& c) {
    if (!c.hasWorld()) return nullptr;
    Physics* p = c.world().findService<Physics>();
    return p ? &p->impl() : nullptr;
}
}  // namespace detail

}  // namespace nl
