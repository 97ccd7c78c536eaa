// The Farmhouse (build index 4) played headless from its two scenario scripts on every seed.
#include "levels/level_scenario.h"
#include "player/hide_script.h"

#include <gtest/gtest.h>

#include <set>

using namespace nl;
using namespace nl::test;

namespace {
constexpr int kFarmhouse = 4;
}

TEST(Farmhouse, EscapeBurnsTheWebAndClearsTheLevelOnEverySeed) {
    std::set<std::string> placers;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, kFarmhouse, "farmhouse-escape.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        // the story's steps, in the order the player meets them
        for (const char* step : {"got ammo", "i m telephone trigger", "cutscene: play ZombieComing",
                                 "cutscene: play KeyCarrierDeath", "text: YOU GOT<color=green> UPPER BEDROOM KEY</color>",
                                 "text: YOU GOT<color=green> LIGHTER</color>", "i have lighter in my hand",
                                 "playnig WEb sound", "web false"})
            EXPECT_TRUE(w.logged(step)) << step;
        EXPECT_EQ(w.countLogged("levelclear"), 1);
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 1);
        EXPECT_TRUE(w.obj("Canvas/LevelClearPanel").activeInHierarchy());
        EXPECT_FALSE(w.obj("web").activeSelf());
        EXPECT_EQ(firstFault(w), "");
        // after its death the corridor's mouth no longer says to shoot it; on the way down the
        // stairs the objective stays the web's
        EXPECT_TRUE(w.logged("Canvas/Objectives/O15 active=false"));
        EXPECT_TRUE(w.logged("Canvas/Objectives/O19 active=true"));
        // the key used by the bedroom door swung it open there and then, with no Interact
        EXPECT_TRUE(w.logged("UpperRoomDoor Door.isOpen=true"));
        // the stairs' markers, at their foot on the way up and at their top on the way down,
        // were reached and are gone
        EXPECT_TRUE(w.logged("StairsDownMarker active=true"));
        // upstairs the web's marker gives way to the stairs' (no pointing through the floor);
        // back down it guides again
        EXPECT_TRUE(w.logged("web HudIndicator.shown=false"));
        EXPECT_TRUE(w.logged("web HudIndicator.shown=true"));
        EXPECT_EQ(w->find("StairsMarker"), nullptr);
        EXPECT_EQ(w->find("StairsDownMarker"), nullptr);
        for (const auto& line : w.log())
            if (line.rfind("The playerplacer value is ", 0) == 0) placers.insert(line.substr(26));
    }
    EXPECT_GE(placers.size(), 3u) << "the seeds cover the three starts";
}

TEST(Farmhouse, CaughtInTheYardThenContinuedOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, kFarmhouse, "farmhouse-caught.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_TRUE(w.logged("DIEEEEEEEEEEE"));
        EXPECT_TRUE(w.logged("Canvas/WatchAdCanvas active=true"));
        EXPECT_TRUE(w.logged("ads: closed rewardedVideo: finished"));
        // The text stops after x, so y and z are left open.
        EXPECT_TRUE(w.logged("Player active=true position=(11.00"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_TRUE(w.obj("Player").activeInHierarchy());
        // Being caught and continuing must not count as finishing the level.
        EXPECT_EQ(w.countLogged("levelclear"), 0);
        EXPECT_EQ(firstFault(w), "");
    }
}

// Each kind of enemy the level places sees the player where a player goes, runs at him and kills
// him: the zombie in the upper corridor, the hunter in the yard, the guard asleep in the barn.
TEST(Farmhouse, EveryEnemyKindKills) {
    struct Case {
        const char* script;
        const char* enemy;
    };
    for (const Case& c : {Case{"farmhouse-enemy-zombie.txt", "Zombie"}, Case{"farmhouse-enemy-mechanic.txt", "Mechanic"},
                          Case{"farmhouse-enemy-guard.txt", "Barn/SleepingGuard/Guard"}}) {
        for (uint64_t seed : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.script) + " seed " + std::to_string(seed));
            TestWorld w(seed);
            ASSERT_TRUE(playUntilDeath(w, kFarmhouse, c.script));
            EXPECT_LT(groundDistance(w, c.enemy, "Player"), 2.5f);
            EXPECT_EQ(firstFault(w), "");
        }
    }
}

// Shots at the corridor zombie's body from the corridor's mouth kill it: no invisible volume
// stands in the way.
TEST(Farmhouse, CorridorZombieDiesOfBodyShots) {
    TestWorld w(1);
    playScenario(w, kFarmhouse, "farmhouse-body-shots.txt");
    EXPECT_TRUE(w.logged("Zombie GaurdController.CurrentHealth=0"));
    EXPECT_TRUE(w.logged("cutscene: play KeyCarrierDeath"));
    // its body stays where it fell, past the end of its death (no longer in the way of anyone)
    EXPECT_TRUE(w.obj("Zombie").activeInHierarchy()) << "the body vanished";
}

// Out of the back door the hunter catches the player; after the video he is back by the door
// with nothing near him, the hunter stays away for 25 s of game time and comes back on the far
// side of the field, and he lives on.
TEST(Farmhouse, ContinueOutsideTheBackDoorIsFair) {
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestWorld w(seed);
        playScenario(w, kFarmhouse, "farmhouse-continue-yard.txt");
        EXPECT_TRUE(w.logged("text: THE YARD IS ITS GROUND"));
        EXPECT_EQ(w.countLogged("DIEEEEEEEEEEE"), 1) << "caught again after the continue";
        EXPECT_TRUE(w.logged("ads: closed rewardedVideo: finished"));
        EXPECT_TRUE(w.logged("Mechanic active=false"));
        std::string back;
        for (const auto& line : w.log())
            if (line.find("continue: the monster returns at the spawn ") != std::string::npos) back = line;
        ASSERT_NE(back, "") << "the hunter never came back";
        const int metres = std::stoi(back.substr(back.find("spawn ") + 6));
        EXPECT_GE(metres, 30) << back;
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_TRUE(w.obj("Player").activeInHierarchy());
        // the catch's notice goes with the continue offer, not on over the rest of the level
        EXPECT_FALSE(w.obj("Canvas/FloorNotice").activeInHierarchy());
        EXPECT_FALSE(w.obj("Canvas/FloorText").activeInHierarchy());
        EXPECT_EQ(firstFault(w), "");
    }
}

// The stairs are closed underneath: walking at their side or at the space under their top stops
// at the closet's walls; walked into from their lit foot, they lead up to the landing.
TEST(Farmhouse, StairsAreClimbedFromTheirFootAndNotWalkedUnder) {
    struct Case {
        const char* way;
        float x, z, yaw;  // yaw relative to the start's southward facing
    };
    for (const Case& c : {Case{"at their side", 4.0f, -1.5f, -90}, Case{"under their top", 7.0f, 3.2f, 0},
                          Case{"from their foot", 7.0f, -5.4f, 180}}) {
        SCOPED_TRACE(c.way);
        TestWorld w(1);
        playText(w, kFarmhouse,
                 "at 5.3 teleport Mechanic 19 0 0\nat 5.3 teleport Player " + std::to_string(c.x) + " 1 " + std::to_string(c.z) +
                     "\nat 5.4 look " + std::to_string(c.yaw) + " 0\nat 5.5 move 0 1 12\nat 20 quit\n");
        const Vec3 p = w.obj("Player").transform().position();
        if (c.yaw == 180) {
            EXPECT_GT(p.y, 3.3f) << "not up on the landing";
        } else {
            EXPECT_LT(p.y, 1.5f) << "up on something under the stairs";
            if (c.yaw == -90) EXPECT_LT(p.x, 5.8f);
            if (c.yaw == 0) EXPECT_GT(p.z, 1.7f);
        }
    }
}

// The field is fenced: walking straight at each edge of the ground, the player stays on it.
TEST(Farmhouse, NoWayOffTheField) {
    struct Case {
        float x, z, yaw;  // relative to the start's southward facing
    };
    for (const Case& c : {Case{-15, 0, 90}, Case{35, 0, -90}, Case{8, -15, 0}, Case{8, 15, 180}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        TestWorld w(1);
        playText(w, kFarmhouse,
                 "at 5.3 teleport Player " + std::to_string(c.x) + " 1 " + std::to_string(c.z) + "\nat 5.3 teleport Mechanic 19 0 0\n" +
                     "at 5.4 look " + std::to_string(c.yaw) + " 0\nat 5.5 move 0 1 10\nat 16 quit\n");
        const Vec3 p = w.obj("Player").transform().position();
        EXPECT_GT(p.y, 0.5f);
        EXPECT_GT(p.x, -27.0f);
        EXPECT_LT(p.x, 43.0f);
        EXPECT_LT(std::abs(p.z), 25.0f);
    }
}

// The nursery's bed: hidden there, the view is in the nursery above its floor (not in the slab
// under it) and none of the on-screen controls stand over it; coming out brings them back.
TEST(Farmhouse, NurseryBedHidesInTheRoomWithTheControlsOff) {
    TestWorld w(1);
    playText(w, kFarmhouse,
             "at 5.3 teleport Mechanic 19 0 0\nat 5.3 teleport Player -5.5 4.4 3.4\n"
             "at 6 call Nursery/HidingBed HIdeScript.HideIt\nat 7 quit\n");
    SceneObject& view = w.obj("Nursery/HidingBedView");
    ASSERT_TRUE(view.activeInHierarchy());
    const Vec3 p = view.transform().position();
    EXPECT_GT(p.y, 3.5f);  // the upper floor's top is at 3.4
    EXPECT_LT(p.y, 5.5f);
    EXPECT_GT(p.x, -8.0f);
    EXPECT_LT(p.x, 0.0f);
    EXPECT_GT(p.z, 0.0f);
    EXPECT_LT(p.z, 6.0f);
    for (const char* control : {"Canvas/GameplayBtns", "Canvas/TouchPad", "Canvas/AimDot", "Canvas/InventoryButton"})
        EXPECT_FALSE(w.obj(control).activeInHierarchy()) << control;
    EXPECT_TRUE(w.obj("Canvas/ShowButton").activeInHierarchy());
    w.get<HIdeScript>("Nursery/HidingBed").SHowIt();
    w.step(2);
    EXPECT_TRUE(w.obj("Canvas/GameplayBtns").activeInHierarchy());
}

// The corridor zombie's reach stays on its own floor: a player waiting below it, in the living
// room's corner under the corridor or at the kitchen's door, is not run at through the floor;
// one walking up the corridor to the bedroom door is.
TEST(Farmhouse, CorridorZombieDoesNotReachThroughTheFloor) {
    struct Case {
        const char* where;
        float x, y, z;
        bool chased;
    };
    for (const Case& c : {Case{"living room corner", 1.2f, 1, -5.2f, false}, Case{"under the zombie", 1.5f, 1, -4.5f, false},
                          Case{"kitchen door", 0.4f, 1, -3.0f, false}, Case{"bedroom door", 0.5f, 4.4f, -3.0f, true}}) {
        SCOPED_TRACE(c.where);
        TestWorld w(1);
        playText(w, kFarmhouse,
                 "at 5.3 teleport Mechanic 19 0 0\nat 5.3 teleport Player " + std::to_string(c.x) + " " + std::to_string(c.y) + " " +
                     std::to_string(c.z) + "\nat 15 quit\n");
        const Vec3 z = w.obj("Zombie").transform().position();
        const float moved = length(Vec3{z.x - 1.5f, 0, z.z + 4.6f});
        if (c.chased) {
            EXPECT_TRUE(w.logged("DIEEEEEEEEEEE") || moved > 1.0f);
        } else {
            EXPECT_LT(moved, 1.0f);
            EXPECT_GT(z.y, 3.0f);
            EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
        }
    }
}
