// The navigation demo scene does what its log says.
#include "support/test_world.h"

#include <gtest/gtest.h>

// Plays the demo scene for ten seconds, then judges it by its log: blocked sight, regained sight,
// arrival, and a request to quit.
TEST(NavDemo, WalkerGoesRoundTheWallAndTheEyeFindsIt) {
    nl::test::TestWorld w;
    w->loadSceneFile("scenes/nav_demo.json");
    w.run(10.0);
    EXPECT_TRUE(w.logged("nav demo: Walker reached Target")) << w.logText();
    EXPECT_TRUE(w.logged("sight demo: Eye cannot see Walker: Wall is in the way"));
    EXPECT_TRUE(w.logged("sight demo: Eye sees Walker"));
    EXPECT_TRUE(w->quitRequested());
}
