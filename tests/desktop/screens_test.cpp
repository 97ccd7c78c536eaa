// The screens as the player meets them: which texts count as drawn, the pointer pressing
// buttons as a finger does, sliders and drop-downs, and Escape finding the pause button. ImGui
// runs without a window: its draw lists are filled and thrown away.
#include "app/desktop/screens.h"
#include "platform/ads.h"
#include "platform/front_end.h"
#include "platform/markers.h"
#include "platform/ui.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

using namespace nl;
using namespace nl::desktop;

namespace {

/// Stands for the level controller: its pause and pause-menu buttons, and the hooks the front
/// end calls (Escape presses the shown pause button, else the resume).
class ScreenProbe : public Behaviour, public FrontEndHooks {
    NL_BINDING(ScreenProbe)
public:
    void pause() { world().log("probe: pause"); }
    void PauseMenuButton(int b) { world().log("probe: menu " + std::to_string(b)); }
    void Enter() { world().log("probe: enter"); }
    void Leave() { world().log("probe: leave"); }
    bool pressEscape() override {
        Screen& screen = world().service<Screen>();
        Button* b = screen.shownButtonCalling(*this, "pause");
        if (!b) b = screen.shownButtonCalling(*this, "PauseMenuButton", 0);
        if (b) b->click();
        return b != nullptr;
    }
};
NL_REGISTER(ScreenProbe, Behaviour)
void ScreenProbe::bind(Binder<ScreenProbe>& b) {
    b.method("pause", &ScreenProbe::pause);
    b.method("PauseMenuButton", &ScreenProbe::PauseMenuButton);
    b.method("Enter", &ScreenProbe::Enter);
    b.method("Leave", &ScreenProbe::Leave);
}

const char* kScene = R"({"objects": [
  {"name": "Level", "components": [{"type": "ScreenProbe"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "size": [0, 0, 0]}],
   "children": [
    {"name": "Notice", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 0.5, 0], "anchorMax": [0.5, 0.5, 0], "size": [600, 40, 0]},
      {"type": "Text", "text": "YOU GOT<color=green> JACK</color>", "fontSize": 30}]},
    {"name": "Controls", "components": [{"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "size": [0, 0, 0]}],
     "children": [
      {"name": "PauseButton", "components": [
        {"type": "RectTransform", "anchorMin": [1, 0, 0], "anchorMax": [1, 0, 0], "position": [-50, 40, 0], "size": [60, 44, 0]},
        {"type": "Button", "label": "II", "onClick": [{"target": "Level", "component": "ScreenProbe", "method": "pause"}]}]},
      {"name": "InteractButton", "components": [
        {"type": "RectTransform", "anchorMin": [1, 1, 0], "anchorMax": [1, 1, 0], "position": [-80, -80, 0], "size": [100, 100, 0]},
        {"type": "Button", "label": "E"}]},
      {"name": "Volume", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1, 0], "anchorMax": [0, 1, 0], "position": [150, -50, 0], "size": [200, 20, 0]},
        {"type": "Slider", "value": 0.5}]},
      {"name": "Quality", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [0, 0, 0], "position": [150, 50, 0], "size": [200, 30, 0]},
        {"type": "Dropdown", "options": ["Low", "Medium", "High"], "value": 0}]}]},
    {"name": "PausePanel", "active": false, "components": [
      {"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "size": [0, 0, 0]},
      {"type": "Panel", "color": [0, 0, 0, 0.75]}],
     "children": [
      {"name": "Resume", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5, 0], "anchorMax": [0.5, 0.5, 0], "position": [0, 100, 0], "size": [200, 44, 0]},
        {"type": "Button", "label": "Resume", "onClick": [{"target": "Level", "component": "ScreenProbe", "method": "PauseMenuButton", "arg": 0}]}]}]},
    {"name": "BlackScreen", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "size": [0, 0, 0]},
      {"type": "Panel", "color": [0, 0, 0, 1]}]}]}]})";

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60.0f;
        screens.init();
        unsigned char* px;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        w_.load(kScene);
        w_->service<Screen>().setSize(1280, 720);
        w_.step();
    }
    void TearDown() override { ImGui::DestroyContext(); }

    /// Draws one frame's screens and returns the texts left visible.
    std::vector<std::string> draw() {
        ImGui::NewFrame();
        screens.draw(w_.world(), ViewInfo{}, 1280, 720);
        ImGui::EndFrame();
        return screens.drawnTexts();
    }
    static bool has(const std::vector<std::string>& t, const std::string& s) {
        return std::find(t.begin(), t.end(), s) != t.end();
    }
    void tap(Vec2 p) {
        screens.pointerDown(w_.world(), p);
        screens.pointerUp(w_.world(), p);
    }

    test::TestWorld w_;
    Screens screens;
};

TEST_F(ScreensTest, TextsUnderALaterOpaquePanelAreNotDrawnAndTranslucentOnesLeaveThem) {
    auto texts = draw();
    EXPECT_FALSE(has(texts, "YOU GOT JACK")) << "the black start screen covers the notice";
    EXPECT_FALSE(has(texts, "II"));

    w_.obj("Canvas/BlackScreen").setActive(false);
    texts = draw();
    EXPECT_TRUE(has(texts, "YOU GOT JACK")) << "drawn without its colour tags";
    EXPECT_TRUE(has(texts, "II"));

    // a see-through pause screen keeps what lies under it, and draws its own texts
    w_.obj("Canvas/PausePanel").setActive(true);
    texts = draw();
    EXPECT_TRUE(has(texts, "YOU GOT JACK"));
    EXPECT_TRUE(has(texts, "Resume"));
}

TEST_F(ScreensTest, APressCountsWhenLetGoOverTheSameButton) {
    w_.obj("Canvas/BlackScreen").setActive(false);
    draw();
    const Vec2 pause{1230, 40};
    tap(pause);
    EXPECT_EQ(w_.countLogged("probe: pause"), 1);

    // pressed, then dragged off before letting go: nothing
    screens.pointerDown(w_.world(), pause);
    screens.pointerUp(w_.world(), {640, 360});
    EXPECT_EQ(w_.countLogged("probe: pause"), 1);

    // the black screen eats the press: it is not a button, and nothing under it is pressed
    w_.obj("Canvas/BlackScreen").setActive(true);
    tap(pause);
    EXPECT_EQ(w_.countLogged("probe: pause"), 1) << w_.logText();
}

TEST_F(ScreensTest, TheOnScreenInteractButtonIsHeldWhileThePointerHoldsIt) {
    w_.obj("Canvas/BlackScreen").setActive(false);
    draw();
    Input& in = w_->input();
    screens.pointerDown(w_.world(), {1200, 640});
    EXPECT_TRUE(in.getButton("Interact"));
    EXPECT_TRUE(in.getButtonDown("Interact"));
    screens.pointerMove(w_.world(), {1000, 400});  // a finger slides off: still held
    EXPECT_TRUE(in.getButton("Interact"));
    screens.pointerUp(w_.world(), {1000, 400});
    // let go in the frame it went down (a short tap): held for that frame, let go the next
    EXPECT_TRUE(in.getButton("Interact"));
    w_.step();
    EXPECT_FALSE(in.getButton("Interact"));
    EXPECT_FALSE(in.getButton("Submit2"));
}

TEST_F(ScreensTest, SlidersFollowThePointerAndDropDownsOpenThenPick) {
    w_.obj("Canvas/BlackScreen").setActive(false);
    draw();
    Slider& s = w_.get<Slider>("Canvas/Controls/Volume");
    screens.pointerDown(w_.world(), {100, 670});  // 50 px into the 200 px track
    EXPECT_NEAR(s.value, 0.25f, 0.01f);
    screens.pointerMove(w_.world(), {400, 500});  // past its end, and off it
    EXPECT_FLOAT_EQ(s.value, 1.0f);
    screens.pointerUp(w_.world(), {400, 500});
    screens.pointerMove(w_.world(), {50, 670});
    EXPECT_FLOAT_EQ(s.value, 1.0f) << "let go: no longer dragged";

    Dropdown& d = w_.get<Dropdown>("Canvas/Controls/Quality");
    tap({150, 50});  // opens the list below it: rows of 30 px from y 65
    auto texts = draw();
    EXPECT_TRUE(has(texts, "High")) << "the open list shows every option";
    tap({150, 65 + 30 * 2 + 15});
    EXPECT_EQ(d.value, 2);
    texts = draw();
    EXPECT_FALSE(has(texts, "Medium")) << "closed after the pick";
    tap({150, 50});
    tap({600, 600});  // a press elsewhere closes it unchanged
    EXPECT_EQ(d.value, 2);
}

TEST_F(ScreensTest, EscapePressesOnlyAButtonThePointerCouldReach) {
    // under the black start screen the pause button cannot be pressed, by pointer or by key
    EXPECT_FALSE(screens.pressPause(w_.world())) << "covered by the black screen";
    EXPECT_EQ(w_.countLogged("probe: pause"), 0);
    w_.obj("Canvas/BlackScreen").setActive(false);

    w_.obj("Canvas/Controls").setActive(false);
    EXPECT_FALSE(screens.pressPause(w_.world())) << "no pause button shown";
    w_.obj("Canvas/Controls").setActive(true);
    EXPECT_TRUE(screens.pressPause(w_.world()));
    EXPECT_EQ(w_.countLogged("probe: pause"), 1);

    // the pause screen hides the in-game buttons: Escape resumes
    w_.obj("Canvas/Controls").setActive(false);
    w_.obj("Canvas/PausePanel").setActive(true);
    EXPECT_TRUE(screens.pressPause(w_.world()));
    EXPECT_EQ(w_.countLogged("probe: menu 0"), 1);

    // a screen that covers the pause button without hiding it (the continue offer): nothing
    w_.obj("Canvas/PausePanel").setActive(false);
    w_.obj("Canvas/Controls").setActive(true);
    w_.get<Panel>("Canvas/BlackScreen").color = {0, 0, 0, 0.75f};
    w_.obj("Canvas/BlackScreen").setActive(true);
    EXPECT_FALSE(screens.pressPause(w_.world()));
    EXPECT_EQ(w_.countLogged("probe: pause"), 1) << w_.logText();
}

TEST_F(ScreensTest, ThePointerFiresEnterAndExitOnTheButtonItReaches) {
    w_.obj("Canvas/BlackScreen").setActive(false);
    Button& pause = w_.get<Button>("Canvas/Controls/PauseButton");
    Ref<SceneObject> level(&w_.obj("Level"));
    pause.onPointerEnter.calls.push_back(EventCall{level, "ScreenProbe", "Enter", {}});
    pause.onPointerExit.calls.push_back(EventCall{level, "ScreenProbe", "Leave", {}});
    screens.pointerMove(w_.world(), {1230, 40});
    screens.pointerMove(w_.world(), {1231, 41});  // still over it: one enter
    EXPECT_EQ(w_.countLogged("probe: enter"), 1);
    EXPECT_EQ(w_.countLogged("probe: leave"), 0);
    screens.pointerMove(w_.world(), {640, 360});
    EXPECT_EQ(w_.countLogged("probe: leave"), 1);

    // a screen over the button: the pointer does not reach it, so no enter
    w_.obj("Canvas/PausePanel").setActive(true);
    screens.pointerMove(w_.world(), {1230, 40});
    EXPECT_EQ(w_.countLogged("probe: enter"), 1) << w_.logText();
}

// The House as a player pauses it: Escape, the interstitial closed by hand, then the pause
// screen's buttons pressed anywhere on their faces. The play screen's prompts (the item name
// above the crosshair) lie later in the canvas than the pause screen and are not drawn under
// it; they must not swallow the presses either.
TEST(PauseScreen, ItsButtonsTakePressesAfterTheInterstitialWhereHiddenPromptsLie) {
    test::TestWorld w;
    w.loadBuild(1);
    w->service<Screen>().setSize(1280, 720);
    w.run(6.0);
    Screens screens;
    ASSERT_TRUE(screens.pressPause(w.world())) << w.logText();
    Ads& ads = w->service<Ads>();
    ASSERT_TRUE(ads.showing()) << "an interstitial comes first";
    ads.close(ShowResult::Finished);
    w.step();
    ASSERT_TRUE(w.obj("Canvas/PausePanel").activeInHierarchy());
    EXPECT_EQ(w->timeScale(), 0);

    auto tapAt = [&](const char* name, float down) {
        const Rect r = screenRectOf(w.obj(std::string("Canvas/PausePanel/") + name));
        const Vec2 p{r.x + r.width * 0.5f, r.y + r.height * down};
        screens.pointerDown(w.world(), p);
        return screens.pointerUp(w.world(), p);
    };
    auto pauseAgain = [&] {
        ASSERT_TRUE(screens.pressPause(w.world()));
        ASSERT_TRUE(ads.showing());
        ads.close(ShowResult::Finished);
        w.step();
    };
    // Resume near its foot
    EXPECT_NE(tapAt("ResumeButton", 0.85f), nullptr);
    w.step();
    EXPECT_EQ(w->timeScale(), 1);
    EXPECT_FALSE(w.obj("Canvas/PausePanel").activeInHierarchy());
    // Restart near its top, where the item name's text lies
    w.run(1.0);
    pauseAgain();
    EXPECT_NE(tapAt("RestartButton", 0.15f), nullptr) << w.logText();
}

}  // namespace


namespace {

/// An enemy for the warning's tests: hunts or not, alive or not, as the test says.
class HunterProbe : public Behaviour, public PlayerHunter {
    NL_BINDING(HunterProbe)
public:
    bool hunting = false, alive = true;
    bool huntingPlayer() const override { return hunting; }
    bool canHurtPlayer() const override { return alive; }
};
NL_REGISTER(HunterProbe, Behaviour)
void HunterProbe::bind(Binder<HunterProbe>& b) {
    b.field("hunting", &HunterProbe::hunting);
    b.field("alive", &HunterProbe::alive);
}

// A marker that falls between two controls stacked close (Items over an item's button) ends
// clear of both, not wedged over their edges.
TEST(MarkerPlaces, WedgedBetweenTwoControlsItEndsClearOfBoth) {
    const std::vector<Rect> controls{{1085, 368, 110, 44}, {1080, 428, 120, 44}};
    auto overlaps = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (const Vec2 p : {Vec2(1130, 418), Vec2(1140, 395), Vec2(1120, 440)}) {
        const Vec2 at = placeMarker(p, 17, 0, 17, controls, 1280, 720);
        const Rect mine{at.x - 17, at.y - 17, 34, 34};
        for (const Rect& c : controls) EXPECT_FALSE(overlaps(mine, c)) << "from " << p.x << "," << p.y << " at " << at.x << "," << at.y;
        EXPECT_LT(glm::distance(at, p), 120.0f) << "it went far away";
    }
}

// The goal among several guide markers: the one put up last; of those put up together, the
// nearest. It alone turns gold when its level left it white.
TEST(GuideMarkers, TheGoalIsTheNewestThenTheNearest) {
    struct Case {
        const char* what;
        std::vector<double> since;
        std::vector<float> metres;
        int goal;
    };
    const Case cases[] = {
        {"none shown", {}, {}, -1},
        {"one alone", {3}, {20}, 0},
        {"the newest though farther", {2, 9, 2}, {4, 30, 6}, 1},
        {"up together: the nearest", {5, 5.1, 1}, {12, 7, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(desktop::goalMarkerOf(c.since, c.metres), c.goal);
    }
    EXPECT_NE(desktop::goalTint({1, 1, 1, 1}, true), desktop::goalTint({1, 1, 1, 1}, false));
    EXPECT_EQ(desktop::goalTint({0.2f, 0.9f, 0.3f, 1}, true), (Color{0.2f, 0.9f, 0.3f, 1}));
}

}  // namespace

// The warning tells where and how near: a hunter ahead, at the right or behind by its bearing,
// stronger as it comes nearer; an enemy close by that does not hunt warns a little, one out of
// that reach or dead not at all.
TEST(HuntedWarningCues, EachEnemyByItsSideAndNearness) {
    struct Case {
        const char* what;
        Vec3 at;
        bool hunting, alive;
        bool warns;
        float bearing;  // degrees, when it warns
        float lo, hi;   // its strength
    };
    const Case cases[] = {
        {"a hunter far ahead", {0, 0, 28}, true, true, true, 0, 0.45f, 0.46f},
        {"a hunter near at the right", {4, 0, 0}, true, true, true, 90, 0.85f, 0.9f},
        {"a hunter at hand behind", {0, 0, -1}, true, true, true, 180, 0.95f, 1.0f},
        {"a walker close behind, not hunting", {0, 0, -3}, false, true, true, 180, 0.4f, 0.5f},
        {"a walker out of its nearness", {0, 0, -9}, false, true, false, 0, 0, 0},
        {"a dead one close by", {1, 0, 1}, false, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld w;
        w.load(R"({"objects": [{"name": "E", "components": [{"type": "HunterProbe"}]}]})");
        auto& e = w.get<HunterProbe>("E");
        e.hunting = c.hunting;
        e.alive = c.alive;
        e.transform().setPosition(c.at);
        const auto threats = threatsAround(w.world(), Vec3(0), Quat(1, 0, 0, 0));  // looking along +z
        ASSERT_EQ(threats.size(), c.warns ? 1u : 0u);
        if (!c.warns) continue;
        EXPECT_NEAR(std::abs(threats[0].bearing), c.bearing, 0.5f);
        EXPECT_GE(threats[0].strength, c.lo);
        EXPECT_LE(threats[0].strength, c.hi);
    }
    // one that stands still (asleep, at his post) warns only at hand; one that walks, farther
    test::TestWorld w;
    w.load(R"({"objects": [{"name": "E", "components": [{"type": "HunterProbe"}]}]})");
    SceneObject& e = w.obj("E");
    for (bool walks : {false, true})
        for (float d : {3.0f, 7.0f}) {
            e.transform().setPosition({0, 0, -d});
            const auto threats = threatsAround(w.world(), Vec3(0), Quat(1, 0, 0, 0), [&](const SceneObject&) { return walks; });
            EXPECT_EQ(threats.size(), walks || d < kStandingThreatMetres ? 1u : 0u) << (walks ? "walking " : "standing ") << d << " m";
        }
}

// A marker off the screen waits at its edge with an arrowhead; one behind the view at the
// bottom edge, on its side, and says "behind"; one a floor up says "up".
TEST(MarkerPlaces, AheadOffTheEdgeBehindAndAFloorUp) {
    struct Case {
        const char* what;
        Vec3 at;
        bool pinned;
        const char* label;
        float x, y;  // where, in fractions of the screen (-1: any)
    };
    const Case cases[] = {
        {"ahead", {0, 0, 10}, false, "10 m", 0.5f, 0.5f},
        {"far to the right", {10, 0, 2}, true, "10 m", -1, -1},
        {"straight behind", {0, 0, -6}, true, "6 m behind", 0.5f, 1.0f},
        {"behind on the left", {-6, 0, -6}, true, "8 m behind", -1, 1.0f},
        {"a floor up, ahead", {0, 3, 8}, false, "9 m up", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld w;
        w.load(R"({"objects": [{"name": "M", "components": [{"type": "HudIndicator", "icon": "door"}]}]})");
        w.obj("M").transform().setPosition(c.at);
        ViewInfo view;
        view.hasCamera = true;
        const MarkerPlace p = markerPlace(w.get<HudIndicator>("M"), view, 1280, 720);
        EXPECT_EQ(p.pinned, c.pinned);
        EXPECT_EQ(p.label, c.label);
        if (c.x >= 0) {
            EXPECT_NEAR(p.screen.x / 1280, c.x, 0.01f);
        }
        if (c.y >= 0) {
            EXPECT_NEAR(p.screen.y / 720, c.y, 0.01f);
        }
        if (std::string(c.what) == "behind on the left") {
            EXPECT_LT(p.screen.x, 640);
        }
        if (std::string(c.what) == "far to the right") {
            EXPECT_GT(p.way.x, 0.9f);
        }
    }
}

// The marker's metres are the straight line to the object's nearest point, whatever mesh the
// enemies walk; an enemy's marker stands where it is told (over his head), with the same words.
TEST(MarkerPlaces, StraightMetresAndAPlaceOverTheHead) {
    test::TestWorld w;
    w.load(R"({"objects": [{"name": "M", "components": [{"type": "HudIndicator", "icon": "guard"}]}]})");
    w.obj("M").transform().setPosition({0, 0, 12});
    ViewInfo view;
    view.hasCamera = true;
    const Vec3 head(0, 2.3f, 12);
    const MarkerPlace body = markerPlace(w.get<HudIndicator>("M"), view, 1280, 720);
    const MarkerPlace over = markerPlace(w.get<HudIndicator>("M"), view, 1280, 720, &head);
    EXPECT_EQ(over.label, "12 m");
    EXPECT_EQ(body.label, over.label);
    EXPECT_LT(over.screen.y, body.screen.y - 40);  // well above the body
    EXPECT_NEAR(over.screen.x, body.screen.x, 0.5f);
}

// Which way an enemy faces, from the player's eyes at the origin.
TEST(EnemyMarkers, FacingTowardAwayAndAcross) {
    struct Case {
        Vec3 enemy, forward;
        Facing facing;
    };
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, -1}, Facing::Toward},
        {{0, 0, 10}, {0.5f, 0, -1}, Facing::Toward},  // 27 degrees off
        {{0, 0, 10}, {0, 0, 1}, Facing::Away},
        {{0, 0, 10}, {1, 0, 0}, Facing::Across},
        {{5, 0, 0}, {-1, 0.3f, 0}, Facing::Toward},   // his tilt does not count
        {{5, 0, 0}, {0, 0, 0}, Facing::Across},       // no heading at all
    };
    for (const Case& c : cases) EXPECT_EQ(facingOf(c.enemy, c.forward, Vec3(0)), c.facing) << c.enemy.x << "," << c.enemy.z;
}

// Crowded enemy markers: the nearest first; one on a drawn one, or beyond the most drawn, counts
// on the nearest drawn one.
TEST(EnemyMarkers, CrowdedOnesMergeIntoTheNearestDrawn) {
    // five guards down a corridor, nearest first: two far apart, three bunched on the second
    const std::vector<Vec2> places = {{200, 400}, {640, 300}, {650, 305}, {660, 290}, {1000, 380}};
    const std::vector<size_t> into = mergeMarkers(places, 44, 3);
    EXPECT_EQ(into, (std::vector<size_t>{0, 1, 1, 1, 4}));
    // spread out, only the nearest three are drawn; the rest count on the nearest on screen
    const std::vector<Vec2> apart = {{100, 600}, {400, 600}, {700, 600}, {1000, 600}, {1200, 600}};
    EXPECT_EQ(mergeMarkers(apart, 44, 3), (std::vector<size_t>{0, 1, 2, 2, 2}));
    EXPECT_TRUE(mergeMarkers({}, 44, 3).empty());
}

// The compass: the view's heading, and the levels' own words ("east along the corridor", "west of
// the road", "the east depot") true of it on their layouts with their north (default +z).
TEST(Compass, HeadingsAndTheLevelsWordsAgree) {
    struct Heading {
        float yaw;    // the view turned this many degrees right of +z
        float north;  // the level's north
        float heading;
    };
    for (const Heading& c : {Heading{0, 0, 0}, Heading{90, 0, 90}, Heading{-90, 0, 270}, Heading{180, 0, 180}, Heading{90, 90, 0},
                             Heading{0, 90, 270}}) {
        const Quat q = glm::angleAxis(c.yaw * math::kDeg2Rad, Vec3(0, 1, 0));
        EXPECT_NEAR(compassHeading(q, c.north), c.heading, 0.01f) << c.yaw << " " << c.north;
    }
    struct Words {
        int level;
        const char *from, *to;
        float bearing;  // where the level's text says `to` lies from `from`
    };
    const Words words[] = {
        {2, "SpawnPoints/PlayerStartCell", "Furniture/BunkCell008", 90},  // cell 008, east along the corridor
        {2, "SpawnPoints/PlayerStartCell", "GateTrigger", 90},            // the red gate, east end of the hall
        {6, "Road", "Roadside/BreachPrompt", 270},                        // the broken wall, west of the road
        {6, "Road", "Plant/DepotLamp", 90},                               // the east depot
    };
    for (const Words& c : words) {
        SCOPED_TRACE(c.to);
        test::TestWorld w;
        w.loadBuild(c.level);
        const float north = static_cast<float>(w->sceneSetting(kNorthSetting, 0));
        Vec3 from = w.obj(c.from).transform().position();
        const Vec3 to = w.obj(c.to).transform().position();
        if (std::string(c.from) == "Road") from.z = to.z;  // the road runs along z: beside it, level with the place
        const float b = compassBearing(from, to, north);
        const float off = std::abs(std::fmod(b - c.bearing + 540.0f, 360.0f) - 180.0f);
        EXPECT_LT(off, 45.0f) << "lies at " << b;
    }
}
