// carReset: the heading table, the nearest reset point and the upright pose; the car found 5 s in.
#include "platform/physics.h"
#include "player/car_reset.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// Checks the car reset in three stages: the yaw-to-heading table alone, a reset that succeeds
// among three points, and resets that fail. The scene tests share one builder, with or without
// points, and run the world past 5 s because the component has no car before then. A failed reset
// shows as a false result from the guarded call or as a logged line.
TEST(CarReset, HeadingTableBandsIncludeTheirUpperBound) {
    // Bands are 45 degrees wide and closed at the top: 45 still gives 22, while 45.01 gives 60.
    const std::pair<float, float> cases[] = {
        {0, 22},    {45, 22},   {45.01f, 60}, {90, 60},   {90.5f, 110}, {135, 110}, {170, 165},
        {180, 165}, {200, 200}, {225, 200},   {260, 250}, {270, 250},   {300, 290}, {315, 290},
        {316, 330}, {359.9f, 330}, {360, 330}};
    for (auto [yaw, heading] : cases) EXPECT_EQ(carReset::headingFor(yaw), heading) << "yaw " << yaw;
}

// Two reset points at the same distance from the car at the origin, and one farther.
std::string resetScene(bool withPoints) {
    std::string points = withPoints ? R"([{"name": "A", "position": [5, 0, 0]}, {"name": "B", "position": [-5, 0, 0]},
                                          {"name": "C", "position": [0, 0, 9]}])"
                                    : "[]";
    // The car starts with pitch 20 and roll 35, so the upright check has something to remove.
    return R"({"objects": [
      {"name": "Car", "tag": "Player", "rotation": [20, 100, 35]},
      {"name": "Points", "children": )" + points + R"(},
      {"name": "Reset", "components": [{"type": "carReset", "lights": "Points"}]}
    ]})";
}

TEST(CarReset, NearestEarlierPointUprightAtTheTableHeading) {
    TestWorld w;
    w.load(resetScene(true));
    auto& r = w.get<carReset>("Reset");
    w.step();
    ASSERT_EQ(r.lightsArray.size(), 3u);
    EXPECT_FALSE(w->guarded(&r, "ResetCar", [&] { r.ResetCar(); })) << "before 5 s there is no car yet";
    w.run(5.1);
    ASSERT_EQ(r.car.get(), &w.obj("Car"));
    // Read before the reset, which overwrites the rotation; a yaw of 100 lies in the band up to
    // 135 and gives 110.
    const float yaw = w.obj("Car").transform().eulerAngles().y;
    ASSERT_TRUE(w->guarded(&r, "ResetCar", [&] { r.ResetCar(); })) << w.logText();
    EXPECT_EQ(r.closestTransform.get(), &w.obj("Points/A")) << "equal distances keep the earlier point";
    EXPECT_EQ(r.y, carReset::headingFor(yaw));
    const Transform& car = w.obj("Car").transform();
    EXPECT_LT(glm::distance(car.position(), Vec3(5, 0, 0)), 1e-4f);
    EXPECT_LT(math::angle(car.rotation(), math::euler(0, r.y, 0)), 1e-3f) << "no roll or pitch left";
}

TEST(CarReset, ResetsThatCannotRunEndAtTheirStepWithAFaultLine) {
    TestWorld w;
    w.load(resetScene(false));
    w.step();
    w.obj("Reset");
    w->inputSource = [](World& world) { world.input().pressKey("F"); };
    w.step();  // the F key before 5 s: no car
    EXPECT_EQ(w.countLogged("fault: carReset.Update"), 1) << w.logText();
    // Without this the F press would repeat on the steps of the long run below.
    w->inputSource = nullptr;
    w.run(5.1);
    const Vec3 before = w.obj("Car").transform().position();
    // Drops the first failure's lines so that the count below covers only the second.
    w.clearLog();
    w->inputSource = [](World& world) { world.input().pressKey("F"); };
    w.step();  // no reset points: nothing chosen, the move fails
    EXPECT_EQ(w.countLogged("closestTransform"), 1) << w.logText();
    EXPECT_EQ(w.obj("Car").transform().position(), before);
}

}  // namespace
}  // namespace nl::test

namespace nl::test {
namespace {

TEST(CarReset, APlayerOnFootAtFiveSecondsStillHasTheCarReset) {
    // The repaired car's set comes in late and the player gets in after its 5 s: the walker
    // carried the tag then, yet F puts the car back, not him.
    TestWorld w;
    w.load(R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
      {"name": "Walker", "tag": "Player", "position": [0, 1, 0], "components": [{"type": "CharacterController"}]},
      {"name": "CarSet", "active": false, "children": [
        {"name": "CarCam", "components": [{"type": "Camera", "depth": 1}]},
        {"name": "Car", "position": [3, 1, 0], "rotation": [0, 100, 0], "components": [
          {"type": "BoxCollider", "size": [1.8, 0.8, 4], "center": [0, 0.2, 0]},
          {"type": "Rigidbody", "mass": 900}, {"type": "Vehicle"},
          {"type": "CarController", "carCamera": "CarSet/CarCam", "player": "Walker"}]},
        {"name": "Points", "children": [{"name": "P0", "position": [30, 1, 0]}]},
        {"name": "Reset", "components": [{"type": "carReset", "lights": "CarSet/Points"}]}]}
    ]})");
    w.run(1.0);
    w.obj("CarSet").setActive(true);
    w.run(5.5);
    auto& r = w.get<carReset>("CarSet/Reset");
    ASSERT_EQ(r.car.get(), &w.obj("Walker"));
    const Vec3 walker = w.obj("Walker").transform().position();
    w->inputSource = [](World& world) { world.input().pressKey("F"); };
    w.step();
    w->inputSource = nullptr;
    EXPECT_FALSE(w.logged("fault:")) << w.logText();
    EXPECT_LT(glm::distance(w.obj("CarSet/Car").transform().position(), Vec3(30, 1, 0)), 0.5f);
    EXPECT_LT(glm::distance(w.obj("Walker").transform().position(), walker), 0.5f);
    EXPECT_EQ(r.car.get(), &w.obj("CarSet/Car"));
    EXPECT_EQ(r.y, 110);

    // driven off the edge of the world: back on the road by itself, still
    w.obj("CarSet/Car").transform().setPosition(Vec3(150, -20, 0));
    w.step(2);
    EXPECT_TRUE(w.logged("car reset: CarSet/Car fell off the world, back on the road"));
    EXPECT_LT(glm::distance(w.obj("CarSet/Car").transform().position(), Vec3(30, 1, 0)), 0.5f);
    EXPECT_LT(glm::length(w.get<Rigidbody>("CarSet/Car").velocity()), 0.5f);
}

}  // namespace
}  // namespace nl::test
