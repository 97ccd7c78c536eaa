// The ghost girl's scare and dissolve, and the scare shake.
#include "ai/ghost_shake.h"
#include "ai/girl.h"
#include "platform/audio.h"
#include "platform/player.h"
#include "platform/rendering.h"
#include "player/look_at_target.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::test;

namespace {

// Plays the ghost girl's scare and the scare shake headless, in small scenes built from JSON text.
// A test loads its scene, teleports the kinematic player into a trigger volume and steps the
// world, then reads the outcome from component state, active flags and the log. The girl tests
// share a fixture that keeps a pointer to her material, whose _Progress value shows how far she
// has dissolved. The shake test builds its own world with twelve prompts, so that objective index
// 10 exists.
std::string girlScene(bool keySpark) {
    // The whole KeySpark entry, with its leading comma, is spliced in or left out, so the JSON
    // stays valid both ways and the field is truly unset in the second case.
    return std::string(R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.6, -5]},
  {"name": "Player", "tag": "Player", "position": [0, 1, -20], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}]},
  {"name": "Body", "position": [0, 0, 3], "components": [
    {"type": "AudioSource"}, {"type": "Renderer", "shape": "Capsule", "material": "GhostGirlTest"}],
   "children": [{"name": "Neck", "position": [0, 1.5, 0], "components": [{"type": "lookAtTarget", "enabled": false}]}]},
  {"name": "Scare", "position": [0, 1, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3]},
    {"type": "girl", "neck": "Body/Neck", "MatGirl": "GhostGirlTest", "Girl": "Body", "soundclip": ["cry", "whisper"],
     "SchoolGirlEnd": "End", "Zombie2CutsceneTrigger": "Next")") +
           (keySpark ? R"(, "KeySpark": "Spark")" : "") + R"(}]},
  {"name": "Spark", "active": false},
  {"name": "Next", "active": false},
  {"name": "End", "components": [{"type": "CutscenePlayer", "cutscene": "SchoolGirlEnd"}]}]})";
}

// Call load() first: until then mat is null and progress() would dereference it.
struct Girl : ::testing::Test {
    TestWorld w;
    Material* mat = nullptr;
    void load(bool keySpark = true) {
        w.load(girlScene(keySpark));
        // Looked up by the name that the Body's renderer and the girl component both use, so the
        // tests read the value she writes.
        mat = &w->service<Rendering>().material("GhostGirlTest");
        mat->setFloat("_Progress", 0.3f);  // forced back to whole on her first frame
        w.step(1);
    }
    float progress() const { return mat->getFloat("_Progress"); }
    void enter() { w.obj("Player").transform().setPosition({0, 1, 0}); }
    void leave() { w.obj("Player").transform().setPosition({0, 1, -20}); }
    /// Steps until `done` holds; the game time it took.
    template <class F>
    double until(F done, double limit = 15) {
        // Running out of time is not reported as a failure; the loop just ends after limit seconds
        // of game time, so the expectations after each call have to catch it. The default of 15
        // leaves room for the full dissolve of about 10.
        const double t0 = w->time();
        while (!done() && w->time() - t0 < limit) w.step(1);
        return w->time() - t0;
    }
};

}  // namespace

TEST_F(Girl, CriesStaresAndDissolvesWithTheSparkleAtHalfWayAndIsGoneAfterTen) {
    load();
    EXPECT_FLOAT_EQ(progress(), 0.8f);
    EXPECT_FALSE(w.get<lookAtTarget>("Body/Neck").enabled());
    enter();
    until([&] { return w.get<girl>("Scare").vanish; });
    // Times count from the frame vanish is first seen set, not from the teleport, which leaves out
    // the steps the trigger needs to notice the player.
    const double t0 = w->time();
    EXPECT_TRUE(w.get<lookAtTarget>("Body/Neck").enabled());
    auto& voice = w.get<AudioSource>("Body");
    // An assertion, because the next line indexes the first voice.
    ASSERT_EQ(voice.oneShots().size(), 1u);
    EXPECT_EQ(voice.oneShots()[0].clip->name, "cry");

    const float frame = 1.0f / 60;
    until([&] { return w.obj("Spark").activeSelf(); });
    // The times fit a steady fall of 0.08 per second from 0.8: 0.3 / 0.08 = 3.75 s to reach one
    // half, and 0.79 / 0.08 = 9.875 s to reach 0.01, where she goes.
    EXPECT_NEAR(w->time() - t0, 3.75, 2 * frame);
    EXPECT_TRUE(w.get<CutscenePlayer>("End").isPlaying());
    EXPECT_LT(progress(), 0.5f);

    until([&] { return !w.obj("Body").activeSelf(); });
    EXPECT_NEAR(w->time() - t0, 9.875, 2 * frame);
    EXPECT_LT(progress(), 0.01f);
    EXPECT_FALSE(w.obj("Scare").activeSelf());
    EXPECT_TRUE(w.obj("Next").activeSelf());
    EXPECT_TRUE(w.logged("i am girl 0"));
    EXPECT_EQ(w.countLogged("cutscene: play SchoolGirlEnd"), 1);
}

TEST_F(Girl, TheSecondCryComesTwoSecondsLater) {
    load();
    enter();
    until([&] { return w.get<girl>("Scare").vanish; });
    auto& voice = w.get<AudioSource>("Body");
    // The two runs bracket the delay: no whisper at 1.9 s, one by 2.1 s.
    w.run(1.9);
    for (const Voice& v : voice.oneShots()) EXPECT_NE(v.clip->name, "whisper");
    w.run(0.2);
    bool second = false;
    for (const Voice& v : voice.oneShots()) second = second || v.clip->name == "whisper";
    EXPECT_TRUE(second);
}

TEST_F(Girl, ASecondEntryCriesAgainButDoesNotRestartTheDissolve) {
    load();
    enter();
    until([&] { return w.get<girl>("Scare").vanish; });
    const double t0 = w->time();
    w.run(1);
    leave();
    w.step(2);
    // About one second in, so near 0.72. A restart would lift the value back towards 0.8 and also
    // end the dissolve a second late, far outside the two-frame tolerance below.
    const float before = progress();
    enter();
    w.step(3);
    EXPECT_LT(progress(), before);  // still going down
    EXPECT_EQ(w->service<Rendering>().material("GhostGirlTest").getFloat("_Progress"), progress());
    until([&] { return !w.obj("Body").activeSelf(); });
    EXPECT_NEAR(w->time() - t0, 9.875, 2.0 / 60);
}

TEST_F(Girl, WithoutKeySparkSheVanishesButTheCutsceneNeverPlays) {
    load(false);
    enter();
    until([&] { return !w.obj("Body").activeSelf(); });
    EXPECT_FALSE(w.obj("Scare").activeSelf());
    // The log rules out a cutscene that played and ended earlier, which isPlaying() alone would
    // miss.
    EXPECT_FALSE(w.logged("cutscene: play SchoolGirlEnd"));
    EXPECT_FALSE(w.get<CutscenePlayer>("End").isPlaying());
}

TEST(GhostShake, EachEntryShakesFiveSecondsThenShowsObjectiveTen) {
    std::string prompts;
    for (int i = 0; i < 12; ++i) prompts += (i ? ", " : "") + std::string("\"Prompts/P") + std::to_string(i) + "\"";
    std::string children;
    for (int i = 0; i < 12; ++i) children += (i ? ", " : "") + std::string(R"({"name": "P)") + std::to_string(i) + R"(", "active": false})";
    TestWorld w;
    w.load(R"({"objects": [
  {"name": "Prompts", "children": [)" + children + R"(]},
  {"name": "Manager", "components": [{"type": "InteractionManager", "objective": [)" + prompts + R"(]}]},
  {"name": "Player", "tag": "Player", "position": [0, 1, -20], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.3},
    {"type": "CameraShake"}]},
  {"name": "Shake", "position": [0, 1, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "ghostshake", "raycastManager": "Manager"}]}]})");
    w.step(1);
    auto& shake = w.get<CameraShake>("Player");
    // Each call takes three frames: two inside, so the trigger sees the player, and one outside,
    // so the next call counts as a new entry.
    auto enter = [&] {
        w.obj("Player").transform().setPosition({0, 1, 0});
        w.step(2);
        w.obj("Player").transform().setPosition({0, 1, -20});
        w.step(1);
    };
    enter();
    EXPECT_FLOAT_EQ(shake.strength, 0.03f);
    w.run(3);
    enter();  // 3 s later
    // At 60 frames a second this ends 0.05 + 3 + 0.05 + 1.9 = 5.0 s after the first teleport, just
    // before the first stop is due.
    w.run(1.9);
    EXPECT_FLOAT_EQ(shake.strength, 0.03f);
    EXPECT_FALSE(w.obj("Prompts/P10").activeSelf());
    w.run(0.2);  // 5 s after the first entry: stopped, objective 10, though the second entry shook again
    EXPECT_FLOAT_EQ(shake.strength, 0.0f);
    EXPECT_TRUE(w.obj("Prompts/P10").activeSelf());
    EXPECT_FALSE(w.obj("Prompts/P0").activeSelf());
    // Hidden by hand so that the last check proves a second showing. The second entry came at
    // about 3.05 s, so its call is due near 8.05 s, and the run ends near 8.2 s.
    w.obj("Prompts/P10").setActive(false);
    w.run(3);  // the second call does the same again
    EXPECT_TRUE(w.obj("Prompts/P10").activeSelf());
}
