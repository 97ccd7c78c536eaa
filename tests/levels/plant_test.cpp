// The Plant played headless from its two scenarios on every start draw of seeds 1 to 20.
#include "levels/level_scenario.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::test;

TEST(PlantLevel, EscapeRepairsTheCarPlacesTheChargesAndClearsOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        w->settings().setInt("LevelsCleared", 5);  // the five levels before it
        playScenario(w, 6, "plant-escape.txt");
        EXPECT_TRUE(w.logged("i have WaterBottle in my hand")) << "seed " << seed;
        EXPECT_TRUE(w.logged("cutscene: play CarRepaired")) << "seed " << seed;
        EXPECT_TRUE(w.logged("car: entered CarSet/Car")) << "seed " << seed;
        EXPECT_TRUE(w.logged("cutscene: play BossSeen")) << "seed " << seed;
        EXPECT_TRUE(w.logged("Plant/LaserDoor active=false")) << "seed " << seed;
        EXPECT_EQ(w.countLogged("levelclear"), 1) << "seed " << seed;
        // The last level's clear is not counted: the count rises only while the next build
        // index is a level (at most 6), as the levels-cleared rule says.
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 5) << "seed " << seed;
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE")) << "seed " << seed;
        EXPECT_EQ(firstFault(w), "") << "seed " << seed;
    }
}

TEST(PlantLevel, CaughtInTheDepotThenContinued) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, 6, "plant-caught.txt");
        EXPECT_TRUE(w.logged("DIEEEEEEEEEEE")) << "seed " << seed;
        EXPECT_TRUE(w.logged("Canvas/WatchAdCanvas active=true position=(0.00, 0.00, 0.00)")) << "seed " << seed;
        EXPECT_TRUE(w.logged("ads: show rewardedVideo")) << "seed " << seed;
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100")) << "seed " << seed;
        EXPECT_TRUE(w.obj("Player").activeInHierarchy()) << "seed " << seed;
        EXPECT_EQ(firstFault(w), "") << "seed " << seed;
    }
}
