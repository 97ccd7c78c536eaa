// The House played headless from its scenario scripts, as `nightlatch run 1 --input ...` does.
#include "engine/input_script.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

using namespace nl;
using namespace nl::test;

namespace {

// Steps build scene 1 at 1/60 s a frame with the script feeding the input, until a quit is
// requested or 150 s pass. The limit is in unscaled time, so it still runs out while the time
// scale is 0.
void play(TestWorld& w, const std::string& script) {
    InputScript s = InputScript::load(std::string(NIGHTLATCH_CONTENT_DIR) + "/scenarios/" + script);
    w.loadBuild(1);
    w->inputSource = [&s](World& world) { s.apply(world); };
    while (!w->quitRequested() && w->unscaledTime() < 150) w.step(1, 1.0f / 60.0f);
    // The lambda refers to the local script, which dies on return while the world lives on, so it
    // must not stay installed.
    w->inputSource = nullptr;
}

// Only a line that starts with "fault: " counts; rfind from position 0 tests the prefix alone.
bool faulted(const TestWorld& w) {
    for (const auto& line : w.log())
        if (line.rfind("fault: ", 0) == 0) return true;
    return false;
}

}  // namespace

TEST(House, EscapeClearsTheLevelFromEveryStart) {
    std::set<int> starts;
    for (uint64_t seed : {2, 3, 4, 5, 6}) {
        // A new world for each seed: a count of 1 carried over from the run before would make
        // LevelsCleared 2.
        TestWorld w(seed);
        play(w, "house-escape.txt");
        EXPECT_EQ(w.countLogged("levelclear"), 1) << "seed " << seed;
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 1) << "seed " << seed;
        EXPECT_FALSE(faulted(w)) << w.logText();
        EXPECT_TRUE(w.obj("Canvas/LevelClearPanel").activeInHierarchy());
        for (const auto& line : w.log())
            if (line.rfind("The playerplacer value is ", 0) == 0) {
                // the start each draw uses: 1/3 the first basement start, 2/5 the second, 0/4 the ground floor
                const int placer = std::stoi(line.substr(26));
                // Maps the draw to one of three groups, so 3 gives 0, 5 gives 1 and 4 gives 2.
                starts.insert(placer == 1 || placer == 3 ? 0 : placer == 2 || placer == 5 ? 1 : 2);
            }
    }
    EXPECT_EQ(starts, (std::set<int>{0, 1, 2})) << "every start, the first basement start too";
}

TEST(House, CaughtThenContinuedAndTheMonsterReturnsFarFromThePlayer) {
    TestWorld w(3);
    play(w, "house-caught.txt");
    EXPECT_TRUE(w.logged("Player Health: 100"));
    EXPECT_TRUE(w.logged("Canvas/FloorText Text.text=Vorlek Saw You"));
    EXPECT_TRUE(w.logged("ads: show rewardedVideo"));
    EXPECT_TRUE(w.logged("The camera rotation is"));
    EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
    // seed 3 draws spawn A; it is also the spawn farthest from the player's room after the continue
    bool atSpawnA = false;
    for (const auto& line : w.log())
        if (auto at = line.find("Mechanic active=true position=("); at != std::string::npos) {
            float x = 0, y = 0, z = 0;  // spawn A is (9, -4, 1)
            // The 31 skips the searched text up to its bracket. Height is not compared: (9.3, -4,
            // 0.8) matches, x = 9.5 does not.
            if (std::sscanf(line.c_str() + at + 31, "%f, %f, %f", &x, &y, &z) == 3)
                atSpawnA = atSpawnA || (std::abs(x - 9) < 0.5f && std::abs(z - 1) < 0.5f);
        }
    EXPECT_TRUE(atSpawnA);
    EXPECT_TRUE(w.obj("Player").activeInHierarchy());
    EXPECT_FALSE(faulted(w)) << w.logText();
}
