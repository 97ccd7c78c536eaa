#include "player/car_reset.h"

#include "platform/vehicle.h"

#include <algorithm>

namespace nl {

NL_REGISTER(carReset, Behaviour)

void carReset::bind(Binder<carReset>& b) {
    b.field("closestTransform", &carReset::closestTransform).runtime();
    b.field("car", &carReset::car).runtime();
    b.field("y", &carReset::y).unit("degrees").runtime();
    b.field("lights", &carReset::lights).require().unit("parent of the reset points");
    b.field("lightsArray", &carReset::lightsArray).runtime();
    b.method("playerInitiation", &carReset::playerInitiation);
    b.method("ResetCar", &carReset::ResetCar);
}

void carReset::Start() {
    Transform& parent = lights.need("lights").transform();
    lightsArray.clear();
    for (Transform* c : parent.children()) lightsArray.emplace_back(&c->object());
    world().invoke(*this, &carReset::playerInitiation, 5.0f);
}

void carReset::playerInitiation() { car = world().findWithTag("Player"); }

void carReset::Update() {
    if (world().input().getKeyDown("F")) ResetCar();
    // A car gone over the edge of the world is put back on the road, as F would.
    if (lightsArray.empty()) return;
    SceneObject* c = car && car->getComponent<Vehicle>() ? car.get() : drivenCar();
    if (!c || !c->activeInHierarchy()) return;
    float lowest = 1e10f;
    for (auto& p : lightsArray)
        if (p) lowest = std::min(lowest, p->transform().position().y);
    if (c->transform().position().y >= lowest - kFallDepth) return;
    car = Ref<SceneObject>(c);
    ResetCar();
    if (auto* body = c->getComponent<Rigidbody>()) {
        body->setVelocity(Vec3{0});
        body->setAngularVelocity(Vec3{0});
    }
    world().log("car reset: " + c->path() + " fell off the world, back on the road");
}

float carReset::headingFor(float yaw) {
    // Bands include their upper bound and are tested in this order.
    static const float bands[][2] = {{45, 22},   {90, 60},   {135, 110}, {180, 165},
                                     {225, 200}, {270, 250}, {315, 290}, {360, 330}};
    for (const auto& b : bands)
        if (yaw <= b[0]) return b[1];
    // Reached by a yaw above 360 or by NaN, since the last band takes 360 itself.
    return 330;
}

SceneObject* carReset::drivenCar() {
    if (SceneObject* p = world().findWithTag("Player"))
        if (p->getComponent<Vehicle>()) return p;
    // the car of this set (the reset sits beside it under the same parent), else any car
    if (Transform* parent = transform().parent())
        for (Vehicle* v : parent->object().getComponentsInChildren<Vehicle>(true)) return &v->object();
    for (Vehicle* v : world().findObjectsOfType<Vehicle>()) return &v->object();
    return nullptr;
}

void carReset::ResetCar() {
    // The car is whatever carried the "Player" tag 5 s after the first frame: when the player
    // was still on foot then (the repaired car came late), that is the walker, and a reset
    // would move him. The reset is for the car: it takes the car instead.
    if (car && !car->getComponent<Vehicle>())
        if (SceneObject* c = drivenCar()) car = Ref<SceneObject>(c);
    Transform& carT = car.need("car").transform();
    const Vec3 at = carT.position();
    float best = 1e10f;
    for (size_t i = 0; i < lightsArray.size(); ++i) {
        const float d = glm::distance(lightsArray[i].need("lightsArray").transform().position(), at);
        if (d < best) {  // strictly nearer: on equal distances the earlier point stays
            best = d;
            closestTransform = lightsArray[i];
        }
    }
    float yaw = std::fmod(carT.eulerAngles().y, 360.0f);
    if (yaw < 0) yaw += 360.0f;
    y = headingFor(yaw);
    carT.setPosition(closestTransform.need("closestTransform").transform().position());
    carT.setEulerAngles({0, y, 0});
}

}  // namespace nl
