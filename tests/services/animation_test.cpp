/*
 * Plays animation sets, single clips and cutscenes frame by frame and checks which event methods
 * get called, when and how often. AnimFixture writes its own content files, builds a world on them
 * and loads a Guard whose Animator, LegacyAnimation and FadeGroup share the object with a Probe;
 * an event that comes due calls a method on that object, and the Probe keeps the call with its
 * time and argument. The later tests give damaged names and files to the loader, the linter and
 * the parser and look for the field or entry in the message.
 */
#include "fixtures.h"
#include "platform/animation.h"
#include "platform/cutscene.h"
#include "platform/ui.h"
#include "engine/lint.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// The tests count on these numbers. Sit is left only through the parameter, SitToStand by its next
// state after 1 second, GetHit has neither and stays at its end, and Wave is the one state on
// layer 1. Walk calls Step at 0.5, 1.5, 2.5 and so on.
const char* kSet = R"({
  "parameters": {"isSitToStand": false},
  "states": [
    {"name": "Sit", "length": 3.0, "loop": true},
    {"name": "SitToStand", "length": 1.0, "next": "Walk"},
    {"name": "Walk", "length": 1.0, "loop": true, "events": [{"time": 0.5, "method": "Step"}]},
    {"name": "GetHit", "length": 1.0, "events": [{"time": 0.1, "method": "Hit", "arg": 7}]},
    {"name": "Wave", "length": 2.0, "layer": 1, "loop": true}
  ],
  "transitions": [{"from": "Sit", "to": "SitToStand", "when": {"isSitToStand": true}}]
})";

struct AnimFixture : ::testing::Test {
    Content content;
    std::unique_ptr<TestWorld> w;
    void SetUp() override {
        content.write("animsets/guard.json", kSet);
        content.write("animsets/clips.json", R"({"clips": {"Fade": {"length": 0.5, "alpha": [[0, 0], [0.5, 1]],
            "events": [{"time": 0.5, "method": "Mark", "arg": "faded"}]},
            "Lift": {"length": 1.0, "localEulerAngles": [[0, [0, 0, 0]], [1, [-60, 0, 0]]]}}})");
        content.write("cutscenes/intro.json", R"({"length": 2.0})");
        w = std::make_unique<TestWorld>(1, "", content.options());
    }
    // The state name is spliced into the level between two raw strings. The group is authored with
    // alpha 1, so an alpha of 0 later can come only from the clip.
    void load(const std::string& state = "Walk") {
        w->load(R"({"objects": [{"name": "Guard", "components": [
            {"type": "Animator", "animationSet": "guard", "state": ")" + state + R"("},
            {"type": "LegacyAnimation", "clip": "Fade"}, {"type": "FadeGroup", "alpha": 1},
            {"type": "Probe"}]}]})");
    }
    Animator& anim() { return w->get<Animator>("Guard"); }
    Probe& probe() { return w->get<Probe>("Guard"); }
};

TEST_F(AnimFixture, LoopingStateFiresItsEventOncePerLoopAtItsTime) {
    load();
    // Nine frames of 0.05 stop at 0.45, short of the event at 0.5. The time check below allows one
    // frame, since the event goes out on the frame that passes its time.
    w->run(0.45, 0.05f);
    EXPECT_EQ(probe().count("Step"), 0);
    w->run(0.1, 0.05f);
    ASSERT_EQ(probe().count("Step"), 1);
    EXPECT_NEAR(probe().calls[0].time, 0.5, 0.051);
    w->run(2.5, 0.05f);  // t = 3.05: passes 1.5, 2.5
    EXPECT_EQ(probe().count("Step"), 3);
    // A frame spanning more than one loop still fires once per pass.
    w->step(1, 2.0f);
    // That one frame takes t from 3.05 to 5.05, past 3.5 and 4.5: two more calls on top of three.
    EXPECT_EQ(probe().count("Step"), 5);
}

TEST_F(AnimFixture, PlayingStateIsNotRestartedUnlessGivenAStartTime) {
    load();
    anim().play("GetHit");
    w->run(0.5, 0.05f);
    EXPECT_EQ(probe().count("Hit"), 1);
    EXPECT_EQ(probe().calls.back().arg, "7");
    const float before = anim().normalizedTime();
    anim().play("GetHit");  // already playing: carries on
    EXPECT_FLOAT_EQ(anim().normalizedTime(), before);
    anim().play("GetHit", -1, 0.2f);  // from 20 %: restarted, past its event
    EXPECT_FLOAT_EQ(anim().normalizedTime(), 0.2f);
    w->run(0.3, 0.05f);
    EXPECT_EQ(probe().count("Hit"), 1);
    // A start time of 0 is still a start time: the state begins again and passes its event at 0.1
    // a second time.
    anim().play("GetHit", -1, 0.0f);
    w->run(0.2, 0.05f);
    EXPECT_EQ(probe().count("Hit"), 2);
    // A non-looping state without "next" holds its end.
    w->run(2.0, 0.05f);
    EXPECT_EQ(anim().currentState(), "GetHit");
    EXPECT_GE(anim().normalizedTime(), 1.0f);
}

TEST_F(AnimFixture, AnEventOnAFrameEdgeFiresOnce) {
    load();
    anim().play("GetHit");  // its event at 0.1 s falls exactly on the sixth 60 Hz frame
    // Summing 1/60 six times may land a hair below or above 0.1, so the event could be missed or
    // seen by two frames if the bounds of a frame were both open or both closed.
    w->run(1.0, 1.0f / 60.0f);
    EXPECT_EQ(probe().count("Hit"), 1);
}

TEST_F(AnimFixture, PlayFindsTheFirstLayerThatHasTheStateAndRefusesUnknownOnes) {
    load();
    anim().play("Wave");
    EXPECT_EQ(anim().currentState(0), "Walk");
    EXPECT_EQ(anim().currentState(1), "Wave");
    anim().play("Dance");
    EXPECT_TRUE(w->logged("Guard has no state 'Dance'"));
    EXPECT_EQ(anim().currentState(0), "Walk");
}

TEST_F(AnimFixture, BooleanParameterDrivesItsTransitionAndNextStateFollows) {
    load("Sit");
    w->run(1.0);
    EXPECT_EQ(anim().currentState(), "Sit");
    anim().setBool("isSitToStand", true);
    EXPECT_TRUE(anim().getBool("isSitToStand"));
    w->step();
    EXPECT_EQ(anim().currentState(), "SitToStand");
    w->run(1.1);
    EXPECT_EQ(anim().currentState(), "Walk");  // the stand-up ends in its "next" state
    anim().setBool("noSuchParameter", true);
    EXPECT_TRUE(w->logged("has no parameter 'noSuchParameter'"));
}

TEST_F(AnimFixture, DisabledControllerDoesNotAdvance) {
    load();
    anim().setEnabled(false);
    w->run(2.0);
    EXPECT_EQ(probe().count("Step"), 0);
    EXPECT_FLOAT_EQ(anim().normalizedTime(), 0.0f);
    anim().setEnabled(true);
    // The time stood at 0 while disabled, so 0.6 seconds reach only the event at 0.5; the 2 lost
    // seconds are not caught up.
    w->run(0.6);
    EXPECT_EQ(probe().count("Step"), 1);
}

TEST_F(AnimFixture, LegacyClipPlaysByNameFiresItsEndEventAndStops) {
    load();
    auto& legacy = w->get<LegacyAnimation>("Guard");
    legacy.play("Fade");
    EXPECT_TRUE(legacy.isPlaying("Fade"));
    auto& fade = w->get<FadeGroup>("Guard");
    EXPECT_FLOAT_EQ(fade.alpha, 0.0f);  // the curve's start, at once
    w->run(0.25, 0.05f);
    EXPECT_NEAR(fade.alpha, 0.5f, 0.01f);
    // 0.25 and 0.35 make 0.6 seconds, beyond the clip's 0.5. The last key must hold exactly, and
    // the event on the very end must still fire.
    w->run(0.35);
    EXPECT_FLOAT_EQ(fade.alpha, 1.0f);
    EXPECT_FALSE(legacy.isPlaying());
    ASSERT_EQ(probe().count("Mark"), 1);
    EXPECT_EQ(probe().calls.back().arg, "faded");
    legacy.play("Nope");
    EXPECT_TRUE(w->logged("has no clip 'Nope'"));
    legacy.play("Lift");
    w->run(2.0);
    // Compared as a difference of angles, because -60 and 300 degrees are the same rotation.
    EXPECT_NEAR(math::deltaAngle(w->obj("Guard").transform().localEulerAngles().x, -60), 0, 0.01);
}

TEST_F(AnimFixture, TimeScaleZeroFreezesAnimationAndCutscenesButNotUnscaledFades) {
    w->load(R"({"objects": [
        {"name": "Guard", "components": [{"type": "Animator", "animationSet": "guard", "state": "Walk"}, {"type": "Probe"}]},
        {"name": "Director", "components": [{"type": "CutscenePlayer", "cutscene": "intro"}]},
        {"name": "Pause", "components": [{"type": "FadeGroup", "alpha": 0, "fadeSeconds": 0.5}]}]})");
    auto& cut = w->get<CutscenePlayer>("Director");
    cut.play();
    w->run(0.2);
    const float animAt = anim().normalizedTime();
    const float cutAt = cut.time();
    w->world().setTimeScale(0);
    w->get<FadeGroup>("Pause").fadeIn();
    // run() counts unscaled frame time, so at scale 0 a full second passes for the fade, which
    // needs 0.5, while the animation and the cutscene get none.
    w->run(1.0);
    EXPECT_FLOAT_EQ(anim().normalizedTime(), animAt);
    EXPECT_FLOAT_EQ(cut.time(), cutAt);
    EXPECT_TRUE(cut.isPlaying());
    EXPECT_EQ(probe().count("Step"), 0);
    EXPECT_FLOAT_EQ(w->get<FadeGroup>("Pause").alpha, 1.0f);
    w->world().setTimeScale(1);
    w->run(0.4);
    EXPECT_GT(anim().normalizedTime(), animAt);
    EXPECT_GT(cut.time(), cutAt);
}

// A level naming what does not exist is refused by load and reported by lint, with the field.
TEST_F(AnimFixture, UnknownStatesClipsAndCutscenesAreRefusedByLoadAndLint) {
    // Each row pairs one component with the field and words that the load error must contain. The
    // path ../animsets/guard leads to a file that exists and is refused all the same: a set is
    // given by name, not by path.
    struct Case {
        const char* component;
        const char* field;
        const char* message;
    } cases[] = {
        {R"({"type": "Animator", "animationSet": "guard", "state": "Fly"})", "state", "has no state 'Fly'"},
        {R"({"type": "Animator", "animationSet": "robot"})", "animationSet", "unknown animset 'robot'"},
        {R"({"type": "Animator", "animationSet": "../animsets/guard"})", "animationSet", "unknown animset"},
        {R"({"type": "LegacyAnimation", "clip": "Hood"})", "clip", "unknown animclip 'Hood'"},
        {R"({"type": "LegacyAnimation", "clips": ["Fade", "Hood"]})", "clips", "unknown animclip 'Hood'"},
        {R"({"type": "CutscenePlayer", "cutscene": "outro"})", "cutscene", "unknown cutscene 'outro'"},
        {R"({"type": "AudioSource", "clip": "moo"})", "clip", "unknown clip 'moo'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const std::string scene =
            std::string(R"({"objects": [{"name": "Thing", "components": [)") + c.component + R"(, {"type": "Probe"}]}]})";
        try {
            w->world().loadSceneText(scene, "level.json");
            ADD_FAILURE() << "loaded";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
        auto problems = lintText(w->world(), scene, "level.json");
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems[0].text().find(c.message), std::string::npos) << problems[0].text();
        EXPECT_EQ(problems[0].object, "Thing");
    }
}

// An animation event calls a method by name on its object's components: lint warns of a name
// no component has (a misspelt "EndAtack"), naming the state and the object.
TEST_F(AnimFixture, AnEventMethodNoComponentHasIsRefused) {
    // Written after the world was built, and still found: sets are read when something names them.
    content.write("animsets/monster.json", R"({"states": [
        {"name": "Attack", "length": 1.0, "events": [{"time": 0.2, "method": "Step"}, {"time": 0.8, "method": "EndAtack"}]}]})");
    const std::string scene = R"({"objects": [{"name": "Monster", "components": [
        {"type": "Animator", "animationSet": "monster"}, {"type": "Probe"}]}]})";
    auto problems = lintText(w->world(), scene, "level.json");
    ASSERT_EQ(problems.size(), 1u);
    // Column 30 is where the animationSet key starts: 8 spaces of indent and 21 characters of type
    // come before it. Indenting the raw string differently moves the number.
    EXPECT_EQ(problems[0].text(), "level.json:2:30: warning: Monster: Animator.animationSet: state 'Attack' of 'monster' calls "
                                  "EndAtack, which no component of Monster has");
}

// A game class that names a state of another object's controller checks it in its validate hook.
class TrunkOpener : public Behaviour {
    NL_BINDING(TrunkOpener)
public:
    Ref<Animator> trunk;
    std::string openState = "TrunkOpen";
};
NL_REGISTER(TrunkOpener, Behaviour)
void TrunkOpener::bind(Binder<TrunkOpener>& b) {
    b.field("trunk", &TrunkOpener::trunk);
    b.field("openState", &TrunkOpener::openState);
    // Runs on load as well as in lint. What it adds to out makes load throw, and appears in lint
    // as a problem of the object that holds this component.
    b.validate([](TrunkOpener& t, World&, std::vector<std::pair<std::string, std::string>>& out) {
        checkAnimatorState(t.trunk, t.openState, "openState", out);
    });
}

TEST_F(AnimFixture, GameClassesCheckTheStatesTheyNameOnOtherControllers) {
    // The name Opne is charged to Zone, which holds the field, not to Trunk, whose animator lacks
    // the state.
    const std::string scene = R"({"objects": [
        {"name": "Trunk", "components": [{"type": "Animator", "animationSet": "guard"}, {"type": "Probe"}]},
        {"name": "Zone", "components": [{"type": "TrunkOpener", "trunk": "Trunk", "openState": "Opne"}]}]})";
    EXPECT_THROW(w->world().loadSceneText(scene, "level.json"), LoadError);
    auto problems = lintText(w->world(), scene, "level.json");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].object, "Zone");
    EXPECT_EQ(problems[0].field, "openState");
    EXPECT_NE(problems[0].message.find("has no state 'Opne'"), std::string::npos);
}

TEST(AnimationSetFile, DamagedSetsNameTheProblem) {
    // Only a telling part of each message is compared. The event at 2 seconds is outside because a
    // state without a length gets a shorter one by default.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"states": []})", "non-empty"},
        {R"({"states": [{"name": "A", "length": 0}]})", "length"},
        {R"({"states": [{"name": "A", "events": [{"time": 2, "method": "X"}]}]})", "outside"},
        {R"({"states": [{"name": "A", "next": "B"}]})", "names no state 'B'"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "when": {"p": true}}]})",
         "unknown parameter 'p'"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            AnimationService::parseSet(c.json, "bad");
            ADD_FAILURE() << "parsed";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(AnimationContent, ShippedSetsAndClipsLoad) {
    TestWorld w;
    auto& s = w->service<AnimationService>();
    // set() and clip() return null for what they cannot load, and the log printed when a set is
    // missing gives the reason.
    for (const char* name : {"chaser", "soldier", "sleeping_guard", "prisoner", "props", "hud", "painting", "table", "trunk", "lamp"})
        EXPECT_NE(s.set(name), nullptr) << name << "\n" << w.logText();
    for (const char* clip : {"Menu_FirstFade", "Menu_FinalFade", "HoodAnimation"}) EXPECT_NE(s.clip(clip), nullptr) << clip;
    EXPECT_NE(s.set("sleeping_guard")->state("SitToStand"), nullptr);
}

}  // namespace
}  // namespace nl::test
