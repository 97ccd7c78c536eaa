// The Farmhouse (build index 4) played headless from its two scenario scripts on every seed.
#include "levels/level_scenario.h"

#include <gtest/gtest.h>

#include <set>

using namespace nl;
using namespace nl::test;

namespace {
constexpr int kFarmhouse = 4;
}

TEST(Farmhouse, EscapeBurnsTheWebAndClearsTheLevelOnEverySeed) {
    std::set<std::string> placers;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, kFarmhouse, "farmhouse-escape.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        // the story's steps, in the order the player meets them
        for (const char* step : {"got ammo", "i m telephone trigger", "cutscene: play ZombieComing",
                                 "cutscene: play KeyCarrierDeath", "text: YOU GOT<color=green> UPPER BEDROOM KEY</color>",
                                 "text: YOU GOT<color=green> LIGHTER</color>", "i have lighter in my hand",
                                 "playnig WEb sound", "web false"})
            EXPECT_TRUE(w.logged(step)) << step;
        EXPECT_EQ(w.countLogged("levelclear"), 1);
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 1);
        EXPECT_TRUE(w.obj("Canvas/LevelClearPanel").activeInHierarchy());
        EXPECT_FALSE(w.obj("web").activeSelf());
        EXPECT_EQ(firstFault(w), "");
        // after its death the corridor's mouth no longer says to shoot it; on the way down the
        // stairs the objective stays the web's
        EXPECT_TRUE(w.logged("Canvas/Objectives/O15 active=false"));
        EXPECT_TRUE(w.logged("Canvas/Objectives/O19 active=true"));
        for (const auto& line : w.log())
            if (line.rfind("The playerplacer value is ", 0) == 0) placers.insert(line.substr(26));
    }
    EXPECT_GE(placers.size(), 3u) << "the seeds cover the three starts";
}

TEST(Farmhouse, CaughtInTheYardThenContinuedOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, kFarmhouse, "farmhouse-caught.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_TRUE(w.logged("DIEEEEEEEEEEE"));
        EXPECT_TRUE(w.logged("Canvas/WatchAdCanvas active=true"));
        EXPECT_TRUE(w.logged("ads: closed rewardedVideo: finished"));
        EXPECT_TRUE(w.logged("Player active=true position=(11.00"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_TRUE(w.obj("Player").activeInHierarchy());
        EXPECT_EQ(w.countLogged("levelclear"), 0);
        EXPECT_EQ(firstFault(w), "");
    }
}

// Each kind of enemy the level places sees the player where a player goes, runs at him and kills
// him: the zombie in the upper corridor, the hunter in the yard, the guard asleep in the barn.
TEST(Farmhouse, EveryEnemyKindKills) {
    struct Case {
        const char* script;
        const char* enemy;
    };
    for (const Case& c : {Case{"farmhouse-enemy-zombie.txt", "Zombie"}, Case{"farmhouse-enemy-mechanic.txt", "Mechanic"},
                          Case{"farmhouse-enemy-guard.txt", "Barn/SleepingGuard/Guard"}}) {
        for (uint64_t seed : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.script) + " seed " + std::to_string(seed));
            TestWorld w(seed);
            ASSERT_TRUE(playUntilDeath(w, kFarmhouse, c.script));
            EXPECT_LT(groundDistance(w, c.enemy, "Player"), 2.5f);
            EXPECT_EQ(firstFault(w), "");
        }
    }
}

// Shots at the corridor zombie's body from the corridor's mouth kill it: no invisible volume
// stands in the way.
TEST(Farmhouse, CorridorZombieDiesOfBodyShots) {
    TestWorld w(1);
    playScenario(w, kFarmhouse, "farmhouse-body-shots.txt");
    EXPECT_TRUE(w.logged("Zombie GaurdController.CurrentHealth=0"));
    EXPECT_TRUE(w.logged("cutscene: play KeyCarrierDeath"));
}

// The field is fenced: walking straight at each edge of the ground, the player stays on it.
TEST(Farmhouse, NoWayOffTheField) {
    struct Case {
        float x, z, yaw;  // relative to the start's southward facing
    };
    for (const Case& c : {Case{-15, 0, 90}, Case{35, 0, -90}, Case{8, -15, 0}, Case{8, 15, 180}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        TestWorld w(1);
        playText(w, kFarmhouse,
                 "at 5.3 teleport Player " + std::to_string(c.x) + " 1 " + std::to_string(c.z) + "\nat 5.3 teleport Mechanic 19 0 0\n" +
                     "at 5.4 look " + std::to_string(c.yaw) + " 0\nat 5.5 move 0 1 10\nat 16 quit\n");
        const Vec3 p = w.obj("Player").transform().position();
        EXPECT_GT(p.y, 0.5f);
        EXPECT_GT(p.x, -27.0f);
        EXPECT_LT(p.x, 43.0f);
        EXPECT_LT(std::abs(p.z), 25.0f);
    }
}
