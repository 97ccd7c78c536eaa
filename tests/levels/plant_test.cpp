// The Plant played headless from its two scenarios on every start draw of seeds 1 to 20.
#include "interaction/interaction_manager.h"
#include "levels/level_scenario.h"
#include "platform/cutscene.h"
#include "platform/markers.h"
#include "player/player_health.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nl;
using namespace nl::test;

TEST(PlantLevel, EscapeRepairsTheCarPlacesTheChargesAndClearsOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        w->settings().setInt("LevelsCleared", 5);  // the five levels before it
        playScenario(w, 6, "plant-escape.txt", 150);
        EXPECT_TRUE(w.logged("i have WaterBottle in my hand")) << "seed " << seed;
        // each find shows fitted on the car where it was used
        for (const char* part : {"JackFitted", "WheelFR", "RadiatorFilled"})
            EXPECT_TRUE(w.logged(std::string("Roadside/Example_Assembly/") + part + " active=true")) << part;
        EXPECT_TRUE(w.logged("cutscene: play CarRepaired")) << "seed " << seed;
        EXPECT_TRUE(w.logged("car: entered CarSet/Car")) << "seed " << seed;
        EXPECT_TRUE(w.logged("cutscene: play BossSeen")) << "seed " << seed;
        EXPECT_TRUE(w.logged("Plant/LaserDoor active=false")) << "seed " << seed;
        // the charges' prompts go by the count, not by the conduit: set, live, all four
        for (const char* o : {"Canvas/Objectives/O4 active=true", "Canvas/Objectives/O6 active=true",
                              "Canvas/Objectives/O7 active=true"})
            EXPECT_TRUE(w.logged(o)) << o << ", seed " << seed;
        EXPECT_EQ(w.countLogged("levelclear"), 1) << "seed " << seed;
        // The last level's clear is not counted: the count rises only while the next build
        // index is a level (at most 6), as the levels-cleared rule says.
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 5) << "seed " << seed;
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE")) << "seed " << seed;
        EXPECT_EQ(firstFault(w), "") << "seed " << seed;
    }
}

TEST(PlantLevel, CaughtInTheDepotThenContinued) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, 6, "plant-caught.txt");
        EXPECT_TRUE(w.logged("DIEEEEEEEEEEE")) << "seed " << seed;
        EXPECT_TRUE(w.logged("Canvas/WatchAdCanvas active=true position=(0.00, 0.00, 0.00)")) << "seed " << seed;
        EXPECT_TRUE(w.logged("ads: show rewardedVideo")) << "seed " << seed;
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100")) << "seed " << seed;
        EXPECT_TRUE(w.obj("Player").activeInHierarchy()) << "seed " << seed;
        EXPECT_EQ(firstFault(w), "") << "seed " << seed;
    }
}

// Each kind of enemy the level places sees the player on the level's own way, runs at him and
// kills him: the soldiers at the gate, the officer on watch in the yard, the hunter in the depot.
// The soldiers are announced on the road before the player reaches their torchlight.
TEST(PlantLevel, EveryEnemyKindKillsOnTheRoute) {
    struct Case {
        const char* script;
        std::vector<const char*> killers;  // one of them stands within reach at the death
        const char* warned = nullptr;      // a text the player was shown before he died
    };
    const std::vector<Case> cases = {{"plant-enemy-soldier.txt", {"GateGuards/Soldier1", "GateGuards/Soldier2"},
                                      "text: SOLDIERS GUARD THE GATE AHEAD. THEY SHOOT ON SIGHT"},
                                     {"plant-enemy-police.txt", {"GateGuards/Police2"}},
                                     {"plant-enemy-mechanic.txt", {"Mechanic"}}};
    for (const Case& c : cases) {
        for (uint64_t seed : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.script) + " seed " + std::to_string(seed));
            TestWorld w(seed);
            ASSERT_TRUE(playUntilDeath(w, 6, c.script));
            float nearest = 1e9f;
            for (const char* k : c.killers) nearest = std::min(nearest, groundDistance(w, k, "Player"));
            EXPECT_LT(nearest, 3.0f);
            if (c.warned) EXPECT_TRUE(w.logged(c.warned));
            EXPECT_EQ(firstFault(w), "");
        }
    }
}

// DETONATE with three charges set, standing at the conduits: the blast kills the player, the
// continue brings him back, and dying does not clear the level.
TEST(PlantLevel, DyingInTheBlastEarnsNothing) {
    TestWorld w(1);
    playScenario(w, 6, "plant-blast-death.txt", 130);
    EXPECT_EQ(w.countLogged("DIEEEEEEEEEEE"), 1);
    EXPECT_TRUE(w.logged("Plant/LaserDoor active=false"));
    EXPECT_TRUE(w.logged("ads: closed rewardedVideo: finished"));
    EXPECT_TRUE(w.obj("Player").activeInHierarchy());
    EXPECT_EQ(w.countLogged("levelclear"), 0);
    // the way out is marked now that the laser door is down, the spot clear of the blast no more
    EXPECT_TRUE(w.get<HudIndicator>("Story/WayOut").visible());
    EXPECT_FALSE(w.get<HudIndicator>("Story/ClearOfTheBlast").visible());
    EXPECT_EQ(firstFault(w), "");
}

// The broken wall is choked with debris until the mended car has been driven up to the gate:
// running from the road to the breach, before the repair or after it on foot, does not get the
// player into the plant.
TEST(PlantLevel, BreachOpensOnlyOnceTheCarIsDrivenToTheGate) {
    enum class Before { Nothing, Repair, RepairWalkToTheGate, RepairDriveToTheGate };
    for (Before b : {Before::Nothing, Before::Repair, Before::RepairWalkToTheGate, Before::RepairDriveToTheGate}) {
        SCOPED_TRACE(static_cast<int>(b));
        TestWorld w(1);
        std::string script;
        if (b != Before::Nothing) script += "at 5.2 call Roadside/CarRepair ShowHide.Run\n";
        if (b == Before::RepairWalkToTheGate) script += "at 5.25 teleport Player 0 1 -30\n";
        if (b == Before::RepairDriveToTheGate)
            script += "at 5.22 call CarSet/Car CarController.Enter\nat 5.24 teleport CarSet/Car 0 1 -30\n"
                      "at 5.28 call CarSet/Car CarController.EnterOrLeave\n";
        script += "at 5.3 teleport Player -18.5 1 -6\n";
        script += "at 5.4 look 180 0\nat 5.5 move 0 1 5\nat 11 quit\n";
        playText(w, 6, script);
        const float z = w.obj("Player").transform().position().z;
        const bool choked = w.logged("text: RUBBLE CHOKES THE GAP");
        if (b == Before::RepairDriveToTheGate) {
            EXPECT_TRUE(w.logged("car: entered CarSet/Car"));
            EXPECT_GT(z, 1.0f);
            EXPECT_FALSE(choked);
            EXPECT_TRUE(w.obj("Canvas/Objectives/O3").activeSelf());
            // inside, the conduits are marked and the broken wall's marker is done
            for (const char* sign : {"Charges/Marker1/Sign", "Charges/Marker2/Sign", "Charges/Marker3/Sign", "Charges/Marker4/Sign"})
                EXPECT_TRUE(w.get<HudIndicator>(sign).visible()) << sign;
            EXPECT_FALSE(w.obj("Roadside/BreachMarker").activeInHierarchy());
        } else {
            // the player on foot is told why the gap will not let him through, and not sent on
            // to the charges
            EXPECT_LT(z, 0.0f);
            EXPECT_TRUE(choked);
            EXPECT_FALSE(w.obj("Canvas/Objectives/O3").activeSelf());
            // nor told to get out of a car he is not in (the road block's prompt is the car's)
            EXPECT_FALSE(w.obj("Canvas/Objectives/O2").activeSelf());
            EXPECT_FALSE(w.get<HudIndicator>("Charges/Marker1/Sign").visible());
            EXPECT_FALSE(w.obj("Roadside/BreachMarker").activeInHierarchy()) << "the broken wall marked before the car is at the gate";
        }
    }
}

// The level is closed: driving or walking straight at any edge of the ground ends at a fence.
TEST(PlantLevel, NoWayOffTheEdge) {
    struct Case {
        float x, z, yaw;
    };
    for (const Case& c : {Case{0, -70, 180}, Case{-30, -40, -90}, Case{30, -40, 90}, Case{-32, 30, 0}, Case{32, 30, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        TestWorld w(1);
        playText(w, 6,
                 "at 5.3 teleport Player " + std::to_string(c.x) + " 1 " + std::to_string(c.z) + "\nat 5.4 look " +
                     std::to_string(c.yaw) + " 0\nat 5.5 move 0 1 12\nat 18 quit\n");
        const Vec3 p = w.obj("Player").transform().position();
        EXPECT_GT(p.y, 0.5f);
        EXPECT_LT(std::abs(p.x), 40.0f);
        EXPECT_GT(p.z, -85.0f);
        EXPECT_LT(p.z, 45.0f);
    }
}

// The car's zone spans the road round it: the three finds used from five metres off, on the
// shed's side, are taken.
TEST(PlantLevel, CarTakesTheFindsFromAcrossItsPatch) {
    TestWorld w(1);
    playScenario(w, 6, "plant-car-zone.txt");
    for (const char* used : {"i have Tyre in my hand", "i have Jack in my hand", "i have WaterBottle in my hand"})
        EXPECT_TRUE(w.logged(used)) << used;
    EXPECT_FALSE(w.logged("text: YOU CAN'T USE IT HERE"));
}

// The car's prompt names only what is still to fit, whichever find comes first: the tyre picked
// up after the jack is on asks for the tyre and water, never the jack again; with all three in
// it says to start the car, and "It runs" comes as the repair's shot begins.
TEST(PlantLevel, TheCarsPromptNamesOnlyWhatIsStillToFit) {
    TestWorld w(1);
    w.loadBuild(6);
    w.run(5.5);
    auto& im = *w.obj("Player").getComponentInChildren<InteractionManager>(true);
    w.obj("Roadside/Example_Assembly/JackFitted").setActive(true);  // the jack used
    im.ShowObjective(16);                                            // the tyre's pick-up prompt
    w.step(2);
    EXPECT_EQ(w.get<Text>("Canvas/Objectives/O16").text.rfind("Still to fit on the car: the tyre and water.", 0), 0u)
        << w.get<Text>("Canvas/Objectives/O16").text;
    w.obj("Roadside/Example_Assembly/RadiatorFilled").setActive(true);
    w.obj("Roadside/Example_Assembly/WheelFR").setActive(true);
    w.step(2);
    EXPECT_FALSE(w.obj("Canvas/Objectives/O16").activeSelf());
    EXPECT_TRUE(w.obj("Canvas/Objectives/O9").activeSelf());
    w.obj("Roadside/FinalScene").getComponent<CutscenePlayer>()->Play();
    w.run(0.3);
    EXPECT_TRUE(w.obj("Canvas/Objectives/O1").activeSelf()) << "\"It runs\" waits for the end of the shot";
}

// Played as a player would: the jack fitted first, then the tyre picked up. From the jack's use
// on, no prompt asks for the jack.
TEST(PlantLevel, TheTyreAfterTheJackIsOnAsksOnlyForTheTyreAndWater) {
    for (uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestWorld w(seed);
        const std::vector<std::string> shown = playObjectives(w, 6, "plant-jack-first.txt", 20);
        ASSERT_TRUE(w.logged("i have Jack in my hand"));
        ASSERT_TRUE(w.logged("text: YOU GOT<color=green> TYRE</color>"));
        auto fitted = std::find_if(shown.begin(), shown.end(),
                                   [](const std::string& t) { return t.find("the jack") == std::string::npos && !t.empty(); });
        for (auto it = fitted; it != shown.end(); ++it) {
            std::string lower = *it;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_EQ(lower.find("jack"), std::string::npos) << *it;
        }
        EXPECT_EQ(shown.back().rfind("Still to fit on the car: the tyre and water.", 0), 0u) << shown.back();
    }
}

// After a death anywhere on the way through the plant, the continue gives the player room: the
// hunter beside him as he dies stays away 25 s and comes back at the far end of its depot, and
// no one kills him again while he stands there 30 s.
TEST(PlantLevel, TheContinueIsFairFromEveryPlaceOfDeath) {
    struct Place {
        const char* where;
        float x, z;
    };
    for (const Place& p : {Place{"the breach", -18.5f, 2}, Place{"the office window", -13, 12}, Place{"the laser door", -5, 22},
                           Place{"the east conduit", 4, 22.5f}, Place{"the depot door", 10, 17}}) {
        SCOPED_TRACE(p.where);
        TestWorld w(2);
        w.loadBuild(6);
        w.run(5.5);
        SceneObject& player = w.obj("Player");
        player.transform().setPosition(Vec3(p.x, 1, p.z));
        w.obj("Mechanic").transform().setPosition(Vec3(p.x + 1.5f, 0, p.z));
        w.step();
        player.getComponent<PlayerHealth>()->TakeDamage(1);
        w.run(2.1);
        ASSERT_TRUE(w.obj("Canvas/WatchAdCanvas").activeInHierarchy());
        w->settings().setInt("finished", 1);
        w.step();
        ASSERT_TRUE(player.activeInHierarchy());
        w.run(20.0);
        EXPECT_FALSE(w.obj("Mechanic").activeSelf()) << "the hunter back within 20 s";
        w.run(10.0);
        EXPECT_EQ(w.countLogged("DIEEEEEEEEEEE"), 1) << "killed again after the continue";
        EXPECT_GT(groundDistance(w, "Mechanic", "Player"), 12.0f) << "the hunter came back beside him";
        EXPECT_EQ(firstFault(w), "");
    }
}
