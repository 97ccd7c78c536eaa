// The look-at behaviour's three modes and the floor number's draw.
#include "levelflow/random_number_generator.h"
#include "player/look_at_target.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <array>

using namespace nl;

namespace {

// A head at the origin, a camera above and ahead of it at +Z, 3 up.
std::string headScene(const std::string& lookFields) {
    // The extra fields are spliced in directly after the type's closing quote, so `lookFields`
    // must be empty or begin with a comma, as in `, "invert": true`; anything else breaks the
    // JSON.
    return R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "position": [0, 3, 4]},
      {"name": "Head", "rotation": [0, 90, 20],
       "components": [{"type": "lookAtTarget")" + lookFields + R"(}]}
    ]})";
}

// Only the forward axis is compared, so a head that faces the right way but is still rolled gives
// 0 here. Roll needs its own check on the up axis.
float angleTo(const Quat& q, const Vec3& dir) { return math::angleBetween(q * math::forward(), dir); }

}  // namespace

TEST(LookAtTarget, SmoothDefaultTurnsToTheMainCameraAndSettlesUpright) {
    test::TestWorld w;
    w.load(headScene(""));
    auto& look = w.get<lookAtTarget>("Head");
    w.step(1);
    EXPECT_EQ(look.Target.get(), &w.obj("Cam"));  // found by tag
    // The expected pose is worked out separately from the behaviour: the authored rotation, and a
    // look direction with the camera's height of 3 dropped, (0, 3, 4) becoming (0, 0, 4). The two
    // lie about 92 degrees apart, so a tenth of the way is about 9 degrees, well clear of the
    // half-degree tolerance.
    const Quat start = math::euler(0, 90, 20);
    const Quat level = math::lookRotation({0, 0, 4});
    // one frame moves by 6 per second of the way
    const Quat expect = math::slerp(start, level, 6.0f / 60.0f);
    EXPECT_LT(math::angle(w.obj("Head").transform().rotation(), expect), 0.5f);
    // At a tenth of the remaining way per frame, 180 frames leave 0.9^180 of the turn, far below
    // the tolerances that follow.
    w.run(3.0);
    const Quat settled = w.obj("Head").transform().rotation();
    EXPECT_LT(angleTo(settled, {0, 0, 1}), 0.5f);        // faces it horizontally, not up at it
    EXPECT_LT(math::angleBetween(settled * math::up(), math::up()), 0.5f);  // roll and tilt gone
}

TEST(LookAtTarget, SnappingModesTiltAtOrAwayFromTheTargetInOneFrame) {
    struct Case {
        bool invert;
        Vec3 dir;
    };
    // With smoothing off the height counts: (0, 3, 4) is a pitch of about 37 degrees up, and
    // inverting negates the whole direction, not just the yaw. The single step and the 0.1 degree
    // limit rule out a gradual turn.
    for (const Case& c : std::array<Case, 2>{{{false, {0, 3, 4}}, {true, {0, -3, -4}}}}) {
        test::TestWorld w;
        w.load(headScene(std::string(R"(, "smooth": false, "invert": )") + (c.invert ? "true" : "false")));
        w.step(1);
        EXPECT_LT(angleTo(w.obj("Head").transform().rotation(), c.dir), 0.1f) << "invert=" << c.invert;
    }
}

TEST(LookAtTarget, SmoothModeIgnoresInvertAndARemovedTargetLeavesItStill) {
    test::TestWorld w;
    // `smooth` is left out so that its default applies; an honoured invert would leave the head
    // facing -Z, 180 degrees off.
    w.load(headScene(R"(, "invert": true)"));
    w.run(3.0);
    EXPECT_LT(angleTo(w.obj("Head").transform().rotation(), {0, 0, 1}), 0.5f);
    w->destroy(w.obj("Cam"));
    w.step(1);
    // The pose is changed only after a frame has run without the camera. It lies 45 degrees from
    // the settled one, so a single further smoothing step would move it by about 4.5 degrees and
    // fail the 0.01 limit.
    w.obj("Head").transform().setRotation(math::euler(0, 45, 0));
    w.step(5);
    EXPECT_LT(math::angle(w.obj("Head").transform().rotation(), math::euler(0, 45, 0)), 0.01f);
}

TEST(RandomNumberGenerator, FloorNumberIsOneToEightWithEightOneTimeInNine) {
    // 6300 is 63 times 100, which makes both expected counts whole numbers. The seeds are fixed,
    // so the sample is the same on each run.
    const int runs = 6300;
    std::array<int, 10> count{};
    for (int seed = 0; seed < runs; ++seed) {
        test::TestWorld w(static_cast<uint64_t>(seed));
        w.load(R"({"objects": [{"name": "Floors", "components": [{"type": "RandomNumberGenerator"}]}]})");
        w.step(1);
        const int n = w.get<RandomNumberGenerator>("Floors").RandomNumber;
        // These must be ASSERTs: they leave the test before an out-of-range number is used as an
        // index into `count`.
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 8);
        ++count[static_cast<size_t>(n)];
        if (seed == 0) {
            EXPECT_TRUE(w.logged("Floor Random Number Generated is " + std::to_string(n)));
        }
    }
    // 8 comes 7/63 of the time (700 of 6300), each of 1..7 8/63 (800); allow sampling noise
    EXPECT_NEAR(count[8], 700, 90);
    // The standard deviation is about 26 for these counts and about 25 for the eights, so both
    // tolerances are over three and a half deviations wide, yet narrow enough to tell 700 from an
    // even share of 787 on average.
    for (int n = 1; n <= 7; ++n) EXPECT_NEAR(count[static_cast<size_t>(n)], 800, 100) << n;
}
