// The player's reach in a real level (the House's player, its view and its hands): an item on
// the floor is taken from right at the feet, looking straight down, and from a stride and a
// half away; two strides and more away the hands say "TOO FAR".
#include "engine/input_script.h"
#include "interaction/interaction_manager.h"
#include "platform/doors.h"
#include "platform/player.h"
#include "platform/ui.h"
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

// "TOO FAR" is stale once the player steps up to the item: it goes as the prompt comes, and
// never stands beside it.
TEST(PlayerReach, TooFarGoesOnceTheItemIsInReach) {
    TestWorld w(1);
    InputScript s = InputScript::parse("at 5.3 teleport Player 0 1 4.5\n"
                                       "at 5.3 set Player MouseLook.horizontalAngle 0\n"
                                       "at 5.3 teleport Story/Flashlight 0 0.05 7.3\n"
                                       "at 5.3 teleport Mechanic 9 -4 1\n"
                                       "at 5.5 look 0 -31\n"
                                       "at 6.0 press Submit2\n"
                                       "at 6.3 teleport Player 0 1 6.4\n"
                                       "at 6.3 look 0 -62\n",
                                       "reach");
    w.loadBuild(1);
    w->inputSource = [&s](World& world) { s.apply(world); };
    while (w->unscaledTime() < 6.2) w.step(1, 1.0f / 60.0f);
    SceneObject* player = w->find("Player");
    ASSERT_TRUE(player);
    TextDisplay* d = player->getComponent<TextDisplay>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->current(), "TOO FAR");
    while (w->unscaledTime() < 6.6) w.step(1, 1.0f / 60.0f);
    w->inputSource = nullptr;
    EXPECT_NE(d->current(), "TOO FAR") << "still up beside the live prompt";
    EXPECT_TRUE(w->find("Flashlight")) << "the item is still there, only aimed at";
}

// A prompt goes with the thing it names: the Yard's padlock shot off takes its name and its
// "X: shoot" with it at once, not after its fall and a fade.
TEST(PlayerReach, TheShotOffLocksPromptGoesWithIt) {
    TestWorld w(1);
    InputScript s = InputScript::load(std::string(NIGHTLATCH_CONTENT_DIR) + "/scenarios/yard-escape.txt");
    w.loadBuild(3);
    w->inputSource = [&s](World& world) { s.apply(world); };
    auto alphaOf = [](const Ref<SceneObject>& o) { return o ? o->getComponent<FadeGroup>() ? o->getComponent<FadeGroup>()->alpha : 1.0f : 0.0f; };
    bool prompted = false, fallen = false;
    InteractionManager* im = nullptr;
    while (w->unscaledTime() < 100 && !fallen) {
        w.step(1, 1.0f / 60.0f);
        SceneObject* player = w->find("Player");
        im = player ? player->getComponent<InteractionManager>() : nullptr;
        const Text* keys = im && im->InteractInfoGui ? im->InteractInfoGui->getComponent<Text>() : nullptr;
        if (keys && keys->text.rfind("X: shoot", 0) == 0 && alphaOf(im->InteractInfoGui) > 0.5f) prompted = true;
        const SceneObject* lock = w->find("EscapeLock");
        const Barricade* b = lock ? lock->getComponent<Barricade>() : nullptr;
        fallen = b && b->fallen;
    }
    ASSERT_TRUE(fallen) << "the scenario no longer shoots the lock off";
    ASSERT_TRUE(im);
    EXPECT_TRUE(prompted) << "the lock never said \"X: shoot\"";
    w.step(2, 1.0f / 60.0f);
    w->inputSource = nullptr;
    EXPECT_LT(alphaOf(im->InteractInfoGui), 0.01f) << "the prompt stays over the falling lock";
    EXPECT_LT(alphaOf(im->ItemNameText), 0.01f) << "the lock's name stays";
}

}  // namespace nl::test
