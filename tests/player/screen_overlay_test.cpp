// The blood overlay's 2 s of game time and the frame counter's second.
#include "platform/ui.h"
#include "player/screen_overlay.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

TEST(ShowTexture, CoversTheWholeScreenForTwoSecondsOfGameTime) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "Blood", "components": [{"type": "ShowTexture", "textureToShow": "blood"}]}]})");
    Screen& screen = w->service<Screen>();
    w.run(1.0);
    ASSERT_EQ(screen.guiDraws().size(), 1u);
    EXPECT_EQ(screen.guiDraws()[0].texture, "blood");
    EXPECT_EQ(screen.guiDraws()[0].rect, (Rect{0, 0, 1280, 720}));
    screen.setSize(800, 1000);  // the window changes size: the next pass covers it whole
    w.step();
    EXPECT_EQ(screen.guiDraws()[0].rect, (Rect{0, 0, 800, 1000}));

    w->setTimeScale(0);  // a screen stops the game: the overlay waits with it
    w.run(5.0);
    EXPECT_TRUE(w.get<ShowTexture>("Blood").show);
    EXPECT_EQ(screen.guiDraws().size(), 1u);
    w->setTimeScale(1);
    w.run(0.9);
    EXPECT_TRUE(w.get<ShowTexture>("Blood").show);
    w.run(0.2);
    EXPECT_FALSE(w.get<ShowTexture>("Blood").show);
    EXPECT_TRUE(screen.guiDraws().empty());

    // Its first frame runs once in its life: off and on again shows nothing.
    w.obj("Blood").setActive(false);
    w.step();
    w.obj("Blood").setActive(true);
    w.run(0.5);
    EXPECT_TRUE(screen.guiDraws().empty());
}

TEST(FrameCounter, CountsTheFramesOfEachSecondAndKeepsCountingWhileStopped) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "Fps", "components": [{"type": "FrameCounter"}]}]})");
    auto& fc = w.get<FrameCounter>("Fps");
    w.step(30);
    EXPECT_EQ(fc.FPS, 30);
    int peak = 0;
    for (int i = 0; i < 90; ++i) {
        w.step();
        peak = std::max(peak, fc.FPS);
    }
    EXPECT_GE(peak, 59);
    EXPECT_LE(peak, 61);
    w.step(15);
    EXPECT_LT(fc.FPS, 40) << "reset at the second";
    w->setTimeScale(0);
    w.step(120);
    EXPECT_GT(fc.FPS, 120) << "the second's wait does not end at time scale 0";
}

}  // namespace
}  // namespace nl::test
