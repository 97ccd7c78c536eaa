// The characters demo played headless from its input script, as
// `nightlatch run content/scenes/characters_demo.json --input content/scenarios/characters-demo.txt` does.
#include "ai/companion_ai.h"
#include "engine/input_script.h"
#include "engine/lint.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::test;

namespace {

const std::string kContent = NIGHTLATCH_CONTENT_DIR;

}  // namespace

TEST(CharactersDemo, CompanionFollowsThenHidesAndTheGhostGirlDissolves) {
    TestWorld w(1);
    w->loadSceneFile(kContent + "/scenes/characters_demo.json");
    InputScript s = InputScript::load(kContent + "/scenarios/characters-demo.txt");
    w->inputSource = [&s](World& world) { s.apply(world); };
    // each log line with the game time it was written at
    std::vector<std::pair<double, std::string>> timed;
    size_t seen = 0;
    while (!w->quitRequested() && w->unscaledTime() < 30) {
        w.step(1, 1.0f / 60.0f);
        for (; seen < w.log().size(); ++seen) timed.emplace_back(w->time(), w.log()[seen]);
    }
    w->inputSource = nullptr;
    for (const auto& line : w.log()) EXPECT_NE(line.rfind("fault: ", 0), 0u) << line;

    // following: the companion moves up behind the walking player
    auto companionAt = [&](double t) {
        for (auto& [time, line] : timed)
            if (time >= t - 1e-3 && line.rfind("Companion active=", 0) == 0) {
                Vec3 p;
                std::sscanf(line.c_str() + line.find("position=("), "position=(%f, %f, %f)", &p.x, &p.y, &p.z);
                return p;
            }
        ADD_FAILURE() << "no companion line at " << t;
        return Vec3(0);
    };
    const Vec3 start = companionAt(0.5);
    const Vec3 followed = companionAt(5.0);
    EXPECT_GT(followed.z - start.z, 3.0f);
    EXPECT_NEAR(followed.x, 0.0f, 0.5f);
    // the prisoner trigger: tempAI, then at the hiding place
    EXPECT_TRUE(w.logged("Companion CompanionAI.currentState=tempAI"));
    const Vec3 hidden = companionAt(10.0);
    EXPECT_LT(glm::distance(Vec3(hidden.x, 0, hidden.z), Vec3(-10, 0, 6)), 1.5f);

    // the ghost girl: cries, dissolves, sparkle and cutscene half-way, gone, next trigger on
    EXPECT_GT(w.countLogged("i am girl 0"), 500);
    EXPECT_EQ(w.countLogged("cutscene: play SchoolGirlEnd"), 1);
    EXPECT_TRUE(w.logged("KeySpark active=true"));
    EXPECT_TRUE(w.logged("GhostGirl/Body active=false"));
    EXPECT_TRUE(w.logged("AfterGirl active=true"));
    // the boss ahead of her is found once by the view's sight check
    EXPECT_EQ(w.countLogged("cutscene: play BossSeen"), 1);
}

TEST(CharactersDemo, ShippedSceneLintsClean) {
    WorldOptions o;
    o.logSink = [](const World&, std::string_view) {};
    World world(o);
    for (const Problem& p : lintFile(world, kContent + "/scenes/characters_demo.json")) ADD_FAILURE() << p.text();
}
