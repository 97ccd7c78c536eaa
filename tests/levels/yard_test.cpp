// The Yard (build index 3) played headless from its scenario scripts on every start draw.
#include "level_scenario.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::test;

TEST(Yard, EscapeOverTheWallOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, 3, "yard-escape.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        // the gate was jammed until its lock was shot off, then it opened
        EXPECT_TRUE(w.logged("text: IT'S JAMMED, YOU NEED <color=green> GUN</color>"));
        EXPECT_TRUE(w.logged("cutscene: play StayHere"));
        EXPECT_TRUE(w.logged("text: YOU GOT<color=red> COLT.357</color>"));
        EXPECT_TRUE(w.logged("EscapeLock Barricade.fallen=true"));
        EXPECT_TRUE(w.logged("Escapedoor Door.lockState=Open"));
        // the lock's break reads: its message, the gate swinging open and the next objective
        // at once, with no E on the gate (the way through is walked, not opened)
        EXPECT_TRUE(w.logged("text: THE LOCK BREAKS: THE GATE SWINGS OPEN"));
        EXPECT_TRUE(w.logged("Canvas/Objectives/O12 active=true"));
        // the prompt says what E does to each: the gate opens, the ladder is climbed, the gun
        // (an item) is examined or taken
        EXPECT_TRUE(w.logged("defaultInteractControl Text.text=E: open"));
        EXPECT_TRUE(w.logged("defaultInteractControl Text.text=E: examine, open   Q: take"));
        EXPECT_TRUE(w.logged("defaultInteractControl Text.text=E: climb"));
        // leaving the hut sent the companion to the wall and he came back to follow
        EXPECT_TRUE(w.logged("prisoner Collide"));
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
        EXPECT_EQ(w.countLogged("levelclear"), 1);
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 1);
        EXPECT_EQ(firstFault(w), "");
    }
}

TEST(Yard, CaughtThenContinuedOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, 3, "yard-caught.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_TRUE(w.logged("DIEEEEEEEEEEE"));
        EXPECT_TRUE(w.logged("Canvas/FloorText Text.text=Vorlek Saw You"));
        EXPECT_TRUE(w.logged("ads: closed rewardedVideo: finished"));
        EXPECT_TRUE(w.logged("Player active=true position=(-10.00, 0.98, -12.00)"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_EQ(firstFault(w), "");
    }
}

// Caught by the hunter near the west wall on the way to the gate: after the continue it stays
// away long enough to get clear (a player who stands 15 s where he fell is not caught again)
// and comes back at its spawn farthest from him; he walks on to the gate and lives.
TEST(Yard, ContinueAtTheWestWallIsAFairRestart) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        TestWorld w(seed);
        playScenario(w, 3, "yard-continue-west.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(w.countLogged("DIEEEEEEEEEEE"), 1);
        EXPECT_TRUE(w.logged("ads: closed rewardedVideo: finished"));
        EXPECT_TRUE(w.logged("continue: the monster returns at the spawn"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_EQ(firstFault(w), "");
    }
}

// Each kind of enemy the Yard places, where the player's way passes it: it finds him and kills
// him, from every hunter spawn (seeds 1, 3, 4 draw spawns B, A, A and both patrol sets).
TEST(Yard, EveryEnemyKindFindsAndKills) {
    struct Case {
        const char* script;
        const char* finds;  // logged when it has found the player
    };
    const Case cases[] = {
        {"yard-enemy-police.txt", "YardOfficer PoliceAI.detected=true"},  // sees him ahead, runs, fires
        {"yard-enemy-sleeper.txt", "condition 1"},                        // woken, runs at him
        {"yard-enemy-towerguard.txt", "text: THE GUARD GRABS YOU"},      // walks into him
        {"yard-enemy-escort.txt", "text: THE TOWER GUARD SAW YOU: RUN"},  // his escorts come and shoot
        {"yard-enemy-monster.txt", "tree: Mechanic spotted Player"},      // sees him in the west yard
    };
    for (const Case& c : cases)
        for (uint64_t seed : {1, 3, 4}) {
            TestWorld w(seed);
            playScenario(w, 3, c.script);
            SCOPED_TRACE(std::string(c.script) + " seed " + std::to_string(seed));
            EXPECT_TRUE(w.logged(c.finds));
            EXPECT_TRUE(w.logged("DIEEEEEEEEEEE"));
            EXPECT_TRUE(w.logged("Player PlayerHealth.Health=0"));
            EXPECT_EQ(firstFault(w), "");
        }
}

// Seen by the tower guard, the player hides under the barracks bunk: his escorts lose him (they
// do not stand over the hiding spot) and go back behind the guard; he comes out alive.
TEST(Yard, TowerEscortsLoseAPlayerWhoHides) {
    for (uint64_t seed : {1, 3}) {
        TestWorld w(seed);
        playScenario(w, 3, "yard-escort-hide.txt");
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_TRUE(w.logged("text: THE TOWER GUARD SAW YOU: RUN"));
        EXPECT_TRUE(w.logged("Walkers/Walker1 PoliceAI.detected=false"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
        const Vec3 escort = w.obj("Walkers/Walker1").transform().position();
        EXPECT_GT(escort.z, -5.0f) << "the escort stayed by the barracks";
        EXPECT_EQ(firstFault(w), "");
    }
}

// The police gun lies on the hut's desk from the start: a player who goes to the hut before the
// gate takes it there, and the jammed gate then leaves him on "shoot the lock", not sent back
// for the gun he holds.
TEST(Yard, GunTakenBeforeTheGateKeepsTheObjectiveOnTheLock) {
    TestWorld w(1);
    playScenario(w, 3, "yard-gun-first.txt");
    EXPECT_TRUE(w.logged("PoliceGun active=true"));
    EXPECT_TRUE(w.logged("text: YOU GOT<color=red> COLT.357</color>"));
    EXPECT_TRUE(w.logged("cutscene: play StayHere"));
    EXPECT_TRUE(w.logged("Canvas/Objectives/O2 active=false"));
    EXPECT_TRUE(w.logged("Canvas/Objectives/O11 active=true"));
    EXPECT_EQ(w.countLogged("Canvas/Objectives/O11 active=false"), 0);
    EXPECT_EQ(firstFault(w), "");
}

// The padlock shot from 15 m: the gun's bullets carry well past the yard, the first hit is told
// on screen and the second breaks it.
TEST(Yard, LockShotFromAcrossTheYardTellsEachHit) {
    TestWorld w(1);
    playScenario(w, 3, "yard-lock-range.txt");
    EXPECT_EQ(w.countLogged("text: THE LOCK TAKES A HIT: ONE MORE BREAKS IT"), 1);
    EXPECT_TRUE(w.logged("EscapeLock Barricade.fallen=false"));
    EXPECT_TRUE(w.logged("text: THE LOCK BREAKS: THE GATE SWINGS OPEN"));
    EXPECT_TRUE(w.logged("Escapedoor Door.lockState=Open"));
    EXPECT_TRUE(w.logged("Canvas/Objectives/O12 active=true"));
    EXPECT_EQ(firstFault(w), "");
}

// Seen by the tower guard by the hut or on the way to the gate, the player has a table to hide
// under a few steps away; the escorts lose him there and he comes out unharmed.
TEST(Yard, HidingTablesByTheHutAndTheGate) {
    struct Case {
        const char* file;
        const char* view;  // the table's own view, not another spot's
    };
    for (const Case& c : {Case{"yard-hut-hide.txt", "HidingSpots/HutTable/HideCamera active=true"},
                          Case{"yard-gate-hide.txt", "HidingSpots/GateTable/HideCamera active=true"}}) {
        for (uint64_t seed : {1, 4}) {
            SCOPED_TRACE(std::string(c.file) + " seed " + std::to_string(seed));
            TestWorld w(seed);
            playScenario(w, 3, c.file);
            EXPECT_TRUE(w.logged("text: THE TOWER GUARD SAW YOU: RUN"));
            EXPECT_TRUE(w.logged("Player active=false"));  // hidden
            EXPECT_TRUE(w.logged(c.view));
            EXPECT_TRUE(w.logged("Walkers/Walker1 PoliceAI.detected=false"));
            EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
            EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
            EXPECT_EQ(firstFault(w), "");
        }
    }
}
