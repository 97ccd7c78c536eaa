// The enemies on small scenes with a navmesh: the melee chasers' bands, blows, hits and death;
// the soldier's sight casts, detection, route choice and reload; the police and patrol
// variants; bullets between the player and the enemies.
#include "ai/melee_chaser.h"
#include "ai/patol_ai.h"
#include "ai/police_ai.h"
#include "ai/shooting_ai.h"
#include "interaction/interaction_manager.h"
#include "levelflow/level_fixture.h"
#include "platform/rendering.h"
#include "platform/shooter.h"
#include "player/player_health.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>

namespace nl::test {
namespace {

// A floor, a player (a capsule at the origin facing +z, with health and a damage receiver),
// and the objects given.
std::string arena(const std::string& objects) {
    // The ground box is 1 high and centred at -0.5, so its top is at y = 0, and it reaches 60 to
    // each side, enough for the far corners where tests park the player. The capsule's centre at
    // 0.9 is half its height, which puts the feet on that surface. `objects` is pasted straight
    // after the player's entry, so it has to begin with a comma.
    return R"({"name": "Arena", "objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [120, 1, 120]}]},
  {"name": "Player", "tag": "Player", "components": [
    {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0], "navigationStatic": false},
    {"type": "AudioSource"},
    {"type": "PlayerHealth", "deadReplacement": "prefabs/house/dead_player.json", "HurtsSounds": ["hurt"],
     "Hurts_audioSource": "Player"},
    {"type": "DamageReceiver", "operation": "TakeDamage"}]})" +
           objects + "]}";
}

// Builds one scene entry from an enemy prefab. The text starts with a comma, so results can be
// chained with + and handed to arena. `overrides` is the inside of a JSON object with keys such as
// "PoliceAI.Health".
std::string place(const std::string& prefab, const std::string& name, const std::string& at,
                  const std::string& overrides = "", const std::string& rotation = "[0, 0, 0]") {
    return R"(, {"prefab": "prefabs/enemies/)" + prefab + R"(.json", "name": ")" + name + R"(", "position": )" + at +
           R"(, "rotation": )" + rotation + R"(, "overrides": {"": {)" + overrides + "}}}";
}

// Reads animator layer 0, which is where the tests below expect the enemies' states.
std::string stateOf(TestWorld& w, const std::string& path) { return w.get<Animator>(path).currentState(0); }

// Puts the player `d` straight ahead (+z) of an enemy at its current height, then steps.
void playerAt(TestWorld& w, const std::string& enemy, float d, int frames = 1) {
    // Measured from where the enemy stands now, because it may have moved since it was placed.
    // Keeping x and y makes the distance exactly the z offset, which the tests on band limits
    // need.
    const Vec3 e = w.obj(enemy).transform().position();
    w.obj("Player").transform().setPosition({e.x, e.y, e.z + d});
    w.step(frames);
}

// ---------------------------------------------------------------- melee chasers

struct BandCase {
    const char* prefab;
    // Serves both as the prefix of the override key and as the name for the component lookup, so
    // it must be the type that the prefab carries.
    const char* cls;
    // Copied into RunOnShot before the frame under test.
    bool hitMode;
    float d;
    const char* expectState;  // the state after one frame at that distance
};

// In normal mode an attack needs less than 1.7 and a chase needs more than 1.7 but less than 10,
// so the limits themselves give idle. In hit mode the detection distance no longer holds: a guard
// runs from 50 away. At 1.8 the two kinds differ, as a guard idles and a wolf runs.
TEST(MeleeChaser, BandsOfNormalAndHitMode) {
    const BandCase cases[] = {
        {"guard_chaser", "GaurdController", false, 1.7f, "RifleIdle"},   // exactly 1.7: neither
        {"guard_chaser", "GaurdController", false, 1.69f, "riflePunch"},
        {"guard_chaser", "GaurdController", false, 10.0f, "RifleIdle"},  // at DetectionDistance: not chased
        {"guard_chaser", "GaurdController", false, 9.99f, "RifleRun"},
        {"guard_chaser", "GaurdController", true, 1.8f, "RifleIdle"},    // hit mode: left by a guard
        {"guard_chaser", "GaurdController", true, 50.0f, "RifleRun"},
        {"wolf", "WildAnimalsAIWolf", false, 1.7f, "idle"},
        {"wolf", "WildAnimalsAIWolf", false, 10.0f, "idle"},
        {"wolf", "WildAnimalsAIWolf", true, 1.8f, "run"},                // hit mode: chased by a wolf
        {"wolf", "WildAnimalsAIWolf", true, 1.6f, "Attack"},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " d=" + std::to_string(c.d) + (c.hitMode ? " hit mode" : ""));
        TestWorld w;
        w.load(arena(place(c.prefab, "C", "[0, 0, 0]", R"(")" + std::string(c.cls) + R"(.Timeleft": 100)")));
        // Parks the player at 40, well past the detection distance of 10, so the first frame sets
        // the enemy up without starting a chase or an attack.
        w.obj("Player").transform().setPosition({0, 0, 40});
        w.step();
        // The table mixes two classes, so the component is fetched by its type name. The cast
        // holds as long as each named class derives from MeleeChaser.
        auto& chaser = *static_cast<MeleeChaser*>(w.obj("C").getComponent(c.cls));
        chaser.RunOnShot = c.hitMode;
        playerAt(w, "C", c.d);
        EXPECT_EQ(stateOf(w, "C"), c.expectState);
        // Normal mode neither chasing nor attacking hands the next frame back to the patrol.
        if (!c.hitMode && (c.d == 1.7f || c.d == 10.0f)) {
            EXPECT_TRUE(chaser.startwalk);
        }
    }
}

// Pins the reach of the blow: at 1.99 it takes the player from 100 to 0 at once, and at 2.0 it
// does nothing.
TEST(MeleeChaser, EndAttackReachesUnderTwoOnly) {
    for (const char* prefab : {"guard_chaser", "wolf"}) {
        for (float d : {1.99f, 2.0f}) {
            SCOPED_TRACE(std::string(prefab) + " d=" + std::to_string(d));
            TestWorld w;
            w.load(arena(place(prefab, "C", "[0, 0, 0]")));
            w.obj("Player").transform().setPosition({0, 0, 40});
            w.step();
            const Vec3 e = w.obj("C").transform().position();
            // Placed by hand and not through playerAt, which would step a frame and give the enemy
            // a chance to move before the blow is measured.
            w.obj("Player").transform().setPosition({e.x, e.y, e.z + d});
            // Calls the method on the last component, so the chaser has to stay last in both
            // prefabs.
            w.world().callMethod(*w.obj("C").components().back(), "EndAttack");
            EXPECT_EQ(w.get<PlayerHealth>("Player").Health, d < 2 ? 0.0f : 100.0f);
        }
    }
}

// Health starts at 10: the hit of 4 leaves 6 and staggers, and the hit of 6 brings it to 0 and
// sets off the whole death sequence. The objective list has 20 entries because the sequence
// switches prompts 14 and 18, and all of them start hidden so that a visible one proves a call.
TEST(MeleeChaser, LethalHitOfAKeyCarrier) {
    std::string prompts;
    for (int i = 0; i < 20; ++i) prompts += std::string(i ? ", " : "") + "\"Prompts/P" + std::to_string(i) + "\"";
    std::string promptObjects;
    for (int i = 0; i < 20; ++i) promptObjects += std::string(i ? ", " : "") + R"({"name": "P)" + std::to_string(i) + R"(", "active": false})";
    TestWorld w;
    w.load(arena(R"(, {"name": "Prompts", "children": [)" + promptObjects + R"(]},
      {"name": "Manager", "components": [{"type": "InteractionManager", "enabled": false, "objective": [)" + prompts + R"(]}]},
      {"name": "Key", "active": false},
      {"name": "Corridor", "components": [{"type": "CapsuleCollider", "isTrigger": true}]},
      {"name": "KilledZombie", "components": [{"type": "CutscenePlayer", "cutscene": "KeyCarrierDeath"}]})" +
                 place("guard_chaser", "C", "[0, 0, 20]",
                       R"("GaurdController.hasKey": true, "GaurdController.CurrentHealth": 10,
                          "GaurdController.UpperRoomKey": "Key", "GaurdController.ZombieCorridor": "Corridor",
                          "GaurdController.raycastManager": "Manager", "GaurdController.killedZombie": "KilledZombie")")));
    w.step();
    auto& c = w.get<GaurdController>("C");
    c.Damage(4);  // not lethal: staggers
    EXPECT_EQ(stateOf(w, "C"), "GetHit");
    EXPECT_FALSE(c.navmesh->enabled());
    EXPECT_TRUE(c.RunOnShot);
    c.Damage(6);  // lethal: "GetHit" then "Death" in the same call; "Death" stays
    EXPECT_EQ(stateOf(w, "C"), "Death");
    EXPECT_FALSE(w.obj("C/Body").getComponent<Collider>()->enabled());
    EXPECT_FALSE(w.get<CapsuleCollider>("Corridor").enabled());
    EXPECT_TRUE(w.obj("Prompts/P14").activeSelf());
    EXPECT_TRUE(w.get<CutscenePlayer>("KilledZombie").isPlaying());
    // The key does not appear at once. It is still hidden after 2.9 s and visible after 3.1 s,
    // which places the delay at about 3 s.
    EXPECT_TRUE(w->isInvoking(c, &MeleeChaser::keyenable));
    c.Damage(50);  // dead: ignored, schedules nothing more
    // Had the hit of 50 been taken, the health would be below zero here.
    EXPECT_EQ(c.CurrentHealth, 0);
    w.run(2.9);
    EXPECT_FALSE(w.obj("Key").activeSelf());
    w.run(0.2);
    EXPECT_TRUE(w.obj("Key").activeSelf());
    EXPECT_TRUE(w.obj("Prompts/P18").activeSelf());
    // The prompt shown at the moment of death must give way to the later one, so the two are not
    // on screen together.
    EXPECT_FALSE(w.obj("Prompts/P14").activeSelf());
}

// Two guards in one level each play on their own controller (one controller for the whole
// class, owned by the chaser created last, left one of them frozen).
TEST(MeleeChaser, TwoGuardsAnimateIndependently) {
    TestWorld w;
    w.load(arena(place("guard_chaser", "A", "[0, 0, 0]", R"("GaurdController.Timeleft": 100)") +
                 place("guard_chaser", "B", "[20, 0, 0]", R"("GaurdController.Timeleft": 100)")));
    // About 31.6 from either guard, so neither has a reason to act during the set-up frame.
    w.obj("Player").transform().setPosition({10, 0, 30});
    w.step();
    playerAt(w, "A", 1.0f);  // A attacks; B, 20 away from A, idles
    EXPECT_EQ(stateOf(w, "A"), "riflePunch");
    EXPECT_EQ(stateOf(w, "B"), "RifleIdle");
    // Compares identities, because equal states alone would not show which object's animator the
    // chaser drives.
    EXPECT_EQ(w.get<GaurdController>("A").anim.get(), w.obj("A").getComponent<Animator>());
}

// ---------------------------------------------------------------- the soldier

const std::string kSoldierAt0 = place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.Timeleft": 100)");

TEST(ShootingAI, SightCasts) {
    TestWorld w;
    // The wall spans y 0 to 2 and x -2 to 2 at z = 3, so it covers the whole player once he stands
    // at z = 5.
    w.load(arena(kSoldierAt0 + R"(, {"name": "Wall", "position": [0, 1, 3], "components": [{"type": "BoxCollider", "size": [4, 2, 0.2]}]})"));
    w.obj("Player").transform().setPosition({0, 0, 40});
    w.step();
    auto& s = w.get<ShootingAI>("S");
    // A wall in front of the player: the cast reports the wall, clears canShoot, keeps detected.
    w.obj("Player").transform().setPosition({0, 0, 5});
    w.step();  // casts see objects where the frame's physics sync put them
    // Both flags are raised by hand so that the cast's effect on each can be told apart: one must
    // fall and the other must survive.
    s.detected = true;
    s.canShoot = true;
    EXPECT_EQ(s.sightCast(s.transform().forward(), 10), SightedEnemy::Sight::Other);
    EXPECT_EQ(s.hit.object.get(), &w.obj("Wall"));
    EXPECT_FALSE(s.canShoot);
    EXPECT_TRUE(s.detected);
    w.obj("Wall").setActive(false);
    w.step();
    // Cleared after the step, since the soldier's own frame may already have seen the player. From
    // here only the explicit cast can set it.
    s.detected = false;
    EXPECT_EQ(s.sightCast(s.transform().forward(), 10), SightedEnemy::Sight::Seen);
    EXPECT_TRUE(s.detected && s.canShoot);
    // On the layer that ignores rays the player is never seen.
    w.obj("Player").layer = Physics::kIgnoreRaycastLayer;
    w.step();
    s.detected = false;
    EXPECT_EQ(s.sightCast(s.transform().forward(), 10), SightedEnemy::Sight::Nothing);
    EXPECT_FALSE(s.detected);
    // Undone before the back cast, which would otherwise miss the player at either distance.
    w.obj("Player").layer = 0;
    w.step();
    // The back cast reaches 1: a player 0.8 behind the eye is seen, one 1.6 behind is not.
    const Vec3 eye = w.obj("S/Eye").transform().position();
    for (float behind : {1.6f, 0.8f}) {
        // The extra 0.3 is the capsule's radius, so `behind` is the gap from the eye to the
        // player's surface. For 0.8 the centre is 1.1 behind, yet the surface is within the cast's
        // reach of 1.
        w.obj("Player").transform().setPosition({0, 0, eye.z - behind - 0.3f});
        w.step();
        s.detected = false;
        s.sightCast(-s.transform().forward(), 1);
        EXPECT_EQ(s.detected, behind < 1) << behind;
    }
}

// Checks both limits from each side: 2.0 still attacks and 2.001 runs, 30.0 is still remembered
// and 30.01 is forgotten.
TEST(ShootingAI, AttackWithinTwoChaseBeyondForgetBeyondThirty) {
    struct Case {
        float d;
        const char* state;
        bool detectedAfter;
    } cases[] = {{2.0f, "Attack", true}, {2.001f, "RifleRun", true}, {30.0f, "RifleRun", true}, {30.01f, "RifleRun", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        TestWorld w;
        w.load(arena(kSoldierAt0));
        w.obj("Player").transform().setPosition({0, 0, 50});
        w.step();
        auto& s = w.get<ShootingAI>("S");
        // Set by hand so that the outcome depends on distance alone and not on whether a cast
        // happens to find the player.
        s.detected = true;
            playerAt(w, "S", c.d);
        // At 30.01 the running state is still expected, because the soldier gives up within this
        // same frame. The check on startwalk below shows that the patrol takes over next.
        EXPECT_EQ(stateOf(w, "S"), c.state);
        EXPECT_EQ(s.detected, c.detectedAfter);
        if (!c.detectedAfter) {
            EXPECT_TRUE(s.startwalk);
        }
    }
}

// The level controller's first frame (its start draw) comes before the soldier's, which reads
// CheckerValue: the route is the one the draw chose, whatever the draw.
TEST(ShootingAI, RouteByTheControllersDrawOnTheFirstFrame) {
    // Indexed directly by CheckerValue, which is 1 or 2, so slot 0 stays unused.
    bool saw[3] = {};
    // Each seed gives one fixed draw. A dozen of them are tried so that both routes come up, which
    // the last line of the test insists on.
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        Level l(seed);
        // The routes have two and three points and the authored list has one, so the size of
        // WalkPoints alone tells which route was taken and that the old list was replaced.
        l.w.load(levelScene("", R"(,
          {"name": "R0", "active": false, "children": [{"name": "a"}, {"name": "b"}]},
          {"name": "R1", "active": false, "children": [{"name": "c"}, {"name": "d"}, {"name": "e"}]},
          {"name": "Old"})" + place("soldier", "S", "[0, 0, -20]",
                                   R"("ShootingAI.WalkParent0": "R0", "ShootingAI.WalkParent1": "R1", "ShootingAI.WalkPoints": ["Old"])")));
        l.w.step();
        const int checker = l.gc().CheckerValue;
        // An assertion and not an expectation, because the value is used as an array index on the
        // next line.
        ASSERT_TRUE(checker == 1 || checker == 2);
        saw[checker] = true;
        auto& s = l.w.get<ShootingAI>("S");
        SCOPED_TRACE(checker);
        EXPECT_EQ(s.WalkPoints.size(), checker == 1 ? 2u : 3u);
        EXPECT_EQ(l.w.obj("R0").activeSelf(), checker == 1);
        EXPECT_EQ(l.w.obj("R1").activeSelf(), checker == 2);
    }
    EXPECT_TRUE(saw[1] && saw[2]);
}

// With a magazine of 3, two shots leave the soldier free to move and the third starts the reload
// and stops him.
TEST(ShootingAI, ReloadAtTheMagazinesEnd) {
    TestWorld w;
    w.load(arena(place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.maxBulletCount": 3)")));
    w.obj("Player").transform().setPosition({30, 0, 30});
    w.step();
    auto& s = w.get<ShootingAI>("S");
    EXPECT_EQ(s.bulletCount, 3);
    s.instBullet();
    s.instBullet();
    EXPECT_TRUE(s.navmesh->enabled());
    s.instBullet();
    EXPECT_EQ(stateOf(w, "S"), "Reloading");
    EXPECT_FALSE(s.navmesh->enabled());
    // The count is full again as soon as the reload begins; it is movement that waits for the
    // animation to end.
    EXPECT_EQ(s.bulletCount, 3);
    w.run(2.1);  // the end of "Reloading" calls navmeshTrue
    EXPECT_TRUE(s.navmesh->enabled());
}

TEST(ShootingAI, MoveTowardsPlayerTurnsIntoNormalAi) {
    TestWorld w;
    w.load(arena(R"(, {"name": "Follow", "position": [0, 0, 6]})" +
                 place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.currentState": "MoveTowardsPlayer", "ShootingAI.ObjectToFollow": "Follow", "ShootingAI.TimeCounter": 4)")));
    // Behind the soldier and about 35 away, so that the player does not distract him from the
    // object he follows.
    w.obj("Player").transform().setPosition({25, 0, -25});
    w.step();
    auto& s = w.get<ShootingAI>("S");
    EXPECT_EQ(stateOf(w, "S"), "RifleRun");
    w.run(3.0);  // runs there
    EXPECT_LT(math::distance(w.obj("S").transform().position(), w.obj("Follow").transform().position()), 2.0f);
    // The 4 s wait cannot be over yet, as just 3 s have passed since the start, even if he had
    // arrived at once.
    EXPECT_EQ(s.currentState, ShootingAI::MoveTowardsPlayer);
    // The check above shows that he was within 2 by the third second, so the wait ends by the
    // seventh at the latest, and this run lasts until 7.5.
    w.run(4.5);  // 4 s after coming within 2
    EXPECT_EQ(s.currentState, ShootingAI::NormalAi);
    // The counter ends at 3, not at the 4 given in the overrides, so the authored wait applies to
    // the first use only.
    EXPECT_FLOAT_EQ(s.TimeCounter, 3);
}

TEST(ShootingAI, HitsStaggerButNeverKillAndDieLeavesTheBox) {
    TestWorld w;
    w.load(arena(place("soldier", "S", "[0, 0, 0]", R"("ShootingAI.Health": 5, "ShootingAI.OnDeathInvokeTime": 1)")));
    w.obj("Player").transform().setPosition({30, 0, 30});
    w.step();
    auto& s = w.get<ShootingAI>("S");
    // Far more than his 5 health, so an unchanged value shows that the hit takes nothing from it.
    s.Damage(1000);
    EXPECT_EQ(s.Health, 5);
    EXPECT_FALSE(s.navmesh->enabled());
    EXPECT_EQ(stateOf(w, "S"), "GetHit");
    EXPECT_TRUE(s.detected);
    EXPECT_TRUE(w->isInvoking(s, &ArmedEnemy::runOnShotFalse));
    ASSERT_TRUE(s.shape.exists());
    // Kept as a plain pointer to prove at the end that `shape` still refers to this same object
    // and not to a second box.
    SceneObject* box = s.shape.get();
    EXPECT_EQ(box->getComponent<Collider>(), nullptr);  // gone after the frame it was made
    s.Die();
    s.Die();  // not guarded: schedules again
    // The hit box goes off immediately, while the component itself is only expected to be disabled
    // after the delay further down.
    EXPECT_FALSE(w.obj("S/HitBox").activeSelf());
    w.step();
    // Remembered after one more frame; a box that still followed the soldier, or was made anew,
    // would fail the comparison at the end.
    const Vec3 last = box->transform().position();
    w.run(2.2);
    EXPECT_FALSE(s.enabled());
    EXPECT_FALSE(s.detected);
    w.run(1.0);
    EXPECT_EQ(s.shape.get(), box);  // one box, made once, left where it was
    EXPECT_EQ(box->transform().position(), last);
    EXPECT_TRUE(box->activeInHierarchy());
}

// ---------------------------------------------------------------- police and patrol

TEST(PoliceAI, AttackDistanceGetDownOnceAndDeathByDamage) {
    // The authored attack distance is inclusive: at 5.0 the officer attacks and at 5.01 he runs.
    for (float d : {5.0f, 5.01f}) {
        TestWorld w;
        w.load(arena(place("police", "O", "[0, 0, 0]", R"("PoliceAI.AttackDistance": 5, "PoliceAI.Health": 5)")));
        w.obj("Player").transform().setPosition({40, 0, -40});
        w.step();
        auto& o = w.get<PoliceAI>("O");
        EXPECT_TRUE(o.clipOnce);
        playerAt(w, "O", d);  // seen by the forward cast
        EXPECT_TRUE(o.detected);
        EXPECT_FALSE(o.clipOnce);
        // Two frames are needed: the one inside playerAt detects the player, and this one acts on
        // it.
        w.step();
        EXPECT_EQ(stateOf(w, "O"), d <= 5 ? "Attack" : "RifleRun") << d;
        // The remaining checks need just one officer, so they run for the attacking case alone.
        if (d > 5) continue;
        // EndAttack: the fixed 2, not AttackDistance.
        w->callMethod(o, "EndAttack");
        EXPECT_EQ(w.get<PlayerHealth>("Player").Health, 100);
        // Health goes from 5 to 2 and then to -1, as it is not held at zero. The third hit finds
        // him dead and leaves it at -1.
        o.Damage(3);
        EXPECT_EQ(o.Health, 2);
        EXPECT_TRUE(o.RunOnShot);
        EXPECT_FALSE(o.dead);
        o.Damage(3);
        EXPECT_TRUE(o.dead);
        EXPECT_EQ(stateOf(w, "O"), "Death");
        EXPECT_FALSE(w.get<BoxCollider>("O").enabled());
        o.Damage(3);
        EXPECT_EQ(o.Health, -1);
    }
}

TEST(PoliceAI, EndAttackDealsTheFixedTwo) {
    for (float d : {1.99f, 2.0f}) {
        TestWorld w;
        // The attack distance of 5 is set to show that it has no part in the blow: at 2.0 the
        // player is well within it and still unhurt.
        w.load(arena(place("police", "O", "[0, 0, 0]", R"("PoliceAI.AttackDistance": 5)")));
        w.obj("Player").transform().setPosition({40, 0, -40});
        w.step();
        const Vec3 e = w.obj("O").transform().position();
        w.obj("Player").transform().setPosition({e.x, e.y, e.z + d});
        w->callMethod(w.get<PoliceAI>("O"), "EndAttack");
        EXPECT_EQ(w.get<PlayerHealth>("Player").Health, d < 2 ? 0.0f : 100.0f) << d;
    }
    // The soldier is held to the same reach as the officer, with the same two distances.
    for (float d : {1.99f, 2.0f}) {
        TestWorld w;
        w.load(arena(kSoldierAt0));
        w.obj("Player").transform().setPosition({40, 0, -40});
        w.step();
        const Vec3 e = w.obj("S").transform().position();
        w.obj("Player").transform().setPosition({e.x, e.y, e.z + d});
        w->callMethod(w.get<ShootingAI>("S"), "EndAttack");
        EXPECT_EQ(w.get<PlayerHealth>("Player").Health, d < 2 ? 0.0f : 100.0f) << d;
    }
}

// With a clear line the officer fires at 8 and stays in his starting state at 12. Without one he
// runs after the player, even from 50 away.
TEST(PoliceAI, HitModeFiresWithALineAndHuntsWithout) {
    struct Case {
        bool canShoot;
        float d;
        const char* state;  // "" : unchanged from the start
    } cases[] = {{true, 8, "Attack"}, {true, 12, ""}, {false, 50, "RifleRun"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        TestWorld w;
        // Turned by 90 degrees he faces +x, while the player is placed along +z.
        w.load(arena(place("police", "O", "[0, 0, 0]", R"("PoliceAI.currentState": "NormalAi")", "[0, 90, 0]")));
        w.obj("Player").transform().setPosition({-40, 0, -40});
        w.step();
        auto& o = w.get<PoliceAI>("O");
        // The case at 12 expects no change, so the starting state is recorded here instead of
        // being written into the table.
        const std::string before = stateOf(w, "O");
        o.RunOnShot = true;
        o.AttackTime = 0;
        const Vec3 e = w.obj("O").transform().position();
        w.obj("Player").transform().setPosition({e.x, e.y, e.z + c.d});  // off to its side: no cast sees him
        o.canShoot = c.canShoot;
        w.step();
        EXPECT_TRUE(w.logged("inside run shot"));
        // An empty name in the table stands for the state recorded before the frame.
        EXPECT_EQ(stateOf(w, "O"), *c.state ? std::string(c.state) : before);
        EXPECT_TRUE(o.startwalk);
    }
}

// The first point lies 0.5 ahead, already within the arrival distance of 1, so the second frame
// must move on to the next one.
TEST(PatolAI, HeadsOnWithinOneWithoutAPause) {
    TestWorld w;
    w.load(arena(R"(, {"name": "P1", "position": [0, 0, 0.5]}, {"name": "P2", "position": [0, 0, 8]})" +
                 place("patrol", "T", "[0, 0, 0]", R"("PatolAI.WalkPoints": ["P1", "P2"])")));
    w.obj("Player").transform().setPosition({40, 0, 40});
    w.step();  // no path yet: heads for P1 at once
    auto& t = w.get<PatolAI>("T");
    // The index runs ahead of the walk: while he heads for P1 it already names P2, and with two
    // points it is back at 0 one frame later.
    EXPECT_EQ(t.WalkDestinationPoints, 1);
    w.step();  // within 1 of P1: on to P2 on the same frame
    EXPECT_EQ(t.WalkDestinationPoints, 0);
    EXPECT_NEAR(t.navmesh->destination().z, 8, 0.3);
    EXPECT_EQ(stateOf(w, "T"), "RifleWalk");
    t.instBullet();  // no template: fires nothing
    EXPECT_EQ(t.bulletCount, 0);
}

// ---------------------------------------------------------------- bullets

TEST(Bullets, SoldiersShotKillsThePlayer) {
    TestWorld w;
    w.load(arena(kSoldierAt0));
    w.obj("Player").transform().setPosition({0, 0, 40});
    w.step();
    playerAt(w, "S", 6);
    // Fired directly, so the test does not depend on the timing of the attack animation. One hit
    // is enough to bring the player from 100 to 0.
    w.get<ShootingAI>("S").instBullet();
    w.run(0.5);
    EXPECT_EQ(w.get<PlayerHealth>("Player").Health, 0);
    EXPECT_TRUE(w.logged("DIEEEEEEEEEEE"));
}

TEST(Bullets, PlayersShotsStaggerASoldierAndKillAnOfficer) {
    TestWorld w;
    w.load(arena(R"(, {"name": "Gun", "components": [{"type": "WeaponsManager", "hasGun": true},
        {"type": "PlayerGun", "weapons": "Gun", "bullet": "Gun/B", "muzzle": "Gun", "fireInterval": 0.1}],
        "children": [{"name": "B", "active": false, "components": [{"type": "Bullet", "damage": 10}]}]})" +
                 place("soldier", "S", "[0, 0, 10]", R"("ShootingAI.Health": 5)", "[0, 180, 0]") +
                 place("police", "O", "[10, 0, 0]", R"("PoliceAI.Health": 20)", "[0, 90, 0]")));
    w.obj("Player").transform().setPosition({-30, 0, -30});
    // Lifts the muzzle to 1.2, since a shot fired level from the ground could pass beneath the
    // enemies' colliders.
    w.obj("Gun").transform().setPosition({0, 1.2f, 0});
    w.step();
    auto& gun = w.get<PlayerGun>("Gun");
    gun.Fire();  // at the soldier (+z)
    w.run(0.5);
    auto& s = w.get<ShootingAI>("S");
    EXPECT_EQ(stateOf(w, "S"), "GetHit");
    EXPECT_TRUE(s.detected);
    EXPECT_EQ(s.Health, 5);
    w.obj("Gun").transform().setEulerAngles({0, 90, 0});  // at the officer (+x)
    // Each bullet does 10 damage, so two of them bring the officer from 20 to 0. The 0.3 s between
    // them exceeds the fire interval of 0.1.
    for (int i = 0; i < 2; ++i) {
        gun.Fire();
        w.run(0.3);
    }
    auto& o = w.get<PoliceAI>("O");
    EXPECT_EQ(o.Health, 0);
    EXPECT_TRUE(o.dead);
    // Three shots in all, one at the soldier and two at the officer, from 12 rounds at the start.
    EXPECT_EQ(gun.ammunition, 9);
}

// Reloading moves rounds from the spares: a magazine of 2 takes 2 of the 3 and leaves 1. The
// interval of 0 allows shots in direct succession.
TEST(Bullets, GunReloadsFromSpareRounds) {
    TestWorld w;
    w.load(arena(R"(, {"name": "Gun", "components": [{"type": "WeaponsManager", "hasGun": true},
        {"type": "PlayerGun", "weapons": "Gun", "bullet": "Gun/B", "magazineSize": 2, "ammunition": 2,
         "spareAmmunition": 3, "reloadSeconds": 1, "fireInterval": 0}],
        "children": [{"name": "B", "active": false, "components": [{"type": "Bullet"}]}]})"));
    w.step();
    auto& gun = w.get<PlayerGun>("Gun");
    gun.Fire();
    gun.Fire();  // empties the magazine: the reload starts by itself
    EXPECT_TRUE(gun.reloading());
    // A shot asked for during the reload is dropped and not saved up, as the magazine is still
    // full at 2 afterwards.
    gun.Fire();
    EXPECT_EQ(gun.ammunition, 0);
    w.run(1.1);
    EXPECT_EQ(gun.ammunition, 2);
    EXPECT_EQ(gun.spareAmmunition, 1);
    // Without the weapon in hand, Fire must not use a round even though the magazine is loaded.
    w.get<WeaponsManager>("Gun").hasGun = false;
    gun.Fire();
    EXPECT_EQ(gun.ammunition, 2);
}

// Three quick taps of the fire key, closer together than the gun's interval: three shots, each
// as soon as the gun is ready, so the count on screen goes down by three.
TEST(Bullets, EveryTapIsAShotThoughItComesBeforeTheGunIsReady) {
    TestWorld w;
    w.load(arena(R"(, {"name": "Gun", "components": [{"type": "WeaponsManager", "hasGun": true},
        {"type": "PlayerGun", "weapons": "Gun", "bullet": "Gun/B", "magazineSize": 6, "ammunition": 6,
         "spareAmmunition": 0, "fireInterval": 0.2}],
        "children": [{"name": "B", "active": false, "components": [{"type": "Bullet"}]}]})"));
    w.step();
    auto& gun = w.get<PlayerGun>("Gun");
    bool tap = false;
    // Holds `tap` and `gun` by reference, so the world must not be stepped beyond their scope.
    // Clearing `tap` after use makes each press last a single frame.
    w->inputSource = [&](World& world) {
        if (tap) world.input().pressButton(gun.fireButton);
        tap = false;
    };
    for (int i = 0; i < 3; ++i) {
        tap = true;
        w.step();
        w.run(0.05);  // 0.05 s apart: well within the 0.2 s interval
    }
    // The taps are over long before the third shot is due at about 0.4 s, so the waiting shots
    // need this time to leave the gun.
    w.run(0.6);
    EXPECT_EQ(gun.ammunition, 3);
}

TEST(Bullets, DamageReceiverRefusesAnOperationNobodyBinds) {
    TestWorld w;
    // The unknown name must already fail while the scene loads; no hit is needed to bring it out.
    EXPECT_ANY_THROW(w->loadSceneText(arena(R"(, {"name": "X", "components": [{"type": "DamageReceiver", "operation": "Explode"}]})")));
}

}  // namespace
}  // namespace nl::test
