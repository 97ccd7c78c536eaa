#pragma once
// Cars: the engine's wheeled body and the horror kit's driving component.
//
//   "Car" (a Rigidbody of about a tonne, a BoxCollider for the chassis)
//     Vehicle         four wheels cast down from the chassis (a raycast vehicle): suspension,
//                     grip, engine force on the rear wheels, brakes on all four, steering on
//                     the front two. Driven through setControls(); holds still when nobody does.
//     CarController   the kit's side: enter and leave (a key, or the "EnterOrLeave" call of an
//                     on-screen button) when the player stands near; while driven the player's
//                     object is off, the "Player" tag sits on the car, the move axes drive it
//                     and the car camera follows it.
//
// Ownership and cost: the physics world owns the wheel simulation (src/engine/physics/
// vehicle.cpp); it is built on the car's body when both are in the world and rebuilt when the
// body is. Each wheel casts one ray a physics step.
#include "platform/physics.h"
#include "platform/player.h"

#include <string>

namespace nl {

class Vehicle : public Component {
    NL_BINDING(Vehicle)
public:
    /// Wheel placement, in the car's local axes: x half the track, y the height at which the
    /// suspension hangs, z half the wheelbase (front wheels at +z).
    Vec3 wheelOffset{0.8f, -0.2f, 1.3f};
    float wheelRadius = 0.35f;           ///< m (0, 3]
    float suspensionRestLength = 0.35f;  ///< m (0, 3]
    float suspensionStiffness = 30;      ///< per second squared, per unit of mass
    float suspensionDamping = 4.4f;
    float suspensionCompression = 2.3f;
    float frictionSlip = 2.0f;           ///< tyre grip; higher holds the road harder
    float rollInfluence = 0.1f;          ///< 0..1: how much cornering forces roll the car
    float maxEngineForce = 4000;         ///< N at full throttle, shared by the rear wheels
    float maxBrakeForce = 120;           ///< brake impulse scale at full brake, per wheel
    float maxSteerAngle = 30;            ///< degrees at full lock

    /// throttle -1..1 (negative drives backwards), steer -1..1 (positive turns right),
    /// brake 0..1. Kept until changed.
    void setControls(float throttle, float steer, float brake);
    float throttle() const { return throttle_; }
    float steer() const { return steer_; }
    float brake() const { return brake_; }
    /// m/s along the car's forward axis (negative backwards); 0 before the first step.
    float forwardSpeed() const;
    /// Wheels touching the ground in the last step (0..4).
    int wheelsOnGround() const { return grounded_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Physics;
    float throttle_ = 0, steer_ = 0, brake_ = 0;
    int grounded_ = 0;
};

class CarController : public Behaviour {
    NL_BINDING(CarController)
public:
    Ref<SceneObject> player;        ///< the walking player; empty: the object tagged "Player" at Start
    Ref<SceneObject> carCamera;     ///< switched on while the car is driven; follows the car
    Ref<SceneObject> enterButton;   ///< on-screen button, shown while the player may enter or is driving
    std::string enterKey = "G";     ///< key that enters and leaves
    float enterDistance = 4.0f;     ///< m from the car's centre within which the player may enter
    Vec3 exitOffset{-2.0f, 0.2f, 0.0f};   ///< where the player is put on leaving, car's local axes
    Vec3 cameraOffset{0.0f, 2.5f, -6.0f}; ///< the camera's place behind the car, car's local axes
    float cameraFollowRate = 6.0f;  ///< per second
    bool startDriving = false;      ///< the level starts with the player at the wheel
    bool driving = false;           ///< runtime

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    /// Every physics step: a car that has fallen off the world is put back upright, still, on
    /// its last safe ground.
    void FixedUpdate() override;
    /// Enters when the player is near, leaves when driving (the on-screen button's call).
    void EnterOrLeave();
    void Enter();
    void Leave();
    /// Whether the player stands close enough to enter.
    bool playerNear() const;

private:
    std::string carTag_, playerTag_;
    FallGuard fallGuard_;  // off the world: back upright on its last safe ground
};

}  // namespace nl
