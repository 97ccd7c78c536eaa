// A fade group over buttons: while enabled with blocksRaycasts off, the pointer passes through
// its buttons; switched off, it blocks nothing.
#include "platform/ui.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// Each case builds its own world holding one canvas with a FadeGroup and one button inside it, so
// no case sees the switches of another.
TEST(FadeGroup, BlocksThePointerOnlyWhileEnabled) {
    struct Case {
        const char* what;
        bool enabled, blocksRaycasts, hit;
    };
    // The second and third rows differ just in enabled, which shows that a disabled group's
    // blocksRaycasts is ignored.
    const Case cases[] = {
        {"enabled, lets rays through", true, true, true},
        {"enabled, blocks rays", true, false, false},
        {"disabled, blocks rays", false, false, true},
    };
    for (const Case& c : cases) {
        TestWorld w;
        w.load(std::string(R"({"objects": [
          {"name": "Canvas", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "size": [0, 0, 0]},
            {"type": "FadeGroup", "enabled": )") + (c.enabled ? "true" : "false") +
               R"(, "blocksRaycasts": )" + (c.blocksRaycasts ? "true" : "false") + R"(}],
           "children": [{"name": "Button", "components": [
             {"type": "RectTransform", "anchorMin": [0.5, 0.5, 0], "anchorMax": [0.5, 0.5, 0], "size": [200, 100, 0]},
             {"type": "Button"}]}]}]})");
        // The button's anchors are both at (0.5, 0.5), which is (640, 360) on a 1280 by 720
        // screen. The pointer is therefore over it in every case, and a null hit can come only
        // from the group.
        w->service<Screen>().setSize(1280, 720);
        w.step();
        Clickable* hit = w->service<Screen>().hit({640, 360});
        EXPECT_EQ(hit != nullptr, c.hit) << c.what;
    }
}

}  // namespace
}  // namespace nl::test
