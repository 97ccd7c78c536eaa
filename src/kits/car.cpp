// The kit's driving component: getting in and out of a car and driving it with the move axes.
#include "platform/vehicle.h"

#include <algorithm>
#include <cmath>

namespace nl {

NL_REGISTER(CarController, Behaviour)

void CarController::bind(Binder<CarController>& b) {
    using C = CarController;
    b.field("player", &C::player);
    b.field("carCamera", &C::carCamera).require();
    b.field("enterButton", &C::enterButton);
    b.field("enterKey", &C::enterKey).unit("key name, as Input::getKey has it");
    b.field("enterDistance", &C::enterDistance).unit("m").range(0, 1000);
    b.field("exitOffset", &C::exitOffset).unit("m, car's local axes");
    b.field("cameraOffset", &C::cameraOffset).unit("m, car's local axes");
    b.field("cameraFollowRate", &C::cameraFollowRate).unit("per second").range(0, 1000);
    b.field("startDriving", &C::startDriving);
    b.field("driving", &C::driving).runtime();
    b.method("EnterOrLeave", &C::EnterOrLeave);
    b.method("Enter", &C::Enter);
    b.method("Leave", &C::Leave);
}

void CarController::Start() {
    if (!player) player = world().findWithTag("Player");
    carTag_ = object().tag;
    if (carCamera) carCamera->setActive(false);
    // A parked car keeps its brakes on.
    if (auto* v = getComponent<Vehicle>()) v->setControls(0, 0, 1);
    if (startDriving) Enter();
}

bool CarController::playerNear() const {
    const SceneObject* p = player.get();
    if (!p || !p->activeInHierarchy()) return false;
    return glm::distance(p->transform().position(), transform().position()) <= enterDistance;
}

void CarController::Enter() {
    if (driving) return;
    SceneObject& p = *player;  // no player: nothing to swap, the call ends here
    playerTag_ = p.tag;
    // Whoever looks for the player by its tag finds the car while it is driven.
    p.tag = "Untagged";
    p.setActive(false);
    object().tag = "Player";
    driving = true;
    if (carCamera) {
        carCamera->transform().setPosition(transform().transformPoint(cameraOffset));
        carCamera->transform().lookAt(transform().position() + Vec3(0, 1, 0));
        carCamera->setActive(true);
    }
    world().log("car: entered " + object().path());
}

void CarController::Leave() {
    if (!driving) return;
    driving = false;
    object().tag = carTag_;
    if (auto* v = getComponent<Vehicle>()) v->setControls(0, 0, 1);
    if (carCamera) carCamera->setActive(false);
    if (SceneObject* p = player.get()) {
        Vec3 at = transform().transformPoint(exitOffset);
        p->transform().setPosition(at);
        // Out upright, facing the way the car faces.
        Vec3 f = transform().forward();
        f.y = 0;
        if (glm::length(f) > 1e-4f) p->transform().setRotation(math::lookRotation(glm::normalize(f)));
        p->tag = playerTag_.empty() ? "Player" : playerTag_;
        p->setActive(true);
    }
    world().log("car: left " + object().path());
}

void CarController::EnterOrLeave() {
    if (driving) Leave();
    else if (playerNear()) Enter();
}

void CarController::Update() {
    const Input& in = world().input();
    if (!enterKey.empty() && in.getKeyDown(enterKey)) EnterOrLeave();
    if (SceneObject* b = enterButton.get()) {
        const bool show = driving || playerNear();
        if (b->activeSelf() != show) b->setActive(show);
    }
    if (!driving) return;
    auto& v = require<Vehicle>();
    const Vec2 m = in.moveAxis();
    const float speed = v.forwardSpeed();
    // Pulling back while rolling forward (or pushing on while rolling back) brakes first;
    // the car drives the other way once it has nearly stopped.
    float throttle = m.y, brake = 0;
    if ((m.y < -0.05f && speed > 0.5f) || (m.y > 0.05f && speed < -0.5f)) {
        throttle = 0;
        brake = std::abs(m.y);
    }
    if (in.getButton("Brake") || in.getKey("Space")) {
        throttle = 0;
        brake = 1;
    }
    v.setControls(throttle, m.x, brake);
}

void CarController::FixedUpdate() {
    auto* v = getComponent<Vehicle>();
    if (!v) return;
    auto safe = fallGuard_.update(world().time(), transform().position(), v->wheelsOnGround() >= 3);
    if (!safe) return;
    // Upright, facing the way it went, still.
    Vec3 f = transform().forward();
    f.y = 0;
    transform().setPosition(*safe + Vec3(0, 0.3f, 0));
    transform().setRotation(glm::length(f) > 1e-4f ? math::lookRotation(glm::normalize(f)) : Quat{1, 0, 0, 0});
    if (auto* body = getComponent<Rigidbody>()) {
        body->setVelocity(Vec3{0});
        body->setAngularVelocity(Vec3{0});
    }
    world().log("car: fell off the world, back on safe ground " + object().path());
}

void CarController::LateUpdate() {
    if (!driving || !carCamera) return;
    Transform& cam = carCamera->transform();
    // Behind the car, level: the camera does not roll or pitch with the body.
    Vec3 f = transform().forward();
    f.y = 0;
    f = glm::length(f) > 1e-4f ? glm::normalize(f) : Vec3(0, 0, 1);
    const Quat heading = math::lookRotation(f);
    const Vec3 want = transform().position() + heading * cameraOffset;
    const float k = std::min(1.0f, cameraFollowRate * world().deltaTime());
    cam.setPosition(cam.position() + (want - cam.position()) * k);
    cam.lookAt(transform().position() + Vec3(0, 1, 0));
}

}  // namespace nl
