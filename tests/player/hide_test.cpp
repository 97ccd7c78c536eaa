// Hiding spots: the Hide button on entering, the hiding camera's height by the spot's tag, the
// player off while hidden, and the way out.
#include "platform/player.h"
#include "platform/rendering.h"
#include "player/hide_script.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// A player standing clear of a spot at the origin; its hiding camera starts at (9, 9, 9).
std::string spotScene(const std::string& cls, const std::string& tag) {
    // Only HIdeScript is given MouseLk. The leading comma lets the text follow GamePlayButtons
    // directly, and the empty string leaves the JSON valid for HIdeScript1.
    std::string mouse = cls == "HIdeScript" ? R"(, "MouseLk": "Player/View")" : "";
    // The spot's 4 m box is centred on (2, 0, 3), so it covers x 0 to 4, y -2 to 2 and z 1 to 5. A
    // player starting at x 10 is outside it until walkIn.
    return R"({"objects": [
      {"name": "Player", "tag": "Player", "position": [10, 1, 0], "components": [
        {"type": "CharacterController"}, {"type": "MouseLook", "axis": "Horizontal"}],
       "children": [{"name": "View", "components": [{"type": "MouseLook", "axis": "Vertical"}],
         "children": [{"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]}]}]},
      {"name": "HideCam", "active": false, "position": [9, 9, 9], "rotation": [30, 0, 0],
       "components": [{"type": "Camera", "depth": 1}]},
      {"name": "HideButton", "active": false},
      {"name": "ShowButton", "active": false},
      {"name": "Pad"},
      {"name": "Spot", "tag": ")" + tag + R"(", "position": [2, 0, 3], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
        {"type": ")" + cls + R"(", "HideCamera": "HideCam", "HideButton": "HideButton",
         "ShowButton": "ShowButton", "GamePlayButtons": ["Pad"])" + mouse + R"(}]}
    ]})";
}

// Walks the player into the spot's volume (a move of the capsule, as the controller makes).
void walkIn(TestWorld& w) {
    // The spot's own x and z at height 1 lie inside the box, whose top is at y 2. The steps after
    // the move give the trigger time to report the entry before the caller checks anything.
    w.obj("Player").transform().setPosition({2, 1, 3});
    w.get<CharacterController>("Player").move({0, -0.01f, 0});
    w.step(3);
}

TEST(HidingSpot, EnteringPlacesTheCameraByTagAndOffersHiding) {
    struct Case {
        const char* cls;
        const char* tag;
        Vec3 camera;
    };
    // Where the camera is placed, it takes the spot's x and z (2 and 3) and only the height
    // varies: 0.7 for a table, 3.3 for a bed. HIdeScript1 ignores the tag, so both of its cases
    // expect 3.75.
    const Case cases[] = {
        {"HIdeScript", "table", {2, 0.7f, 3}},
        {"HIdeScript", "bed", {2, 3.3f, 3}},
        {"HIdeScript", "Untagged", {9, 9, 9}},  // still offers hiding, camera where the level put it
        {"HIdeScript1", "Untagged", {2, 3.75f, 3}},
        {"HIdeScript1", "table", {2, 3.75f, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " tagged " + c.tag);
        // Each case needs a new world, or the camera and button left by the case before could
        // satisfy the checks.
        TestWorld w;
        w.load(spotScene(c.cls, c.tag));
        w.step(2);
        // Without this check, a button that was on from the start would pass for one switched on
        // by entering.
        EXPECT_FALSE(w.obj("HideButton").activeSelf());
        walkIn(w);
        EXPECT_TRUE(w.obj("HideButton").activeSelf()) << w.logText();
        const Transform& cam = w.obj("HideCam").transform();
        EXPECT_LT(glm::distance(cam.position(), c.camera), 1e-4f);
        EXPECT_LT(math::angle(cam.rotation(), math::euler(30, 0, 0)), 1e-3f);  // turned as the level set it
    }
}

TEST(HidingSpot, HiddenPlayerIsOutOfTheWorldAndComesOutAtTheFixedHeading) {
    for (const char* cls : {"HIdeScript", "HIdeScript1"}) {
        SCOPED_TRACE(cls);
        // HIdeScript brings the player out at yaw 150 and pitch 0, while HIdeScript1 leaves both
        // angles as they were on hiding.
        const bool fixed = std::string(cls) == "HIdeScript";
        TestWorld w;
        w.load(spotScene(cls, "bed"));
        w.step(2);
        walkIn(w);
        // The yaw angle is read from the MouseLook on the player and the pitch from the one on its
        // View child. Both references are used again after the player has been switched off and
        // on.
        auto& yaw = *w.obj("Player").getComponent<MouseLook>();
        auto& pitch = *w.obj("Player/View").getComponent<MouseLook>();
        // 40 and -25 differ from the fixed 150 and 0, so the final checks can tell angles that
        // were kept from angles that were set.
        yaw.horizontalAngle = 40;
        pitch.verticalAngle = -25;
        const Vec3 stood = w.obj("Player").transform().position();

        // The lookup by HIdeScript1 also has to find the HIdeScript component, since this line
        // runs for both classes.
        w.get<HIdeScript1>("Spot").HideIt();
        w.step();
        EXPECT_FALSE(w.obj("Player").activeSelf());
        EXPECT_EQ(w->findWithTag("Player"), nullptr) << "a search by the tag finds nobody";
        EXPECT_EQ(Camera::main(w.world()), &w.get<Camera>("HideCam")) << "the hiding camera has the view";
        EXPECT_FALSE(w.obj("HideButton").activeSelf());
        EXPECT_TRUE(w.obj("ShowButton").activeSelf());
        EXPECT_FALSE(w.obj("Pad").activeSelf());
        // The player was still inside the box when switched off, so a leave event here could only
        // come from the switching.
        EXPECT_FALSE(w.logged("Trigger Exit Called")) << "switching the player off raises no leave event";

        w.get<HIdeScript1>("Spot").SHowIt();
        w.step();
        EXPECT_TRUE(w.obj("Player").activeSelf());
        EXPECT_EQ(w->findWithTag("Player"), &w.obj("Player"));
        EXPECT_LT(glm::distance(w.obj("Player").transform().position(), stood), 1e-3f);
        EXPECT_FALSE(w.obj("HideCam").activeSelf());
        EXPECT_FALSE(w.obj("ShowButton").activeSelf());
        EXPECT_TRUE(w.obj("Pad").activeSelf());
        EXPECT_FLOAT_EQ(yaw.horizontalAngle, fixed ? 150.0f : 40.0f);
        EXPECT_FLOAT_EQ(pitch.verticalAngle, fixed ? 0.0f : -25.0f);
    }
}

TEST(HidingSpot, AnyColliderLeavingTakesTheHideButtonAway) {
    TestWorld w;
    std::string scene = spotScene("HIdeScript", "table");
    // The last "]}" in the text closes the objects array, so inserting before it adds the crate as
    // one more object after the spot. The crate starts at the centre of the box and, being
    // kinematic, does not fall out of it.
    scene.insert(scene.rfind("]}"), R"(, {"name": "Crate", "position": [2, 0, 3], "components": [
        {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "Rigidbody", "isKinematic": true}]})");
    w.load(scene);
    w.step(2);
    walkIn(w);
    ASSERT_TRUE(w.obj("HideButton").activeSelf());
    w.obj("Crate").transform().setPosition({20, 0, 20});  // a crate leaves, the player stays
    w.step(3);
    // The button goes off although the player is still inside, but the log line is kept for the
    // player's own leaving, which comes next.
    EXPECT_FALSE(w.obj("HideButton").activeSelf());
    EXPECT_FALSE(w.logged("Trigger Exit Called"));
    w.obj("Player").transform().setPosition({10, 1, 0});
    w.get<CharacterController>("Player").move({0, -0.01f, 0});
    w.step(3);
    EXPECT_TRUE(w.logged("Trigger Exit Called"));
}

}  // namespace
}  // namespace nl::test

// ---------------------------------------------------------------- in a level
#include "levelflow/level_fixture.h"

namespace nl::test {
namespace {

TEST(HidingSpot, InALevelTheControlsGoAwayAndThePlayerLooksRoundWithinLimits) {
    // the level's spot lists no controls of its own (as the shipped hiding prefabs do)
    Level l;
    // GamePlayButtons is empty and Items stands outside Ui, so the spot has to find the controls
    // it switches off by some other means than its list.
    l.w.load(levelScene("", R"(,
      {"name": "HideCam", "active": false, "position": [0, 3, 0], "rotation": [30, 0, 0],
       "components": [{"type": "Camera", "depth": 1}]},
      {"name": "HideButton", "active": false}, {"name": "ShowButton", "active": false},
      {"name": "Bag", "components": [{"type": "Inventory"}]},
      {"name": "Items", "components": [{"type": "Button", "label": "Items",
        "onClick": [{"target": "/Bag", "component": "Inventory", "method": "OpenInventory"}]}]},
      {"name": "Spot", "tag": "Untagged", "position": [0, 0, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
        {"type": "HIdeScript", "HideCamera": "HideCam", "HideButton": "HideButton",
         "ShowButton": "ShowButton", "GamePlayButtons": [], "MouseLk": "Player/View"}]})"));
    l.w.run(5.5);
    // The controls must be on before hiding, or the checks that they are off would prove nothing.
    ASSERT_TRUE(l.on("Ui/Buttons"));
    ASSERT_TRUE(l.on("Ui/TouchPad"));
    auto& spot = l.w.get<HIdeScript>("Spot");
    // A copy, so it keeps the starting rotation while the camera turns.
    const Quat placed = l.w.obj("HideCam").transform().rotation();
    spot.HideIt();
    // No step has run since HideIt, so the controls must be off by the time the call returns.
    EXPECT_FALSE(l.on("Ui/Buttons"));
    EXPECT_FALSE(l.on("Ui/TouchPad"));
    EXPECT_FALSE(l.on("Ui/AimDot"));
    EXPECT_FALSE(l.on("Items"));
    // a long look to the right and up: the view turns, up to the limits
    l.w->inputSource = [](World& world) { world.input().addLook({8, 3}); };
    l.w.run(2.0);
    l.w->inputSource = nullptr;
    // A second without input shows that the view stays at its limits once the look input ends.
    l.w.run(1.0);
    EXPECT_NEAR(spot.lookYaw(), spot.lookYawLimit, 0.5f);
    EXPECT_NEAR(spot.lookPitch(), spot.lookPitchLimit, 0.5f);
    const Vec3 f = l.w.obj("HideCam").transform().forward();
    const Vec3 f0 = placed * Vec3(0, 0, 1);
    // The angle between the starting and present view directions, in degrees. The clamp keeps a
    // dot product rounded just past 1 from making acos return NaN.
    EXPECT_GT(glm::degrees(std::acos(std::clamp(glm::dot(f, f0), -1.0f, 1.0f))), 40.0f) << "it turned";
    spot.SHowIt();
    EXPECT_TRUE(l.on("Ui/Buttons"));
    EXPECT_TRUE(l.on("Ui/TouchPad"));
    EXPECT_TRUE(l.on("Ui/AimDot"));
    EXPECT_TRUE(l.on("Items"));
    const Quat back = l.w.obj("HideCam").transform().rotation();
    // A quaternion and its negative are the same rotation, so the absolute dot product is 1 when
    // the camera is back as placed. SHowIt must restore it within the call, as no step follows.
    EXPECT_NEAR(std::abs(glm::dot(back, placed)), 1.0f, 1e-4f) << "the placement is where the next hiding starts";
}

}  // namespace
}  // namespace nl::test
