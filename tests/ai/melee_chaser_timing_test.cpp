// The melee chasers over time: the pause at a waypoint and its refill, the idle threshold, the
// half second after a strike, the 5 s of hit mode and its reach, death at 0, the re-enabled
// agent and the growl that is not restarted.
#include "ai/enemy_arena.h"
#include "ai/melee_chaser.h"
#include "platform/audio.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

using arena::kFrame;
using arena::place;
using arena::scene;
using arena::stateOf;

MeleeChaser& chaserOf(TestWorld& w, const char* cls) { return *static_cast<MeleeChaser*>(w.obj("C").getComponent(cls)); }

// Two waypoints within 5 of the guard: it idles at each. The level's Timeleft 2 makes the first
// pause 2 s; every later pause is 5 s. The pause ends with auto-braking off and speed 0.7.
TEST(MeleeChaserTiming, FirstPauseIsTheLevelsTimeleftAndEveryLaterOneFiveSeconds) {
    TestWorld w;
    w.load(scene(R"(, {"name": "W0", "position": [2, 0, 0]}, {"name": "W1", "position": [-2, 0, 0]})" +
                 place("guard_chaser", "C", "[0, 0, 0]", R"("GaurdController.Timeleft": 2, "GaurdController.WalkPoints": ["W0", "W1"])")));
    w.obj("Player").transform().setPosition({40, 0, 40});
    auto& c = w.get<GaurdController>("C");
    std::vector<double> ends;
    const double t0 = w->time();
    while (w->time() - t0 < 12.5) {
        const int before = w.countLogged("WAlkC");
        w.step();
        if (w.countLogged("WAlkC") == before) {
            EXPECT_EQ(stateOf(w, "C"), "RifleIdle");
            EXPECT_EQ(c.navmesh->speed, 0.0f);
            EXPECT_TRUE(c.navmesh->autoBraking);
            continue;
        }
        ends.push_back(w->time() - t0);
        EXPECT_EQ(c.navmesh->speed, 0.7f);
        EXPECT_FALSE(c.navmesh->autoBraking);
        EXPECT_FLOAT_EQ(c.Timeleft, 5);
    }
    ASSERT_EQ(ends.size(), 3u) << w.logText();
    EXPECT_NEAR(ends[0], 2, 2 * kFrame);
    EXPECT_NEAR(ends[1], 7, 2 * kFrame);
    EXPECT_NEAR(ends[2], 12, 2 * kFrame);
    EXPECT_EQ(c.WalkDestinationPoints, 1);  // W0, W1, W0 so far
}

// Idle within 5 of the destination (path distance), walk beyond; the walk keeps auto-braking as
// the pause's end left it (off).
TEST(MeleeChaserTiming, IdlesWithinFiveOfItsDestinationAndWalksBeyond) {
    struct Case {
        float at;
        const char* state;
        float speed;
    } cases[] = {{4.6f, "RifleIdle", 0}, {5.4f, "RifleWalk", 0.7f}, {12, "RifleWalk", 0.7f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at);
        TestWorld w;
        w.load(scene(R"(, {"name": "W0", "position": [)" + std::to_string(k.at) + R"(, 0, 0]})" +
                     place("guard_chaser", "C", "[0, 0, 0]", R"("GaurdController.Timeleft": 0.001, "GaurdController.WalkPoints": ["W0"])")));
        w.obj("Player").transform().setPosition({-40, 0, 40});
        w.step();  // the pause of 0.001 s ends: heads for W0
        auto& c = w.get<GaurdController>("C");
        ASSERT_TRUE(c.navmesh->hasPath());
        w.step(2);
        EXPECT_EQ(stateOf(w, "C"), k.state);
        EXPECT_EQ(c.navmesh->speed, k.speed);
        EXPECT_EQ(c.navmesh->autoBraking, k.speed == 0);
    }
}

// After a strike the chaser stands half a second before it runs after a player who stepped
// out of reach; the first chase of a chaser whose AttackTime the level left at 0 is at once.
TEST(MeleeChaserTiming, HalfASecondAfterAStrikeBeforeTheChase) {
    for (const char* prefab : {"guard_chaser", "wolf"}) {
        SCOPED_TRACE(prefab);
        const bool guard = std::string(prefab) == "guard_chaser";
        const char* cls = guard ? "GaurdController" : "WildAnimalsAIWolf";
        const std::string run = guard ? "RifleRun" : "run", strike = guard ? "riflePunch" : "Attack";
        TestWorld w;
        w.load(scene(place(prefab, "C", "[0, 0, 0]", "\"" + std::string(cls) + ".Timeleft\": 100")));
        w.obj("Player").transform().setPosition({0, 0, 40});
        w.step();
        arena::playerAhead(w, "C", 5);
        w.step();
        EXPECT_EQ(stateOf(w, "C"), run);  // AttackTime 0: at once
        arena::playerAhead(w, "C", 1);
        w.step(3);  // a few frames of the strike, before its blow lands
        EXPECT_EQ(stateOf(w, "C"), strike);
        EXPECT_FLOAT_EQ(chaserOf(w, cls).AttackTime, 0.5f);
        arena::playerAhead(w, "C", 5);
        const double wait = arena::until(w, [&] { return stateOf(w, "C") == run; });
        EXPECT_NEAR(wait, 0.5, 2 * kFrame);
        EXPECT_EQ(chaserOf(w, cls).navmesh->speed, 2.0f);  // the chase runs at 2
    }
}

// Each hit schedules its own end of hit mode: with hits 2 s apart, hit mode ends 5 s after the
// first. Within it the chaser, back on its feet, hunts a player 50 away.
TEST(MeleeChaserTiming, HitModeEndsFiveSecondsAfterTheFirstOfTwoHits) {
    TestWorld w;
    w.load(scene(place("guard_chaser", "C", "[0, 0, 0]", R"("GaurdController.Timeleft": 100)")));
    w.obj("Player").transform().setPosition({0, 0, 50});
    w.step();
    auto& c = w.get<GaurdController>("C");
    c.Damage(1);
    const double t0 = w->time();
    w.run(2);
    c.Damage(1);
    w.run(1);  // the "GetHit" clip's end turned the agent on again
    EXPECT_TRUE(c.navmesh->enabled());
    EXPECT_EQ(stateOf(w, "C"), "RifleRun");
    arena::until(w, [&] { return w->time() - t0 >= 4.9; });
    EXPECT_TRUE(c.RunOnShot);
    arena::until(w, [&] { return !c.RunOnShot; }, 1);
    EXPECT_NEAR(w->time() - t0, 5, 2 * kFrame);
    w.clearLog();
    w.step(5);
    EXPECT_FALSE(w.logged("shotrun"));
}

// Hit mode widens the chase to under 100; at 100 the chaser leaves the player alone.
TEST(MeleeChaserTiming, HitModeChasesUnderAHundred) {
    struct Case {
        const char* prefab;
        const char* cls;
        float d;
        const char* state;
    } cases[] = {
        {"guard_chaser", "GaurdController", 99.9f, "RifleRun"},
        {"guard_chaser", "GaurdController", 100.0f, "RifleIdle"},
        {"wolf", "WildAnimalsAIWolf", 99.9f, "run"},
        {"wolf", "WildAnimalsAIWolf", 100.0f, "idle"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.cls) + " " + std::to_string(k.d));
        TestWorld w;
        w.load(scene(place(k.prefab, "C", "[0, 0, -50]", "\"" + std::string(k.cls) + ".Timeleft\": 100")));
        w.obj("Player").transform().setPosition({0, 0, 50});
        w.step();
        chaserOf(w, k.cls).RunOnShot = true;
        const Vec3 e = w.obj("C").transform().position();
        w.obj("Player").transform().setPosition({e.x, e.y, e.z + k.d});
        w.step();
        EXPECT_EQ(stateOf(w, "C"), k.state);
    }
}

// Health reaching 0 kills, not before; a chaser the level left at 0 ignores hits altogether.
TEST(MeleeChaserTiming, DiesWhenHealthReachesZeroAndNotBefore) {
    struct Case {
        int health;
        std::vector<int> hits;
        const char* state;  // after the hits
    } cases[] = {{10, {9}, "GetHit"}, {10, {10}, "Death"}, {10, {4, 6}, "Death"}, {10, {12}, "Death"},
                 {0, {5}, "RifleIdle"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.health) + " hit " + std::to_string(k.hits[0]));
        TestWorld w;
        w.load(scene(place("guard_chaser", "C", "[0, 0, 0]",
                           R"("GaurdController.Timeleft": 100, "GaurdController.CurrentHealth": )" + std::to_string(k.health))));
        w.obj("Player").transform().setPosition({0, 0, 40});
        w.step();
        auto& c = w.get<GaurdController>("C");
        for (int h : k.hits) c.Damage(h);
        EXPECT_EQ(stateOf(w, "C"), k.state);
        const bool ignored = k.health <= 0, dead = std::string(k.state) == "Death";
        EXPECT_EQ(c.navmesh->enabled(), ignored);
        EXPECT_EQ(c.RunOnShot, !ignored);
        EXPECT_EQ(w->isInvoking(c, &MeleeChaser::runOnShotFalse), !ignored);
        EXPECT_EQ(w.obj("C/Body").getComponent<Collider>()->enabled(), !dead);
        if (!dead && !ignored) {
            w.run(1);  // a live chaser is back on its feet after "GetHit"
            EXPECT_TRUE(c.navmesh->enabled());
        }
    }
}

// Enabling the behaviour turns its agent and its first child's collider on, whatever turned
// them off (a hit, a death).
TEST(MeleeChaserTiming, EnablingTurnsTheAgentAndTheBodyColliderOn) {
    TestWorld w;
    w.load(scene(place("guard_chaser", "C", "[0, 0, 0]", R"("GaurdController.CurrentHealth": 5)")));
    w.obj("Player").transform().setPosition({0, 0, 40});
    w.step();
    auto& c = w.get<GaurdController>("C");
    Collider& body = *w.obj("C/Body").getComponent<Collider>();
    c.Damage(5);
    ASSERT_FALSE(c.navmesh->enabled());
    ASSERT_FALSE(body.enabled());
    c.setEnabled(false);
    w.step();
    c.setEnabled(true);
    EXPECT_TRUE(c.navmesh->enabled());
    EXPECT_TRUE(body.enabled());
}

// A growl asked for while one plays is not restarted (its volume is still set to 1); once it
// has ended the next call starts a new one.
TEST(MeleeChaserTiming, AGrowlIsNotRestartedWhileItPlays) {
    TestWorld w;
    w.load(scene(place("wolf", "C", "[0, 0, 0]", R"("WildAnimalsAIWolf.wolfGrowlSound": ["growl"])")));
    w.obj("Player").transform().setPosition({0, 0, 40});
    w.step();
    auto& c = w.get<WildAnimalsAIWolf>("C");
    auto& aud = w.get<AudioSource>("C");
    c.playGrowlSound();
    ASSERT_TRUE(aud.isPlaying());
    const uint64_t first = aud.mainVoice().id;
    w.run(0.5);
    aud.setVolume(0.2f);
    c.playGrowlSound();
    EXPECT_EQ(aud.mainVoice().id, first);
    EXPECT_GT(aud.mainVoice().position, 0.4f);
    EXPECT_FLOAT_EQ(aud.volume, 1);
    w.run(1.2);  // the 1.5 s growl is over
    ASSERT_FALSE(aud.isPlaying());
    c.playGrowlSound();
    EXPECT_TRUE(aud.isPlaying());
    EXPECT_NE(aud.mainVoice().id, first);
}

}  // namespace
}  // namespace nl::test
