/*
 * Runs the demo scene for ten steps and expects its start message.
 */
#include "support/test_world.h"

#include <gtest/gtest.h>

TEST(Smoke, DemoSceneRuns) {
    nl::test::TestWorld w;
    w->loadSceneFile("scenes/demo.json");
    w.step(10);
    EXPECT_TRUE(w.logged("demo: started"));
}
