// Prop events, prompts at the barricaded door, sound zones, the item marker, timed removal.
#include "platform/doors.h"
#include "platform/rendering.h"
#include "trigger_scene.h"
#include "triggers/props_sounds.h"

namespace nl::test {
namespace {

// The zones stand at x 0, 10 and 20, which leaves 5 as neutral ground. Both prompts start hidden.
// Plank is the door's only barricade, so 30 damage clears the door.
std::string promptScene() {
    return scene(mover("Player", "Player", "[0, 1, 40]") + "," +
                 volume("AtDoor", "[0, 1, 0]", R"(, {"type": "TriggerText", "JammedDoor1": "MainDoor",
                   "DisplayText": "Prompt"})") + "," +
                 volume("Hall", "[10, 1, 0]", R"(, {"type": "TriggerTextJammedDoor", "JammedDoorText": "Prompt2"})") +
                 "," + volume("PaintingZone", "[20, 1, 0]", R"(, {"type": "paintingtrigger", "painting": "Painting"})") +
                 R"(, {"name": "MainDoor", "components": [{"type": "Door", "lockState": "Jammed"}]},
                    {"name": "Plank", "components": [{"type": "Barricade", "door": "MainDoor", "health": 30}]},
                    {"name": "Painting", "components": [{"type": "Animator", "animationSet": "painting"}]},
                    {"name": "Prompt", "active": false}, {"name": "Prompt2", "active": false})");
}

// The two prompts depend on each other: the hall's appears only after the player has been at the
// barricaded door. The order of the walks is therefore part of the test.
TEST(Prompts, TheDoorPromptWhileBarricadesStandAndTheSecondPromptForOneVisit) {
    TestWorld w;
    w.load(promptScene());
    w.step();
    auto walk = [&](float x) { moveTo(w, "Player", {x, 1, 0}); };
    walk(10);  // before the player reached the barricaded door: nothing
    EXPECT_FALSE(w.obj("Prompt2").activeSelf());
    // Stepping out to 5 ends the visit, so the next walk into a zone counts as a new entry.
    walk(5);
    walk(0);
    EXPECT_TRUE(w.obj("Prompt").activeSelf());
    // The visit to the door is remembered here, and the hall's prompt appears only after it.
    EXPECT_TRUE(w.get<TriggerText>("AtDoor").MainDoorTriggered);
    w.get<Barricade>("Plank").TakeDamage(30);  // the last barricade falls while he stands there
    walk(5);
    EXPECT_FALSE(w.obj("Prompt").activeSelf());
    walk(0);
    EXPECT_FALSE(w.obj("Prompt").activeSelf());  // and it does not come back
    // The early walk through the hall did not use up its one visit, so the prompt still appears
    // now.
    walk(10);
    EXPECT_TRUE(w.obj("Prompt2").activeSelf());
    walk(5);
    EXPECT_FALSE(w.obj("Prompt2").activeSelf());
    EXPECT_FALSE(w.obj("Hall").activeSelf());  // gone for good
    // A one-shot prop plays once however often he walks through.
    walk(20);
    EXPECT_EQ(w.get<Animator>("Painting").currentState(), "painting");
    // The zone switches itself off after starting the animation, so a later walk through finds
    // nothing to trigger.
    EXPECT_FALSE(w.obj("PaintingZone").activeSelf());
}

// Message names are case-sensitive: PlaySound sets the source's clip and plays it, playSound adds
// a one-shot, and playSound1 also plays a one-shot but needs two clips. With an empty list the
// calls must do nothing.
TEST(SoundScript, PlaySoundWithNoClipsOrOneClip) {
    TestWorld w;
    w.load(scene(R"({"name": "None", "components": [{"type": "AudioSource"}, {"type": "SoundScript"}]},
                    {"name": "One", "components": [{"type": "AudioSource"},
                      {"type": "SoundScript", "sounds": ["scream"], "AudioVolume": 0.4}]})"));
    w.step();
    w.obj("None").sendMessage("PlaySound");
    w.obj("None").sendMessage("playSound1");
    EXPECT_FALSE(w.get<AudioSource>("None").isPlaying());
    EXPECT_TRUE(w.get<AudioSource>("None").oneShots().empty());
    // Repeated so that later calls are covered too: with one clip, each call has to choose it.
    for (int i = 0; i < 5; ++i) {
        w.obj("One").sendMessage("PlaySound");
        EXPECT_EQ(w.get<AudioSource>("One").clip, "scream");
    }
    EXPECT_FLOAT_EQ(w.get<AudioSource>("One").volume, 0.4f);
    EXPECT_TRUE(w.get<AudioSource>("One").isPlaying());
    EXPECT_TRUE(w.logged("1"));
    w.obj("One").sendMessage("playSound1");  // needs two clips: nothing
    EXPECT_TRUE(w.get<AudioSource>("One").oneShots().empty());
    w.obj("One").sendMessage("playSound");
    EXPECT_EQ(w.get<AudioSource>("One").oneShots().size(), 1u);
}

// The brightness runs 0, 0.5, 1, 0.5, 0 in linear space at half-second marks and is then converted
// to gamma, so the half-way value is above 0.7, not 0.5. Green and blue are fixed fractions of
// red, which makes the peak about (1, 0.92, 0.016).
TEST(Indicator, PulsesYellowInGammaSpaceOverTwoSeconds) {
    TestWorld w;
    w.load(scene(R"({"name": "Marker", "components": [{"type": "Renderer"}, {"type": "indicator"}]})"));
    struct Case {
        double t;
        float g;
    };
    const float half = math::linearToGamma(0.5f);
    for (const Case& c : {Case{0, 0}, Case{0.5, half}, Case{1, 1}, Case{1.5, half}, Case{2, 0}}) {
        SCOPED_TRACE(c.t);
        const Color e = indicator::emissionAt(c.t);
        EXPECT_NEAR(e.r, c.g, 1e-5);
        EXPECT_NEAR(e.g, 0.92156863f * c.g, 1e-5);
        EXPECT_NEAR(e.b, 0.015686275f * c.g, 1e-5);
        EXPECT_NEAR(e.a, c.g, 1e-5);
    }
    w.run(0.5, 0.05f);  // the material follows the game time
    const Color now = w.get<Renderer>("Marker").material().getColor("_EmissionColor");
    // Compared at the world's own time, not at 0.5, so rounding in the summed steps does not
    // matter.
    EXPECT_NEAR(now.r, indicator::emissionAt(w->time()).r, 1e-5);
    // Rules out a match of two black colours: half a second in, red should be above 0.7.
    EXPECT_GT(now.r, 0.5f);
}

// Smoke keeps the default delay and Flash sets 2 seconds. The runs add up to 1.9, 2.1, 14.6 and
// 15.2 seconds, so each limit is checked shortly before and shortly after.
TEST(DestroyAfter, RemovesItsObjectAfterFifteenSecondsOrHidesItInACutscene) {
    TestWorld w;
    w.load(scene(R"({"name": "Smoke", "components": [{"type": "DestroyAfter"}]},
                    {"name": "Flash", "components": [{"type": "DestroyAfter", "isInCutscene": true, "destroyAfter": 2}]})"));
    w.run(1.9, 0.1f);
    EXPECT_TRUE(w.obj("Flash").activeSelf());
    w.run(0.2, 0.1f);
    EXPECT_FALSE(w.obj("Flash").activeSelf());
    EXPECT_NE(w->findByPath("Flash"), nullptr);  // hidden, not removed
    w.run(12.5, 0.1f);
    EXPECT_NE(w->findByPath("Smoke"), nullptr);
    w.run(0.6, 0.1f);
    EXPECT_EQ(w->findByPath("Smoke"), nullptr);
}

}  // namespace
}  // namespace nl::test
