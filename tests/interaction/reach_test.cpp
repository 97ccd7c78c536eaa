// The player's reach in a real level (the House's player, its view and its hands): an item on
// the floor is taken from right at the feet, looking straight down, and from a stride and a
// half away; two strides and more away the hands say "TOO FAR".
#include "engine/input_script.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>

namespace nl::test {

TEST(PlayerReach, AnItemOnTheFloorFromTheFeetToAStrideAndAHalf) {
    struct Case {
        const char* what;
        float ahead;  // metres from the player's middle to the flashlight, on the floor
        float pitch;  // the look down, degrees (-120: as far as the view goes)
        bool taken;
    };
    const Case cases[] = {
        {"at the feet, looking straight down", 0.2f, -120, true},
        {"a stride ahead", 0.9f, -62, true},
        {"a stride and a half ahead (2.3 m from the eyes)", 1.6f, -46, true},
        {"three strides ahead", 2.8f, -31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld w(1);
        const std::string z = std::to_string(4.5f + c.ahead);
        InputScript s = InputScript::parse("at 5.3 teleport Player 0 1 4.5\n"
                                           "at 5.3 set Player MouseLook.horizontalAngle 0\n"
                                           "at 5.3 teleport Story/Flashlight 0 0.05 " + z + "\n"
                                           "at 5.3 teleport Mechanic 9 -4 1\n"
                                           "at 5.5 look 0 " + std::to_string(c.pitch) + "\n"
                                           "at 6.0 press Submit2\n"
                                           "at 6.5 quit\n",
                                           "reach");
        w.loadBuild(1);
        w->inputSource = [&s](World& world) { s.apply(world); };
        while (!w->quitRequested() && w->unscaledTime() < 10) w.step(1, 1.0f / 60.0f);
        w->inputSource = nullptr;
        EXPECT_EQ(w->find("Flashlight") == nullptr, c.taken);
        EXPECT_EQ(w.logged("text: TOO FAR"), !c.taken);
        EXPECT_FALSE(w.logged("fault:"));
    }
}

}  // namespace nl::test
