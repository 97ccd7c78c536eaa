// The shooting soldier's whole frame: its four sight casts and their reach, the sentinel's
// line of fire, the calm patrol after the player's death, death's marker and event, the
// follow object's countdown, the hit's clip and the volume box.
#include "ai/enemy_arena.h"
#include "ai/shooting_ai.h"
#include "platform/audio.h"
#include "platform/markers.h"
#include "platform/physics.h"
#include "player/player_health.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

using arena::kFrame;
using arena::place;
using arena::scene;
using arena::stateOf;

// The soldier at the origin facing +z: its eye is at (0, 1.6, 0.2), the sight capsule's axis
// runs along world x from 0.05 to -0.22 of it with radius 0.14; the player is a capsule of
// radius 0.3. A cast of reach L touches a player ahead whose centre is within L + 0.44 of the
// eye, to the right within L + 0.49, to the left within L + 0.66.
struct CastCase {
    const char* what;
    Vec3 player;
    bool seen;
};

TEST(SoldierFrame, FourCastsForwardRightLeftTenAndBackOne) {
    const CastCase cases[] = {
        {"ahead 10.3", {0, 0, 10.5f}, true},
        {"ahead 10.8", {0, 0, 11.0f}, false},
        {"right 10.2", {10.2f, 0, 0.2f}, true},
        {"right 10.8", {10.8f, 0, 0.2f}, false},
        {"left 10.4", {-10.4f, 0, 0.2f}, true},
        {"left 11", {-11.0f, 0, 0.2f}, false},
        {"0.8 behind the eye", {0, 0, -0.9f}, true},
        {"1.6 behind the eye", {0, 0, -1.7f}, false},
        {"behind and to the side", {4, 0, -4}, false},
    };
    for (const CastCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        w.load(scene(place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.Timeleft": 100)")));
        w.obj("Player").transform().setPosition(c.player);
        w.step();  // the soldier's own frame makes the casts
        auto& s = w.get<ShootingAI>("S");
        EXPECT_EQ(s.detected, c.seen);
        EXPECT_EQ(s.canShoot, c.seen);
    }
}

// The casts run forward, right, left, back, each judged at once: a wall met by a later cast
// clears the line of fire that an earlier one found, and detection stays.
TEST(SoldierFrame, ALaterCastsWallClearsTheLineOfFireButNotTheDetection) {
    struct Case {
        const char* what;
        Vec3 player, wall;
        bool canShoot;
    } cases[] = {
        {"player ahead, wall to the left", {0, 0, 5}, {-3, 1, 0.2f}, false},
        {"player to the left, wall ahead", {-5, 0, 0.2f}, {0, 1, 3}, true},
        {"player to the right, wall to the left", {5, 0, 0.2f}, {-3, 1, 0.2f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        w.load(scene(place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.Timeleft": 100)") +
                     R"(, {"name": "Wall", "position": [)" + std::to_string(c.wall.x) + ", " + std::to_string(c.wall.y) +
                     ", " + std::to_string(c.wall.z) + R"(], "components": [{"type": "BoxCollider", "size": [1, 2, 1]}]})"));
        w.obj("Player").transform().setPosition(c.player);
        w.step();
        auto& s = w.get<ShootingAI>("S");
        EXPECT_TRUE(s.detected);
        EXPECT_EQ(s.canShoot, c.canShoot);
    }
}

// The sentinel keeps canShoot from one ray of 15 ahead: the player sets it, anything else
// clears it, nothing keeps it. It never detects, moves or plays a state of its own.
TEST(SoldierFrame, SentinelKeepsItsLineOfFireFromOneRayOfFifteen) {
    struct Case {
        const char* what;
        float playerAhead;  // 0: no player ahead
        bool wall;
        bool before, after;
    } cases[] = {
        {"player 14.5 ahead", 14.5f, false, false, true},
        {"player 15.5 ahead keeps it clear", 15.5f, false, false, false},
        {"nothing ahead keeps it set", 0, false, true, true},
        {"a wall ahead clears it", 0, true, true, false},
        {"a wall before the player", 12, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        w.load(scene(place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.currentState": "shootOnly")") +
                     (c.wall ? R"(, {"name": "Wall", "position": [0, 1.6, 8], "components": [{"type": "BoxCollider", "size": [2, 1, 0.2]}]})" : "")));
        w.obj("Player").transform().setPosition(c.playerAhead > 0 ? Vec3{0, 0, 0.2f + c.playerAhead + 0.3f} : Vec3{30, 0, -30});
        auto& s = w.get<ShootingAI>("S");
        s.canShoot = c.before;
        const std::string stateBefore = stateOf(w, "S");
        w.step(3);
        EXPECT_EQ(s.canShoot, c.after);
        EXPECT_FALSE(s.detected);
        EXPECT_EQ(stateOf(w, "S"), stateBefore);
        EXPECT_FALSE(s.navmesh->hasPath());
    }
}

// Once the player is dead a chasing soldier stops on that frame and walks on calmly at 1.5 to
// its last destination (his last chased position), pauses 5 s there, then takes its route.
TEST(SoldierFrame, CalmPatrolAfterThePlayersDeath) {
    TestWorld w;
    w.load(scene(R"(, {"name": "W0", "position": [-10, 0, -10]})" +
                 place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.WalkPoints": ["W0"])")));
    w.obj("Player").transform().setPosition({0, 0, 8});
    w.step();
    auto& s = w.get<ShootingAI>("S");
    ASSERT_TRUE(s.detected);
    w.run(0.5);
    ASSERT_EQ(stateOf(w, "S"), "RifleRun");
    const Vec3 chasedTo = s.navmesh->destination();
    w.get<PlayerHealth>("Player").Health = 0;  // dead, without the death sequence's body swap
    w.obj("Player").transform().setPosition({20, 0, 20});
    w.clearLog();
    w.step();
    EXPECT_EQ(stateOf(w, "S"), "RifleWalk");
    EXPECT_EQ(s.navmesh->speed, 1.5f);
    EXPECT_EQ(s.navmesh->destination(), chasedTo);
    const double arrive = arena::until(w, [&] { return stateOf(w, "S") == "RifleIdle"; });
    EXPECT_LT(arrive, 8);
    EXPECT_EQ(s.navmesh->speed, 0.0f);
    const double pause = arena::until(w, [&] { return s.WalkDestinationPoints == 0 && s.navmesh->destination().x < -9; }, 8);
    EXPECT_NEAR(pause, 5, 3 * kFrame);  // Timeleft, less the first frame's pause
    w.step();
    EXPECT_EQ(stateOf(w, "S"), "RifleWalk");
    EXPECT_TRUE(s.detected);  // calm is not lost: detection stays, there is just no chase
    EXPECT_FALSE(w.logged("condition 1"));
    EXPECT_FALSE(w.logged("condition 2"));
}

// A new soldier stands the level's Timeleft before it heads for walking point 0; every later
// pause at a point lasts 5 s.
TEST(SoldierFrame, FirstPauseIsTheLevelsTimeleftAndEveryLaterOneFiveSeconds) {
    TestWorld w;
    w.load(scene(R"(, {"name": "W0", "position": [0.4, 0, 0]}, {"name": "W1", "position": [-0.4, 0, 0]})" +
                 place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.Timeleft": 2, "ShootingAI.WalkPoints": ["W0", "W1"])")));
    w.obj("Player").transform().setPosition({40, 0, 40});
    auto& s = w.get<ShootingAI>("S");
    std::vector<double> heads;
    int last = 0;
    const double t0 = w->time();
    while (w->time() - t0 < 12.5) {
        w.step();
        if (s.WalkDestinationPoints == last) continue;
        last = s.WalkDestinationPoints;
        heads.push_back(w->time() - t0);
        EXPECT_EQ(s.navmesh->speed, 1.5f);
        EXPECT_FLOAT_EQ(s.Timeleft, 5);
    }
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_NEAR(heads[0], 2, 2 * kFrame);
    EXPECT_NEAR(heads[1], 7, 2 * kFrame);
    EXPECT_NEAR(heads[2], 12, 2 * kFrame);
}

// After a strike the soldier turns toward a player who stepped out of reach for one second
// before it runs at him (at 3.5).
TEST(SoldierFrame, OneSecondAfterAStrikeBeforeTheChase) {
    TestWorld w;
    w.load(scene(place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.Timeleft": 100)"), false));
    w.obj("Player").transform().setPosition({0, 0, 1.5f});
    w.step(3);
    auto& s = w.get<ShootingAI>("S");
    ASSERT_EQ(stateOf(w, "S"), "Attack");
    EXPECT_FLOAT_EQ(s.AttackTime, 1);
    arena::playerAhead(w, "S", 6);
    const double wait = arena::until(w, [&] { return stateOf(w, "S") == "RifleRun"; }, 3);
    EXPECT_NEAR(wait, 1, 2 * kFrame);
    EXPECT_EQ(s.navmesh->speed, 3.5f);
}

// Die hides and disables the HUD marker at once, fires OnDeath OnDeathInvokeTime later and
// disables the behaviour 2 s after death.
TEST(SoldierFrame, DeathHidesTheMarkerAndFiresOnDeathOnTime) {
    TestWorld w;
    w.load(scene(R"(, {"name": "Bell", "components": [{"type": "AudioSource"}]})" +
                 place("soldier", "S", "[0, 0, 0]",
                       R"("ShootingAI.OnDeathInvokeTime": 1.5,
                          "ShootingAI.OnDeath": [{"target": "/Bell", "component": "AudioSource", "method": "PlayOneShot", "arg": "alarm"}])")));
    w.obj("Player").transform().setPosition({30, 0, 30});
    w.step();
    auto& s = w.get<ShootingAI>("S");
    auto& marker = w.get<HudIndicator>("S");
    marker.show();
    ASSERT_TRUE(marker.shown);
    s.Die();
    EXPECT_FALSE(marker.shown);
    EXPECT_FALSE(marker.enabled());
    auto& bell = w.get<AudioSource>("Bell");
    w.run(1.4);
    EXPECT_TRUE(bell.oneShots().empty());
    w.run(0.2);
    ASSERT_EQ(bell.oneShots().size(), 1u);
    EXPECT_EQ(bell.oneShots()[0].clip->name, "alarm");
    EXPECT_TRUE(s.enabled());
    w.run(0.5);  // 2.1 s after death
    EXPECT_FALSE(s.enabled());
}

// MoveTowardsPlayer counts TimeCounter down only within 2 of the follow object; within 1 the
// soldier stands facing the player, between 1 and 2 it says "im here".
TEST(SoldierFrame, FollowCountdownRunsWithinTwoOfTheFollowObject) {
    struct Case {
        float from;  // the follow object's distance from the soldier
        bool counts;
        const char* state;  // "": the one it started in
    } cases[] = {{0.8f, true, "RifleIdle"}, {1.9f, true, ""}, {2.1f, false, "RifleRun"}, {4, false, "RifleRun"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        TestWorld w;
        w.load(scene(R"(, {"name": "Follow", "position": [)" + std::to_string(c.from) + R"(, 0, 0]})" +
                     place("soldier", "S", "[0, 0, 0]",
                           R"("ShootingAI.currentState": "MoveTowardsPlayer", "ShootingAI.ObjectToFollow": "Follow", "ShootingAI.TimeCounter": 10)")));
        w.obj("Player").transform().setPosition({-25, 0, -25});
        w.step();
        auto& s = w.get<ShootingAI>("S");
        s.navmesh->isStopped = true;  // held where it stands, whatever destination it sets
        // The follow object level with the soldier, at the case's distance.
        const Vec3 e = w.obj("S").transform().position();
        w.obj("Follow").transform().setPosition({e.x + c.from, e.y, e.z});
        const float before = s.TimeCounter;
        w.clearLog();
        w.run(1);
        EXPECT_NEAR(before - s.TimeCounter, c.counts ? 1.0f : 0.0f, 2 * kFrame);
        if (*c.state) { EXPECT_EQ(stateOf(w, "S"), c.state); }
        EXPECT_EQ(w.logged("im here"), c.counts && !*c.state);
        EXPECT_EQ(s.currentState, ShootingAI::MoveTowardsPlayer);
    }
}

// A hit plays "GetHit" from 20 % of its length, again from 20 % on a second hit while it plays;
// a soldier with Health 0 is not touched at all.
TEST(SoldierFrame, AHitPlaysGetHitFromAFifthOfItsLength) {
    TestWorld w;
    w.load(scene(place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.Health": 5)") +
                 place("soldier", "Z", "[10, 0, 0]", R"("ShootingAI.Health": 0)")));
    w.obj("Player").transform().setPosition({30, 0, 30});
    w.step();
    auto& s = w.get<ShootingAI>("S");
    auto& anim = w.get<Animator>("S");
    s.Damage(7);
    EXPECT_EQ(anim.currentState(), "GetHit");
    EXPECT_NEAR(anim.normalizedTime(), 0.2f, 1e-4);
    w.run(0.3);
    EXPECT_GT(anim.normalizedTime(), 0.4f);
    s.Damage(7);
    EXPECT_NEAR(anim.normalizedTime(), 0.2f, 1e-4);
    EXPECT_EQ(s.Health, 5);

    auto& z = w.get<ShootingAI>("Z");
    const std::string before = stateOf(w, "Z");
    z.Damage(7);
    EXPECT_EQ(stateOf(w, "Z"), before);
    EXPECT_TRUE(z.navmesh->enabled());
    EXPECT_FALSE(z.detected);
    EXPECT_FALSE(w->isInvoking(z, &ArmedEnemy::runOnShotFalse));
}

// The volume box: a root object as deep as the sweep plus the capsule, at the middle of the
// capsule's axis moved half the sweep along forward - (0.5, 0, 0), looking along it, whatever
// the soldier's heading. It stays where it was last placed once the soldier is dead.
TEST(SoldierFrame, TheVolumeBoxSitsHalfTheSweepAlongTheLeaningForward) {
    for (float heading : {0.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(heading);
        TestWorld w;
        w.load(scene(place("soldier", "S", "[3, 0, -4]", R"("ShootingAI.Timeleft": 100)",
                           "[0, " + std::to_string(heading) + ", 0]")));
        w.obj("Player").transform().setPosition({40, 0, 40});
        w.step();
        auto& s = w.get<ShootingAI>("S");
        ASSERT_TRUE(s.shape.exists());
        Transform& box = s.shape->transform();
        EXPECT_EQ(box.parent(), nullptr);
        const Vec3 eye = w.obj("S/Eye").transform().position();
        const Vec3 p1 = eye - s.p, p2 = eye + s.p2;
        Vec3 dir = w.obj("S").transform().forward();
        dir.x -= 0.5f;
        const Vec3 centre = (p1 + p2 + glm::normalize(dir) * 10.0f) / 2.0f;
        EXPECT_NEAR(glm::distance(box.position(), centre), 0, 1e-4);
        EXPECT_NEAR(box.localScale().x, 0.28f, 1e-5);
        EXPECT_NEAR(box.localScale().y, 0.55f, 1e-5);
        EXPECT_NEAR(box.localScale().z, 10.28f, 1e-5);
        EXPECT_GT(glm::dot(box.forward(), glm::normalize(dir)), 0.9999f);
        s.Die();
        w.run(2.5);
        EXPECT_FALSE(s.enabled());
        EXPECT_NEAR(glm::distance(box.position(), centre), 0, 1e-4);
    }
}

}  // namespace
}  // namespace nl::test
