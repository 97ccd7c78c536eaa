// The Garage (build index 5) played headless from its scenario scripts on every start draw.
#include "level_scenario.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::test;

TEST(Garage, EscapeInTheCarOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, 5, "garage-escape.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        // the key from the wolves' pen unlocked the garage door, which then swung open
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> GARAGE KEY</color>"));
        EXPECT_TRUE(w.logged("text: IT'S LOCKED, YOU NEED <color=green> GARAGEDOOR KEY</color>"));
        EXPECT_TRUE(w.logged("Garage/GarageDoor Door.lockState=Open"));
        EXPECT_TRUE(w.logged("cutscene: play AfterGarageKey"));
        // the jack and the tyre brought the back door key out from under the car
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> JACK</color>"));
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> TYRE</color>"));
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> BACKDOOR KEY</color>"));
        EXPECT_TRUE(w.logged("cutscene: play LeavingGarage"));
        EXPECT_TRUE(w.logged("Story/MorningTrigger active=true position=(4.00, 2.00, 24.00)"));
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
        EXPECT_EQ(w.countLogged("levelclear"), 1);
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 1);
        EXPECT_EQ(firstFault(w), "");
    }
}

TEST(Garage, CaughtInTheWoodsThenContinuedOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, 5, "garage-caught.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(w.countLogged("DIEEEEEEEEEEE"), 1);
        EXPECT_TRUE(w.logged("Canvas/FloorText Text.text=Vorlek Saw You"));
        EXPECT_TRUE(w.logged("ads: closed rewardedVideo: finished"));
        EXPECT_TRUE(w.logged("Player active=true position=(-26.97, 0.98, -17.54)"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_EQ(firstFault(w), "");
    }
}
