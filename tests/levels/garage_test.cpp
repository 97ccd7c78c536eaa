// The Garage (build index 5) played headless from its scenario scripts on every start draw.
#include "level_scenario.h"
#include "platform/audio.h"
#include "platform/rendering.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nl;
using namespace nl::test;

namespace {
// The place in the log of the first line holding `text` (the log's length when none does).
size_t lineOf(const TestWorld& w, std::string_view text) {
    const auto& log = w.log();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].find(text) != std::string::npos) return i;
    return log.size();
}
}  // namespace

TEST(Garage, EscapeInTheCarOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, 5, "garage-escape.txt", 150);
        SCOPED_TRACE("seed " + std::to_string(seed));
        // the key from the wolves' pen unlocked the garage door, which then swung open
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> GARAGE KEY</color>"));
        EXPECT_TRUE(w.logged("text: IT'S LOCKED, YOU NEED <color=green> GARAGEDOOR KEY</color>"));
        EXPECT_TRUE(w.logged("Garage/GarageDoor Door.lockState=Open"));
        EXPECT_TRUE(w.logged("Garage/GarageDoor Door.isOpen=true"));
        // back at the door with the key, the objective says to use it, not to fetch it
        EXPECT_TRUE(w.logged("Canvas/Objectives/O1 active=false"));
        EXPECT_TRUE(w.logged("Canvas/Objectives/O3 active=true"));
        EXPECT_TRUE(w.logged("cutscene: play AfterGarageKey"));
        // the jack and the tyre, fitted at the car, brought the back door key out from under it
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> JACK</color>"));
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> TYRE</color>"));
        EXPECT_TRUE(w.logged("Car/JackFitted/WheelFR active=true"));
        EXPECT_TRUE(w.logged("Car/JackFitted/WheelFR/BackDoorKey active=true"));
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> BACKDOOR KEY</color>"));
        // the doors swung open, the player stepped to the open one: the car backs out, then the
        // level clears (not at the key)
        EXPECT_TRUE(w.logged("Canvas/Objectives/O17 active=true"));
        EXPECT_TRUE(w.logged("Canvas/Objectives/O19 active=true"));
        EXPECT_LT(lineOf(w, "text: YOU GOT<color=green> BACKDOOR KEY</color>"), lineOf(w, "cutscene: play LeavingGarage"));
        EXPECT_LT(lineOf(w, "cutscene: play LeavingGarage"), lineOf(w, "levelclear"));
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
        EXPECT_TRUE(w.logged("Canvas/FloorNotice Text.text=Vorlek Saw You"));
        EXPECT_TRUE(w.logged("Canvas/FloorNotice active=false"));
        EXPECT_TRUE(w.logged("ads: closed rewardedVideo: finished"));
        EXPECT_TRUE(w.logged("Player active=true position=(-26.97, 0.98, -17.54)"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_EQ(firstFault(w), "");
    }
}

// Each kind of enemy the level places sees the player on the level's own way, runs at him and
// kills him: the wolves at the pen, the zombie in the workshop, the woodsman off the trail.
TEST(Garage, EveryEnemyKindKillsOnTheRoute) {
    struct Case {
        const char* script;
        const char* enemy;
    };
    for (const Case& c : {Case{"garage-enemy-wolf.txt", "WolfA"}, Case{"garage-enemy-zombie.txt", "GarageZombie"},
                          Case{"garage-enemy-mechanic.txt", "Mechanic"}}) {
        for (uint64_t seed : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.script) + " seed " + std::to_string(seed));
            TestWorld w(seed);
            ASSERT_TRUE(playUntilDeath(w, 5, c.script));
            EXPECT_LT(groundDistance(w, c.enemy, "Player"), 2.5f);
            EXPECT_EQ(firstFault(w), "");
        }
    }
}

// The zombie walks its round: every walk point leads it somewhere on the mesh more than its
// idle distance (5) from where it stands, so it never stops for good.
TEST(Garage, ZombieRoundIsWalkable) {
    TestWorld w(1);
    w.loadBuild(5);
    w.step(2);
    const Vec3 start = w.obj("GarageZombie").transform().position();
    for (const char* p : {"WalkPoints/Zombie1", "WalkPoints/Zombie2"}) {
        SCOPED_TRACE(p);
        const Vec3 to = w.obj(p).transform().position();
        EXPECT_EQ(walkProblem(w, start, to, 0.6f), "");
    }
    // and it is seen moving: 30 s later it stands somewhere else
    w.run(30);
    EXPECT_GT(length(w.obj("GarageZombie").transform().position() - start), 5.0f);
}

// No way into the garage but its door: walking at the front wall beside the locked door, at
// the corners and at the back, the player stays outside.
TEST(Garage, FrontWallHasNoGap) {
    struct Case {
        float x, z, yaw;  // a start on the apron or beside the building, facing the wall
    };
    for (const Case& c : {Case{2.4f, 17, 0}, Case{-2.4f, 17, 0}, Case{6, 17, 0}, Case{12, 17, 0}, Case{-9.5f, 22, 90},
                          Case{17.5f, 22, -90}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        TestWorld w(1);
        playText(w, 5,
                 "at 5.3 teleport Player " + std::to_string(c.x) + " 1 " + std::to_string(c.z) + "\n" +
                     "at 5.4 look " + std::to_string(c.yaw) + " 0\nat 5.5 move 0 1 5\nat 11 quit\n");
        const Vec3 p = w.obj("Player").transform().position();
        const bool inside = p.x > -8 && p.x < 16 && p.z > 20 && p.z < 34;
        EXPECT_FALSE(inside) << "the player got in at (" << p.x << ", " << p.z << ")";
    }
}

// The key's zone spans the apron: used from the lit patch's near edge, 4 m short of the door,
// the key unlocks the door and swings it up then and there (the door's outer side covers the
// whole zone), and the objective moves on from the key to the garage's inside at once.
TEST(Garage, KeyWorksFromAcrossTheApron) {
    TestWorld w(1);
    playScenario(w, 5, "garage-key-zone.txt");
    EXPECT_TRUE(w.logged("text: USED THE GARAGE KEY"));
    EXPECT_TRUE(w.logged("Garage/GarageDoor Door.lockState=Open"));
    EXPECT_TRUE(w.logged("Garage/GarageDoor Door.isOpen=true"));
    EXPECT_TRUE(w.logged("Canvas/Objectives/O3 active=false"));
    EXPECT_TRUE(w.logged("Canvas/Objectives/O2 active=true"));
    EXPECT_FALSE(w.logged("text: YOU CAN'T USE IT HERE"));
}

// The jack and the tyre are used at the car, where the car says they go: beside it the Items
// panel takes each, and the repair shows (the jack under the car, the wheel on its hub).
TEST(Garage, JackAndTyreFittedAtTheCar) {
    TestWorld w(1);
    playScenario(w, 5, "garage-car-repair.txt");
    EXPECT_TRUE(w.logged("text: The car is on blocks, its front wheel gone"));
    EXPECT_TRUE(w.logged("i have Jack in my hand"));
    EXPECT_TRUE(w.logged("i have Tyre in my hand"));
    EXPECT_TRUE(w.logged("Car/JackFitted active=true"));
    EXPECT_TRUE(w.logged("Car/JackFitted/WheelFR active=true"));
    // with both fitted, and only then, the key falls from under the car
    EXPECT_TRUE(w.logged("Car/JackFitted/WheelFR/BackDoorKey active=false"));
    EXPECT_TRUE(w.logged("text: THE CAR IS READY: A KEY FELL FROM UNDER IT"));
    EXPECT_TRUE(w.logged("Car/JackFitted/WheelFR/BackDoorKey active=true"));
    EXPECT_TRUE(w.logged("Canvas/Objectives/O18 active=true"));
    EXPECT_FALSE(w.logged("text: YOU CAN'T USE IT HERE"));
    EXPECT_EQ(firstFault(w), "");
}

// The wolves and the zombie give themselves away before they reach the player: each breathes
// (a growl on a loop at its place, heard at the stump while the wolf walks its round) and
// carries a light (the wolves' red eyes, the zombie's glow). A player who takes the key from
// the stump's near side and stays there sees the wolf pass on its round and is not run down.
TEST(Garage, WolvesAndZombieAreHeardAndSeenFirst) {
    TestWorld w(1);
    InputScript s = InputScript::parse("at 5.3 teleport Player 27.2 1 -10\n", "garage-stump-wait");
    w.loadBuild(5);
    w->inputSource = [&s](World& world) { s.apply(world); };
    for (const char* enemy : {"WolfA", "WolfB", "GarageZombie"}) {
        SCOPED_TRACE(enemy);
        const std::string light = std::string(enemy) + (std::string(enemy) == "GarageZombie" ? "/Glow" : "/Eyes");
        EXPECT_TRUE(w.obj(light).activeInHierarchy());
        EXPECT_NE(w.obj(light).getComponent<Light>(), nullptr);
    }
    float nearest = 1e9f, loudest = 0;
    while (w->unscaledTime() < 75) {
        w.step(1, 1.0f / 60.0f);
        nearest = std::min(nearest, groundDistance(w, "WolfA", "Player"));
        loudest = std::max(loudest, w->service<Audio>().hearing(w.get<AudioSource>("WolfA/Breath")).gain);
    }
    for (const char* enemy : {"WolfA", "WolfB", "GarageZombie"})
        EXPECT_TRUE(w.get<AudioSource>(std::string(enemy) + "/Breath").isPlaying()) << enemy;
    EXPECT_LT(nearest, 10.0f);  // the wolf came by on its round
    EXPECT_GT(loudest, 0.0f);   // and was heard
    EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
    EXPECT_EQ(firstFault(w), "");
}
