// Collider, body and character components: their bindings, load checks and the calls that
// reach the physics world.
#include "engine/physics/physics_impl.h"

#include <cmath>

namespace nl {

// The direction need not have unit length: with direction (0, 0, 2) and distance 3 the factor is
// 1.5 and the point lies 3 along z. A zero direction gives the origin instead of dividing by zero.
Vec3 Ray::getPoint(float distance) const {
    const float l = glm::length(direction);
    return l > 0 ? origin + direction * (distance / l) : origin;
}

namespace {

using detail::implOf;
using detail::Problems;

// Infinity is refused as well as NaN, zero and negative numbers, so validators written as
// !positive(v) catch all of these.
bool positive(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

// ---------------------------------------------------------------- Collider

NL_REGISTER_ABSTRACT(Collider, Component)

void Collider::bind(Binder<Collider>& b) {
    b.field("isTrigger", &Collider::isTrigger);
    b.field("center", &Collider::center).unit("m, local axes");
    b.field("navigationStatic", &Collider::navigationStatic);
    b.validate([](Collider& c, World&, Problems& out) {
        const Vec3 s = c.transform().localScale();
        if (s.x == 0 || s.y == 0 || s.z == 0)
            out.emplace_back("scale", "the object's scale is zero on an axis, so its collider has no size");
    });
}

// Searches from the collider's own object upward and takes the nearest body that is active and
// enabled. A disabled body on the way is passed over, so a body further up can still claim the
// collider.
Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* rb = t->object().getComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

// A hit on a part of a compound body is credited to the object that carries the body; without a
// body it stays with the collider's own object.
SceneObject& Collider::hitObject() const {
    Rigidbody* rb = attachedRigidbody();
    return rb ? rb->object() : object();
}

void Collider::OnEnable() { Physics::of(world()).impl().addCollider(*this); }

void Collider::OnDisable() {
    // A null from implOf means there is no physics world to remove the collider from, so nothing
    // is done.
    if (auto* impl = implOf(*this)) impl->removeCollider(*this);
}

void Collider::OnDestroy() {
    if (auto* impl = implOf(*this)) impl->removeCollider(*this);
}

void Collider::shapeChanged() {
    // Without a proxy there is no placed shape to replace.
    if (!proxy_) return;
    Physics::Impl& impl = Physics::of(world()).impl();
    // The old placement must be taken out before the new one is made, as both work on the same
    // proxy.
    impl.unplaceCollider(*proxy_);
    impl.placeCollider(*proxy_);
}

// Joins the world boxes of the enabled non-trigger colliders on the object and below it. With none
// it returns false and leaves lo and hi untouched, so callers must test the result before using
// them.
bool solidBounds(const SceneObject& o, Vec3& lo, Vec3& hi) {
    bool any = false;
    for (const Collider* c : o.getComponentsInChildren<Collider>()) {
        if (c->isTrigger || !c->isActiveAndEnabled()) continue;
        Vec3 a, b;
        c->worldBounds(a, b);
        // The first collider sets the box outright, so the caller's starting values never leak in.
        // After that, spans of 0 to 1 and 3 to 4 on an axis join to 0 to 4.
        lo = any ? glm::min(lo, a) : a;
        hi = any ? glm::max(hi, b) : b;
        any = true;
    }
    return any;
}

void Collider::worldBounds(Vec3& min, Vec3& max) const {
    // Starts as a point at the object's position, which is the answer whenever no placed shape is
    // found below.
    min = max = transform().position();
    if (!proxy_) return;
    btVector3 lo, hi;
    // A collider with a collision object of its own is measured at that object's transform.
    if (proxy_->own && proxy_->inWorld) {
        proxy_->own->getCollisionShape()->getAabb(proxy_->own->getWorldTransform(), lo, hi);
    } else if (proxy_->body && proxy_->shape && proxy_->body->body) {
        // A collider that belongs to a body has its shape measured at the placement colliderWorld
        // computes for it, so the box covers this collider alone and not the whole body.
        const Physics::Impl& impl = Physics::of(world()).impl();
        proxy_->shape->getAabb(impl.colliderWorld(*proxy_), lo, hi);
    } else {
        return;
    }
    min = fromBt(lo);
    max = fromBt(hi);
}

// ---------------------------------------------------------------- shapes

NL_REGISTER(BoxCollider, Collider)
void BoxCollider::bind(Binder<BoxCollider>& b) {
    b.field("size", &BoxCollider::size).unit("m, full extents in local axes");
    b.validate([](BoxCollider& c, World&, Problems& out) {
        if (!positive(c.size.x) || !positive(c.size.y) || !positive(c.size.z))
            out.emplace_back("size", "must be greater than zero on every axis, got " + math::toString(c.size));
    });
}

NL_REGISTER(SphereCollider, Collider)
void SphereCollider::bind(Binder<SphereCollider>& b) {
    b.field("radius", &SphereCollider::radius).unit("m");
    b.validate([](SphereCollider& c, World&, Problems& out) {
        if (!positive(c.radius)) out.emplace_back("radius", "must be greater than zero, got " + std::to_string(c.radius));
    });
}

NL_REGISTER(CapsuleCollider, Collider)
void CapsuleCollider::bind(Binder<CapsuleCollider>& b) {
    b.field("radius", &CapsuleCollider::radius).unit("m");
    b.field("height", &CapsuleCollider::height).unit("m, end to end");
    b.enumField("direction", &CapsuleCollider::direction, {"X", "Y", "Z"});
    b.validate([](CapsuleCollider& c, World&, Problems& out) {
        if (!positive(c.radius)) out.emplace_back("radius", "must be greater than zero, got " + std::to_string(c.radius));
        if (!positive(c.height)) out.emplace_back("height", "must be greater than zero, got " + std::to_string(c.height));
        // The cast allows a range test on the stored number, since an enum variable can hold a
        // value that matches none of its names.
        if (int(c.direction) < 0 || int(c.direction) > 2) out.emplace_back("direction", "must be X, Y or Z");
    });
}

NL_REGISTER(MeshCollider, Collider)
void MeshCollider::bind(Binder<MeshCollider>& b) {
    b.field("vertices", &MeshCollider::vertices).unit("x, y, z triples, local space");
    b.field("triangles", &MeshCollider::triangles).unit("vertex index triples");
    b.validate([](MeshCollider& c, World&, Problems& out) {
        if (c.vertices.size() % 3 != 0)
            out.emplace_back("vertices", "needs x, y, z triples; got " + std::to_string(c.vertices.size()) + " numbers");
        if (c.triangles.empty()) {
            out.emplace_back("triangles", "the mesh has no triangles");
            // With no triangles the index checks below have nothing to test, so validation ends
            // here.
            return;
        }
        if (c.triangles.size() % 3 != 0)
            out.emplace_back("triangles", "needs index triples; got " + std::to_string(c.triangles.size()) + " indices");
        // Integer division counts complete vertices only: 10 numbers give 3 vertices, so index 3
        // is already out of range.
        const int nv = int(c.vertices.size() / 3);
        for (int i : c.triangles)
            if (i < 0 || i >= nv) {
                out.emplace_back("triangles", "index " + std::to_string(i) + " is outside the " + std::to_string(nv) +
                                                  " vertices");
                // One bad index is enough to report; a broken mesh would otherwise fill the list
                // with similar entries.
                break;
            }
    });
}

void MeshCollider::setMesh(std::vector<float> v, std::vector<int> t) {
    // Both arrays are replaced before shapeChanged, so the shape is placed again from a matching
    // pair of vertices and indices.
    vertices = std::move(v);
    triangles = std::move(t);
    shapeChanged();
}

// ---------------------------------------------------------------- Rigidbody

NL_REGISTER(Rigidbody, Component)
void Rigidbody::bind(Binder<Rigidbody>& b) {
    b.field("mass", &Rigidbody::mass).unit("kg");
    b.field("drag", &Rigidbody::drag).unit("per second").range(0, INFINITY);
    b.field("angularDrag", &Rigidbody::angularDrag).unit("per second").range(0, INFINITY);
    b.field("useGravity", &Rigidbody::useGravity);
    b.field("isKinematic", &Rigidbody::isKinematic);
    b.field("freezeRotation", &Rigidbody::freezeRotation);
    b.validate([](Rigidbody& r, World&, Problems& out) {
        if (!positive(r.mass)) out.emplace_back("mass", "must be greater than zero, got " + std::to_string(r.mass));
    });
}

void Rigidbody::OnEnable() { Physics::of(world()).impl().addBody(*this); }
void Rigidbody::OnDisable() {
    if (auto* impl = implOf(*this)) impl->removeBody(*this);
}
void Rigidbody::OnDestroy() {
    if (auto* impl = implOf(*this)) impl->removeBody(*this);
}

// Until a Bullet body exists, the getters and setters for both velocities work on the pending
// values, so a caller reads back what it set.
Vec3 Rigidbody::velocity() const {
    return proxy_ && proxy_->body ? fromBt(proxy_->body->getLinearVelocity()) : pendingVelocity_;
}
void Rigidbody::setVelocity(const Vec3& v) {
    if (proxy_ && proxy_->body) {
        proxy_->body->setLinearVelocity(toBt(v));
        // Bullet does not move a sleeping body, so it is woken for the new velocity to take
        // effect.
        proxy_->body->activate(true);
    } else {
        pendingVelocity_ = v;
    }
}
Vec3 Rigidbody::angularVelocity() const {
    return proxy_ && proxy_->body ? fromBt(proxy_->body->getAngularVelocity()) : pendingAngular_;
}
void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (proxy_ && proxy_->body) {
        proxy_->body->setAngularVelocity(toBt(w));
        proxy_->body->activate(true);
    } else {
        pendingAngular_ = w;
    }
}

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
    // One sum tests all three components: a NaN or infinity in any of them makes the sum
    // non-finite, even when opposite infinities meet, since that gives NaN.
    if (isKinematic || !std::isfinite(f.x + f.y + f.z)) return;
    if (!proxy_ || !proxy_->body) {
        // A body made this frame joins the simulation at the next step: the push is kept as
        // the velocity it will start with (a force acts over one step), so it is not lost.
        const float m = positive(mass) ? mass : 1.0f;
        // Each mode is turned into a change of velocity. With mass 2 and a push of 10, Impulse
        // adds 5 and Force adds 5 times the fixed step, while VelocityChange adds the full 10.
        switch (mode) {
        case ForceMode::Force: pendingVelocity_ += f / m * World::kFixedStep; break;
        case ForceMode::Acceleration: pendingVelocity_ += f * World::kFixedStep; break;
        case ForceMode::Impulse: pendingVelocity_ += f / m; break;
        case ForceMode::VelocityChange: pendingVelocity_ += f; break;
        }
        return;
    }
    btRigidBody& b = *proxy_->body;
    // Recovers the mass Bullet works with. A body with zero inverse mass gets 0 here, which turns
    // the two mass-independent modes into a zero push.
    const float m = b.getInvMass() > 0 ? 1.0f / b.getInvMass() : 0.0f;
    switch (mode) {
    case ForceMode::Force: b.applyCentralForce(toBt(f)); break;
    // Bullet divides by the mass again, so it is multiplied in first: acceleration 3 on mass 2 is
    // applied as force 6. VelocityChange does the same with an impulse.
    case ForceMode::Acceleration: b.applyCentralForce(toBt(f * m)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(toBt(f)); break;
    case ForceMode::VelocityChange: b.applyCentralImpulse(toBt(f * m)); break;
    }
    b.activate(true);
}

// Turns the vector from the object's axes into world axes; the checks and the wait for a body are
// those of addForce.
void Rigidbody::addRelativeForce(const Vec3& f, ForceMode mode) { addForce(transform().rotation() * f, mode); }

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
    // A torque needs an existing body. Without one it is dropped, whereas addForce keeps the push
    // as pending velocity.
    if (!proxy_ || !proxy_->body || isKinematic || !std::isfinite(t.x + t.y + t.z)) return;
    btRigidBody& b = *proxy_->body;
    switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: b.applyTorque(toBt(t)); break;
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: b.applyTorqueImpulse(toBt(t)); break;
    }
    b.activate(true);
}

void Rigidbody::movePosition(const Vec3& p) { transform().setPosition(p); }
// A Rigidbody without a Bullet body reports false, so false does not prove that it is being
// simulated.
bool Rigidbody::isSleeping() const { return proxy_ && proxy_->body && !proxy_->body->isActive(); }
void Rigidbody::wakeUp() {
    if (proxy_ && proxy_->body) proxy_->body->activate(true);
}

// ---------------------------------------------------------------- CharacterController

NL_REGISTER(CharacterController, Collider)
void CharacterController::bind(Binder<CharacterController>& b) {
    b.field("radius", &CharacterController::radius).unit("m");
    b.field("height", &CharacterController::height).unit("m, end to end");
    b.field("stepOffset", &CharacterController::stepOffset).unit("m").range(0, INFINITY);
    b.field("slopeLimit", &CharacterController::slopeLimit).unit("degrees").range(0, 90);
    b.field("skinWidth", &CharacterController::skinWidth).unit("m").range(0, INFINITY);
    b.validate([](CharacterController& c, World&, Problems& out) {
        if (!positive(c.radius)) out.emplace_back("radius", "must be greater than zero, got " + std::to_string(c.radius));
        if (!positive(c.height)) out.emplace_back("height", "must be greater than zero, got " + std::to_string(c.height));
        if (c.isTrigger) out.emplace_back("isTrigger", "a character capsule cannot be a trigger");
    });
}

uint32_t CharacterController::move(const Vec3& motion) {
    // Returning here skips the whole move, so grounded_, flags_ and velocity_ keep the values of
    // the last one that ran.
    if (!isActiveAndEnabled() || !std::isfinite(motion.x + motion.y + motion.z)) return kCollidedNone;
    return Physics::of(world()).impl().moveCharacter(*this, motion);
}

bool CharacterController::simpleMove(const Vec3& speed) {
    const float dt = world().deltaTime();
    // grounded_ still holds the result of the previous move, so the fall speed starts again from
    // zero after a landing and grows from call to call in the air.
    if (grounded_) fallSpeed_ = 0;
    // Added even on the ground, because moveCharacter finds the floor only by sweeping down. At dt
    // 0.02 a standing character gets a fall speed of 0.1962 and moves down by about 0.0039, enough
    // for a sweep; with no motion at all it would count as not grounded.
    fallSpeed_ += 9.81f * dt;
    // speed.y is ignored, as the vertical part comes from the fall speed alone. The move refreshes
    // grounded_, so the value returned below belongs to this call.
    move(Vec3(speed.x * dt, -fallSpeed_ * dt, speed.z * dt));
    return grounded_;
}

}  // namespace nl
