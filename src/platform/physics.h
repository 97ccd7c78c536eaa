#pragma once
// Physics: colliders, rigid bodies, the character capsule, ray and capsule casts, trigger and
// contact events. The simulation runs in the world's fixed step (0.02 s); its events reach
// behaviours after the step through Component::OnTriggerEnter/Stay/Exit(Collider&) and
// OnCollisionEnter/Exit(const Collision&).
//
// Rules the game relies on:
//   - A collider without a rigid body on its object or above it is static; a collider under a
//     body moves with it. The body's object is "the hit object" of casts and contacts.
//   - Layers: SceneObject::layer, 0..31. Masks are bit sets of layers. The default mask of casts
//     is every layer but layer 2 (Physics::kIgnoreRaycastLayer).
//   - Casts report the first hit only, ignore colliders they start inside, never hit triggers
//     unless asked, and hit nothing for a zero direction or a negative distance.
//   - A collider whose component is disabled or whose object goes inactive leaves the world
//     without leave events; one that comes back inside a trigger volume enters it again.
//   - A transform written by hand (teleport, parent moved) moves the collider or body with it.
//
// Usage from a behaviour:
//   RaycastHit hit;
//   if (Physics::of(world()).raycast(eye, transform().forward(), hit, 15.0f))
//       if (hit.object->compareTag("Player")) ...
#include "platform/world.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace nl {

class Collider;
class Rigidbody;
class CharacterController;
class Physics;

namespace detail {
struct ColliderProxy;   // the backend's record of a collider
struct BodyProxy;       // the backend's record of a rigid body
}  // namespace detail

/// A line from an origin along a direction (not necessarily of length 1).
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0, 0, 1};
    Vec3 getPoint(float distance) const;
};

/// The box of the object's solid, switched-on colliders (its own and its children's); false,
/// and lo and hi left as they were, when it has none.
bool solidBounds(const SceneObject& o, Vec3& lo, Vec3& hi);

/// What a cast hit. Empty (tests false) when the cast hit nothing.
struct RaycastHit {
    Ref<Collider> collider;    ///< the collider that was hit
    Ref<Rigidbody> rigidbody;  ///< the body owning it, if any
    Ref<SceneObject> object;   ///< the body's object, or else the collider's own
    Vec3 point{0.0f};          ///< world point of first contact
    Vec3 normal{0.0f};         ///< surface normal at `point`, unit length
    float distance = 0;        ///< along the cast, from its start

    explicit operator bool() const { return collider.exists(); }
    /// The hit object's transform; throws MissingReference when the hit is empty.
    Transform& transform() const { return object->transform(); }
};

/// One contact between two colliders, as seen from the receiving side: `collider` and
/// `object` are the other one's.
struct Collision {
    Collider* collider = nullptr;    ///< the other collider
    Rigidbody* rigidbody = nullptr;  ///< the other's body, if any
    SceneObject* object = nullptr;   ///< the other's body object, or else its collider's object
    Vec3 point{0.0f};                ///< a contact point (world)
    Vec3 normal{0.0f};               ///< contact normal, pointing from the other towards us
    Vec3 relativeVelocity{0.0f};     ///< our velocity minus the other's, at the contact

    Transform& transform() const { return object->transform(); }
    bool compareTag(std::string_view t) const { return object && object->compareTag(t); }
};

enum class QueryTriggers { Ignore, Collide };
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

/// Bits returned by CharacterController::move.
enum CollisionFlags : uint32_t { kCollidedNone = 0, kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

// ---- colliders ----

/// Base of every collider. Not placed by levels itself; they place its kinds by class name.
class Collider : public Component {
    NL_BINDING(Collider)
public:
    bool isTrigger = false;
    Vec3 center{0.0f};  ///< offset in the object's local axes
    /// A static solid collider is walked on and around by agents: the navigation mesh is built
    /// from it. Levels clear this on things that move later without a body (a door that
    /// swings, a gate that lifts) so that agents can path through where they stand.
    bool navigationStatic = true;

    /// The body this collider belongs to (on its object or above it), or null when static.
    Rigidbody* attachedRigidbody() const;
    /// The object casts and contacts report for this collider: the body's, else its own.
    SceneObject& hitObject() const;
    /// World-space bounding box of the collider as the physics world has it (empty box at the
    /// object's position while the collider is not in the world).
    void worldBounds(Vec3& min, Vec3& max) const;
    /// Call after changing a shape field (size, radius, mesh...) at run time.
    void shapeChanged();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider() = default;

private:
    friend class Physics;
    detail::ColliderProxy* proxy_ = nullptr;
};

/// A box of `size` (full extents, local axes, times the object's scale) around `center`.
class BoxCollider : public Collider {
    NL_BINDING(BoxCollider)
public:
    Vec3 size{1.0f};
};

class SphereCollider : public Collider {
    NL_BINDING(SphereCollider)
public:
    float radius = 0.5f;
};

/// A capsule along a local axis: `height` is end to end, including both caps.
class CapsuleCollider : public Collider {
    NL_BINDING(CapsuleCollider)
public:
    enum Axis : int { X = 0, Y = 1, Z = 2 };
    float radius = 0.5f;
    float height = 2.0f;
    Axis direction = Y;
};

/// A triangle mesh in the object's local space. Static (or kinematic) only: a mesh under a
/// moving body collides as its bounding box. `vertices` are x,y,z triples; `triangles` are
/// index triples into them.
class MeshCollider : public Collider {
    NL_BINDING(MeshCollider)
public:
    std::vector<float> vertices;
    std::vector<int> triangles;
    /// Sets both lists and rebuilds the shape.
    void setMesh(std::vector<float> vertices, std::vector<int> triangles);
};

// ---- bodies ----

/// Makes the colliders of its object (and of children without a body of their own) move as
/// one simulated body.
class Rigidbody : public Component {
    NL_BINDING(Rigidbody)
public:
    float mass = 1.0f;          ///< kg, > 0
    float drag = 0.0f;          ///< linear damping per second
    float angularDrag = 0.05f;  ///< angular damping per second
    bool useGravity = true;
    /// Moved only by its transform (by hand or by animation); pushes dynamic bodies.
    bool isKinematic = false;
    bool freezeRotation = false;

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  ///< radians per second, world axes
    void setAngularVelocity(const Vec3& w);
    /// A force in world axes. Force and Acceleration act over the next step; Impulse and
    /// VelocityChange at once. Mass divides Force and Impulse.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    /// A force in the body's own axes: x along its right, y along its up, z along its forward.
    void addRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    /// Kinematic bodies: moves to the point over the next step (pushing what is in the way).
    void movePosition(const Vec3& p);
    bool isSleeping() const;
    void wakeUp();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Physics;
    detail::BodyProxy* proxy_ = nullptr;
    // Before the body is in the world (or while it is out of it), velocities are kept here.
    Vec3 pendingVelocity_{0.0f}, pendingAngular_{0.0f};
};

/// The capsule the player walks with. It is a collider (upright capsule) that moves only by
/// move(): it slides along walls, climbs ledges up to `stepOffset`, and stands on slopes up to
/// `slopeLimit`. It raises contacts with bodies and statics it touches and enters triggers.
class CharacterController : public Collider {
    NL_BINDING(CharacterController)
public:
    float radius = 0.5f;
    float height = 2.0f;       ///< end to end, caps included
    float stepOffset = 0.3f;   ///< highest ledge it climbs, metres
    float slopeLimit = 45.0f;  ///< steepest walkable slope, degrees
    float skinWidth = 0.08f;   ///< gap kept to surfaces

    /// Moves by `motion` (world metres) now, colliding with non-trigger colliders; returns
    /// which sides touched something (CollisionFlags bits).
    uint32_t move(const Vec3& motion);
    /// move(speed * deltaTime) along the ground, with gravity; speed's y is ignored.
    bool simpleMove(const Vec3& speed);
    /// Touched ground during the last move.
    bool isGrounded() const { return grounded_; }
    /// Speed of the last move, metres per second.
    Vec3 velocity() const { return velocity_; }
    uint32_t collisionFlags() const { return flags_; }

private:
    friend class Physics;
    bool grounded_ = false;
    uint32_t flags_ = 0;
    Vec3 velocity_{0.0f};
    float fallSpeed_ = 0;  // simpleMove's accumulated gravity
};

// ---- debug draw ----

struct DebugLine {
    Vec3 from{0.0f}, to{0.0f};
    Color color;
};
/// Lines for a front end to draw; physics and navigation add to it.
struct DebugDraw {
    std::vector<DebugLine> lines;
    void line(const Vec3& a, const Vec3& b, const Color& c) { lines.push_back({a, b, c}); }
};

// ---- queries and the simulation ----

/// The physics world of a World (a service: Physics::of(world) or world.service<Physics>()).
class Physics : public Service {
public:
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
    static constexpr float kInfinity = INFINITY;
    /// The press message: sent to the hit object of a collider that the primary pointer is
    /// pressed on this frame (through the main camera), before Update. Behaviours that act as
    /// buttons in the world bind it (TouchButton); other fingers reach it through the game.
    static constexpr const char* kPressMessage = "OnMouseDown";

    explicit Physics(World& world);
    ~Physics() override;
    static Physics& of(World& w) { return w.service<Physics>(); }

    /// First collider along the ray within maxDistance whose object's layer is in layerMask.
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                 uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                 uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                 uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore) {
        return raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
    }
    /// Sweeps the capsule whose cap centres are point1 and point2 along direction.
    bool capsuleCast(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction, RaycastHit& hit,
                     float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                     QueryTriggers triggers = QueryTriggers::Ignore);
    bool capsuleCast(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                     float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                     QueryTriggers triggers = QueryTriggers::Ignore);
    bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                    float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                    QueryTriggers triggers = QueryTriggers::Ignore) {
        return capsuleCast(origin, origin, radius, direction, hit, maxDistance, layerMask, triggers);
    }
    /// Colliders overlapping a sphere, in no particular order.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore);

    Vec3 gravity() const;
    void setGravity(const Vec3& g);

    // ---- debug draw ----
    enum DebugBits : uint32_t { kDrawColliders = 1, kDrawCasts = 2, kDrawContacts = 4 };
    /// Off by default: when on, the casts of each frame are kept for debugDraw (kDrawCasts).
    void setRecordCasts(bool on);
    /// Adds the requested lines: collider outlines (triggers green, statics grey, bodies
    /// blue), the casts of the last finished frame (hit red to the hit, miss yellow).
    void debugDraw(DebugDraw& out, uint32_t what = kDrawColliders | kDrawCasts) const;

    // ---- engine side ----
    void onSceneLoaded() override;
    void onSceneUnloading() override;
    void onFixedStep(float dt) override;
    void onEndFrame() override;
    /// Delivers the press message for the primary pointer's press of this frame.
    void afterInput() override;
    /// Engine internals: the backend (src/engine/physics/).
    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nl
