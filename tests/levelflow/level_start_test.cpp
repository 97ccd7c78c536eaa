// Level start-up: timings, the placement tables, the first run and the settings it applies.
#include "level_fixture.h"

#include "levelflow/settings_keys.h"
#include "platform/audio.h"
#include "platform/sky.h"

using namespace nl;
using namespace nl::test;

TEST(LevelStart, BlackScreenLiftsAt0_7AndControlsComeAt5_2) {
    Level l;
    l.w.load(levelScene());
    l.w.step(1);
    EXPECT_TRUE(l.on("Ui/Black"));
    EXPECT_TRUE(l.on("Ui/Floor"));
    l.w.run(0.65);
    EXPECT_TRUE(l.on("Ui/Black"));
    l.w.run(0.1);
    EXPECT_FALSE(l.on("Ui/Black"));
    l.w.run(4.4);  // 5.15 s
    EXPECT_FALSE(l.on("Ui/TouchPad"));
    EXPECT_EQ(l.goal().icon, "");
    l.w.run(0.1);
    EXPECT_TRUE(l.on("Ui/TouchPad"));
    EXPECT_TRUE(l.on("Ui/Buttons"));
    EXPECT_TRUE(l.on("Ui/AimDot"));
    EXPECT_FALSE(l.on("Ui/Floor"));
    EXPECT_EQ(l.goal().icon, "goal");
    EXPECT_TRUE(l.goal().showDistance);
}

// run() goes on counting while the time scale is 0, but the start-up waits use game time. The 10 s
// therefore bring neither step nearer, and after the release the usual 0.7 s and then 4.5 s more
// (5.2 in all) are still needed.
TEST(LevelStart, StartStepsWaitWhileAnIntroHoldsTheTimeScaleAtZero) {
    Level l;
    l.w.load(levelScene());
    l.w.step(1);
    l.w->callMethod(l.gc(), "DisplayText", 0);
    EXPECT_TRUE(l.on("Ui/StartText"));
    EXPECT_EQ(l.w->timeScale(), 0.0f);
    l.w.run(10);
    EXPECT_TRUE(l.on("Ui/Black"));
    EXPECT_FALSE(l.on("Ui/TouchPad"));
    l.w->callMethod(l.gc(), "DisplayText", 1);
    EXPECT_EQ(l.w->timeScale(), 1.0f);
    EXPECT_TRUE(l.w.get<CutscenePlayer>("Intro").isPlaying());
    l.w.run(0.7);
    EXPECT_FALSE(l.on("Ui/Black"));
    l.w.run(4.5);
    EXPECT_TRUE(l.on("Ui/TouchPad"));
}

TEST(LevelStart, PlacementTablesForAllSixDraws) {
    struct Case {
        int draw;
        float monsterX;
        int checker;
        bool checkerLogged;
        float playerX;
        const char* floor;
    };
    // Draw 3, for example, puts the monster on S1 (x = 20), sets and logs checker 2, and puts the
    // player on P0 (x = -1) with the text "Basement". Draws 1 and 4 also set checker 2 but must
    // not log it.
    const Case cases[] = {
        {0, 10, 1, true, -3, "Ground Floor"}, {1, 30, 2, false, -1, "Basement"}, {2, 10, 1, true, -2, "Basement"},
        {3, 20, 2, true, -1, "Basement"},     {4, 30, 2, false, -3, "Ground Floor"}, {5, 20, 2, true, -2, "Basement"},
    };
    Level l;
    l.w.load(levelScene());
    // Lets the start-up make its own draw first, so that it can't overwrite the placements made
    // below.
    l.w.step(1);
    for (const Case& c : cases) {
        // Each round begins from a state no draw produces: monster off, at z = 77 and turned by 33
        // degrees. Placement must switch it on and move it but keep its rotation. The log is
        // cleared because a checker line from an earlier draw would make draws 1 and 4 fail.
        l.w.obj("Mechanic").setActive(false);
        l.w.obj("Mechanic").transform().setPosition({0, 0, 77});
        l.w.obj("Mechanic").transform().setRotation(math::euler(0, 33, 0));
        l.w.clearLog();
        l.gc().placeMonster(c.draw);
        l.gc().placePlayer(c.draw);
        EXPECT_TRUE(l.on("Mechanic")) << c.draw;
        EXPECT_EQ(l.w.obj("Mechanic").transform().position(), Vec3(c.monsterX, 0, 0)) << c.draw;
        EXPECT_LT(math::angle(l.w.obj("Mechanic").transform().rotation(), math::euler(0, 33, 0)), 0.01f);
        EXPECT_EQ(l.gc().CheckerValue, c.checker) << c.draw;
        EXPECT_EQ(l.w.logged("The Checker Value is " + std::to_string(c.checker)), c.checkerLogged) << c.draw;
        EXPECT_FLOAT_EQ(l.w.obj("Player").transform().position().x, c.playerX) << c.draw;
        EXPECT_EQ(l.w.get<Text>("Ui/Floor").text, c.floor) << c.draw;
    }
}

// The seed makes the run repeatable, but the test doesn't fix which number is drawn: it checks the
// range 0 to 5 and that the log agrees with the fields.
TEST(LevelStart, FirstFrameDrawsLogsAndPlacesByTheDraw) {
    Level l(7);
    l.w.load(levelScene());
    EXPECT_FALSE(l.w.obj("Mechanic").activeSelf());  // switched off at creation
    l.w.step(1);
    auto& gc = l.gc();
    EXPECT_GE(gc.RandomValue, 0);
    EXPECT_LE(gc.RandomValue, 5);
    EXPECT_TRUE(l.w.logged("The random value is " + std::to_string(gc.RandomValue)));
    EXPECT_TRUE(l.w.logged("The playerplacer value is " + std::to_string(gc.PlayerPlacer)));
    EXPECT_TRUE(l.on("Mechanic"));
    // The array is filled from the children of Floors in their order, so index 1 is Piece2.
    EXPECT_EQ(gc.BrokenFloorArray.size(), 2u);
    EXPECT_EQ(gc.BrokenFloorArray[1].get(), &l.w.obj("Floors/Piece2"));
    EXPECT_EQ(gc.EventScript.get(), &l.events());
    EXPECT_FALSE(l.w.get<HudIndicator>("Marker2").shown);
    EXPECT_EQ(l.w->service<Sky>().atmosphereThickness(), 0.0f);
}

// The first Level lives in an inner block, so it is gone before the second opens the same
// directory. The markers are set to 1 beforehand to show that the first run resets them to 0.
TEST(LevelStart, FirstRunSetsTheSliderTo0_16AndLaterRunsKeepTheStoredValue) {
    TempDir dir;
    {
        Level l(1, dir.path);
        for (auto k : keys::kAdMarkerKeys) keys::set(l.w->settings(), k, 1);
        l.w.load(levelScene());
        l.w.step(1);
        EXPECT_FLOAT_EQ(l.w.get<Slider>("Ui/Pause/Slider").value, 0.16f);
        EXPECT_FLOAT_EQ(l.w->settings().getFloat("SliderValue"), 0.16f);
        EXPECT_TRUE(l.w.logged("The Slider Value Is 0.16"));
        EXPECT_EQ(l.key("firstTime"), 1);
        for (auto k : keys::kAdMarkerKeys) EXPECT_EQ(keys::get(l.w->settings(), k), 0) << k.name;
        // Any value other than 0.16 would do; it tells a kept setting from one written anew by the
        // second start.
        l.w->settings().setFloat("SliderValue", 0.5f);
        l.w->settings().save();
    }
    Level l(1, dir.path);
    l.w.load(levelScene());
    l.w.step(1);
    EXPECT_FLOAT_EQ(l.w.get<Slider>("Ui/Pause/Slider").value, 0.5f);
}

TEST(LevelStart, QualityChoiceAppliesAtStartAndNoChoiceTouchesNothing) {
    struct Case {
        int quality;
        bool decorOn;
        bool postOn;
    };
    // The post-processing starts switched off so that "untouched" shows.
    for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{2, false, true}, Case{3, true, true}}) {
        Level l;
        // Quality 0 stands for no choice, so the key is left unset and not stored as 0.
        if (c.quality) l.w->settings().setInt("QualitySettings", c.quality);
        l.w.load(levelScene());
        // Has to come after the load, which creates the component, and before the first step,
        // which applies the quality.
        l.w.get<PostProcessing>("Player/View/Camera").setEnabled(false);
        l.w.step(1);
        EXPECT_EQ(l.on("Decor"), c.decorOn) << c.quality;
        EXPECT_EQ(l.w.get<PostProcessing>("Player/View/Camera").enabled(), c.postOn) << c.quality;
    }
}

TEST(LevelStart, StoredSoundOffPausesTheListener) {
    for (int sound : {0, 1}) {
        Level l;
        l.w->settings().setInt("sound", sound);
        // The listener is first put in the opposite of the expected state: paused for 0, running
        // for 1, where 1 means sound off. Start-up must therefore write both values and can't pass
        // by leaving it alone.
        l.w->service<Audio>().setPaused(sound == 0);
        l.w.load(levelScene());
        l.w.step(1);
        EXPECT_EQ(l.w->service<Audio>().paused(), sound == 1);
        EXPECT_EQ(l.w->timeScale(), 1.0f);
    }
}

TEST(LevelStart, ASceneWithoutThePlayerStopsTheFirstFrameAtThePlacement) {
    Level l;
    std::string scene = levelScene();
    const std::string player = R"("name": "Player", "tag": "Player",)";
    // The searched text must match the fixture's letter for letter. If it doesn't, find returns
    // npos and replace throws std::out_of_range, so the test fails here and doesn't run on an
    // unchanged scene.
    scene.replace(scene.find(player), player.size(), player + R"( "active": false,)");  // not found by name
    l.w.load(scene);
    // 0.5 is neither stopped nor normal speed. A completed start-up would leave 1, so finding 0.5
    // afterwards shows that it ended early.
    l.w->setTimeScale(0.5f);
    l.w.step(1);
    EXPECT_TRUE(l.w.logged("fault: gamecontroller.Start"));
    EXPECT_FALSE(l.w.logged("The Slider Value Is"));
    EXPECT_EQ(l.w->timeScale(), 0.5f);  // the later steps did not run
}
