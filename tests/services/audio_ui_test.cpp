/*
 * Drives sound sources, screen controls, the screen pass and cutscenes through frames of a
 * TestWorld, and reads many of the results from recorders. FakeMixer takes the place of the sound
 * device and keeps what it is told; a Probe in the scene keeps the calls that controls and
 * cutscene events make by method name. Each fixture loads its scene in SetUp, so its tests start
 * with the objects in place, act on them and then run frames where the result needs time.
 */
#include "fixtures.h"
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <map>

namespace nl::test {
namespace {

// Records what a sound device would be told.
struct FakeMixer : Mixer {
    std::map<uint64_t, float> volumes;  // playing voices
    std::vector<std::string> started;
    bool paused = false;
    float master = 1;
    // A voice is entered in volumes by its id here and erased by stop(), which is how the map
    // follows what is playing. The unnamed flag and number are not recorded.
    void start(uint64_t v, const AudioClipInfo& c, float vol, bool, float) override {
        volumes[v] = vol;
        started.push_back(c.name);
    }
    void setVolume(uint64_t v, float vol) override { volumes[v] = vol; }
    void stop(uint64_t v) override { volumes.erase(v); }
    void setPaused(bool p) override { paused = p; }
    void setMasterVolume(float v) override { master = v; }
};

struct AudioFixture : ::testing::Test {
    TestWorld w;
    void SetUp() override {
        w.load(R"({"objects": [
            {"name": "Music", "components": [{"type": "AudioSource", "clip": "rain", "loop": true, "playOnAwake": true}]},
            {"name": "Monster", "components": [{"type": "AudioSource", "clip": "roar", "volume": 0.5}]}]})");
    }
    AudioSource& music() { return w.get<AudioSource>("Music"); }
    AudioSource& monster() { return w.get<AudioSource>("Monster"); }
};

TEST_F(AudioFixture, SourcesPlayStopAndEndAfterTheirClip) {
    EXPECT_TRUE(music().isPlaying());  // play on awake
    EXPECT_FALSE(monster().isPlaying());
    monster().play();
    EXPECT_TRUE(monster().isPlaying());
    const float roar = w->service<Audio>().clip("roar")->length;
    w.run(roar + 0.1);
    EXPECT_FALSE(monster().isPlaying());
    EXPECT_TRUE(music().isPlaying());  // looping
    w.run(10.5);
    EXPECT_TRUE(music().isPlaying());
    // By now the music has run for more than 10.5 seconds, so a time below 10 means that it
    // wrapped round with its clip instead of counting on.
    EXPECT_LT(music().time(), 10.0f);
    music().stop();
    EXPECT_FALSE(music().isPlaying());
    // Disabling a source stops it, as switching a speaker off does.
    monster().play();
    monster().setEnabled(false);
    EXPECT_FALSE(monster().isPlaying());
    monster().play();  // a source switched off stays silent
    EXPECT_FALSE(monster().isPlaying());
    EXPECT_TRUE(w.logged("audio: Monster: cannot play a source that is switched off"));
}

TEST_F(AudioFixture, PausedListenerSilencesEverythingAndKeepsTime) {
    FakeMixer mixer;
    Audio& audio = w->service<Audio>();
    audio.setMixer(&mixer);
    monster().play();
    monster().playOneShot("click", 0.5f);
    EXPECT_FLOAT_EQ(monster().effectiveVolume(), 0.5f);
    // The argument is a factor for one shot: 0.5 of the source's own 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(monster().effectiveVolume(0.5f), 0.25f);
    w.step(6);
    const float at = monster().time();
    audio.setPaused(true);
    EXPECT_TRUE(mixer.paused);
    w.run(1.0);
    // A pause holds the position and keeps the source playing; only what is heard drops to 0. That
    // is why time goes on from the same place after setPaused(false).
    EXPECT_FLOAT_EQ(monster().time(), at);
    EXPECT_TRUE(monster().isPlaying());
    EXPECT_FLOAT_EQ(monster().effectiveVolume(), 0.0f);
    audio.setPaused(false);
    w.step();
    EXPECT_GT(monster().time(), at);
    // Master volume and mute reach the device.
    audio.setVolume(0.5f);
    EXPECT_FLOAT_EQ(mixer.master, 0.5f);
    // Source 0.5 times listener 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(mixer.volumes[monster().mainVoice().id], 0.25f);
    monster().mute = true;  // written directly, as the game does
    // mute is a plain field, so nothing is told when it is written; the mixer hears of it from the
    // next frame.
    w.step();
    EXPECT_FLOAT_EQ(mixer.volumes[monster().mainVoice().id], 0.0f);
    // The mixer is a local of this test while the world belongs to the fixture and lives longer,
    // so the pointer has to be taken back before the mixer goes.
    audio.setMixer(nullptr);
}

TEST_F(AudioFixture, TimeScaleZeroDoesNotStopSound) {
    monster().play();
    // Sound runs on unscaled time: half a second at scale 0 still moves the source by half a
    // second.
    w->setTimeScale(0);
    w.run(0.5);
    EXPECT_NEAR(monster().time(), 0.5f, 0.02f);
}

TEST_F(AudioFixture, SettingAClipStopsTheSourceAndUnknownClipsAreLogged) {
    monster().play();
    monster().setClip("blow");
    EXPECT_FALSE(monster().isPlaying());
    EXPECT_EQ(monster().clip, "blow");
    monster().play();
    EXPECT_EQ(monster().mainVoice().clip->name, "blow");
    monster().setClip("moo");
    EXPECT_EQ(monster().clip, "");
    EXPECT_TRUE(w.logged("unknown clip 'moo'"));
    monster().playOneShot("moo");
    EXPECT_TRUE(monster().oneShots().empty());
}

TEST(AudioContent, EveryNamedClipHasALengthAndASound) {
    TestWorld w;
    auto& clips = w->service<Audio>().clips();
    for (const char* n : {"roar", "blow", "footsteps", "door_open", "door_close", "click", "rain", "heartbeat",
                          "telephone", "alarm", "pickup", "web_burning"}) {
        SCOPED_TRACE(n);
        // Ends the test here when a name is missing, because at() below would throw.
        ASSERT_TRUE(clips.count(n));
        EXPECT_GT(clips.at(n).length, 0);
        EXPECT_GT(clips.at(n).synth.gain, 0);
    }
}

// ---------------------------------------------------------------- UI

struct UiFixture : ::testing::Test {
    TestWorld w;
    // Canvas fills the screen. Resume sits under the Pause group, so the group's settings reach
    // it, while Volume and AA have no rectangle of their own. The controls report to the
    // Receiver's Probe; of these calls only Mark carries an argument.
    void SetUp() override {
        w.load(R"({"objects": [
            {"name": "Receiver", "components": [{"type": "Probe"}]},
            {"name": "Canvas", "components": [{"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "size": [0, 0, 0]}],
             "children": [
              {"name": "Pause", "components": [{"type": "FadeGroup", "alpha": 0, "fadeSeconds": 0.5}], "children": [
                {"name": "Resume", "components": [
                  {"type": "RectTransform", "anchorMin": [0.5, 0.5, 0], "anchorMax": [0.5, 0.5, 0], "size": [200, 50, 0]},
                  {"type": "Button", "onClick": [{"target": "Receiver", "component": "Probe", "method": "Ping"}]}]}]},
              {"name": "Volume", "components": [{"type": "Slider", "value": 0.5,
                 "onValueChanged": [{"target": "Receiver", "component": "Probe", "method": "Value"}]}]},
              {"name": "AA", "components": [{"type": "Dropdown", "options": ["Off", "2x", "4x", "8x"],
                 "onValueChanged": [{"target": "Receiver", "component": "Probe", "method": "Index"},
                                    {"target": "Receiver", "component": "Probe", "method": "Mark", "arg": "fixed"}]}]},
              {"name": "VSync", "components": [
                 {"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [0, 0, 0], "size": [50, 50, 0], "position": [25, 25, 0]},
                 {"type": "Toggle",
                 "onValueChanged": [{"target": "Receiver", "component": "Probe", "method": "Flag"}]}]}]}]})");
    }
    Probe& probe() { return w.get<Probe>("Receiver"); }
};

TEST_F(UiFixture, ButtonClickFiresItsAuthoredEventUnlessItsGroupForbidsIt) {
    Clickable* c = w.obj("Canvas/Pause/Resume").getComponent<Clickable>();
    ASSERT_NE(c, nullptr);
    c->click();
    EXPECT_EQ(probe().count("Ping"), 1);
    w.get<FadeGroup>("Canvas/Pause").interactable = false;
    c->click();
    EXPECT_EQ(probe().count("Ping"), 1);
    EXPECT_TRUE(w.logged("ui: click Canvas/Pause/Resume (not interactable)"));
    // Set back to true so that the next click can be refused only for the inactive parent.
    w.get<FadeGroup>("Canvas/Pause").interactable = true;
    w.obj("Canvas/Pause").setActive(false);
    c->click();
    EXPECT_EQ(probe().count("Ping"), 1);
}

TEST_F(UiFixture, ControlsHandTheirNewValueToCallsWithoutAnArgument) {
    auto& slider = w.get<Slider>("Canvas/Volume");
    slider.setValue(2.0f);  // clamped
    EXPECT_FLOAT_EQ(slider.value, 1.0f);
    ASSERT_EQ(probe().count("Value"), 1);
    EXPECT_EQ(probe().calls.back().arg, std::to_string(1.0f));
    slider.setValue(1.0f);  // unchanged: no event
    slider.setValueWithoutNotify(0.16f);
    EXPECT_EQ(probe().count("Value"), 1);

    auto& dd = w.get<Dropdown>("Canvas/AA");
    dd.setValue(3);
    EXPECT_EQ(dd.selectedText(), "8x");
    ASSERT_EQ(probe().calls.size(), 3u);
    EXPECT_EQ(probe().calls[1].arg, "3");
    EXPECT_EQ(probe().calls[2].arg, "fixed");  // an authored argument stays
    dd.setValue(9);
    // The four options have the indexes 0 to 3, so 9 is out of range and changes nothing.
    EXPECT_EQ(dd.value, 3);

    auto& t = w.get<Toggle>("Canvas/VSync");
    static_cast<Clickable&>(t).click();
    EXPECT_TRUE(t.isOn);
    EXPECT_EQ(probe().calls.back().arg, "1");
}

TEST_F(UiFixture, RectanglesFollowAnchorsAndTheScreenAndHitTestsFindTheButton) {
    w->service<Screen>().setSize(1000, 500);
    // The middle of a 1000 by 500 screen is (500, 250); half of the 200 by 50 size taken off gives
    // the corner (400, 225).
    EXPECT_EQ(screenRectOf(w.obj("Canvas/Pause/Resume")), (Rect{400, 225, 200, 50}));
    EXPECT_EQ(screenRectOf(w.obj("Canvas/Volume")), (Rect{0, 0, 1000, 500}));  // no rectangle: its parent's
    Screen& s = w->service<Screen>();
    EXPECT_EQ(s.hit({500, 250}), w.obj("Canvas/Pause/Resume").getComponent<Clickable>());
    // Position is the centre, measured from the anchor: (25, 25) less half of 50 gives (0, 0).
    EXPECT_EQ(screenRectOf(w.obj("Canvas/VSync")), (Rect{0, 0, 50, 50}));
    EXPECT_EQ(s.hit({10, 10}), static_cast<Clickable*>(w.obj("Canvas/VSync").getComponent<Toggle>()));
    // Volume inherits the whole screen from Canvas and so covers this point, yet is not returned.
    EXPECT_EQ(s.hit({900, 20}), nullptr);
    w.get<FadeGroup>("Canvas/Pause").blocksRaycasts = false;
    EXPECT_NE(s.hit({500, 250}), w.obj("Canvas/Pause/Resume").getComponent<Clickable>());
}

TEST_F(UiFixture, FadesRunOnUnscaledTimeAndDirectWritesStay) {
    auto& fade = w.get<FadeGroup>("Canvas/Pause");
    w->setTimeScale(0);
    fade.fadeIn();
    // Half of the 0.5 second fade, so alpha is about 0.5; the next 0.3 seconds go beyond its end.
    w.run(0.25);
    EXPECT_NEAR(fade.alpha, 0.5f, 0.05f);
    EXPECT_TRUE(fade.fading());
    w.run(0.3);
    EXPECT_FLOAT_EQ(fade.alpha, 1.0f);
    EXPECT_FALSE(fade.fading());
    EXPECT_NEAR(w.get<Button>("Canvas/Pause/Resume").groupAlpha(), 1.0f, 1e-6);
    fade.alpha = 0.3f;  // not a fade: nothing pulls it back
    w.run(0.5);
    EXPECT_FLOAT_EQ(fade.alpha, 0.3f);
    // With a length of 0 the new alpha is set inside fadeOut(), without waiting for a frame.
    fade.fadeSeconds = 0;
    fade.fadeOut();
    EXPECT_FLOAT_EQ(fade.alpha, 0.0f);
}

// A behaviour that draws in the screen pass, as a full-screen overlay does.
class Overlay : public Behaviour {
    NL_BINDING(Overlay)
public:
    bool show = true;
    // Called in the screen pass of each frame. What it draws counts for that frame only, so the
    // picture has to be drawn again for as long as it should be seen.
    void OnGUI() override {
        Screen& s = world().service<Screen>();
        if (show) s.drawTexture({0, 0, float(s.width()), float(s.height())}, "blood");
    }
};
NL_REGISTER(Overlay, Behaviour)
void Overlay::bind(Binder<Overlay>&) {}

TEST(ScreenPass, PicturesOfAFrameLastUntilTheNextPass) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "Blood", "components": [{"type": "Overlay"}]}]})");
    Screen& s = w->service<Screen>();
    s.setSize(640, 480);
    w.step();
    ASSERT_EQ(s.guiDraws().size(), 1u);
    EXPECT_EQ(s.guiDraws()[0].rect, (Rect{0, 0, 640, 480}));
    EXPECT_EQ(s.guiDraws()[0].texture, "blood");
    w.step();
    EXPECT_EQ(s.guiDraws().size(), 1u);  // not piled up
    w.get<Overlay>("Blood").show = false;
    w.step();
    // The list is emptied by the pass itself, even if nothing draws in it.
    EXPECT_TRUE(s.guiDraws().empty());
    s.setCursorVisible(false);
    s.setCursorLocked(true);
    EXPECT_FALSE(s.cursorVisible());
    EXPECT_TRUE(s.cursorLocked());
}

// ---------------------------------------------------------------- cutscenes

struct CutsceneFixture : ::testing::Test {
    Content content;
    std::unique_ptr<TestWorld> w;
    void SetUp() override {
        // The events stand out of time order, with Flash at 0.5 last, so the order of firing must
        // come from their times. Done has no time and goes by atEnd. The camera covers 6 units in
        // 3 seconds, 2 a second.
        content.write("cutscenes/attack.json", R"({"length": 3.0,
            "camera": [{"time": 0, "position": [0, 0, 0]}, {"time": 3, "position": [0, 0, 6], "rotation": [0, 90, 0]}],
            "events": [{"time": 1.0, "name": "Roar", "target": "Monster", "method": "Mark", "arg": "roar"},
                       {"time": 2.0, "name": "Blow", "target": "Monster", "method": "Mark", "arg": "blow"},
                       {"name": "Done", "atEnd": true, "target": "Monster", "method": "Mark", "arg": "end"},
                       {"time": 0.5, "name": "Flash"}]})");
        w = std::make_unique<TestWorld>(1, "", content.options());
        w->load(R"({"objects": [
            {"name": "Monster", "components": [{"type": "Probe"}]},
            {"name": "Cam"},
            {"name": "Director", "components": [{"type": "CutscenePlayer", "cutscene": "attack", "camera": "Cam"}]}]})");
    }
    CutscenePlayer& player() { return w->get<CutscenePlayer>("Director"); }
    // The arguments in the order of the calls. Flash has no method and so never shows up here,
    // only in onEvent.
    std::vector<std::string> marks() {
        std::vector<std::string> out;
        for (auto& c : w->get<Probe>("Monster").calls) out.push_back(c.arg);
        return out;
    }
};

TEST_F(CutsceneFixture, EventsFireAtTheirTimesAndTheEndOnce) {
    std::vector<std::string> named;
    player().onEvent = [&](const CutsceneEvent& e) { named.push_back(e.name); };
    player().play();
    EXPECT_TRUE(player().isPlaying());
    w->run(1.1);
    EXPECT_EQ(marks(), std::vector<std::string>{"roar"});
    // 1.1 seconds at 2 units a second.
    EXPECT_NEAR(w->obj("Cam").transform().position().z, 2.2f, 0.1f);
    w->run(2.5);
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(marks(), (std::vector<std::string>{"roar", "blow", "end"}));
    EXPECT_EQ(named, (std::vector<std::string>{"Flash", "Roar", "Blow", "Done"}));
    EXPECT_NEAR(w->obj("Cam").transform().position().z, 6.0f, 1e-4);
    w->run(1.0);
    EXPECT_EQ(marks().size(), 3u);
}

TEST_F(CutsceneFixture, SkipJumpsToTheEndFiringWhatIsLeftOnce) {
    player().play();
    w->run(1.1);
    // Fires blow and end inside the call, with no frame between, and does not repeat roar, which
    // went out at 1.0. The camera jumps to its last key.
    player().skip();
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(marks(), (std::vector<std::string>{"roar", "blow", "end"}));
    EXPECT_NEAR(w->obj("Cam").transform().position().z, 6.0f, 1e-4);
    player().skip();  // not playing: nothing
    EXPECT_EQ(marks().size(), 3u);
    // Played again, it starts over.
    player().play();
    w->run(1.1);
    // Three calls from the first showing and a new roar at 1.0 of the second.
    EXPECT_EQ(marks().size(), 4u);
}

TEST(CutsceneFile, DamagedCutscenesNameTheProblem) {
    // An event may have a name, a method or both, but a target only along with a method, since
    // there would be nothing to call on it. The event at 3 lies beyond the length of 2.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"events": []})", "length: must be above 0"},
        {R"({"length": 2, "events": [{"time": 3, "name": "X"}]})", "outside"},
        {R"({"length": 2, "events": [{"time": 1}]})", "needs a name or a method"},
        {R"({"length": 2, "events": [{"time": 1, "name": "A", "target": "Obj"}]})", "needs a method"},
        {R"({"length": 2, "camera": [{"time": 1, "position": [1, 2]}]})", "three numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            Cutscenes::parse(c.json, "bad");
            ADD_FAILURE() << "parsed";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace nl::test
