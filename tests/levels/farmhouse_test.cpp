// The Farmhouse (build index 4) played headless from its two scenario scripts on every seed.
#include "levels/level_scenario.h"

#include <gtest/gtest.h>

#include <set>

using namespace nl;
using namespace nl::test;

namespace {
constexpr int kFarmhouse = 4;
}

// Each seed gets a new world, so settings and log lines cannot carry over; only `placers` outlives
// the loop, to gather the starts drawn across all seeds.
TEST(Farmhouse, EscapeBurnsTheWebAndClearsTheLevelOnEverySeed) {
    std::set<std::string> placers;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, kFarmhouse, "farmhouse-escape.txt");
        // The trace covers the checks below, naming the seed in their failure messages. Each story
        // step is looked up on its own, so the list's order is for the reader and is not itself
        // checked.
        SCOPED_TRACE("seed " + std::to_string(seed));
        // the story's steps, in the order the player meets them
        for (const char* step : {"got ammo", "i m telephone trigger", "cutscene: play ZombieComing",
                                 "cutscene: play KeyCarrierDeath", "text: YOU GOT<color=green> UPPER BEDROOM KEY</color>",
                                 "text: YOU GOT<color=green> LIGHTER</color>", "i have lighter in my hand",
                                 "playnig WEb sound", "web false"})
            EXPECT_TRUE(w.logged(step)) << step;
        EXPECT_EQ(w.countLogged("levelclear"), 1);
        // This is a count of cleared levels, not a build index: clearing level 4 in a new world
        // takes it from 0 to 1.
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 1);
        EXPECT_TRUE(w.obj("Canvas/LevelClearPanel").activeInHierarchy());
        EXPECT_FALSE(w.obj("web").activeSelf());
        EXPECT_EQ(firstFault(w), "");
        // The prefix is 26 characters long, so `substr(26)` keeps just the drawn value. If the
        // message changes, both the prefix and that number must change with it.
        for (const auto& line : w.log())
            if (line.rfind("The playerplacer value is ", 0) == 0) placers.insert(line.substr(26));
    }
    // This can only be judged after the loop, since one run contributes just its own draw.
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
        // The text stops after x, so y and z are left open.
        EXPECT_TRUE(w.logged("Player active=true position=(11.00"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_TRUE(w.obj("Player").activeInHierarchy());
        // Being caught and continuing must not count as finishing the level.
        EXPECT_EQ(w.countLogged("levelclear"), 0);
        EXPECT_EQ(firstFault(w), "");
    }
}
