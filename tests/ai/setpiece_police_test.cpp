// The tower guard's round and the sleeping guard who wakes, chases and strikes.
#include "ai/sleeping_police.h"
#include "ai/watch_tower_police.h"
#include "platform/markers.h"
#include "player/player_health.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::test;

namespace {

// The guard at the origin looking along +z; his round is W0 (0, 0, 30) then W1 (20, 0, 30).
std::string towerScene(const std::string& player) {
    return R"({"objects": [
  {"name": "Player", "tag": "Player", "position": )" + player + R"(},
  {"name": "W0", "position": [0, 0, 30]},
  {"name": "W1", "position": [20, 0, 30]},
  {"name": "Guard", "components": [
    {"type": "Animator", "animationSet": "tower_guard"},
    {"type": "WatchTowerPolice", "Player": "Player", "head": "Guard/Head", "WayPoints": ["W0", "W1"]}],
   "children": [{"name": "Head", "position": [0, 1.7, 0]}]}]})";
}

}  // namespace

TEST(WatchTowerPolice, StandsWhileThePlayerIsInSightAndWalksOnceHeLeavesEitherBound) {
    struct Case {
        const char* player;
        bool walks;
    } cases[] = {
        {"[0, 0, 5]", false},   // 5 away, straight ahead
        {"[0, 6, 5]", false},   // above him: the angle is taken level, the distance is 7.8
        {"[3, 0, 9]", false},   // 9.5 away, 18 degrees off
        {"[0, 0, 10]", true},   // exactly 10 away
        {"[0, 8, 6]", true},    // 10 away in full 3D, straight ahead when level
        {"[5.2, 0, 9]", true},  // 10.4 away
        {"[4, 0, 6]", true},    // 7.2 away, 33.7 degrees off
        {"[0, 0, -3]", true},   // behind him
    };
    for (const Case& c : cases) {
        TestWorld w;
        w.load(towerScene(c.player));
        w.step(10);
        auto& g = w.get<WatchTowerPolice>("Guard");
        EXPECT_EQ(g.state, c.walks ? "Patrol" : "state") << c.player;
        EXPECT_EQ(w.obj("Guard").transform().position().z > 0.1f, c.walks) << c.player;
        EXPECT_EQ(w.get<Animator>("Guard").currentState(), c.walks ? "RifleWalk" : "RifleIdle") << c.player;
    }
}

TEST(WatchTowerPolice, NeverStopsHisRoundOnceItStarted) {
    TestWorld w;
    w.load(towerScene("[0, 0, 5]"));
    w.step(5);
    EXPECT_EQ(w.obj("Guard").transform().position(), Vec3(0));
    w.obj("Player").transform().setPosition({0, 0, 20});
    w.step(1);
    w.obj("Player").transform().setPosition({0, 0, 5});  // back in sight: too late
    w.step(60);
    EXPECT_EQ(w.get<WatchTowerPolice>("Guard").state, "Patrol");
    EXPECT_NEAR(w.obj("Guard").transform().position().z, 1.5f * 61 / 60, 0.05f);
}

TEST(WatchTowerPolice, TurnsToWaypointZeroOnTheFrameTheLastIsReached) {
    TestWorld w;
    w.load(towerScene("[0, 0, -50]"));
    w.step(1);  // out of sight from the first frame: on his round
    auto& g = w.get<WatchTowerPolice>("Guard");
    ASSERT_EQ(g.state, "Patrol");
    g.RotSpeed = 1000;  // a factor above 1 turns all the way in one frame
    g.CurrentWP = 1;
    w.obj("Guard").transform().setPosition({17, 0, 28});  // within 5 of W1
    w.step(1);
    EXPECT_EQ(g.CurrentWP, 0);
    const Vec3 toW0 = glm::normalize(Vec3(0, 0, 30) - Vec3(17, 0, 28));
    EXPECT_GT(glm::dot(w.obj("Guard").transform().forward(), toW0), 0.999f);
}

namespace {

// The guard at the origin on a floor, the player a body that the test moves, the volume
// beside the guard at (0, 1, -10).
const char* kSleepingScene = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
  {"name": "Player", "tag": "Player", "position": [0, 1, -20], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.3},
    {"type": "AudioSource"},
    {"type": "PlayerHealth", "HurtsSounds": ["hurt"], "Hurts_audioSource": "Player"}]},
  {"name": "Volume", "position": [0, 1, -10], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
    {"type": "SleepingPolice", "sleepingPolice": "Guard"}]},
  {"name": "Guard", "components": [
    {"type": "Animator", "animationSet": "sleeping_guard"},
    {"type": "NavMeshAgent", "speed": 0.5},
    {"type": "HudIndicator"},
    {"type": "SleepingPoliceAttack", "level4": true}]}]})";

}  // namespace

TEST(SleepingPolice, WakesWhenThePlayerWalksInAndHuntsOnceStanding) {
    TestWorld w;
    w.load(kSleepingScene);
    w.step(5);
    auto& anim = w.get<Animator>("Guard");
    EXPECT_EQ(anim.currentState(), "Sit");
    EXPECT_FALSE(w.get<HudIndicator>("Guard").shown);  // level4
    w.obj("Player").transform().setPosition({0, 1, -10});
    w.step(3);
    EXPECT_TRUE(anim.getBool("isSitToStand"));
    EXPECT_EQ(anim.currentState(), "SitToStand");
    EXPECT_FALSE(w.get<SleepingPoliceAttack>("Guard").attack);  // passive while he stands up
    w.obj("Player").transform().setPosition({0, 1, -20});
    w.step(2);
    w.obj("Player").transform().setPosition({0, 1, -10});  // again: the same parameter, nothing new
    w.step(2);
    EXPECT_EQ(anim.currentState(), "SitToStand");
    EXPECT_FALSE(w.logged("condition 1"));
    w.run(1.5);  // the stand-up's end calls Attack (the shipped set's wiring): he runs at the player
    EXPECT_TRUE(w.get<SleepingPoliceAttack>("Guard").attack);
    EXPECT_TRUE(w.logged("condition 1"));
    EXPECT_EQ(anim.currentState(), "RifleRun");
}

TEST(SleepingPoliceAttack, ChasesFartherThanTwoAndStrikesAtTwoWhereTheBlowMisses) {
    TestWorld w;
    w.load(kSleepingScene);
    w.step(2);
    SceneObject& guard = w.obj("Guard");
    auto& agent = w.get<NavMeshAgent>("Guard");
    auto& anim = w.get<Animator>("Guard");
    ASSERT_TRUE(w->callMethod(w.get<SleepingPoliceAttack>("Guard"), "Attack"));
    const Vec3 g = guard.transform().position();
    ASSERT_EQ(g.x, 0.0f);
    ASSERT_EQ(g.z, 0.0f);

    // exactly 2 away: struck at, not chased; the blow's EndAttack at 2 does nothing
    w.obj("Player").transform().setPosition(g + Vec3(0, 0, 2));
    w.step(1);
    EXPECT_EQ(anim.currentState(), "Attack");
    EXPECT_EQ(agent.speed, 0.0f);
    EXPECT_FALSE(w.logged("condition 1"));
    w.run(1.2);  // the attack's EndAttack event has fired at least once
    EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
    EXPECT_TRUE(w.obj("Player").activeSelf());

    // nearer than 2: the next blow kills
    w.obj("Player").transform().setPosition(guard.transform().position() + Vec3(0, 0, 1.5f));
    w.run(1.1);
    EXPECT_TRUE(w.logged("DIEEEEEEEEEEE")) << w.logText();
    EXPECT_EQ(w.get<PlayerHealth>("Player").Health, 0.0f);
}

TEST(SleepingPoliceAttack, RunsAtAPlayerFartherThanTwo) {
    TestWorld w;
    w.load(kSleepingScene);
    w.step(2);
    w.obj("Player").transform().setPosition({0, 1, 8});
    w.step(2);
    EXPECT_FALSE(w.logged("condition 1"));  // not told to attack yet
    w->callMethod(w.get<SleepingPoliceAttack>("Guard"), "Attack");
    w.step(1);
    EXPECT_TRUE(w.logged("condition 1"));
    EXPECT_EQ(w.get<NavMeshAgent>("Guard").speed, 3.5f);
    EXPECT_EQ(w.get<Animator>("Guard").currentState(), "RifleRun");
    w.run(1);
    EXPECT_GT(w.obj("Guard").transform().position().z, 1.5f);
}
