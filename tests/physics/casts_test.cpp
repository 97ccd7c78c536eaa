// Ray and capsule casts as the game's sight checks use them.
#include "platform/physics.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl {
namespace {

// A player capsule at z = 10 and a wall between it and the eye at the origin.
constexpr const char* kSight = R"({
  "name": "Sight",
  "objects": [
    {"name": "Player", "tag": "Player", "position": [0, 0, 10],
     "components": [{"type": "CapsuleCollider", "radius": 0.4, "height": 1.8}]},
    {"name": "Wall", "position": [0, 0, 5],
     "components": [{"type": "BoxCollider", "size": [4, 3, 0.2]}]},
    {"name": "Crate", "position": [10, 0, 0], "children": [
       {"name": "Part", "position": [0, 0, 0], "components": [{"type": "BoxCollider"}]}],
     "components": [{"type": "Rigidbody", "useGravity": false}]}
  ]
})";

TEST(Casts, WallInFrontOfPlayerIsReportedNotThePlayer) {
    test::TestWorld w;
    w.load(kSight);
    Physics& ph = Physics::of(w.world());
    RaycastHit hit;
    // The soldier's sight capsule with the default offsets and radius.
    const Vec3 eye(0, 0.5f, 0);
    ASSERT_TRUE(ph.capsuleCast(eye - Vec3(-0.05f, 0, 0), eye + Vec3(-0.22f, 0, 0), 0.14f, {0, 0, 1}, hit, 10));
    EXPECT_EQ(hit.object->name, "Wall");
    EXPECT_NEAR(hit.distance, 5 - 0.1f - 0.14f, 0.02f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.9f, 0.02f);

    // With the wall gone the player is seen.
    w.obj("Wall").setActive(false);
    ASSERT_TRUE(ph.capsuleCast(eye, eye + Vec3(0, 0.2f, 0), 0.14f, {0, 0, 1}, hit, 10));
    EXPECT_TRUE(hit.object->compareTag("Player"));
    ASSERT_TRUE(ph.raycast(eye, {0, 0, 1}, hit, 15));
    EXPECT_EQ(hit.object->name, "Player");
}

TEST(Casts, LayerTwoIsIgnoredByTheDefaultMaskAndMasksSelectLayers) {
    test::TestWorld w;
    w.load(kSight);
    w.obj("Wall").setActive(false);
    Physics& ph = Physics::of(w.world());
    RaycastHit hit;
    w.obj("Player").layer = 2;
    EXPECT_FALSE(ph.capsuleCast({0, 0, 0}, {0, 0.2f, 0}, 0.14f, {0, 0, 1}, hit, 15));
    EXPECT_FALSE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 15));
    EXPECT_FALSE(hit);
    // Asked for explicitly, layer 2 is hit.
    EXPECT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 15, 1u << 2));

    // A mask that leaves out the wall's layer lets the ray through to the player.
    w.obj("Player").layer = 0;
    w.obj("Wall").setActive(true);
    w.obj("Wall").layer = 9;
    ASSERT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 15, Physics::kAllLayers & ~(1u << 9)));
    EXPECT_EQ(hit.object->name, "Player");
    ASSERT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 15, 1u << 9));
    EXPECT_EQ(hit.object->name, "Wall");
    // An empty mask sees nothing.
    EXPECT_FALSE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 15, 0));
}

TEST(Casts, MaximumDistanceIsExact) {
    struct Case {
        float faceAt;
        bool hit;
    };
    for (Case c : {Case{14.99f, true}, Case{15.01f, false}}) {
        test::TestWorld w;
        // A box whose near face lies at `faceAt` along +z.
        const std::string scene = R"({"objects": [{"name": "Target", "position": [0, 0, )" +
                                  std::to_string(c.faceAt + 0.5f) + R"(],
            "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}]})";
        w.load(scene);
        Physics& ph = Physics::of(w.world());
        RaycastHit hit;
        EXPECT_EQ(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 15), c.hit) << c.faceAt;
        if (c.hit) {
            EXPECT_NEAR(hit.distance, c.faceAt, 1e-3f);
        }
        EXPECT_EQ(ph.capsuleCast({0, -0.1f, 0}, {0, 0.1f, 0}, 0.0f, {0, 0, 1}, hit, 15), c.hit) << c.faceAt;
    }
}

TEST(Casts, StartingInsideAColliderIgnoresIt) {
    test::TestWorld w;
    w.load(kSight);
    w.obj("Wall").setActive(false);
    Physics& ph = Physics::of(w.world());
    RaycastHit hit;
    // From the middle of the player capsule, forward: the player itself is not hit.
    EXPECT_FALSE(ph.raycast({0, 0, 10}, {0, 0, 1}, hit, 15));
    EXPECT_FALSE(ph.capsuleCast({0, -0.2f, 10}, {0, 0.2f, 10}, 0.1f, {0, 0, 1}, hit, 15));
    // From inside the wall box, sideways: nothing.
    w.obj("Wall").setActive(true);
    EXPECT_FALSE(ph.raycast({0, 0, 5}, {1, 0, 0}, hit, 15));
    EXPECT_FALSE(ph.capsuleCast({0, -0.1f, 5}, {0, 0.1f, 5}, 0.05f, {1, 0, 0}, hit, 15));
    // From inside the player, backwards, the wall behind is still seen.
    w.obj("Wall").setActive(true);
    ASSERT_TRUE(ph.raycast({0, 0, 10}, {0, 0, -1}, hit, 15));
    EXPECT_EQ(hit.object->name, "Wall");
    ASSERT_TRUE(ph.capsuleCast({0, -0.2f, 10}, {0, 0.2f, 10}, 0.1f, {0, 0, -1}, hit, 15));
    EXPECT_EQ(hit.object->name, "Wall");
}

// A sight capsule that starts in a box, from deep inside to just outside its face, cast into
// it, away from it and along it: the box counts only when the capsule starts clear of it, and
// the walls beyond are seen either way.
TEST(Casts, ACapsuleStartingInABoxSeesWhatLiesBeyond) {
    test::TestWorld w;
    w.load(R"({"objects": [
        {"name": "Crate", "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
        {"name": "West", "position": [-5, 0, 0], "components": [{"type": "BoxCollider", "size": [0.2, 3, 8]}]},
        {"name": "East", "position": [5, 0, 0], "components": [{"type": "BoxCollider", "size": [0.2, 3, 8]}]},
        {"name": "North", "position": [0, 0, 5], "components": [{"type": "BoxCollider", "size": [8, 3, 0.2]}]}]})");
    Physics& ph = Physics::of(w.world());
    const float radius = 0.14f;
    struct Case {
        float depth;  // how far the capsule reaches past the crate's east face at x = 0.5
        Vec3 dir;
        const char* seen;
        float distance;
    };
    const Vec3 west(-1, 0, 0), east(1, 0, 0), north(0, 0, 1);
    const Case cases[] = {
        {0.5f, west, "West", 0}, {0.5f, east, "East", 0},
        {0.5f, north, "North", 0},
        {0.1f, west, "West", 0}, {0.1f, east, "East", 0}, {0.1f, north, "North", 0},
        {0.06f, west, "West", 0}, {0.06f, north, "North", 0},
        {0.03f, west, "West", 0}, {0.03f, north, "North", 0},
        {-0.05f, west, "Crate", 0.05f}, {-0.05f, east, "East", 0}, {-0.05f, north, "North", 0},
    };
    for (const Case& c : cases) {
        const float x = 0.5f + radius - c.depth;
        RaycastHit hit;
        const bool any = ph.capsuleCast({x, -0.2f, 0}, {x, 0.2f, 0}, radius, c.dir, hit, 20);
        const std::string what = "depth " + std::to_string(c.depth) + " toward " + std::to_string(c.dir.x) + "," +
                                 std::to_string(c.dir.z);
        ASSERT_TRUE(any) << what;
        EXPECT_EQ(hit.object->name, c.seen) << what;
        // the distance to the wall beyond, from where the capsule starts
        const float expected = c.distance > 0 ? c.distance
                               : c.dir.x < 0 ? x - (-5 + 0.1f) - radius
                               : c.dir.x > 0 ? (5 - 0.1f) - x - radius
                                             : (5 - 0.1f) - radius;
        EXPECT_NEAR(hit.distance, expected, 0.02f) << what;
    }
    // Turned an eighth of a turn: a capsule clear of the turned crate
    // (though inside where its faces would lie unturned) sees it; one inside its corner does not.
    w.obj("Crate").transform().setRotation(math::euler(0, 45, 0));
    w.step();  // the casts see moved colliders from the next frame
    RaycastHit hit;
    ASSERT_TRUE(ph.capsuleCast({0.55f, -0.2f, 0.45f}, {0.55f, 0.2f, 0.45f}, radius, west, hit, 20));
    EXPECT_EQ(hit.object->name, "Crate");
    ASSERT_TRUE(ph.capsuleCast({0.62f, -0.2f, 0}, {0.62f, 0.2f, 0}, radius, west, hit, 20));
    EXPECT_EQ(hit.object->name, "West");
}

TEST(Casts, HitObjectIsTheRigidBodysObject) {
    test::TestWorld w;
    w.load(kSight);
    Physics& ph = Physics::of(w.world());
    RaycastHit hit;
    ASSERT_TRUE(ph.raycast({0, 0, 0}, {1, 0, 0}, hit, 20));
    EXPECT_EQ(hit.collider->object().name, "Part");
    EXPECT_EQ(hit.object->name, "Crate");
    EXPECT_EQ(hit.rigidbody.get(), w.obj("Crate").getComponent<Rigidbody>());
    EXPECT_EQ(&hit.transform(), &w.obj("Crate").transform());
}

TEST(Casts, BadCastsHitNothingAndTriggersOnlyWhenAsked) {
    test::TestWorld w;
    w.load(R"({"objects": [
        {"name": "Wall", "position": [0, 0, 5], "components": [{"type": "BoxCollider", "size": [4, 3, 0.2]}]},
        {"name": "Zone", "position": [0, 0, 2], "components": [{"type": "BoxCollider", "isTrigger": true}]}]})");
    Physics& ph = Physics::of(w.world());
    RaycastHit hit;
    EXPECT_FALSE(ph.raycast({0, 0, 0}, {0, 0, 0}, hit, 10));
    EXPECT_FALSE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, -1));
    EXPECT_FALSE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 0));
    EXPECT_FALSE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, NAN));
    EXPECT_FALSE(ph.capsuleCast({0, 0, 0}, {0, 1, 0}, 0.2f, {0, 0, 0}, hit, 10));
    EXPECT_FALSE(ph.capsuleCast({0, 0, 0}, {0, 1, 0}, 0.2f, {0, 0, 1}, hit, -3));
    EXPECT_FALSE(ph.capsuleCast({0, 0, 0}, {0, 1, 0}, -0.2f, {0, 0, 1}, hit, 10));
    // The trigger in front is passed through by default, reported when asked.
    ASSERT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name, "Wall");
    ASSERT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, Physics::kDefaultRaycastLayers,
                           QueryTriggers::Collide));
    EXPECT_EQ(hit.object->name, "Zone");
    // Direction need not be of unit length; distance is in metres.
    ASSERT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 7}, hit, 10));
    EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);
}

TEST(Casts, HandMovedCollidersAreSeenAtOnce) {
    test::TestWorld w;
    w.load(kSight);
    Physics& ph = Physics::of(w.world());
    w.step();
    w.obj("Wall").transform().setPosition({0, 0, 2});
    w.step();
    RaycastHit hit;
    ASSERT_TRUE(ph.raycast({0, 0, 0}, {0, 0, 1}, hit, 15));
    EXPECT_NEAR(hit.distance, 1.9f, 1e-3f);
}

}  // namespace
}  // namespace nl
