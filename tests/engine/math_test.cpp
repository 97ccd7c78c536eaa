// The math conventions: +Y up, +Z forward, +X right; Euler degrees (roll, then pitch, then yaw).
#include "platform/math.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// The bound is an absolute distance, which suits the unit-sized vectors compared here. Exact
// equality would fail on the rounding that sines and cosines of 90 degrees bring.
void expectNear(const Vec3& a, const Vec3& b, const std::string& what) {
    EXPECT_LT(glm::distance(a, b), 1e-4f) << what << ": " << math::toString(a) << " vs " << math::toString(b);
}

TEST(Math, EulerAnglesTurnForwardTheWayTheLevelsExpect) {
    struct Case {
        Vec3 euler, forward, up;
    };
    // The last row pins the order: pitch takes up to (0, 0, -1), then yaw carries that to (-1, 0,
    // 0). With yaw first, forward would end at (1, 0, 0).
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},     // yaw right
        {{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}},
        {{-90, 0, 0}, {0, 1, 0}, {0, 0, -1}},   // pitch: negative looks up
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},    // roll left
        {{-90, 90, 0}, {0, 1, 0}, {-1, 0, 0}},  // pitch applies before yaw
    };
    for (const Case& c : cases) {
        const Quat q = math::euler(c.euler);
        const std::string what = math::toString(c.euler);
        expectNear(q * math::forward(), c.forward, what + " forward");
        // Forward alone cannot show a roll: {0, 0, 90} leaves it at (0, 0, 1) and moves only up.
        expectNear(q * math::up(), c.up, what + " up");
        // eulerAngles gives back a rotation equal to it
        const Quat back = math::euler(math::eulerAngles(q));
        // Rotations are compared, not angles: at a pitch of -90, yaw and roll turn about the same
        // axis, so several triples give one rotation.
        EXPECT_LT(math::angle(q, back), 0.01f) << what;
    }
}

TEST(Math, Helpers) {
    expectNear(math::lookRotation({1, 0, 0}) * math::forward(), {1, 0, 0}, "lookRotation");
    expectNear(math::lookRotation({0, 0, -2}) * math::up(), {0, 1, 0}, "lookRotation keeps up");
    // A zero vector has no direction, so the result is the identity; Quat takes w first.
    EXPECT_EQ(math::lookRotation({0, 0, 0}), Quat(1, 0, 0, 0));
    const Quat a = math::euler({0, 0, 0}), b = math::euler({0, 90, 0});
    EXPECT_LT(math::angle(math::slerp(a, b, 2.0f), b), 0.01f) << "slerp clamps the factor";
    EXPECT_LT(math::angle(math::slerp(a, b, -1.0f), a), 0.01f);
    EXPECT_NEAR(math::angle(math::slerp(a, b, 0.5f), a), 45.0f, 0.01f);

    struct Case {
        float got, want;
        const char* what;
    };
    // pingPong(3, 2) has risen to 2 and come back by 1.
    const Case cases[] = {
        {math::pingPong(0.5f, 2), 0.5f, "pingPong rising"},
        {math::pingPong(3, 2), 1, "pingPong falling"},
        {math::pingPong(4, 2), 0, "pingPong back at 0"},
        {math::linearToGamma(0.0f), 0, "gamma 0"},
        {math::linearToGamma(1.0f), 1, "gamma 1"},
        {math::linearToGamma(0.5f), 0.7354f, "gamma 0.5"},
        {math::linearToGamma(0.002f), 0.02584f, "gamma linear toe"},
        {math::lerp(2, 4, 0.5f), 3, "lerp"},
        {math::lerp(2, 4, 3), 4, "lerp clamped above"},
        {math::lerp(2, 4, -1), 2, "lerp clamped below"},
        {math::moveTowards(0, 10, 3), 3, "moveTowards"},
        {math::moveTowards(9, 10, 3), 10, "moveTowards never past"},
        {math::angleBetween({1, 0, 0}, {0, 0, 1}), 90, "angle"},
        {math::angleBetween({1, 0, 0}, {-2, 0, 0}), 180, "angle opposite"},
        {math::angleBetween({0, 0, 0}, {1, 0, 0}), 0, "angle of zero"},
        {math::deltaAngle(350, 10), 20, "deltaAngle wraps"},
    };
    // The tolerance still tells the gamma toe from the power curve: 0.002 gives 12.92 * 0.002 =
    // 0.02584 on the line, but about 0.0242 on the curve.
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-3f) << c.what;
    expectNear(math::moveTowards(Vec3(0), Vec3(0, 0, 10), 4), {0, 0, 4}, "moveTowards vector");
}

}  // namespace
}  // namespace nl::test
