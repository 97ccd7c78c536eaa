// The set pieces' remaining rules: the tower guard's round over more than two points, the
// girl's voice cut before her cry, the boss check's tag, a stopped walker.
#include "ai/enemy_arena.h"
#include "ai/girl.h"
#include "ai/raycast_check.h"
#include "ai/watch_tower_police.h"
#include "platform/audio.h"
#include "platform/markers.h"
#include "platform/navigation.h"
#include "platform/rendering.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// Four points in a square: the guard goes 0, 1, 2, 3 and round to 0 again, passing within 5 of
// each (two points would hide a skipped one).
TEST(SetPieceTiming, TowerGuardWalksEveryPointOfHisRoundInOrder) {
    TestWorld w;
    w.load(R"({"objects": [
  {"name": "Player", "tag": "Player", "position": [0, 0, -60]},
  {"name": "W0", "position": [0, 0, 20]}, {"name": "W1", "position": [20, 0, 20]},
  {"name": "W2", "position": [20, 0, 0]}, {"name": "W3", "position": [0, 0, 0]},
  {"name": "Guard", "components": [
    {"type": "Animator", "animationSet": "tower_guard"},
    {"type": "WatchTowerPolice", "Player": "Player", "head": "Guard/Head", "WayPoints": ["W0", "W1", "W2", "W3"],
     "RotSpeed": 1000, "Speed": 6}],
   "children": [{"name": "Head", "position": [0, 1.7, 0]}]}]})");
    auto& g = w.get<WatchTowerPolice>("Guard");
    std::vector<int> order;
    std::vector<float> nearest(4, 1e9f);
    const double t0 = w->time();
    while (order.size() < 6 && w->time() - t0 < 30) {
        w.step();
        const Vec3 at = w.obj("Guard").transform().position();
        for (int i = 0; i < 4; ++i)
            nearest[i] = std::min(nearest[i], math::distance(at, w.obj("W" + std::to_string(i)).transform().position()));
        if (order.empty() || order.back() != g.CurrentWP) order.push_back(g.CurrentWP);
    }
    // W3 is where he starts: reaching it counts only on his way round.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    for (int i = 0; i < 4; ++i) EXPECT_LT(nearest[i], 5.0f) << i;
}

// Her voice is cut before the first cry: whatever it was playing stops, and the cry is heard.
TEST(SetPieceTiming, TheGirlsVoiceStopsBeforeHerFirstCry) {
    TestWorld w;
    w.load(R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.6, -5]},
  {"name": "Player", "tag": "Player", "position": [0, 1, -20], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}]},
  {"name": "Body", "position": [0, 0, 3], "components": [
    {"type": "AudioSource", "clip": "whisper", "loop": true, "playOnAwake": true},
    {"type": "Renderer", "shape": "Capsule", "material": "GhostGirlVoice"}],
   "children": [{"name": "Neck", "position": [0, 1.5, 0], "components": [{"type": "lookAtTarget", "enabled": false}]}]},
  {"name": "Scare", "position": [0, 1, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3]},
    {"type": "girl", "neck": "Body/Neck", "MatGirl": "GhostGirlVoice", "Girl": "Body", "soundclip": ["cry", "whisper"],
     "SchoolGirlEnd": "End"}]},
  {"name": "End", "components": [{"type": "CutscenePlayer", "cutscene": "SchoolGirlEnd"}]}]})");
    w.step();
    auto& voice = w.get<AudioSource>("Body");
    ASSERT_TRUE(voice.isPlaying());
    w.obj("Player").transform().setPosition({0, 1, 0});
    arena::until(w, [&] { return w.get<girl>("Scare").vanish; }, 1);
    EXPECT_FALSE(voice.isPlaying());
    ASSERT_EQ(voice.oneShots().size(), 1u);
    EXPECT_EQ(voice.oneShots()[0].clip->name, "cry");
}

// The check fires only on an object tagged "boss": an untagged part whose parent carries the
// marker leaves it armed.
TEST(SetPieceTiming, TheBossCheckWantsTheBossTagNotJustAMarkedParent) {
    for (const char* tag : {"boss", "", "Enemy"}) {
        SCOPED_TRACE(tag);
        TestWorld w;
        w.load(std::string(R"({"objects": [
  {"name": "Looker", "position": [0, 1, 0], "components": [{"type": "raycastCheck", "layerMask": 1}]},
  {"name": "Boss", "position": [0, 1, 6], "components": [{"type": "HudIndicator", "shown": false}],
   "children": [{"name": "Body", "tag": ")") + tag + R"(", "components": [{"type": "BoxCollider", "size": [1, 2, 0.1]}]}]}]})");
        w.run(0.5);
        const bool boss = std::string(tag) == "boss";
        EXPECT_EQ(w.get<raycastCheck>("Looker").shouldCast, !boss);
        EXPECT_EQ(w.get<HudIndicator>("Boss").shown, boss);
    }
}

// A stopped agent idles whatever its speed; a moving one walks; one with no speed keeps its state.
TEST(SetPieceTiming, AStoppedWalkerIdlesWhateverItsSpeed) {
    struct Case {
        bool stopped;
        float speed;
        const char* from;
        const char* to;
    } cases[] = {{true, 1.5f, "RifleWalk", "RifleIdle"}, {false, 1.5f, "RifleIdle", "RifleWalk"},
                 {false, 0, "RifleWalk", "RifleWalk"}, {true, 0, "RifleWalk", "RifleIdle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + (c.stopped ? " stopped" : ""));
        TestWorld w;
        w.load(std::string(R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "Walker", "components": [
    {"type": "Animator", "animationSet": "walker", "state": ")") + c.from + R"("},
    {"type": "NavMeshAgent", "speed": 0}, {"type": "walkAnimationcontroller"}]}]})");
        auto& agent = w.get<NavMeshAgent>("Walker");
        agent.isStopped = c.stopped;
        agent.speed = c.speed;
        w.step();
        EXPECT_EQ(w.get<Animator>("Walker").currentState(), c.to);
    }
}

}  // namespace
}  // namespace nl::test
