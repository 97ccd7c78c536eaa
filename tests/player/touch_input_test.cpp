// The test gun's cubes, further fingers pressing scene buttons, and the primary pointer's press.
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "player/touch_input.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <functional>

namespace nl::test {
namespace {

// Counts the presses a TouchButton's event delivers.
class PressProbe : public Behaviour {
    NL_BINDING(PressProbe)
public:
    int presses = 0;
    void Pressed() { ++presses; }
};
NL_REGISTER(PressProbe, Behaviour)
void PressProbe::bind(Binder<PressProbe>& b) { b.method("Pressed", &PressProbe::Pressed); }

// A camera at the origin looking along +z; a button straight ahead, a bare wall off to the right.
constexpr const char* kScene = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "OnTouchDown"}]},
  {"name": "Probe", "components": [{"type": "PressProbe"}]},
  {"name": "Button", "position": [0, 0, 5], "components": [{"type": "BoxCollider"},
    {"type": "TouchButton", "OnButtonPress": [{"target": "Probe", "component": "PressProbe", "method": "Pressed"}]}]},
  {"name": "Wall", "position": [3, 0, 5], "components": [{"type": "BoxCollider", "size": [1, 10, 1]}]}
]})";

struct Feed {
    std::function<void(Input&)> next;
    void attach(TestWorld& w) {
        w->inputSource = [this](World& world) {
            if (next) next(world.input());
            next = nullptr;
        };
    }
};

Vec2 centre(TestWorld& w) {
    Screen& s = w->service<Screen>();
    return {s.width() * 0.5f, s.height() * 0.5f};
}

TEST(OnTouchDown, OnlyFurtherFingersPressAndAPressWithoutReceiverIsAnError) {
    TestWorld w;
    w.load(kScene);
    Feed feed;
    feed.attach(w);
    auto& probe = w.get<PressProbe>("Probe");
    const Vec2 c = centre(w);

    feed.next = [&](Input& in) { in.setTouch({0, TouchPhase::Began, c}); };  // one finger on the button
    w.step();
    EXPECT_EQ(probe.presses, 0) << "the first finger is the pad's";

    feed.next = [&](Input& in) { in.setTouch({1, TouchPhase::Began, c}); };  // a second finger lands
    w.step();
    EXPECT_EQ(probe.presses, 1);
    w.step(3);  // the fingers stay down: no new press
    EXPECT_EQ(probe.presses, 1);

    // A finger on a collider whose object answers no press: one error line, nothing else.
    const Vec3 wall = w.get<Camera>("Cam").worldToScreenPoint({3, 0, 5});
    w.clearLog();
    feed.next = [&](Input& in) { in.setTouch({2, TouchPhase::Began, {wall.x, wall.y}}); };
    w.step();
    EXPECT_TRUE(w.logged("error: message OnMouseDown has no receiver on Wall")) << w.logText();
    EXPECT_EQ(probe.presses, 1);

    // Fingers lifted, then the primary pointer pressed on the button: the engine's own press.
    feed.next = [&](Input& in) {
        for (int i = 0; i < 3; ++i) in.setTouch({i, TouchPhase::Ended, c});
        in.setPointer(c, true);
    };
    w.step();
    EXPECT_EQ(probe.presses, 2);
    w.clearLog();
    feed.next = [&](Input& in) {
        in.setPointer(c, false);
        in.setPointer({wall.x, wall.y}, true);  // a plain tap on the wall is no error
    };
    w.step();
    EXPECT_EQ(probe.presses, 2);
    EXPECT_FALSE(w.logged("error:")) << w.logText();
}

TEST(FPSControllerShoot, EachPrimaryTapThrowsOneCubeWithABodyTowardThePoint) {
    TestWorld w;
    w.load(R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "FPSControllerShoot", "velocity": 100}]}
    ]})");
    Feed feed;
    feed.attach(w);
    const Vec2 c = centre(w);
    auto cubes = [&] {
        std::vector<SceneObject*> out;
        w->visit([&](SceneObject& o) {
            if (o.name == "Cube") out.push_back(&o);
            return true;
        });
        return out;
    };
    w.step(3);
    EXPECT_TRUE(cubes().empty());
    feed.next = [&](Input& in) { in.setPointer(c, true); };
    w.step();
    ASSERT_EQ(cubes().size(), 1u);
    SceneObject& cube = *cubes()[0];
    ASSERT_NE(cube.getComponent<Rigidbody>(), nullptr);
    ASSERT_NE(cube.getComponent<BoxCollider>(), nullptr);
    w.step(10);  // held down: still one cube
    EXPECT_EQ(cubes().size(), 1u);
    // Straight ahead of the camera the push follows the tap: along +z only.
    const Vec3 v = cube.getComponent<Rigidbody>()->velocity();
    EXPECT_GT(v.z, 1.0f);
    EXPECT_NEAR(v.x, 0, 1e-3f);

    // A tap off to the side: the push is taken in the cube's own turned axes, so it leaves
    // the line from the camera to the point.
    feed.next = [&](Input& in) {
        in.setPointer(c, false);
        in.setPointer({c.x + 400, c.y}, true);
    };
    w.step();
    ASSERT_EQ(cubes().size(), 2u);
    SceneObject& side = *cubes()[1];
    const Vec3 p = w.get<Camera>("Cam").screenToWorldPoint({c.x + 400, c.y, 10});
    w.step(2);
    const Vec3 sv = side.getComponent<Rigidbody>()->velocity();
    const Vec3 toP = glm::normalize(p);
    EXPECT_GT(math::angleBetween(Vec3(sv.x, 0, sv.z), Vec3(toP.x, 0, toP.z)), 5.0f);
}

}  // namespace
}  // namespace nl::test
