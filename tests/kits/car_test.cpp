// The kit's car: a raycast vehicle that drives under engine force, stops under the brake and
// turns with the steering; getting in and out moves the "Player" tag.
#include "platform/vehicle.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// Runs cars and a walking player through simulated time and judges them by position, heading,
// speed and tags. This scene, with its ground surface at y = 0, serves the driving and boarding
// tests; the fall test has a small island of its own. Driving tests set the Vehicle's controls
// directly, whereas the boarding test goes through key and axis input and so exercises the
// CarController too. Tests let the car settle before measuring it. Any carExtra text lands inside
// the CarController's JSON object and must begin with a comma.
std::string carScene(const std::string& carExtra = "") {
    return R"({"objects": [
      {"name": "Road", "tag": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
      {"name": "Player", "tag": "Player", "position": [3, 1, 0], "components": [{"type": "CharacterController"}]},
      {"name": "CarCam", "components": [{"type": "Camera", "depth": 1}]},
      {"name": "Car", "position": [0, 1, 0], "components": [
        {"type": "BoxCollider", "size": [1.8, 0.8, 4], "center": [0, 0.2, 0]},
        {"type": "Rigidbody", "mass": 900},
        {"type": "Vehicle"},
        {"type": "CarController", "carCamera": "CarCam")" + carExtra + R"(}]}
    ]})";
}

TEST(Vehicle, DrivesForwardUnderEngineForceAndStopsUnderBrake) {
    TestWorld w;
    w.load(carScene());
    w.run(1.5);  // settles on its springs
    auto& v = w.get<Vehicle>("Car");
    EXPECT_EQ(v.wheelsOnGround(), 4);
    const Vec3 start = w.obj("Car").transform().position();
    // The box is centred 0.2 above the origin and is 0.8 high, so its underside is at 0.2 - 0.4 =
    // -0.2. A car lying on it would have y = 0.2, below this limit.
    EXPECT_GT(start.y, 0.3f) << "it stands on its wheels, not on its belly";
    // The arguments are throttle, steering and brake. They hold until set again, so one call
    // covers the whole run.
    v.setControls(1, 0, 0);
    w.run(3.0);
    const Vec3 moved = w.obj("Car").transform().position();
    EXPECT_GT(moved.z - start.z, 5.0f);
    EXPECT_LT(std::abs(moved.x - start.x), 0.5f);
    EXPECT_GT(v.forwardSpeed(), 3.0f);
    v.setControls(0, 0, 1);
    w.run(3.0);
    // The absolute value also catches a car that rolls backwards after braking.
    EXPECT_LT(std::abs(v.forwardSpeed()), 0.2f);
    const Vec3 stopped = w.obj("Car").transform().position();
    w.run(1.0);
    // With the brake still on, another second must not let the car creep, which a low speed at one
    // instant would not prove.
    EXPECT_LT(glm::distance(stopped, w.obj("Car").transform().position()), 0.05f);
}

TEST(Vehicle, SteeringRightTurnsTheCarRight) {
    TestWorld w;
    w.load(carScene());
    w.run(1.0);
    auto& v = w.get<Vehicle>("Car");
    v.setControls(0.6f, 1, 0);
    w.run(2.5);
    const Vec3 f = w.obj("Car").transform().forward();
    // The car starts facing +z, so x is the sine of its turn to the right: 0.2 is about 12
    // degrees. Past 180 degrees the sign would flip, so a much longer run could fail a correct
    // turn.
    EXPECT_GT(f.x, 0.2f) << "heading turned toward +x (the car's right at the start)";
}

TEST(CarController, EnteringMovesThePlayerTagToTheCarAndLeavingGivesItBack) {
    TestWorld w;
    w.load(carScene());
    w.step(2);
    auto& car = w.get<CarController>("Car");
    // The source is installed for a single step. Left in place, it would press the key again on
    // later steps, and the same key also gets the player out.
    w->inputSource = [](World& world) { world.input().pressKey("G"); };
    w.step();
    w->inputSource = nullptr;
    // Fatal, because the checks below make sense only with the player in the car.
    ASSERT_TRUE(car.driving);
    EXPECT_FALSE(w.obj("Player").activeSelf());
    // The lookup by tag now finds the car, so code that seeks the player this way follows the
    // vehicle while the player's object is inactive.
    EXPECT_EQ(w->findWithTag("Player"), &w.obj("Car"));
    EXPECT_TRUE(w.obj("CarCam").activeSelf());
    // The move axes drive it.
    w->inputSource = [](World& world) { world.input().setMove({0, 1}); };
    w.run(2.0);
    EXPECT_GT(w.get<Vehicle>("Car").forwardSpeed(), 1.0f);
    // The car was just seen moving at over 1, and no brake is applied first: getting out does not
    // wait for a standstill.
    w->inputSource = [](World& world) { world.input().pressKey("G"); };
    w.step();
    w->inputSource = nullptr;
    EXPECT_FALSE(car.driving);
    EXPECT_TRUE(w.obj("Player").activeSelf());
    EXPECT_EQ(w->findWithTag("Player"), &w.obj("Player"));
    EXPECT_EQ(w.obj("Car").tag, "Untagged");
    EXPECT_FALSE(w.obj("CarCam").activeSelf());
    // Far from the car the key does nothing.
    w.obj("Player").transform().setPosition({50, 1, 50});
    w->inputSource = [](World& world) { world.input().pressKey("G"); };
    w.step();
    EXPECT_FALSE(car.driving);
}

TEST(FallGuard, ABodyThatFallsOffTheWorldIsBroughtBackToItsLastSafeGround) {
    // a 20 m square of ground with nothing round it: the player walks off its edge, the car
    // drives off it; each comes back on the ground, the car upright and still
    TestWorld w;
    // The island reaches 10 m from its centre along x and z. No object is named "Player" here, so
    // the CarController is pointed at the walker by its player field.
    w.load(R"({"objects": [
      {"name": "Island", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
      {"name": "Walker", "tag": "Player", "position": [0, 1, 0], "components": [
        {"type": "CharacterController"}, {"type": "FirstPersonController", "walkSpeed": 4}]},
      {"name": "CarCam", "components": [{"type": "Camera", "depth": 1}]},
      {"name": "Car", "position": [-5, 1, 0], "components": [
        {"type": "BoxCollider", "size": [1.8, 0.8, 4], "center": [0, 0.2, 0]},
        {"type": "Rigidbody", "mass": 900}, {"type": "Vehicle"},
        {"type": "CarController", "carCamera": "CarCam", "player": "Walker"}]}
    ]})");
    w.run(1.5);
    w->inputSource = [](World& world) { world.input().setMove(Vec2{0, 1}); };  // on along +z
    bool fell = false, back = false;
    // At a walking speed of 4 the edge, 10 m away, is reached after about 2.5 seconds; the loop's
    // limit leaves ample time for the fall and the return.
    for (int i = 0; i < 60 * 12 && !back; ++i) {
        w.step();
        const Vec3 p = w.obj("Walker").transform().position();
        if (p.y < -10) fell = true;
        // Height alone would be true from the first step, so a return counts only after the drop
        // below -10 has been seen.
        if (fell && p.y > -0.5f && p.y < 2) back = true;
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(back) << w.logText();
    EXPECT_TRUE(w.logged("player: fell off the world, back on safe ground"));
    const Vec3 walker = w.obj("Walker").transform().position();
    EXPECT_LT(std::abs(walker.z), 10.0f) << "on the island, not at its edge's far side";
    w->inputSource = nullptr;

    auto& v = w.get<Vehicle>("Car");
    v.setControls(1, 0, 0);
    // Both flags are cleared, or the walker's result would end the car's loop before its first
    // step.
    fell = back = false;
    for (int i = 0; i < 60 * 15 && !back; ++i) {
        w.step();
        const Vec3 p = w.obj("Car").transform().position();
        if (p.y < -10) {
            fell = true;
            // Swaps throttle for brake during the fall. With the throttle held, the car could
            // drive off the edge again once it is back.
            v.setControls(0, 0, 1);
        }
        if (fell && p.y > -0.5f && p.y < 3) back = true;
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(back) << w.logText();
    // Gives the car time to drop onto its springs and come to rest before its pose is measured.
    w.run(2.0);
    const Vec3 car = w.obj("Car").transform().position();
    EXPECT_LT(std::abs(car.z), 10.0f);
    EXPECT_GT(car.y, 0.2f);
    // The y of the up vector is the cosine of the tilt, so 0.95 allows about 18 degrees.
    EXPECT_GT(w.obj("Car").transform().up().y, 0.95f) << "upright";
    EXPECT_EQ(v.wheelsOnGround(), 4);
}

}  // namespace
}  // namespace nl::test
