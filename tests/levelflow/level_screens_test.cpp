// The level loop's screens: pause and resume, game over and the continue offer, level clear
// and the levels-cleared rule, loading with progress.
#include "level_fixture.h"

#include "levelflow/settings_keys.h"
#include "platform/ads.h"
#include "platform/audio.h"

using namespace nl;
using namespace nl::test;

namespace {
// Past the start-up: controls in, goal marker shown.
void playing(Level& l, uint64_t = 0) {
    l.w.load(levelScene());
    l.w.run(5.5);
}
}  // namespace

TEST(LevelScreens, PauseStopsTheGameAndResumeBringsItBack) {
    for (int sound : {0, 1}) {
        Level l;
        l.w->settings().setInt("sound", sound);
        playing(l);
        l.w->service<Audio>().setPaused(true);
        l.gc().pause();
        EXPECT_TRUE(l.on("Ui/Pause"));
        EXPECT_EQ(l.w->timeScale(), 0.0f);
        EXPECT_FALSE(l.on("Ui/TouchPad"));
        EXPECT_FALSE(l.on("Ui/Buttons"));
        EXPECT_TRUE(l.w.get<AudioSource>("Music").mute);
        EXPECT_EQ(l.goal().icon, "");
        EXPECT_FALSE(l.goal().showDistance);
        // sound switched off in the menu keeps the listener paused
        EXPECT_EQ(l.w->service<Audio>().paused(), sound == 1) << sound;
        l.gc().PauseMenuButton(0);
        EXPECT_FALSE(l.on("Ui/Pause"));
        EXPECT_EQ(l.w->timeScale(), 1.0f);
        EXPECT_TRUE(l.on("Ui/TouchPad"));
        EXPECT_FALSE(l.w.get<AudioSource>("Music").mute);
        EXPECT_EQ(l.goal().icon, "goal");
        l.gc().PauseMenuButton(7);  // outside 0..2: nothing
        EXPECT_FALSE(l.on("Ui/Pause"));
    }
}

TEST(LevelScreens, FirstDeathOffersTheContinueWithoutAnAdAndASecondShowsGameOver) {
    Level l;
    playing(l);
    l.gc().GameOver();
    EXPECT_TRUE(l.on("Ui/WatchAd"));
    EXPECT_FALSE(l.on("Ui/GameOver"));
    EXPECT_FALSE(l.on("Ui/Floor"));
    EXPECT_FALSE(l.gc().IsWatchAdPanel);
    EXPECT_TRUE(l.gc().ForDeadPlayer);
    EXPECT_FALSE(l.w.get<BehaviourTreeRunner>("Mechanic").enabled());
    EXPECT_EQ(l.w->timeScale(), 0.0f);
    EXPECT_FALSE(l.w.logged("ads: show"));
    l.gc().GameOver();
    EXPECT_TRUE(l.on("Ui/GameOver"));
    EXPECT_FALSE(l.on("Ui/TouchPad"));
    EXPECT_TRUE(l.w.get<WeaponCrosshair>("Player").hideCursor);
    EXPECT_TRUE(l.w.get<AudioSource>("Music").mute);
    EXPECT_TRUE(l.w.logged("ads: show"));  // the interstitial, an ad being ready
}

TEST(LevelScreens, GameOverButtonsShowTheGoalMarkerAndRetryReloadsWithTheOfferBack) {
    Level l;
    playing(l);
    l.gc().GameOver();
    l.gc().GameOver();
    l.gc().GameOverbutton(9);
    EXPECT_EQ(l.goal().icon, "goal");  // any code shows the marker
    l.gc().GameOverbutton(1);
    EXPECT_TRUE(l.on("Ui/Loading"));
    EXPECT_EQ(l.goal().icon, "goal");  // shown over the loading screen until the switch
    EXPECT_EQ(l.w->timeScale(), 1.0f);
}

TEST(LevelScreens, LevelsClearedRule) {
    struct Case {
        int level, before, after;
    };
    const Case cases[] = {{1, 0, 1}, {1, 1, 2}, {1, 2, 2}, {2, 3, 3}, {6, 3, 3}, {6, 5, 5}, {7, 0, 0}, {5, 5, 6}, {5, 6, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(gamecontroller::levelsClearedAfter(c.before, c.level), c.after) << c.level << " from " << c.before;

    // and through the screen, on the level with build index 1, from a fresh installation
    Level l;
    l.w.load(levelScene(), 1);
    l.w.step(1);
    for (int expect : {1, 2, 2}) {
        l.gc().LevelClear();
        EXPECT_EQ(l.key("LevelsCleared"), expect);
    }
    EXPECT_EQ(l.w.countLogged("levelclear"), 3);
    EXPECT_TRUE(l.on("Ui/LevelClear"));
    EXPECT_EQ(l.w->timeScale(), 0.0f);
    EXPECT_TRUE(l.w.get<AudioSource>("Music").mute);
}

TEST(LevelScreens, NextLevelAfterTheLastLevelLeadsToTheEndingThenTheMenu) {
    // The last level (build index 6) is followed in the build list by the alternate menu;
    // its Next button goes to the ending instead, which runs (no level controller there) and
    // then brings the main menu.
    Level l;
    l.w.load(levelScene(), keys::kMaxLevelsCleared);
    l.w.step(1);
    l.gc().LevelClear();
    l.gc().LevelClearButton(0);
    EXPECT_TRUE(l.on("Ui/Loading"));
    EXPECT_FALSE(l.on("Ui/LevelClear"));
    EXPECT_TRUE(l.w->hasPendingLoad());
    l.w.step(2);
    EXPECT_EQ(l.w->sceneName(), "Ending");
    EXPECT_EQ(l.w->timeScale(), 1.0f) << "the ending has no controller to set it";
    EXPECT_FALSE(l.on("Canvas/MenuButton"));
    l.w.run(3.0);
    EXPECT_TRUE(l.on("Canvas/Line0"));
    EXPECT_TRUE(l.on("Canvas/Line1"));
    EXPECT_FALSE(l.on("Canvas/Line3"));
    l.w.run(8.0);
    EXPECT_TRUE(l.on("Canvas/MenuButton"));
    l.w.get<Button>("Canvas/MenuButton").click();
    l.w.step(2);
    EXPECT_EQ(l.w->sceneBuildIndex(), 0);
    EXPECT_EQ(l.w->timeScale(), 1.0f);

    // A level before the last goes on to the next level, at time scale 0 until its controller
    for (int index : {1, keys::kMaxLevelsCleared - 1}) {
        Level m;
        m.w.load(levelScene(), index);
        m.w.step(1);
        m.gc().LevelClear();
        m.gc().LevelClearButton(0);
        EXPECT_EQ(m.w->timeScale(), 0.0f) << index;
        m.w.step(1);
        EXPECT_EQ(m.w->sceneBuildIndex(), index + 1);
    }
}

TEST(LevelScreens, AMenuLoadedWhileTheGameStoodStillRuns) {
    // the alternate menu and the main menu have no level controller
    for (int index : {0, keys::kMaxLevelsCleared + 1}) {
        Level l;
        l.w.load(levelScene(), 1);
        l.w.step(1);
        l.w->setTimeScale(0);
        l.w->loadScene(index);
        l.w.step(2);
        EXPECT_EQ(l.w->sceneBuildIndex(), index);
        EXPECT_EQ(l.w->timeScale(), 1.0f) << index;
    }
}

TEST(LevelScreens, LoadingBarShowsProgressOverNinetyPercent) {
    EXPECT_FLOAT_EQ(gamecontroller::loadingProgress(0.45f), 0.5f);
    EXPECT_FLOAT_EQ(gamecontroller::loadingProgress(0.9f), 1.0f);
    EXPECT_FLOAT_EQ(gamecontroller::loadingProgress(0.0f), 0.0f);

    WorldOptions o;
    o.asyncProgressPerFrame = 0.45f;
    Level l(1, "", o);
    playing(l);
    l.gc().PauseMenuButton(2);  // main menu, with the progress routine
    EXPECT_TRUE(l.on("Ui/Loading"));
    auto& bar = l.w.get<Slider>("Ui/Loading/Bar");
    // the load advances at each frame's end; the bar follows on the next frame's routine step
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i) {
        l.w.step(1);
        seen.push_back(bar.value);
    }
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

TEST(LevelScreens, KeysPressTheShownButtonsTheyStandForAndShowOnThem) {
    // H hides and comes out, I opens and closes the Items screen, U uses, 1..9 pick a slot;
    // each only while its button shows and the pointer could press it
    Level l;
    l.w.load(levelScene("", R"(,
      {"name": "Calls", "components": [{"type": "AudioSource"}]},
      {"name": "Keyed", "children": [
        {"name": "Items", "components": [{"type": "RectTransform", "position": [-200, 0, 0], "size": [100, 40, 0]},
          {"type": "Button", "label": "Items",
          "onClick": [{"target": "/Calls", "component": "AudioSource", "method": "Play"}]}]},
        {"name": "Slot2", "components": [{"type": "RectTransform", "position": [200, 0, 0], "size": [60, 60, 0]},
          {"type": "Button", "label": "2",
          "onClick": [{"target": "/Calls", "component": "AudioSource", "method": "Stop"}]}]}]})"));
    l.w.run(5.5);
    // a button is keyed by the call its click makes
    Button& items = l.w.get<Button>("Keyed/Items");
    items.onClick.calls[0].method = "OpenInventory";
    Button& slot = l.w.get<Button>("Keyed/Slot2");
    slot.onClick.calls[0].method = "SelectSlot";
    slot.onClick.calls[0].arg = 1;
    EXPECT_EQ(l.gc().buttonKey(items), "I");
    EXPECT_EQ(l.gc().buttonKey(slot), "2");
    Button other;
    EXPECT_EQ(l.gc().buttonKey(other), "");
    // the key clicks it (the log names the click)
    l.w->inputSource = [](World& world) { world.input().pressKey("I"); };
    l.w.step();
    l.w->inputSource = nullptr;
    EXPECT_TRUE(l.w.logged("ui: click Keyed/Items"));
    // not while it is not shown
    l.w.clearLog();
    l.w.obj("Keyed/Slot2").setActive(false);
    l.w->inputSource = [](World& world) { world.input().pressKey("2"); };
    l.w.step();
    l.w->inputSource = nullptr;
    EXPECT_FALSE(l.w.logged("ui: click Keyed/Slot2")) << l.w.logText();
    l.w.obj("Keyed/Slot2").setActive(true);
    l.w->inputSource = [](World& world) { world.input().pressKey("2"); };
    l.w.step();
    l.w->inputSource = nullptr;
    EXPECT_TRUE(l.w.logged("ui: click Keyed/Slot2"));
}

TEST(LevelScreens, ThePlayScreensInterfaceIsHiddenUnderTheScreensAndWhileThePlayerDies) {
    Level l;
    l.w.load(levelScene());
    std::vector<const SceneObject*> keep;
    l.w.step();
    EXPECT_TRUE(l.gc().hudHidden(keep)) << "under the black start screen";
    l.w.run(5.5);
    keep.clear();
    EXPECT_FALSE(l.gc().hudHidden(keep));
    l.gc().pause();
    EXPECT_TRUE(l.gc().hudHidden(keep));
    EXPECT_NE(std::find(keep.begin(), keep.end(), &l.w.obj("Ui/Pause")), keep.end());
    EXPECT_NE(std::find(keep.begin(), keep.end(), &l.w.obj("Ui/Floor")), keep.end()) << "the kill message's notice";
    l.gc().PauseMenuButton(0);
    keep.clear();
    EXPECT_FALSE(l.gc().hudHidden(keep));
    // dying: the body lies there before the offer comes
    l.health().TakeDamage(1);
    l.w.step();
    EXPECT_TRUE(l.gc().hudHidden(keep));
    l.w.run(2.1);
    EXPECT_TRUE(l.on("Ui/WatchAd"));
    EXPECT_TRUE(l.gc().hudHidden(keep));
    l.w->settings().setInt("finished", 1);
    l.w.step(2);
    keep.clear();
    EXPECT_FALSE(l.gc().hudHidden(keep)) << "back in play after the continue";
}
