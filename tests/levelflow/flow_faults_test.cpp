// Faults found by playing the shipped scenes: the menu after the last level's Next, keys under
// the continue offer, the pause screen's Save, the goal marker after a continue, keys before
// the controls show, and a level whose build slot is empty.
#include "levelflow/gamecontroller.h"
#include "levelflow/settings_keys.h"
#include "menu/main_menu_script.h"
#include "platform/markers.h"
#include "platform/ui.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace nl;
using namespace nl::test;
namespace fs = std::filesystem;

namespace {

/// The shipped content with a build list of the test's own (the scenes by their files).
class OwnBuildList {
public:
    // Must be constructed inside a running test, since the directory name uses
    // current_test_info(), which is null outside one. The test's name keeps tests with different
    // names from sharing a directory.
    explicit OwnBuildList(const std::string& buildJson) {
        dir_ = fs::temp_directory_path() / ("nl-build-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The same seed and test name give the same path again, so leftovers of an interrupted run
        // have to go first; otherwise creating the links would fail on names that already exist.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& e : fs::directory_iterator(NIGHTLATCH_CONTENT_DIR))
            if (e.path().filename() != "build.json") fs::create_directory_symlink(e.path(), dir_ / e.path().filename());
        // The temporary stream closes at the end of this statement, so the list is fully written
        // before a world reads it.
        std::ofstream(dir_ / "build.json") << buildJson;
    }
    // remove_all deletes the links themselves and does not follow them, so the shipped content
    // stays. Declare the list before its TestWorld: locals are destroyed in reverse order, so the
    // world goes first and the directory outlives it.
    ~OwnBuildList() { fs::remove_all(dir_); }
    WorldOptions options() const {
        WorldOptions o;
        o.contentDir = dir_.string();
        return o;
    }

private:
    fs::path dir_;
};

// Positions are the build indices: the menu is 0 and the House is 1, which leaves nothing after
// the House.
const char* kMenuAndHouse = R"({"scenes": [
  {"name": "MainMenu", "file": "scenes/menu.json"}, {"name": "House", "file": "scenes/house.json"}]})";

gamecontroller& controller(TestWorld& w) { return w.get<gamecontroller>("LevelController"); }

}  // namespace

// LevelClear stops game time, and the menu reached through Next must have it running again. With
// the scale left at 0, a wait in game time such as the one for the sound control would not end.
TEST(FlowFaults, TheMenuAfterTheLastLevelsNextRunsItsSettingsScreen) {
    OwnBuildList build(kMenuAndHouse);  // the House is the last level
    TestWorld w(1, "", build.options());
    w->settings().setInt("LevelsCleared", 6);
    w.loadBuild(1);
    w.run(6.0);
    controller(w).LevelClear();
    EXPECT_EQ(w->timeScale(), 0.0f);
    w.get<Button>("Canvas/LevelClearPanel/NextButton").click();
    w.step(2);
    ASSERT_EQ(w->sceneBuildIndex(), 0) << w.logText();
    EXPECT_EQ(w->timeScale(), 1.0f) << "the menu's game time runs";

    // through the menu to its settings: the sound control comes back after 1.1 s
    w.run(0.2);
    w.get<Button>("Canvas/TapToContinue").click();
    w.get<Button>("Canvas/CrossPromotion/Close").click();
    // The quality question is answered only if the menu shows it, so the walk works in both cases.
    if (w.obj("Canvas/FirstTimeQuality").activeInHierarchy()) w.get<Button>("Canvas/FirstTimeQuality/Medium").click();
    w.get<Button>("Canvas/MainPanel/Settings").click();
    EXPECT_FALSE(w.obj("Canvas/SettingsPanel/SoundOnn").activeInHierarchy());
    // 1.3 s leaves a margin over the 1.1 s wait; the check before it shows that the control really
    // was hidden.
    w.run(1.3);
    EXPECT_TRUE(w.obj("Canvas/SettingsPanel/SoundOnn").activeInHierarchy());
}

// The button is first shown to be reachable during play, so the later refusal comes from the offer
// on top of it. The three steps give a click that was wrongly accepted time to open the pause
// screen.
TEST(FlowFaults, KeysPressOnlyButtonsThePointerCouldReach) {
    TestWorld w(1);
    w.loadBuild(1);
    w.run(6.0);  // the controls are in
    gamecontroller& gc = controller(w);
    Screen& screen = w->service<Screen>();
    Button& pauseButton = w.get<Button>("Canvas/GameplayBtns/PauseButton");
    EXPECT_TRUE(screen.reachable(pauseButton));

    // the continue offer covers the pause button: Escape does nothing
    gc.GameOver();
    ASSERT_TRUE(w.obj("Canvas/WatchAdCanvas").activeInHierarchy());
    EXPECT_FALSE(screen.reachable(pauseButton));
    EXPECT_FALSE(gc.pressEscape());
    w.step(3);
    EXPECT_FALSE(w.obj("Canvas/PausePanel").activeInHierarchy());
    EXPECT_EQ(w->timeScale(), 0.0f);
    EXPECT_FALSE(w.logged("ui: click /Canvas/GameplayBtns/PauseButton")) << w.logText();
}

TEST(FlowFaults, ThePauseScreensSaveResumesSoTheGameNeverRunsUnderPaused) {
    TestWorld w(1);
    w.loadBuild(1);
    w.run(6.0);
    gamecontroller& gc = controller(w);
    ASSERT_TRUE(gc.pressEscape());
    w.step(1);
    ASSERT_TRUE(w.obj("Canvas/PausePanel").activeInHierarchy());
    // 0.5 differs from the 0.16 a first run stores, so the check on the setting can't pass on the
    // start value.
    w.get<Slider>("Canvas/PausePanel/SettingsSlider").setValue(0.5f);
    w.get<Button>("Canvas/PausePanel/SaveButton").click();
    w.step(1);
    EXPECT_FLOAT_EQ(w->settings().getFloat("SliderValue"), 0.5f);
    EXPECT_FALSE(w.obj("Canvas/PausePanel").activeInHierarchy());
    EXPECT_EQ(w->timeScale(), 1.0f);
    EXPECT_TRUE(w.obj("Canvas/GameplayBtns").activeInHierarchy());
}

TEST(FlowFaults, TheContinueRestoreShowsTheGoalMarkerAgain) {
    TestWorld w(1);
    w.loadBuild(1);
    w.run(6.0);
    gamecontroller& gc = controller(w);
    // The marker is checked in three states: the goal icon in play, Emptyimage after GameOver,
    // then the goal icon again. Without the middle check, a marker that had not changed at all
    // would pass.
    HudIndicator& goal = *gc.MainDoor->getComponent<HudIndicator>();
    ASSERT_EQ(goal.icon, gc.HudIcon);
    gc.GameOver();
    EXPECT_EQ(goal.icon, gc.Emptyimage);
    // Hands the controller a finished video directly, so the test doesn't depend on an ad being
    // played.
    gamecontroller::onRewardedVideoResult(w.world(), ShowResult::Finished);
    w.step(2);
    EXPECT_EQ(w->timeScale(), 1.0f);
    EXPECT_EQ(goal.icon, gc.HudIcon);
    EXPECT_TRUE(goal.showDistance);
}

// Each input name is asked about at 1.0 s, before the controls show, and at 5.5 s, after them.
// Escape has no such control to wait for and is allowed from the start.
TEST(FlowFaults, MovementAndActionKeysWaitForTheControlsTheyStandFor) {
    TestWorld w(1);
    w.loadBuild(1);
    w.run(1.0);
    const FrontEndHooks* hooks = frontEndHooks(w.world());
    ASSERT_NE(hooks, nullptr);
    for (const char* input : {"Move", "Interact", "Submit2"}) EXPECT_FALSE(hooks->controlShown(input)) << input;
    EXPECT_TRUE(hooks->controlShown("Escape")) << "keys the level has no control for";
    w.run(4.5);  // the touch pad and the buttons come at 5.2 s
    for (const char* input : {"Move", "Interact", "Submit2"}) EXPECT_TRUE(hooks->controlShown(input)) << input;
    controller(w).pause();
    EXPECT_FALSE(hooks->controlShown("Move")) << "the pause screen hides the touch pad";
}

TEST(FlowFaults, AnUnlockedLevelWithAnEmptyBuildSlotTellsThePlayer) {
    // The null keeps its place in the list, so index 2 exists but names no scene. Leaving the
    // entry out would test a list that is too short instead.
    OwnBuildList build(R"({"scenes": [{"name": "MainMenu", "file": "scenes/menu.json"},
      {"name": "House", "file": "scenes/house.json"}, null]})");
    TestWorld w(1, "", build.options());
    w->settings().setInt("LevelsCleared", 1);
    w->settings().setInt("QualitySettings", 2);
    w.loadBuild(0);
    w.run(0.2);
    w.obj("Canvas/LevelSelect").setActive(true);
    w.get<menu::MainMenuScript>("Menu").updateLevels();
    // With one level cleared, Level 2 must be unlocked here; otherwise the click below would test
    // the lock and not the empty slot.
    ASSERT_FALSE(w.obj("Canvas/LevelSelect/Level2/Lock").activeInHierarchy());
    w.get<Button>("Canvas/LevelSelect/Level2").click();
    w.step(3);
    EXPECT_EQ(w->sceneBuildIndex(), 0);
    EXPECT_FALSE(w.obj("Canvas/LoadingScreen").activeInHierarchy());
    ASSERT_TRUE(w.obj("Canvas/Notice").activeInHierarchy()) << w.logText();
    EXPECT_EQ(w.get<Text>("Canvas/Notice").text, "Level 2 is not available yet.");
    w.run(4.5);
    EXPECT_FALSE(w.obj("Canvas/Notice").activeInHierarchy()) << "the notice goes after a while";
}
