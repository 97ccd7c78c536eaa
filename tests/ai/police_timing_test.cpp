// The police officer over time: never losing the player, the two-point route rule, the
// firing stance's 3 s, the hunt's reach, the 5 s of hit mode, the death's collider and the
// GetDown clip.
#include "ai/enemy_arena.h"
#include "ai/police_ai.h"
#include "ai/shooting_ai.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "player/player_health.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

using arena::kFrame;
using arena::place;
using arena::scene;
using arena::stateOf;

// A detected player 30 away stays detected; beyond that he is lost unless AlwaysDetected, with
// which a player 100 away is still chased.
TEST(PoliceTiming, AlwaysDetectedNeverLosesThePlayer) {
    struct Case {
        bool always;
        float d;
        bool detectedAfter;
    } cases[] = {{false, 30, true}, {false, 30.01f, false}, {true, 30.01f, true}, {true, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d) + (c.always ? " always" : ""));
        TestWorld w;
        w.load(scene(place("police", "O", "[0, 0, -50]",
                           std::string(R"("PoliceAI.Timeleft": 100, "PoliceAI.AlwaysDetected": )") + (c.always ? "true" : "false"))));
        w.obj("Player").transform().setPosition({40, 0, 50});
        w.step();
        auto& o = w.get<PoliceAI>("O");
        o.detected = true;
        arena::playerAhead(w, "O", c.d);
        w.step();
        EXPECT_EQ(o.detected, c.detectedAfter);
        EXPECT_EQ(o.startwalk, !c.detectedAfter);
        EXPECT_EQ(stateOf(w, "O"), "RifleRun");  // the chase of this frame came before the far check
        if (c.detectedAfter) {
            EXPECT_NEAR(o.navmesh->destination().z, w.obj("Player").transform().position().z, 0.5f);
        }
    }
}

// The officer heads on along its route only when it has two or more points, also in its calm
// patrol after the player's death: one point leaves it standing at its start.
TEST(PoliceTiming, HeadsOnOnlyAlongARouteOfTwoOrMorePoints) {
    struct Case {
        int points;
        bool playerDead;
    } cases[] = {{2, false}, {2, true}, {1, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + (c.playerDead ? " player dead" : ""));
        TestWorld w;
        const std::string route = c.points == 2 ? R"(["P0", "P1"])" : R"(["P0"])";
        w.load(scene(R"(, {"name": "P0", "position": [3, 0, 0]}, {"name": "P1", "position": [-3, 0, 0]})" +
                     place("police", "O", "[0, 0, 0]", R"("PoliceAI.Timeleft": 0.2, "PoliceAI.WalkPoints": )" + route)));
        w.obj("Player").transform().setPosition({40, 0, -40});
        if (c.playerDead) w.get<PlayerHealth>("Player").Health = 0;
        auto& o = w.get<PoliceAI>("O");
        std::vector<int> heads;  // WalkDestinationPoints after each change
        int last = 0;
        w.step();
        const double t0 = w->time();
        while (w->time() - t0 < 18) {
            w.step();
            if (o.WalkDestinationPoints != last) heads.push_back(last = o.WalkDestinationPoints);
        }
        if (c.points == 1) {
            EXPECT_TRUE(heads.empty());
            EXPECT_FALSE(o.navmesh->hasPath());
            EXPECT_LT(glm::length(w.obj("O").transform().position()), 0.1f);
            continue;
        }
        ASSERT_GE(heads.size(), 3u);  // P0, P1, P0: after 0.2 s, then a walk and 5 s at each point
        EXPECT_EQ(heads[0], 1);
        EXPECT_EQ(heads[1], 0);
        EXPECT_EQ(heads[2], 1);
    }
}

// Hit mode: with a line of fire and the player within shootingDistance the officer stands and
// fires, and sets AttackTime to 3; without a line it hunts within 100.
TEST(PoliceTiming, HitModeFiresWithinShootingDistanceAndHuntsUnderAHundred) {
    struct Case {
        bool canShoot;
        float d;
        const char* state;  // "": the state it was in
    } cases[] = {{true, 9.9f, "Attack"}, {true, 10, ""}, {false, 99.9f, "RifleRun"}, {false, 100, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d) + (c.canShoot ? " with a line" : ""));
        TestWorld w;
        // Facing +x: its one forward cast never sees the player, who stands along +z.
        w.load(scene(place("police", "O", "[0, 0, -50]", R"("PoliceAI.Timeleft": 100)", "[0, 90, 0]")));
        w.obj("Player").transform().setPosition({-40, 0, 50});
        w.step();
        auto& o = w.get<PoliceAI>("O");
        const std::string before = stateOf(w, "O");
        o.RunOnShot = true;
        o.canShoot = c.canShoot;
        arena::playerAhead(w, "O", c.d);
        w.step();
        EXPECT_EQ(stateOf(w, "O"), *c.state ? std::string(c.state) : before);
        if (c.canShoot) { EXPECT_FLOAT_EQ(o.AttackTime, *c.state ? 3.0f : 0.0f); }
        EXPECT_TRUE(o.startwalk);
    }
}

// The firing stance sets AttackTime to 3: an officer that loses its line of fire (a wall comes
// between) counts 3 s down before it runs at the player.
TEST(PoliceTiming, LosingTheLineOfFireCostsThreeSecondsBeforeTheHunt) {
    TestWorld w;
    w.load(scene(place("police", "O", "[0, 0, 0]", R"("PoliceAI.Timeleft": 100)") +
                     R"(, {"name": "Wall", "active": false, "position": [0, 1, 4], "components": [{"type": "BoxCollider", "size": [3, 3, 0.2]}]})",
                 false));
    w.obj("Player").transform().setPosition({0, 0, 8});
    w.step(2);
    auto& o = w.get<PoliceAI>("O");
    o.RunOnShot = true;  // hit mode, held for the test
    w.step();
    ASSERT_TRUE(o.canShoot);
    EXPECT_EQ(stateOf(w, "O"), "Attack");
    EXPECT_FLOAT_EQ(o.AttackTime, 3);
    w.obj("Wall").setActive(true);
    const double wait = arena::until(w, [&] { return stateOf(w, "O") == "RifleRun"; }, 6);
    EXPECT_FALSE(o.canShoot);
    EXPECT_NEAR(wait, 3, 3 * kFrame);
    EXPECT_EQ(o.navmesh->speed, 3.5f);
}

// Each hit schedules its own end of hit mode: with hits 2 s apart it ends 5 s after the first.
TEST(PoliceTiming, HitModeEndsFiveSecondsAfterTheFirstOfTwoHits) {
    TestWorld w;
    w.load(scene(place("police", "O", "[0, 0, 0]", R"("PoliceAI.Timeleft": 100, "PoliceAI.Health": 100)", "[0, 90, 0]")));
    w.obj("Player").transform().setPosition({0, 0, 50});
    w.step();
    auto& o = w.get<PoliceAI>("O");
    o.Damage(1);
    const double t0 = w->time();
    w.run(2);
    o.Damage(1);
    w.run(1);
    EXPECT_TRUE(o.navmesh->enabled());
    EXPECT_TRUE(w.logged("inside run shot"));
    arena::until(w, [&] { return w->time() - t0 >= 4.9; });
    EXPECT_TRUE(o.RunOnShot);
    arena::until(w, [&] { return !o.RunOnShot; }, 1);
    EXPECT_NEAR(w->time() - t0, 5, 2 * kFrame);
    EXPECT_EQ(o.Health, 98);
    w.clearLog();
    w.step(5);
    EXPECT_FALSE(w.logged("inside run shot"));
}

// An officer with the colliders given, built inline.
std::string officer(const std::string& cls, const std::string& colliders) {
    return R"(, {"name": "O", "tag": "Enemy", "components": [)" + colliders + R"(
      {"type": "NavMeshAgent", "speed": 1.5, "radius": 0.4}, {"type": "AudioSource"},
      {"type": "Animator", "animationSet": "armed_enemy"},
      {"type": ")" + cls + R"(", "rayCastPoint": "O/Eye", "Health": 5, "Timeleft": 100}],
     "children": [{"name": "Eye", "position": [0, 1.6, 0.2]}]})";
}

// The officer's death switches off its box collider, or without one its capsule collider; the
// soldier's only ever its box.
TEST(PoliceTiming, DeathSwitchesOffTheBoxOrElseTheCapsule) {
    const std::string box = R"({"type": "BoxCollider", "size": [0.6, 1.8, 0.6], "center": [0, 0.9, 0], "navigationStatic": false},)";
    const std::string capsule = R"({"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0], "navigationStatic": false},)";
    struct Case {
        const char* cls;
        bool box, capsule;
        bool boxOnAfter, capsuleOnAfter;
    } cases[] = {
        {"PoliceAI", true, false, false, false},  {"PoliceAI", false, true, false, false},
        {"PoliceAI", true, true, false, true},    {"ShootingAI", false, true, false, true},
        {"ShootingAI", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + (c.box ? " box" : "") + (c.capsule ? " capsule" : ""));
        TestWorld w;
        w.load(scene(officer(c.cls, (c.box ? box : "") + (c.capsule ? capsule : ""))));
        w.obj("Player").transform().setPosition({30, 0, -30});
        w.step();
        auto* enemy = static_cast<ArmedEnemy*>(w.obj("O").getComponent(c.cls));
        enemy->Die();
        EXPECT_TRUE(enemy->dead);
        if (c.box) { EXPECT_EQ(w.get<BoxCollider>("O").enabled(), c.boxOnAfter); }
        if (c.capsule) { EXPECT_EQ(w.get<CapsuleCollider>("O").enabled(), c.capsuleOnAfter); }
    }
}

// GetDown plays once, the first time a cast sees the player, at the source's own volume; a
// sighting after the officer lost him plays nothing.
TEST(PoliceTiming, GetDownOnTheFirstSightingOnly) {
    TestWorld w;
    w.load(scene(place("police", "O", "[0, 0, -20]", R"("PoliceAI.Timeleft": 100, "PoliceAI.GetDown": "scream")"), false));
    w.obj("Player").transform().setPosition({40, 0, 40});
    w.step();
    auto& o = w.get<PoliceAI>("O");
    auto& aud = w.get<AudioSource>("O");
    aud.setVolume(0.4f);
    auto screams = [&] {
        std::vector<uint64_t> ids;
        for (const Voice& v : aud.oneShots())
            if (v.clip && v.clip->name == "scream") ids.push_back(v.id);
        return ids;
    };
    arena::playerAhead(w, "O", 6);
    w.step(3);
    ASSERT_TRUE(o.detected);
    const auto first = screams();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FLOAT_EQ(aud.volume, 0.4f);
    arena::playerAhead(w, "O", 40);  // lost
    w.step();
    ASSERT_FALSE(o.detected);
    arena::playerAhead(w, "O", 6);  // found again
    w.step(3);
    ASSERT_TRUE(o.detected);
    for (uint64_t id : screams()) EXPECT_EQ(id, first[0]);
}

}  // namespace
}  // namespace nl::test
