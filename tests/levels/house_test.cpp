// The House played headless from its two scenarios on every start draw of seeds 1 to 20.
#include "levels/level_scenario.h"
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>

using namespace nl;
using namespace nl::test;

namespace {
// The last "<path> active=... position=(x, y, z)" line logged for `path`.
bool lastPosition(const TestWorld& w, const std::string& path, float& x, float& y, float& z) {
    bool found = false;
    for (const auto& line : w.log()) {
        auto at = line.find("] " + path + " active=true position=(");
        if (at == std::string::npos) at = line.rfind(path + " active=true position=(", 0) == 0 ? 0 : std::string::npos;
        if (at == std::string::npos) continue;
        found = std::sscanf(line.c_str() + line.find('(', at), "(%f, %f, %f)", &x, &y, &z) == 3 || found;
    }
    return found;
}
}  // namespace

TEST(HouseLevel, EscapeClearsTheLevelOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, 1, "house-escape.txt", 150);
        EXPECT_TRUE(w.logged("got MainDoorKey")) << "seed " << seed;
        EXPECT_EQ(w.countLogged("levelclear"), 1) << "seed " << seed;
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 1) << "seed " << seed;
        EXPECT_FALSE(w.logged("Canvas/FloorText Text.text=Vorlek Saw You")) << "seed " << seed;
        EXPECT_EQ(firstFault(w), "") << "seed " << seed;
    }
}

// The continue gives breathing room: the monster stays away 25 s (10 s in the levels that set
// nothing), then comes back at the spawn farthest from the player, not by the place it killed.
TEST(HouseLevel, CaughtThenContinuedAndTheMonsterBackFarFromThePlayer) {
    const char* spawns[] = {"SpawnPoints/MonsterSpawnA", "SpawnPoints/MonsterSpawnB", "SpawnPoints/MonsterSpawnC"};
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        TestWorld w(seed);
        playScenario(w, 1, "house-caught.txt");
        EXPECT_TRUE(w.logged("Canvas/FloorText Text.text=Vorlek Saw You")) << "seed " << seed;
        EXPECT_TRUE(w.logged("Canvas/WatchAdCanvas active=true position=(0.00, 0.00, 0.00)")) << "seed " << seed;
        EXPECT_TRUE(w.logged("ads: show rewardedVideo")) << "seed " << seed;
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100")) << "seed " << seed;
        EXPECT_TRUE(w.obj("Player").activeInHierarchy()) << "seed " << seed;
        // away just after the video, 10 s and 24 s after it (the prints at 31, 40.5 and 54 s),
        // back after 25 s
        EXPECT_EQ(w.countLogged("Mechanic active=false"), 3) << "seed " << seed;
        size_t closed = 0, away = 0, back = 0;
        for (size_t i = 0; i < w.log().size(); ++i) {
            if (w.log()[i].find("ads: closed rewardedVideo: finished") != std::string::npos) closed = i;
            if (w.log()[i].find("Mechanic active=false") != std::string::npos) away = i;
            if (w.log()[i].find("continue: the monster returns") != std::string::npos) back = i;
        }
        EXPECT_GT(away, closed) << "seed " << seed;
        EXPECT_GT(back, away) << "seed " << seed;
        float px, py, pz, mx, my, mz;
        ASSERT_TRUE(lastPosition(w, "Player", px, py, pz)) << "seed " << seed;
        ASSERT_TRUE(lastPosition(w, "Mechanic", mx, my, mz)) << "seed " << seed;
        float farthest = 0, sx = 0, sy = 0, sz = 0;
        for (const char* spawn : spawns) {
            float x, y, z;
            ASSERT_TRUE(lastPosition(w, spawn, x, y, z)) << "seed " << seed;
            const float d = std::hypot(x - px, z - pz);
            if (d > farthest) farthest = d, sx = x, sz = z, sy = y;
        }
        (void)sy;
        EXPECT_NEAR(mx, sx, 0.5f) << "seed " << seed;
        EXPECT_NEAR(mz, sz, 0.5f) << "seed " << seed;
        EXPECT_GT(std::hypot(mx - px, mz - pz), 12.0f) << "seed " << seed;
        EXPECT_EQ(firstFault(w), "") << "seed " << seed;
    }
}

// The monster on the way out of the cellar: whatever its spawn, it spots the player walking
// through the divider's doorway into its room, runs him down and kills him.
TEST(HouseLevel, TheMonsterSpotsChasesAndKillsOnTheCellarWay) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        TestWorld w(seed);
        playScenario(w, 1, "house-enemy-monster.txt");
        size_t spotted = 0, killed = 0;
        for (size_t i = 0; i < w.log().size(); ++i) {
            if (!spotted && w.log()[i].find("tree: Mechanic spotted Player") != std::string::npos) spotted = i;
            if (!killed && w.log()[i].find("Canvas/FloorText Text.text=Vorlek Saw You") != std::string::npos) killed = i;
        }
        EXPECT_GT(spotted, 0u) << "seed " << seed;
        EXPECT_GT(killed, spotted) << "seed " << seed;
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=0")) << "seed " << seed;
        EXPECT_TRUE(w.logged("Canvas/WatchAdCanvas active=true")) << "seed " << seed;
        EXPECT_EQ(firstFault(w), "") << "seed " << seed;
    }
}

// The monster's breath warns of it: a growl on a loop at its place, louder as it comes nearer,
// softer through a floor.
TEST(HouseLevel, TheMonstersBreathIsHeardLouderNearer) {
    TestWorld w(4);
    InputScript s = InputScript::parse(R"(
at 5.3 teleport Player -7 -3 0
at 6.0 teleport Mechanic -4 -4 2
at 6.5 set Mechanic BehaviourTreeRunner.enabled false
)", "house-breath");
    w.loadBuild(1);
    w->inputSource = [&s](World& world) { s.apply(world); };
    auto gainAt = [&](double t) {
        while (w->unscaledTime() < t) w.step(1, 1.0f / 60.0f);
        return w->service<Audio>().hearing(w.get<AudioSource>("Mechanic/Breath")).gain;
    };
    const float far = gainAt(5.9);  // the monster in the east room, behind the divider
    const float near = gainAt(7.0);  // 3 m away in the player's own room
    w->inputSource = nullptr;
    EXPECT_TRUE(w.get<AudioSource>("Mechanic/Breath").isPlaying());
    EXPECT_GT(far, 0.0f);
    EXPECT_GT(near, 2 * far);
}

// The House's side paths a player meets off the escape route: the bloody hammer knocks both
// boards off the back door (each board counts itself on the door, so the door authors none),
// and the bed and the kitchen table hide the player and let him out again.
TEST(HouseLevel, HammerKnocksTheBoardsOffAndTheHidingSpotsHide) {
    TestWorld w(3);
    InputScript s = InputScript::parse(R"(
at 5.3 teleport Player -7.5 4.2 -6.2
at 5.5 look 0 -27
at 5.8 press Submit2
at 6.2 look 0 27
at 6.5 teleport Player 4.3 1 -6.6
at 7.0 click Canvas/InventoryButton
at 7.2 click Canvas/InventoryPanel/Slot0
at 7.4 click Canvas/InventoryPanel/Use
at 9.0 print Story/BackDoor Door.barricadeCount
at 9.5 teleport Player -5.9 4.2 4.2
at 10.0 click Canvas/HideButton
at 10.5 print Player
at 11.0 click Canvas/ShowButton
at 11.5 teleport Player -5.6 1 4.8
at 12.0 click Canvas/HideTableButton
at 12.5 print Player
at 13.0 click Canvas/ShowTableButton
at 13.5 print Player
at 14 quit
)", "house-side-paths");
    w.loadBuild(1);
    w->inputSource = [&s](World& world) { s.apply(world); };
    while (!w->quitRequested() && w->unscaledTime() < 30) w.step(1, 1.0f / 60.0f);
    w->inputSource = nullptr;
    EXPECT_TRUE(w.logged("Story/BackDoor Door.barricadeCount=0"));
    EXPECT_EQ(w->find("DoorBarricade"), nullptr);
    EXPECT_EQ(w->find("DoorBarricade1"), nullptr);
    EXPECT_EQ(w.countLogged("Player active=false"), 2);  // under the bed, under the table
    EXPECT_TRUE(w.obj("Player").activeInHierarchy());
    EXPECT_EQ(firstFault(w), "");
}

// The monster's mesh joins every room: from its cellar spawn it can walk into each of them (the
// kitchen's and the bathroom's doorways were once too low for it, and those rooms islands).
TEST(HouseLevel, EveryRoomIsOnTheMonstersWay) {
    struct Room {
        const char* name;
        Vec3 at;
    };
    TestWorld w(1);
    w.loadBuild(1);
    w.step(2);
    for (const Room& r : {Room{"kitchen", {-7, 0, 5}}, Room{"kitchen by the counters", {-7, 0, 1}}, Room{"bathroom", {-7.5, 0, -5}},
                          Room{"back corridor", {2, 0, -5}}, Room{"hall", {0, 0, 3}}, Room{"bedroom", {-6, 3.2, 4}},
                          Room{"landing", {0, 3.2, -5}}, Room{"cellar west room", {-5, -4, 0}}})
        EXPECT_EQ(walkProblem(w, Vec3{9, -4, 1}, r.at), "") << r.name;
}

// The narrow stair from the cellar's west room up to the hall is the player's way out of the
// cellar starts: he climbs it, and the monster's mesh does not take it (its way up is the ramp
// in its own room, so the way from the stair's foot to its head is long).
TEST(HouseLevel, TheCellarStairIsThePlayersWayUpAndNotTheMonsters) {
    TestWorld w(1);
    playText(w, 1, R"(
at 5.3 teleport Player -3.4 -3 -5
at 5.4 look 180 0
at 5.5 move 0 1 4
at 9.6 print Player
at 9.7 quit
)");
    float x, y, z;
    ASSERT_TRUE(lastPosition(w, "Player", x, y, z));
    EXPECT_NEAR(y, 1.0f, 0.1f) << "on the hall floor";
    EXPECT_GT(z, 2.0f) << "past the stair's head";

    Navigation& nav = Navigation::of(w.world());
    std::vector<Vec3> corners;
    ASSERT_TRUE(nav.calculatePath(Vec3{-3.4f, -4, -5}, Vec3{-3.4f, 0, 3}, corners));
    float metres = 0;
    for (size_t i = 1; i < corners.size(); ++i) metres += length(corners[i] - corners[i - 1]);
    EXPECT_GT(metres, 20.0f) << "the monster's way from the stair's foot to its head goes round by the ramp";
}

// A close call: spotted in the hall, the player who runs at once down the cellar stair loses the
// monster and lives (it searches and goes back to its round).
TEST(HouseLevel, SpottedInTheHallThePlayerGetsAwayDownTheCellarStair) {
    TestWorld w(2);
    playScenario(w, 1, "house-close-call.txt");
    EXPECT_TRUE(w.logged("tree: Mechanic spotted Player"));
    EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
    EXPECT_FALSE(w.logged("Vorlek Saw You"));
    EXPECT_EQ(firstFault(w), "");
}

namespace {
// The monster's printed places ("Mechanic active=true position=(x, y, z)"), in the order printed.
std::vector<Vec3> monsterTrack(const TestWorld& w) {
    std::vector<Vec3> out;
    for (const auto& line : w.log()) {
        const auto at = line.find("Mechanic active=true position=(");
        if (at == std::string::npos || (at > 0 && line[at - 1] != ' ')) continue;
        Vec3 p{0};
        if (std::sscanf(line.c_str() + line.find('(', at), "(%f, %f, %f)", &p.x, &p.y, &p.z) == 3) out.push_back(p);
    }
    return out;
}
}  // namespace

// Seen in the hall, the player gets the monster's roar as a start, hides in the wardrobe by the
// passage, and the monster comes to where it saw him, searches, gives up and goes back down to
// its round; he comes out alive.
TEST(HouseLevel, SeenThePlayerHidesInAWardrobeAndTheMonsterGivesUp) {
    TestWorld w(2);
    playScenario(w, 1, "house-seen-hides.txt");
    EXPECT_TRUE(w.logged("tree: Mechanic spotted Player"));
    EXPECT_TRUE(w.logged("Player active=false"));  // in the wardrobe
    // printed at 72, 74, 76, 78, 80, 84, 88, 92, 96, 100 and 110 s
    const std::vector<Vec3> track = monsterTrack(w);
    ASSERT_EQ(track.size(), 11u);
    bool cameToTheSpot = false;
    for (size_t i = 0; i < 5; ++i) cameToTheSpot = cameToTheSpot || std::hypot(track[i].x - -1.7f, track[i].z - -0.4f) < 2.0f;
    const bool leftIt = track[9].y < -2.5f && track[10].y < -2.5f;  // back down in the cellar by 100 s
    EXPECT_TRUE(cameToTheSpot);
    EXPECT_TRUE(leftIt);
    EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
    EXPECT_FALSE(w.logged("Vorlek Saw You"));
    EXPECT_TRUE(w.obj("Player").activeInHierarchy());
    EXPECT_EQ(firstFault(w), "");
}

// Each wardrobe on the way offers its Hide button when the player steps up to its doors, hides
// him, and lets him out where he stood.
TEST(HouseLevel, EveryWardrobeHidesThePlayer) {
    struct Spot {
        const char* name;
        const char* at;  // in front of its doors, player height
    };
    const Spot spots[] = {
        {"Hall", "-1.7 1 -0.5"},
        {"Corridor", "-3.6 1 -4"},
        {"Bedroom", "-8.6 4.2 -0.8"},
        {"Cellar", "-8.7 -3 -2"},
    };
    for (const Spot& spot : spots) {
        const std::string n = spot.name;
        TestWorld w(3);
        InputScript s = InputScript::parse("at 5.3 teleport Player " + std::string(spot.at) +
                                               "\nat 5.8 print Canvas/Hide" + n + "Button\nat 6.0 click Canvas/Hide" + n +
                                               "Button\nat 6.3 print Player\nat 6.5 click Canvas/Show" + n +
                                               "Button\nat 6.8 print Player\nat 7 quit\n",
                                           "wardrobe-" + n);
        w.loadBuild(1);
        w->inputSource = [&s](World& world) { s.apply(world); };
        while (!w->quitRequested() && w->unscaledTime() < 20) w.step(1, 1.0f / 60.0f);
        w->inputSource = nullptr;
        EXPECT_TRUE(w.logged("Canvas/Hide" + n + "Button active=true")) << n;
        EXPECT_EQ(w.countLogged("Player active=false"), 1) << n;
        EXPECT_TRUE(w.obj("Player").activeInHierarchy()) << n;
        EXPECT_EQ(firstFault(w), "") << n;
    }
}

// The stair up in the back corridor climbs and descends on any line across its width: nothing
// overhead catches the head of a player keeping to its open side, where the landing's floor
// once overhung the flight.
TEST(HouseLevel, TheStairUpHasHeadRoomAcrossItsWholeWidthBothWays) {
    for (const char* z : {"-7.5", "-7.2", "-6.9", "-6.7", "-6.5"}) {
        TestWorld w(3);
        playText(w, 1, std::string("at 5.3 teleport Player 4 1 ") + z + R"(
at 5.4 look 90 0
at 5.5 move 0 1 5
at 10.5 print Player
at 10.6 look 180 0
at 10.7 move 0 1 5
at 15.5 print Player
at 15.6 quit
)");
        std::vector<Vec3> at;
        for (const auto& line : w.log()) {
            const auto p = line.find("Player active=true position=(");
            Vec3 v{0};
            if (p != std::string::npos && (p == 0 || line[p - 1] == ' ') && std::sscanf(line.c_str() + line.find('(', p), "(%f, %f, %f)", &v.x, &v.y, &v.z) == 3) at.push_back(v);
        }
        ASSERT_EQ(at.size(), 2u) << z;
        EXPECT_NEAR(at[0].y, 4.18f, 0.1f) << "up on the landing from z " << z;
        EXPECT_LT(at[0].x, -4.3f) << z;
        EXPECT_NEAR(at[1].y, 0.98f, 0.1f) << "down in the corridor from z " << z;
        EXPECT_GT(at[1].x, 3.0f) << z;
        EXPECT_EQ(firstFault(w), "") << z;
    }
}
