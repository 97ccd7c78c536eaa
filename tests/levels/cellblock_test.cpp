// The Cell Block (build index 2) played headless from its two scenarios on every seed 1 to 20,
// as `nightlatch run 2 --seed N --input content/scenarios/cellblock-*.txt` does.
#include "level_scenario.h"
#include "levelflow/gamecontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

using namespace nl;
using namespace nl::test;

namespace {

constexpr int kCellBlock = 2;

// The number that follows `prefix` on the first log line starting with it, or -1.
int loggedNumber(const TestWorld& w, const std::string& prefix) {
    for (const auto& line : w.log())
        if (line.rfind(prefix, 0) == 0) return std::stoi(line.substr(prefix.size()));
    return -1;
}

// The hunter's spawn point for the controller's draw: 0/2 A, 3/5 B, 1/4 C.
const char* spawnOf(int draw) {
    return draw == 0 || draw == 2 ? "SpawnPoints/MonsterSpawnA"
         : draw == 3 || draw == 5 ? "SpawnPoints/MonsterSpawnB"
                                  : "SpawnPoints/MonsterSpawnC";
}

// The position of the last "<path> active=true position=(x, y, z)" line.
bool lastPrintedPosition(const TestWorld& w, const std::string& path, Vec3& out) {
    const std::string prefix = path + " active=true position=(";
    bool found = false;
    for (const auto& line : w.log())
        if (line.rfind(prefix, 0) == 0 &&
            std::sscanf(line.c_str() + prefix.size(), "%f, %f, %f", &out.x, &out.y, &out.z) == 3)
            found = true;
    return found;
}

// Every "<path> active=true position=(x, y, z)" line's position, in order.
std::vector<Vec3> printedPositions(const TestWorld& w, const std::string& path) {
    const std::string prefix = path + " active=true position=(";
    std::vector<Vec3> out;
    for (const auto& line : w.log()) {
        Vec3 p;
        if (line.rfind(prefix, 0) == 0 &&
            std::sscanf(line.c_str() + prefix.size(), "%f, %f, %f", &p.x, &p.y, &p.z) == 3)
            out.push_back(p);
    }
    return out;
}

}  // namespace

// Each kind of enemy the Cell Block places, on the level's own way: it sees the player, runs at
// him and kills him, on either route draw and from every hunter spawn.
TEST(CellBlock, EveryEnemyKindSeesChasesAndKills) {
    struct Case {
        const char* script;
        const char* sees;    // logged when it sees the player
        const char* chases;  // logged while it runs at him
    };
    const Case cases[] = {
        {"cellblock-enemy-police.txt", "Enemies/WingGuard PoliceAI.detected=true", "Enemies/WingGuard active=true"},
        {"cellblock-enemy-soldier.txt", "Enemies/YardSoldier ShootingAI.detected=true", "condition 1"},
        {"cellblock-enemy-monster.txt", "tree: Mechanic spotted Player", "Mechanic active=true"},
    };
    for (const Case& c : cases)
        for (uint64_t seed : {1, 3, 4}) {  // draws 5, 0 and 2: both soldier routes, hunter spawns B and A
            TestWorld w(seed);
            playScenario(w, kCellBlock, c.script);
            EXPECT_TRUE(w.logged(c.sees)) << c.script << " seed " << seed;
            EXPECT_TRUE(w.logged(c.chases)) << c.script << " seed " << seed;
            EXPECT_TRUE(w.logged("DIEEEEEEEEEEE")) << c.script << " seed " << seed;
            EXPECT_TRUE(w.logged("Player PlayerHealth.Health=0")) << c.script << " seed " << seed;
            EXPECT_EQ(firstFault(w), "") << c.script << " seed " << seed;
        }
}

// From the cell to the gate: the cell key, the 2nd wing key, the 3rd key, the gate's leve2.
// Across the seeds the soldiers walk both yard routes and the hunter starts at all three spawns.
TEST(CellBlock, EscapeClearsTheLevelOnEverySeed) {
    std::set<int> routes;
    std::set<std::string> spawns;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestWorld w(seed);
        playScenario(w, kCellBlock, "cellblock-escape.txt");
        EXPECT_EQ(w.countLogged("levelclear"), 1);
        EXPECT_EQ(w->settings().getInt("LevelsCleared"), 1);
        EXPECT_EQ(firstFault(w), "");
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE")) << "shot on the way";
        EXPECT_TRUE(w.logged("Canvas/FloorText Text.text=Cell Block")) << "the start's title";
        // the red gate's marker waits for the 3rd key, so that one door marker shows at a time
        EXPECT_TRUE(w.logged("LastDoor HudIndicator.shown=false"));
        EXPECT_TRUE(w.logged("LastDoor HudIndicator.shown=true"));
        EXPECT_TRUE(w.logged("cutscene: play AfterCellKey"));
        EXPECT_TRUE(w.logged("cutscene: play PrisonerWithKey"));
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> 2ND WING KEY</color>"));
        EXPECT_TRUE(w.logged("text: YOU GOT<color=green> CELL 003 KEY</color>"));
        // each key swings its door open where it is used, and the objective moves on then
        EXPECT_TRUE(w.logged("Doors/CellDoor002 Door.isOpen=true"));
        EXPECT_TRUE(w.logged("objective: Canvas/Objectives/O0 is done: its door stands open"));
        EXPECT_TRUE(w.logged("Canvas/Objectives/O1 active=true"));
        EXPECT_TRUE(w.logged("Doors/SecondWingDoor Door.isOpen=true"));
        EXPECT_TRUE(w.logged("objective: Canvas/Objectives/O2 is done: its door stands open"));
        EXPECT_TRUE(w.logged("Canvas/Objectives/O3 active=true"));
        // the prisoner's warning still on screen nearly 5 s after it came up
        EXPECT_TRUE(w.logged("Canvas/Message active=true"));
        EXPECT_TRUE(w.logged("Canvas/Message Text.text=CELL 004: \"...he walks this corridor"));
        EXPECT_TRUE(w.obj("Canvas/LevelClearPanel").activeInHierarchy());
        routes.insert(w.get<gamecontroller>("LevelController").CheckerValue);
        spawns.insert(spawnOf(loggedNumber(w, "The random value is ")));
    }
    EXPECT_EQ(routes, (std::set<int>{1, 2}));
    EXPECT_EQ(spawns.size(), 3u);
}

// Into the hunter's solitary block: the kill, the offer, a finished video, the player back
// with full health, and the hunter back at the spawn the level start drew.
TEST(CellBlock, CaughtThenContinuedOnEverySeed) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestWorld w(seed);
        playScenario(w, kCellBlock, "cellblock-caught.txt");
        EXPECT_EQ(w.countLogged("DIEEEEEEEEEEE"), 1);
        EXPECT_TRUE(w.logged("Canvas/FloorText Text.text=Vorlek Saw You"));
        EXPECT_TRUE(w.logged("Canvas/WatchAdCanvas active=true"));
        EXPECT_TRUE(w.logged("ads: closed rewardedVideo: finished"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_TRUE(w.obj("Player").activeInHierarchy());
        EXPECT_EQ(firstFault(w), "");
        Vec3 hunter, spawn;
        ASSERT_TRUE(lastPrintedPosition(w, "Mechanic", hunter));
        const char* spawnPath = spawnOf(w.get<gamecontroller>("LevelController").RandomValue);
        ASSERT_TRUE(lastPrintedPosition(w, spawnPath, spawn));
        EXPECT_LT(std::hypot(hunter.x - spawn.x, hunter.z - spawn.z), 0.5f) << spawnPath;
    }
}

// The 2nd wing key used in the corridor 4.5 m short of the barred door: not "YOU CAN'T USE IT
// HERE" but the door unlocked and swung open, and the hall's objective up.
TEST(CellBlock, WingKeyWorksFromTheCorridorBeforeTheBarredDoor) {
    for (uint64_t seed : {1, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestWorld w(seed);
        playScenario(w, kCellBlock, "cellblock-wing-key-zone.txt");
        EXPECT_TRUE(w.logged("text: USED THE 2ND WING KEY"));
        EXPECT_FALSE(w.logged("text: YOU CAN'T USE IT HERE"));
        EXPECT_TRUE(w.logged("Doors/SecondWingDoor Door.isOpen=true"));
        EXPECT_TRUE(w.logged("Canvas/Objectives/O3 active=true"));
        // the marker leads to the door the key opens first (not through it to the table beyond)
        EXPECT_TRUE(w.logged("HUDTrigger02 active=true position=(19.90, 1.60, 2.00)"));
        EXPECT_TRUE(w.logged("HUDTrigger02 active=false"));
        EXPECT_TRUE(w.logged("TableKeyMarker active=true position=(37.00, 1.60, 7.40)"));
        // one guard's marker at a time: the wing guard's in the wing, the hall's once it is open
        EXPECT_TRUE(w.logged("Enemies/YardSoldier HudIndicator.shown=false"));
        EXPECT_TRUE(w.logged("Enemies/YardSoldier HudIndicator.shown=true"));
        EXPECT_TRUE(w.logged("Enemies/WingGuard HudIndicator.shown=false"));
        EXPECT_EQ(firstFault(w), "");
    }
}

// Sent to cell 008 by the prisoner, the player sees the 2nd wing key's marker over it.
TEST(CellBlock, TheKeyInCell008IsMarkedOnceThePlayerIsSentThere) {
    TestWorld w(1);
    playScenario(w, kCellBlock, "cellblock-sent-to-008.txt");
    EXPECT_TRUE(w.logged("cutscene: play PrisonerWithKey"));
    EXPECT_TRUE(w.obj("2nd Key/HUDTrigger01").activeInHierarchy());
    EXPECT_EQ(firstFault(w), "");
}

// The wing guard's round takes him the length of the cells: the player waits just inside his
// open cell while the guard walks past the doorway, slips out behind him and goes east to the
// barred door, where the guard, standing at the east end of his round, cannot see him.
TEST(CellBlock, WaitingInTheCellTheGuardPassesAndThePlayerSlipsBehindHim) {
    for (uint64_t seed : {1, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestWorld w(seed);
        playScenario(w, kCellBlock, "cellblock-wait-in-cell.txt");
        const std::vector<Vec3> guard = printedPositions(w, "Enemies/WingGuard");
        ASSERT_EQ(guard.size(), 5u);
        EXPECT_GT(guard[0].x, -11.0f) << "east of the cell 002 doorway while the player waits";
        EXPECT_LT(guard[2].x, -12.5f) << "past the doorway, walking west";
        EXPECT_LT(guard[3].x, guard[2].x) << "on to the west end of his round";
        EXPECT_GT(guard[4].x, 2.0f) << "back at the east end";
        const std::vector<Vec3> player = printedPositions(w, "Player");
        ASSERT_EQ(player.size(), 3u);
        EXPECT_GT(player[2].x, 16.0f) << "at the barred door";
        EXPECT_FALSE(w.logged("Enemies/WingGuard PoliceAI.detected=true"));
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_EQ(firstFault(w), "");
    }
}

// After a continue the guard the continue sent away comes back and walks his round again,
// rather than stand where it put him for the rest of the level.
TEST(CellBlock, TheWingGuardWalksHisRoundAgainAfterAContinue) {
    TestWorld w(1);
    playScenario(w, kCellBlock, "cellblock-enemy-police.txt");
    EXPECT_EQ(w.countLogged("DIEEEEEEEEEEE"), 1);
    EXPECT_TRUE(w.logged("continue: Enemies/WingGuard"));
    EXPECT_TRUE(w.logged("continue: Enemies/WingGuard back"));
    const std::vector<Vec3> guard = printedPositions(w, "Enemies/WingGuard");
    ASSERT_GE(guard.size(), 2u);
    const Vec3 a = guard[guard.size() - 2], b = guard.back();  // 6 s apart, long after his return
    EXPECT_GT(std::hypot(a.x - b.x, a.z - b.z), 4.0f);
    EXPECT_EQ(firstFault(w), "");
}

// Seen as the guard turns at the west end, the player ducks back deep into his cell during the
// stare: out of sight the guard neither runs in after him nor shoots, gives the hunt up and
// walks his round on east.
TEST(CellBlock, DuckingBackIntoTheCellTheGuardGivesUp) {
    for (uint64_t seed : {1, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestWorld w(seed);
        playScenario(w, kCellBlock, "cellblock-duck-into-cell.txt");
        EXPECT_TRUE(w.logged("Enemies/WingGuard PoliceAI.detected=true")) << "seen in the corridor";
        EXPECT_TRUE(w.logged("Enemies/WingGuard PoliceAI.detected=false")) << "given up";
        const std::vector<Vec3> guard = printedPositions(w, "Enemies/WingGuard");
        ASSERT_EQ(guard.size(), 3u);
        EXPECT_GT(guard[0].z, 1.0f) << "still in the corridor, not in the cell";
        EXPECT_GT(guard[1].x, guard[0].x + 4) << "walking east on his round";
        EXPECT_GT(guard[2].x, 2.0f) << "at the east end";
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
        EXPECT_TRUE(w.logged("Player PlayerHealth.Health=100"));
        EXPECT_EQ(firstFault(w), "");
    }
}

// Out of the open cell at an angle, aimed at the doorway's side: the capsule slides past the
// jamb and reaches the corridor instead of pinning in the cell's corner.
TEST(CellBlock, ThePlayerWalksOutOfHisCellAtAnAngle) {
    TestWorld w(1);
    playScenario(w, kCellBlock, "cellblock-doorway-angle.txt");
    Vec3 p;
    ASSERT_TRUE(lastPrintedPosition(w, "Player", p));
    EXPECT_GT(p.z, 2.0f) << "in the corridor, not held at the jamb";
    EXPECT_EQ(firstFault(w), "");
}
