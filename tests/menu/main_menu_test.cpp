// The main menu scene (build index 0): level locks, the sound switch, the loading routine, the
// first-time quality choice, the presets and the settings panel's sound controls.
#include "levelflow/settings_keys.h"
#include "menu/main_menu_script.h"
#include "platform/audio.h"
#include "platform/rendering.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace nl::test {
namespace {

using menu::MainMenuScript;

// Entry i is the lock of level i + 2, and it is hidden once more than i levels are cleared. Level
// 1 has no entry.
constexpr const char* kLocks[] = {"Canvas/LevelSelect/Level2/Lock", "Canvas/LevelSelect/Level3/Lock",
                                  "Canvas/LevelSelect/Level4/Lock", "Canvas/LevelSelect/Level5/Lock",
                                  "Canvas/LevelSelect/Level6/Lock"};

/// The menu scene after its first frame, with the stored settings given before it loaded.
struct Menu {
    TestWorld w;
    // Stored values must be written before the scene loads, because the menu reads them while
    // starting up. The step afterwards completes that first frame.
    explicit Menu(std::map<std::string, int> stored = {}, WorldOptions options = {}) : w(1, "", std::move(options)) {
        for (auto& [k, v] : stored) w->settings().setInt(k, v);
        w.loadBuild(0);
        w.step();
    }
    MainMenuScript& script() { return w.get<MainMenuScript>("Menu"); }
    // Reads the object's own switch, not whether its parents are showing, so marks inside a closed
    // settings panel can still be checked.
    bool shown(std::string_view path) { return w.obj(path).activeSelf(); }
    Slider& bar() { return w.get<Slider>("Canvas/LoadingScreen/ProgressBar"); }
    PostProcessing& post() { return w.get<PostProcessing>("MenuCamera"); }
    int stored(const keys::IntKey& k) { return keys::get(w->settings(), k); }
    int qualityLevel() { return w->service<Rendering>().qualityLevel(); }
};

TEST(MainMenu, LocksFollowLevelsClearedAndTheFirstFrameLogsIt) {
    // `hidden` is how many locks, counted from the front, must be gone. With 2 cleared, the locks
    // of levels 2 and 3 go and those of 4 to 6 stay; 9 cleared is more than there are locks and
    // hides all 5.
    struct Case {
        std::optional<int> cleared;
        const char* line;
        int hidden;
    } cases[] = {{std::nullopt, "playerpref0", 0}, {2, "playerpref2", 2}, {9, "playerpref9", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::map<std::string, int> stored;
        // An empty `cleared` leaves the key out altogether, which differs from storing 0 but must
        // read the same.
        if (c.cleared) stored["LevelsCleared"] = *c.cleared;
        Menu m(stored);
        EXPECT_TRUE(m.w.logged(c.line));
        m.script().updateLevels();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(m.shown(kLocks[i]), i >= c.hidden) << kLocks[i];
        m.w.step();
        EXPECT_EQ(m.w->sceneBuildIndex(), 0) << "the menu works on";
    }
}

TEST(MainMenu, StoredSoundSetsTheListenerAndShowsOneControl) {
    // The stored number is not a plain on/off flag: 1 means silent, while 2 and a missing key both
    // mean sound on.
    struct Case {
        std::optional<int> sound;
        bool off;
    } cases[] = {{1, true}, {2, false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound ? std::to_string(*c.sound) : "missing");
        std::map<std::string, int> stored;
        if (c.sound) stored["sound"] = *c.sound;
        Menu m(stored);
        EXPECT_EQ(m.w->service<Audio>().paused(), c.off);
        EXPECT_EQ(m.shown("Canvas/SettingsPanel/SoundOfff"), c.off);
        EXPECT_EQ(m.shown("Canvas/SettingsPanel/SoundOnn"), !c.off);
    }
}

// The routine's load, held by the test: the world does not advance it.
struct HeldLoad {
    // The test and the script share this object, so the test can set `progress` and `done` between
    // frames and the routine sees them.
    std::shared_ptr<AsyncLoad> load = std::make_shared<AsyncLoad>();
    std::vector<int> asked;
    void attach(MainMenuScript& s) {
        // The lambda captures `this`, so the HeldLoad must stay in place for as long as the script
        // may start a load. It has to be attached before the button is pressed, or the real load
        // is used.
        s.beginLoad = [this](World&, int index) {
            asked.push_back(index);
            load->buildIndex = index;
            return load;
        };
    }
};

TEST(MainMenu, ProgressBarIsTheLoadsProgressOverNinetyPercentAtMostFull) {
    Menu m;
    HeldLoad held;
    held.attach(m.script());
    m.script().LevelButton(1);
    // The bar shows progress / 0.9, capped at 1: 0.45 gives 0.5, and 1.3 would give 1.44 but shows
    // 1. The last pair drops back to 0, so the bar follows the current value and not the highest
    // so far. `done` is never set, which keeps the routine running through all four.
    for (auto [progress, shown] : {std::pair{0.45f, 0.5f}, {0.9f, 1.0f}, {1.3f, 1.0f}, {0.0f, 0.0f}}) {
        held.load->progress = progress;
        m.w.step();
        EXPECT_NEAR(m.bar().value, shown, 1e-6) << "progress " << progress;
    }
}

TEST(MainMenu, ALoadDoneAtTheFirstCheckEndsBeforeTheBarIsTouched) {
    Menu m;
    HeldLoad held;
    held.load->done = true;
    held.load->progress = 0.45f;
    held.attach(m.script());
    // 0.25 matches neither an empty bar nor the 0.5 that a progress of 0.45 would show, so any
    // write to the bar is visible.
    m.bar().setValueWithoutNotify(0.25f);
    const size_t before = m.w->runningRoutines();
    m.script().LoadLevel(2);
    // No frame has run since the call, so an unchanged count means the routine started and
    // finished inside LoadLevel itself.
    EXPECT_EQ(m.w->runningRoutines(), before);
    EXPECT_FLOAT_EQ(m.bar().value, 0.25f);
    EXPECT_TRUE(m.shown("Canvas/LoadingScreen"));
}

TEST(MainMenu, PlayButtonShowsTheLoadingScreenAndLoadsNothing) {
    Menu m;
    m.script().PlayButton();
    // Thirty frames give a delayed load time to appear; checking straight after the click would
    // miss it.
    m.w.step(30);
    EXPECT_TRUE(m.shown("Canvas/LoadingScreen"));
    EXPECT_FALSE(m.shown("Canvas/LoadingScreen/ProgressBar"));
    EXPECT_EQ(m.script().runningLoad(), nullptr);
    EXPECT_FALSE(m.w->hasPendingLoad());
    EXPECT_EQ(m.w->sceneBuildIndex(), 0);
}

TEST(MainMenu, LevelButtonShowsTheBarAndLoadsItsSceneOnce) {
    Menu m;
    HeldLoad held;
    held.attach(m.script());
    m.script().LevelButton(3);
    m.w.step(10);
    EXPECT_TRUE(m.shown("Canvas/LoadingScreen"));
    EXPECT_TRUE(m.shown("Canvas/LoadingScreen/ProgressBar"));
    // Comparing the whole list checks both the index and that ten frames brought no repeated
    // request.
    EXPECT_EQ(held.asked, std::vector<int>{3});
    // The held load never reaches the world, so anything pending there would have been started by
    // another path.
    EXPECT_FALSE(m.w->hasPendingLoad()) << "no second load beside the routine's";
}

TEST(MainMenu, ALevelOutsideTheBuildListLogsWhyAndStaysInTheMenu) {
    Menu m;
    // No HeldLoad is attached, so the request goes through the world's own loading and its refusal
    // is what the menu must handle.
    m.script().LevelButton(9);  // the build list ends at 7
    m.w.step(5);
    // Exactly one line after five frames means the failed load is not retried.
    EXPECT_EQ(m.w.countLogged("scene 9 is not in the build list"), 1);
    EXPECT_TRUE(m.w.logged("menu: scene 9 could not be loaded, staying in the menu"));
    EXPECT_FALSE(m.shown("Canvas/LoadingScreen")) << "the menu stays usable";
    EXPECT_EQ(m.w->sceneBuildIndex(), 0);
}

TEST(MainMenu, FirstTimeQualityChoices) {
    struct Expect {
        bool bloom, aa, vignette;
        // `quality` is the stored key, one above the button number, with 0 for no choice made;
        // `level` is the rendering level, equal to the button. Button 2 thus stores 3 and selects
        // level 2. A `level` of -1 means that it must stay as it was.
        int quality, level;
        bool low, medium, high;
    };
    // The second case stores vignette as on because High must switch it off, which a fresh store
    // could not show. The third presses a button with no preset: nothing is stored or switched.
    struct Case {
        const char* name;
        std::map<std::string, int> stored;
        int button;
        Expect e;
    } cases[] = {
        {"fresh medium", {}, 1, {true, true, true, 2, 1, false, true, false}},
        {"high with vignette stored on", {{"vignette", 1}}, 2, {true, true, false, 3, 2, false, false, true}},
        {"a button outside 0 to 2", {}, 5, {false, false, false, 0, -1, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menu m(c.stored);
        const int levelBefore = m.qualityLevel();
        m.script().FirstTimeQualityButtons(c.button);
        MainMenuScript& s = m.script();
        // Holds for button 5 as well: the main panel opens even when the number selects no preset.
        EXPECT_TRUE(m.shown("Canvas/MainPanel"));
        EXPECT_EQ(m.stored(keys::QualitySettings), c.e.quality);
        EXPECT_EQ(m.qualityLevel(), c.e.level < 0 ? levelBefore : c.e.level);
        // Each effect is recorded in four places that must agree: the script's flag, the stored
        // key, the post-processing switch and the mark in the settings panel. A change to one has
        // to reach the others.
        const struct {
            bool flag;
            const keys::IntKey& key;
            const char* effect;
            const char* mark;
            bool want;
        } effects[] = {{s.bloom, keys::Bloom, "bloom", "BloomToggle", c.e.bloom},
                       {s.antialising, keys::AA, "antiAliasing", "AAToggle", c.e.aa},
                       {s.vignette, keys::vignette, "vignette", "VignetteToggle", c.e.vignette}};
        for (auto& e : effects) {
            SCOPED_TRACE(e.effect);
            EXPECT_EQ(e.flag, e.want);
            EXPECT_EQ(m.stored(e.key), e.want ? 1 : 0);
            EXPECT_EQ(m.post().effect(e.effect), e.want);
            EXPECT_EQ(m.shown(std::string("Canvas/SettingsPanel/") + e.mark + "/On"), e.want);
        }
        EXPECT_EQ(m.shown("Canvas/SettingsPanel/Low/Mark"), c.e.low);
        EXPECT_EQ(m.shown("Canvas/SettingsPanel/Medium/Mark"), c.e.medium);
        EXPECT_EQ(m.shown("Canvas/SettingsPanel/High/Mark"), c.e.high);
        if (c.button == 1 || c.button == 2) {
            EXPECT_TRUE(m.post().enabled());
        }
    }
}

TEST(MainMenu, SettingsButtonOutsideThePresetsChangesNothing) {
    Menu m;
    // Medium is applied first so that there is a known state to lose: key 2, its mark shown and
    // post-processing on.
    m.script().SettingsButton(1);
    const int level = m.qualityLevel();
    m.script().SettingsButton(5);
    EXPECT_EQ(m.qualityLevel(), level);
    EXPECT_EQ(m.stored(keys::QualitySettings), 2);
    EXPECT_TRUE(m.post().enabled());
    EXPECT_FALSE(m.shown("Canvas/SettingsPanel/Low/Mark"));
    EXPECT_TRUE(m.shown("Canvas/SettingsPanel/Medium/Mark"));
    EXPECT_FALSE(m.shown("Canvas/SettingsPanel/High/Mark"));
}

TEST(MainMenu, LowDisablesPostProcessingButKeepsEffectSwitchesAndKeys) {
    // The first-time screen and the settings panel reach Low through different methods and must
    // leave the same state.
    for (bool firstTime : {false, true}) {
        SCOPED_TRACE(firstTime ? "first-time low" : "settings low");
        // The two effects are switched on by different routes, motion blur from its stored key and
        // bloom by its toggle, and both must outlast the preset.
        Menu m({{"MB", 1}});
        m.script().Bloom();
        if (firstTime) m.script().FirstTimeQualityButtons(0);
        else m.script().SettingsButton(0);
        EXPECT_FALSE(m.post().enabled());
        EXPECT_EQ(m.stored(keys::QualitySettings), 1);
        EXPECT_EQ(m.qualityLevel(), 0);
        EXPECT_TRUE(m.shown("Canvas/SettingsPanel/Low/Mark"));
        EXPECT_TRUE(m.script().bloom && m.script().motionBlur);
        EXPECT_TRUE(m.post().effect("bloom") && m.post().effect("motionBlur"));
        // Low must not switch effects on either; vignette was never turned on, so it stays off.
        EXPECT_FALSE(m.post().effect("vignette"));
        EXPECT_EQ(m.stored(keys::Bloom), 1);
        EXPECT_EQ(m.stored(keys::MB), 1);
        EXPECT_TRUE(m.shown("Canvas/SettingsPanel/BloomToggle/On"));
        EXPECT_FALSE(m.post().effectActive("bloom")) << "switched on, drawn only when a preset enables post-processing";
    }
}

TEST(MainMenu, SettingsPanelHidesBothSoundControlsForOnePointOneSeconds) {
    Menu m({{"sound", 1}});
    // With sound stored as 1, only the off control may return after the wait, so a routine that
    // restored both or the wrong one would fail.
    m.script().SettingsPanel();
    EXPECT_FALSE(m.shown("Canvas/SettingsPanel/SoundOnn"));
    EXPECT_FALSE(m.shown("Canvas/SettingsPanel/SoundOfff"));
    // 1.05 seconds falls just short of the 1.1 second wait, and the further 0.1 takes the total to
    // 1.15, just past it. Each side has a margin of 0.05 seconds, so a change to the delay needs
    // both numbers adjusted.
    m.w.run(1.05);
    EXPECT_FALSE(m.shown("Canvas/SettingsPanel/SoundOnn"));
    EXPECT_FALSE(m.shown("Canvas/SettingsPanel/SoundOfff"));
    m.w.run(0.1);
    EXPECT_FALSE(m.shown("Canvas/SettingsPanel/SoundOnn"));
    EXPECT_TRUE(m.shown("Canvas/SettingsPanel/SoundOfff"));
}

}  // namespace
}  // namespace nl::test
