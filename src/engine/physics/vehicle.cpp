// The car's wheels: Vehicle's binding and a btRaycastVehicle on the car's body.
#include "engine/physics/physics_impl.h"

#include <algorithm>
#include <cmath>

namespace nl {

using detail::BodyProxy;
using detail::ColliderProxy;

namespace {

using detail::implOf;
using detail::Problems;

/// The wheels' casts: the nearest solid, non-trigger collider that is not the car itself.
class WheelCaster : public btVehicleRaycaster {
public:
    WheelCaster(btDynamicsWorld& w, const btCollisionObject* self) : world_(w), self_(self) {}
    // Returning null means the wheel is in the air, and result is then left unwritten. On a hit,
    // m_distFraction runs from 0 at from to 1 at to, so 0.25 is a quarter of the way along the
    // cast.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct CB : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            CB(const btVector3& a, const btVector3& b, const btCollisionObject* s)
                : ClosestRayResultCallback(a, b), self(s) {}
            // Skips the car's own body, which the casts could otherwise hit, and objects without
            // contact response, such as triggers. What passes still goes through the base class's
            // collision group and mask test.
            bool needsCollision(btBroadphaseProxy* p) const override {
                auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
                if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
                return ClosestRayResultCallback::needsCollision(p);
            }
        } cb(from, to, self_);
        world_.rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        // The vehicle pushes against bodies; a static collider's own object stands for a fixed one.
        return const_cast<btRigidBody*>(body ? body : &btTypedConstraint::getFixedBody());
    }

private:
    // Both are borrowed, so the caster must not be used after the world or the car's body is gone.
    btDynamicsWorld& world_;
    const btCollisionObject* self_;
};

}  // namespace

// ---------------------------------------------------------------- the component

NL_REGISTER(Vehicle, Component)

void Vehicle::bind(Binder<Vehicle>& b) {
    b.field("wheelOffset", &Vehicle::wheelOffset).unit("m, local: half track, hang height, half wheelbase");
    b.field("wheelRadius", &Vehicle::wheelRadius).unit("m").range(0.01f, 3);
    b.field("suspensionRestLength", &Vehicle::suspensionRestLength).unit("m").range(0.01f, 3);
    b.field("suspensionStiffness", &Vehicle::suspensionStiffness).range(0, 1000);
    b.field("suspensionDamping", &Vehicle::suspensionDamping).range(0, 100);
    b.field("suspensionCompression", &Vehicle::suspensionCompression).range(0, 100);
    b.field("frictionSlip", &Vehicle::frictionSlip).range(0, 1000);
    b.field("rollInfluence", &Vehicle::rollInfluence).range(0, 1);
    b.field("maxEngineForce", &Vehicle::maxEngineForce).unit("N").range(0, 1e6f);
    b.field("maxBrakeForce", &Vehicle::maxBrakeForce).range(0, 1e6f);
    b.field("maxSteerAngle", &Vehicle::maxSteerAngle).unit("degrees").range(0, 80);
    // Only reports the problem. syncVehicles copes with a missing Rigidbody by itself, leaving the
    // vehicle without a simulation.
    b.validate([](Vehicle& v, World&, Problems& out) {
        if (!v.getComponent<Rigidbody>()) out.emplace_back("", "a Vehicle needs a Rigidbody on its object");
    });
}

// Only stores the inputs. syncVehicles turns them into forces on each pass, so they stay in effect
// until the next call.
void Vehicle::setControls(float throttle, float steer, float brake) {
    // NaN would pass through std::clamp unchanged and reach the solver. Any non-finite input
    // becomes 0, so an infinite throttle means no throttle, not full throttle.
    auto fin = [](float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; };
    throttle_ = fin(throttle, -1, 1);
    steer_ = fin(steer, -1, 1);
    brake_ = fin(brake, 0, 1);
}

// Signed speed along the car's nose: negative in reverse, with sideways sliding left out. A
// velocity of (3, 0, 4) with forward (0, 0, 1) gives 4.
float Vehicle::forwardSpeed() const {
    const Rigidbody* rb = getComponent<Rigidbody>();
    if (!rb) return 0;
    return glm::dot(rb->velocity(), transform().forward());
}

void Vehicle::OnEnable() { Physics::of(world()).impl().addVehicle(*this); }
void Vehicle::OnDisable() {
    if (auto* impl = implOf(*this)) impl->removeVehicle(*this);
}
// After an OnDisable the record is already gone, and removeVehicle then finds nothing to do.
void Vehicle::OnDestroy() {
    if (auto* impl = implOf(*this)) impl->removeVehicle(*this);
}

// ---------------------------------------------------------------- the simulation

VehicleRec* Physics::Impl::vehicleOf(const Vehicle& v) const {
    for (auto& r : vehicles)
        if (r->vehicle == &v) return r.get();
    return nullptr;
}

void Physics::Impl::addVehicle(Vehicle& v) {
    // One record per component: a second add keeps the existing one, so the car is never simulated
    // twice.
    if (vehicleOf(v)) return;
    auto r = std::make_unique<VehicleRec>();
    r->vehicle = &v;
    vehicles.push_back(std::move(r));  // built at the next step, once the body is in the world
}

void Physics::Impl::removeVehicle(Vehicle& v) {
    for (auto it = vehicles.begin(); it != vehicles.end(); ++it)
        if ((*it)->vehicle == &v) {
            // The world keeps a bare pointer to the action, so it must be taken out before erase
            // destroys the sim. A record that was never built has no sim to take out.
            if ((*it)->sim) dyn->removeAction((*it)->sim.get());
            vehicles.erase(it);
            return;
        }
}

void Physics::Impl::dropVehicles() {
    for (auto& r : vehicles)
        if (r->sim) dyn->removeAction(r->sim.get());
    vehicles.clear();
}

// Brings each record in line with its Rigidbody, building or tearing down the simulation as
// needed, then passes on the controls and reads back wheel contact.
void Physics::Impl::syncVehicles() {
    for (auto& rp : vehicles) {
        VehicleRec& r = *rp;
        Vehicle& v = *r.vehicle;
        Rigidbody* rb = v.getComponent<Rigidbody>();
        BodyProxy* bp = rb ? rb->proxy_ : nullptr;
        // Null when there is no Rigidbody, no proxy, a body outside the world or a kinematic one.
        // The vehicle then has no sim, but its record stays and is built once a usable body
        // appears.
        btRigidBody* chassis = bp && bp->inWorld && !rb->isKinematic ? bp->body.get() : nullptr;
        // Rebuilds only when the body changes. Suspension, friction, roll and wheel geometry are
        // read here, so later edits to them wait for a rebuild, while the engine, brake and
        // steering limits are read on every pass.
        if (chassis != r.chassis) {
            // The order matters: the action leaves the world first, then the sim goes, then the
            // raycaster the sim points to.
            if (r.sim) dyn->removeAction(r.sim.get());
            r.sim.reset();
            r.raycaster.reset();
            r.chassis = chassis;
            if (chassis) {
                r.raycaster = std::make_unique<WheelCaster>(*dyn, chassis);
                btRaycastVehicle::btVehicleTuning tuning;
                tuning.m_suspensionStiffness = v.suspensionStiffness;
                tuning.m_suspensionDamping = v.suspensionDamping;
                tuning.m_suspensionCompression = v.suspensionCompression;
                tuning.m_frictionSlip = v.frictionSlip;
                r.sim = std::make_unique<btRaycastVehicle>(tuning, chassis, r.raycaster.get());
                r.sim->setCoordinateSystem(0, 1, 2);  // right x, up y, forward z
                chassis->setActivationState(DISABLE_DEACTIVATION);  // a parked car still answers its controls
                const Vec3 o = v.wheelOffset;
                // Front left, front right, rear left, rear right. An offset of (0.8, -0.2, 1.3)
                // puts wheel 0 at (-0.8, -0.2, 1.3). The i < 2 tests below rely on the front pair
                // coming first.
                const Vec3 at[4] = {{-o.x, o.y, o.z}, {o.x, o.y, o.z}, {-o.x, o.y, -o.z}, {o.x, o.y, -o.z}};
                for (int i = 0; i < 4; ++i) {
                    btWheelInfo& w = r.sim->addWheel(toBt(at[i]), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                     v.suspensionRestLength, v.wheelRadius, tuning, i < 2);
                    w.m_rollInfluence = v.rollInfluence;
                }
                dyn->addAction(r.sim.get());
            }
        }
        if (!r.sim) {
            v.grounded_ = 0;
            continue;
        }
        // Degrees to radians: steer 0.5 with a 40 degree limit is 20 degrees, about 0.349.
        const float steer = v.steer_ * v.maxSteerAngle * math::kPi / 180.0f;  // positive turns right (+x)
        // Split over the two rear wheels: full throttle at 3000 N gives 1500 N each. The brake
        // value is not split, and each of the four wheels gets it whole.
        const float engine = v.throttle_ * v.maxEngineForce * 0.5f;
        const float brake = v.brake_ * v.maxBrakeForce;
        // The front wheels steer and the rear wheels drive. Zeros are written too, because the sim
        // keeps its last values and a released throttle would otherwise go on pushing.
        for (int i = 0; i < 4; ++i) {
            r.sim->setSteeringValue(i < 2 ? steer : 0.0f, i);
            r.sim->applyEngineForce(i < 2 ? 0.0f : engine, i);
            r.sim->setBrake(brake, i);
        }
        // The contact flags come from the sim's latest wheel casts, so a vehicle built in this
        // pass still counts 0.
        int grounded = 0;
        for (int i = 0; i < r.sim->getNumWheels(); ++i)
            if (r.sim->getWheelInfo(i).m_raycastInfo.m_isInContact) ++grounded;
        v.grounded_ = grounded;
    }
}

}  // namespace nl
