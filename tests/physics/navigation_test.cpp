// Navigation mesh and agents.
#include "engine/lint.h"
#include "engine/navigation/navigation_impl.h"
#include "engine/navigation/navmesh_bake.h"
#include "platform/markers.h"
#include "platform/navigation.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace nl {
namespace {

// A 20 x 20 floor with a wall across the middle (x from -4 to 4 at z = 0); the agent starts
// on one side.
std::string wallScene(const std::string& agentFields = "") {
    return R"({
  "name": "WallYard",
  "settings": {"navmesh": {"agentRadius": 0.4}},
  "objects": [
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [8, 2, 0.5]}]},
    {"name": "Zone", "position": [6, 1, 6], "components": [{"type": "BoxCollider", "size": [3, 2, 3], "isTrigger": true}]},
    {"name": "Walker", "position": [0, 0, -5],
     "components": [{"type": "NavMeshAgent")" + agentFields + R"(}]}
  ]
})";
}

TEST(Agents, ReachAPointBehindAWallByGoingRoundIt) {
    test::TestWorld w;
    w.load(wallScene());
    auto& ag = w.get<NavMeshAgent>("Walker");
    Transform& t = w.obj("Walker").transform();
    EXPECT_FLOAT_EQ(ag.remainingDistance(), 0);  // before any destination
    EXPECT_FALSE(ag.hasPath());
    w.step();
    ASSERT_TRUE(ag.isOnNavMesh());
    ASSERT_TRUE(ag.setDestination({0, 0, 5}));
    EXPECT_TRUE(ag.hasPath());
    // The path goes round the wall, so it is longer than the straight 10 m.
    EXPECT_GT(ag.remainingDistance(), 10.5f);
    float widest = 0;
    bool crossedThroughWall = false;
    Vec3 last = t.position();
    for (int i = 0; i < 60 * 12; ++i) {
        w.step();
        const Vec3 p = t.position();
        widest = std::max(widest, std::fabs(p.x));
        if ((last.z < 0) != (p.z < 0) && std::fabs(p.x) < 4.2f) crossedThroughWall = true;
        last = p;
    }
    EXPECT_FALSE(crossedThroughWall);
    EXPECT_GT(widest, 4.0f);
    EXPECT_LT(glm::distance(t.position(), Vec3(0, 0, 5)), 0.3f);
    EXPECT_LT(ag.remainingDistance(), 0.3f);
    EXPECT_LT(glm::length(ag.velocity()), 0.2f);
}

TEST(Agents, SpeedZeroHoldsAndStoppedKeepsThePath) {
    test::TestWorld w;
    w.load(wallScene(R"(, "speed": 0)"));
    auto& ag = w.get<NavMeshAgent>("Walker");
    const Vec3 start = w.obj("Walker").transform().position();
    ASSERT_TRUE(ag.setDestination({8, 0, -5}));
    w.run(2.0);
    EXPECT_LT(glm::distance(w.obj("Walker").transform().position(), start), 0.01f);
    EXPECT_GT(ag.remainingDistance(), 7.9f);
    ag.speed = 3;
    ag.isStopped = true;
    w.run(1.0);
    EXPECT_LT(glm::distance(w.obj("Walker").transform().position(), start), 0.01f);
    EXPECT_TRUE(ag.hasPath());
    ag.isStopped = false;
    w.run(1.0);
    EXPECT_GT(w.obj("Walker").transform().position().x, 1.0f);
}

// Speed of the agent when it comes within `near` of its destination on a straight run.
float speedNearTheEnd(bool autoBraking, float near) {
    test::TestWorld w;
    w.load(wallScene(std::string(R"(, "speed": 3, "acceleration": 50, "autoBraking": )") +
                     (autoBraking ? "true" : "false")));
    auto& ag = w.get<NavMeshAgent>("Walker");
    ag.setDestination({8, 0, -5});
    float speed = -1;
    for (int i = 0; i < 600 && speed < 0; ++i) {
        w.step();
        if (ag.remainingDistance() < near) speed = glm::length(ag.velocity());
    }
    return speed;
}

TEST(Agents, AutoBrakingOffArrivesAtSpeed) {
    const float braking = speedNearTheEnd(true, 0.3f);
    const float keeps = speedNearTheEnd(false, 0.3f);
    EXPECT_GT(keeps, 2.7f);
    EXPECT_LT(braking, 1.5f);
    // Without braking it still stops at the destination.
    test::TestWorld w;
    w.load(wallScene(R"(, "speed": 3, "autoBraking": false)"));
    auto& ag = w.get<NavMeshAgent>("Walker");
    ag.setDestination({8, 0, -5});
    w.run(5.0);
    EXPECT_LT(glm::distance(w.obj("Walker").transform().position(), Vec3(8, 0, -5)), 0.1f);
}

TEST(Agents, DisabledAgentStaysAndHandMovesWarp) {
    test::TestWorld w;
    w.load(wallScene());
    auto& ag = w.get<NavMeshAgent>("Walker");
    Transform& t = w.obj("Walker").transform();
    ag.setDestination({8, 0, -5});
    w.run(0.5);
    ag.setEnabled(false);
    const Vec3 held = t.position();
    w.run(1.0);
    EXPECT_EQ(t.position(), held);
    EXPECT_FALSE(ag.isOnNavMesh());
    // Moved by hand while off, then on again: it starts from where it was put.
    t.setPosition({-6, 0, 6});
    ag.setEnabled(true);
    w.step();
    EXPECT_LT(glm::distance(t.position(), Vec3(-6, 0, 6)), 0.1f);
    // A hand move of a running agent moves the agent; it then walks on to its destination.
    ASSERT_TRUE(ag.setDestination({-6, 0, 2}));
    w.step();
    t.setPosition({6, 0, 6});
    w.step();
    EXPECT_LT(glm::distance(t.position(), Vec3(6, 0, 6)), 0.2f);
    w.run(8.0);
    EXPECT_LT(glm::distance(t.position(), Vec3(-6, 0, 2)), 0.3f);
}

TEST(Agents, TurningTheObjectEveryFrameIsNotAHandMove) {
    // Chasers turn themselves toward the player each frame while their agent walks.
    test::TestWorld w;
    w.load(wallScene(R"(, "speed": 3, "updateRotation": false)"));
    auto& ag = w.get<NavMeshAgent>("Walker");
    Transform& t = w.obj("Walker").transform();
    ASSERT_TRUE(ag.setDestination({8, 0, -5}));
    for (int i = 0; i < 60 * 4; ++i) {
        t.setRotation(math::euler(0, float(i), 0));
        w.step();
    }
    EXPECT_LT(glm::distance(t.position(), Vec3(8, 0, -5)), 0.3f);
}

TEST(Agents, TimeScaleZeroHoldsThem) {
    // How far the walker gets in 1 s at a time scale; the run at normal time shows the mesh is
    // there and the agent would walk.
    auto movedAt = [](float scale) {
        test::TestWorld w;
        w.load(wallScene());
        auto& ag = w.get<NavMeshAgent>("Walker");
        w.step();
        EXPECT_TRUE(Navigation::of(w.world()).hasNavMesh());
        EXPECT_TRUE(ag.setDestination({8, 0, -5}));
        w->setTimeScale(scale);
        const Vec3 p = w.obj("Walker").transform().position();
        w.run(1.0);
        return math::distance(w.obj("Walker").transform().position(), p);
    };
    EXPECT_GT(movedAt(1), 0.5f) << "at normal time it walks";
    EXPECT_EQ(movedAt(0), 0.0f) << "at time scale 0 it holds";
}

TEST(Agents, TheCrowdGrowsWhenMoreAgentsArriveThanItHasRoomFor) {
    test::TestWorld w;
    w.load(wallScene());
    w.step();
    auto& first = w.get<NavMeshAgent>("Walker");
    ASSERT_TRUE(first.setDestination({0, 0, 5}));
    w.run(0.5);
    const float left = first.remainingDistance();
    Navigation::Impl& nav = Navigation::of(w.world()).impl();
    EXPECT_LT(nav.crowdCapacity, 20) << "sized to the level's agents, not to a thousand";

    // Twenty more, made while the first walks: the crowd grows and the first keeps going.
    std::vector<NavMeshAgent*> more;
    for (int i = 0; i < 20; ++i) {
        SceneObject* o = w->createObject("Extra" + std::to_string(i));
        o->transform().setPosition({-8.0f + 1.6f * float(i % 10), 0, i < 10 ? -8.5f : -7.0f});
        more.push_back(o->addComponent<NavMeshAgent>());
    }
    w.step();
    EXPECT_GE(nav.crowdCapacity, 21);
    for (NavMeshAgent* a : more) {
        ASSERT_TRUE(a->isOnNavMesh()) << a->object().name;
        EXPECT_TRUE(a->setDestination(a->transform().position() + Vec3(0, 0, 3)));
    }
    EXPECT_TRUE(first.hasPath());
    EXPECT_LT(first.remainingDistance(), left + 0.1f) << "still heading to its destination";
    w.run(8);
    EXPECT_LT(glm::distance(w.obj("Walker").transform().position(), Vec3(0, 0, 5)), 0.3f);
    for (NavMeshAgent* a : more) EXPECT_LT(a->remainingDistance(), 0.5f) << a->object().name;
}

TEST(Navmesh, AFailedBuildIsReportedOnceAndAgentsStand) {
    test::TestWorld w;
    w.load(R"({"name": "Void", "objects": [
        {"name": "Walker", "position": [1, 2, 3], "components": [{"type": "NavMeshAgent"}]}]})");
    auto& ag = w.get<NavMeshAgent>("Walker");
    EXPECT_FALSE(ag.setDestination({5, 0, 5}));
    w.run(1.0);
    EXPECT_EQ(w.countLogged("navmesh: build failed for scene \"Void\""), 1) << w.logText();
    EXPECT_EQ(w.obj("Walker").transform().position(), Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(ag.remainingDistance(), 0);
    EXPECT_FALSE(Navigation::of(w.world()).hasNavMesh());
}

TEST(Navmesh, ExtremeLevelsBuildOrFailWithoutHarm) {
    test::TestWorld w;
    w.load(R"({"name": "Huge", "settings": {"navmesh": {"cellSize": 0.01, "agentRadius": 0}}, "objects": [
        {"name": "Plain", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [5000, 1, 5000]}]},
        {"name": "Far", "position": [1e6, 1e6, -1e6], "scale": [1e4, 1e-4, 1e4], "components": [{"type": "SphereCollider"}]},
        {"name": "Flat", "components": [{"type": "MeshCollider", "vertices": [0,0,0, 1,0,0, 2,0,0], "triangles": [0, 1, 2]}]},
        {"name": "Walker", "components": [{"type": "NavMeshAgent"}]}]})");
    w.run(0.5);
    auto& ag = w.get<NavMeshAgent>("Walker");
    const Vec3 start = w.obj("Walker").transform().position();
    const bool built = Navigation::of(w.world()).hasNavMesh();
    const bool going = ag.setDestination({100, 0, 100});
    w.run(0.5);
    // Either outcome is allowed, and each is checked: a built mesh with a path carries the
    // agent, anything else leaves it standing where it was.
    const float moved = math::distance(w.obj("Walker").transform().position(), start);
    EXPECT_TRUE(std::isfinite(moved));
    EXPECT_EQ(moved > 0.1f, built && going) << "built " << built << ", path " << going << ", moved " << moved;
    EXPECT_EQ(moved == 0.0f, !(built && going));
    RaycastHit hit;
    EXPECT_TRUE(Physics::of(w.world()).raycast({0, 10, 0}, {0, -1, 0}, hit, 20));
}

TEST(Navmesh, SettingsAndQueries) {
    test::TestWorld w;
    w.load(wallScene());
    Navigation& nav = Navigation::of(w.world());
    ASSERT_TRUE(nav.hasNavMesh());
    std::vector<Vec3> corners;
    ASSERT_TRUE(nav.calculatePath({0, 0, -5}, {0, 0, 5}, corners));
    EXPECT_GE(corners.size(), 3u);  // start, round a wall end, goal
    Vec3 on;
    EXPECT_TRUE(nav.samplePosition({3, 0.5f, 3}, on, 1.0f));
    EXPECT_NEAR(on.y, 0, 0.2f);
    // Trigger volumes do not block: the middle of the zone is walkable.
    EXPECT_TRUE(nav.samplePosition({6, 0, 6}, on, 0.2f));
    // The wall's top is too narrow for agents of radius 0.4: nothing to stand on there.
    EXPECT_FALSE(nav.samplePosition({0, 2, 0}, on, 0.3f));
}

// The yard for the HUD markers: the wall between the player (eyes at 0, 1.6, -5) and a door,
// a landing over the player's head that no stairs reach, a closed pen behind the door (the walk
// to its nearest side would be longer than the straight line to its middle); a monster gives
// the scene its agents' mesh when `withAgent`.
std::string markerScene(bool withAgent) {
    std::string s = R"({
  "name": "MarkerYard",
  "settings": {"navmesh": {"agentRadius": 0.4}},
  "objects": [
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [8, 2, 0.5]}]},
    {"name": "Landing", "position": [0, 2.9, -5], "components": [{"type": "BoxCollider", "size": [3, 0.2, 3]}]},
    {"name": "PenN", "position": [0, 1, 8.5], "components": [{"type": "BoxCollider", "size": [3.3, 2, 0.3]}]},
    {"name": "PenS", "position": [0, 1, 5.5], "components": [{"type": "BoxCollider", "size": [3.3, 2, 0.3]}]},
    {"name": "PenE", "position": [1.5, 1, 7], "components": [{"type": "BoxCollider", "size": [0.3, 2, 3.3]}]},
    {"name": "PenW", "position": [-1.5, 1, 7], "components": [{"type": "BoxCollider", "size": [0.3, 2, 3.3]}]},
    {"name": "Door", "position": [0, 1, 5], "components": [{"type": "HudIndicator", "icon": "door"}]},
    {"name": "Caged", "position": [0, 0, 7], "components": [{"type": "HudIndicator"}]})";
    if (withAgent) s += R"(,
    {"name": "Monster", "position": [-8, 0, 8], "components": [{"type": "NavMeshAgent"}]})";
    return s + "\n  ]\n}";
}

TEST(Markers, DistanceIsAlongTheWalkablePathWhenTheSceneHasAMesh) {
    const Vec3 eyes(0, 1.6f, -5);
    const Quat facingDoor{1, 0, 0, 0};  // looking down +z
    struct Case {
        const char* marker;
        bool withAgent;
        bool alongPath;  // else the straight line
    } cases[] = {
        // round the wall's end (x = 4.4 with the agents' radius): 2 x 6.7 m, not the straight
        // 10 m; measured from the floor under the eyes, not from the landing above them
        {"Door", true, true},
        {"Door", false, false},  // no mesh (no agents, no navigation)
        {"Caged", true, false},  // the pen has no way in: no path, not the walk to its wall
    };
    for (const Case& c : cases) {
        test::TestWorld w;
        w.load(markerScene(c.withAgent));
        w.step();
        const auto& m = w.get<HudIndicator>(c.marker);
        const float d = m.distanceFrom(eyes);
        const float straight = glm::distance(eyes, m.transform().position());
        const std::string what = std::string(c.marker) + (c.withAgent ? " with a mesh" : " without");
        // Along the path: 13 to 14.5; else the straight line.
        const float lo = c.alongPath ? 13.0f : straight - 1e-3f, hi = c.alongPath ? 14.5f : straight + 1e-3f;
        EXPECT_GT(d, lo) << what;
        EXPECT_LT(d, hi) << what;
        auto p = m.project(eyes, facingDoor, 60, 800, 600);
        ASSERT_TRUE(p) << what;
        EXPECT_EQ(p->label, std::to_string(int(std::lround(d))) + " m") << what;
    }
}

TEST(Markers, ThePathIsMeasuredAFewTimesASecondAndKeptInBetween) {
    test::TestWorld w;
    w.load(markerScene(true));
    w.step();
    const Vec3 eyes(0, 1.6f, -5);
    auto& m = w.get<HudIndicator>("Door");
    const float round = m.distanceFrom(eyes);
    ASSERT_GT(round, 13.0f);
    // The door comes to the player's side: the frames before the next measure keep the last one...
    w.obj("Door").transform().setPosition({4, 1, -2});
    w.step();
    EXPECT_FLOAT_EQ(m.distanceFrom(eyes), round);
    // ...and the next measure, a quarter of a second on, has the short walk (never less than
    // the straight line from the eyes).
    w.run(HudIndicator::kPathRefresh);
    EXPECT_NEAR(m.distanceFrom(eyes), glm::distance(eyes, Vec3(4, 1, -2)), 0.05f);
}

// A marker on a door that turns on its hinge: it stands over the leaf's middle, not over the
// hinge, and reads the metres to the leaf's nearest point; so near, the walk round a crate
// between does not count.
TEST(Markers, ADoorsMarkerStandsOnItsLeafAndReadsTheNearestPoint) {
    std::string scene = markerScene(true);
    scene.insert(scene.rfind("\n  ]"), R"(,
    {"name": "Leaf", "position": [-6, 0, -6], "components": [{"type": "HudIndicator", "icon": "door"}],
     "children": [{"name": "Panel", "position": [0.5, 1, 0], "components": [{"type": "BoxCollider", "size": [1, 2, 0.1], "navigationStatic": false}]}]},
    {"name": "Crate", "position": [-5.5, 0.4, -7], "components": [{"type": "BoxCollider", "size": [2.4, 0.8, 0.8]}]})");
    test::TestWorld w;
    w.load(scene);
    w.step();
    const auto& m = w.get<HudIndicator>("Leaf");
    const Vec3 a = m.anchor();
    EXPECT_NEAR(a.x, -5.5f, 1e-3f);
    EXPECT_NEAR(a.y, 1.0f, 1e-3f);
    struct Case {
        Vec3 eyes;
        float metres;
    } cases[] = {
        {{-5.5f, 1.6f, -6.4f}, 0.35f},  // touching the leaf: not the hinge's 1.7
        {{-5.5f, 1.6f, -8.0f}, 1.95f},  // across the crate: the straight line, not the walk round it
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(m.distanceFrom(c.eyes), c.metres, 0.05f);
        auto p = m.project(c.eyes, Quat{1, 0, 0, 0}, 60, 800, 600);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->label, std::to_string(int(std::lround(c.metres))) + " m");
    }
}

}  // namespace
}  // namespace nl

// ---------------------------------------------------------------- baked meshes

namespace nl {
namespace {

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Yard {
    test::TempDir dir;
    std::string scene = dir.path + "/scenes/yard.json";
    std::string mesh = dir.path + "/scenes/yard.navmesh";
    Yard() {
        std::filesystem::create_directories(dir.path + "/scenes");
        write(scene, wallScene());
    }
    // Loads the yard from its file; returns the path round the wall and whether the mesh was baked.
    std::vector<Vec3> load(test::TestWorld& w, bool& fromBake) {
        w->loadSceneFile("scenes/yard.json");
        Navigation& nav = Navigation::of(w.world());
        std::vector<Vec3> corners;
        EXPECT_TRUE(nav.calculatePath({0, 0, -5}, {0, 0, 5}, corners));
        fromBake = nav.impl().fromBake;
        return corners;
    }
};

WorldOptions in(const std::string& content) {
    WorldOptions o;
    o.contentDir = content;
    return o;
}

TEST(BakedNavMesh, IsReadAtLoadAndGivesTheMeshTheBuildGives) {
    Yard y;
    bool fromBake = true;
    test::TestWorld built(1, "", in(y.dir.path));
    const std::vector<Vec3> runtime = y.load(built, fromBake);
    EXPECT_FALSE(fromBake) << "no baked file: built at load";

    std::string message;
    ASSERT_TRUE(bakeSceneNavMesh(y.dir.path, y.scene, message)) << message;
    std::string first, second;
    ASSERT_TRUE(readFile(y.mesh, first));
    ASSERT_TRUE(bakeSceneNavMesh(y.dir.path, y.scene, message));
    EXPECT_NE(message.find("up to date"), std::string::npos) << "the same scene bakes the same bytes: " << message;
    ASSERT_TRUE(readFile(y.mesh, second));
    EXPECT_EQ(first, second);

    test::TestWorld w(1, "", in(y.dir.path));
    const std::vector<Vec3> read = y.load(w, fromBake);
    EXPECT_TRUE(fromBake);
    EXPECT_EQ(read, runtime);
    EXPECT_FALSE(w.logged("warning")) << w.logText();
}

TEST(BakedNavMesh, StaleOrDamagedFilesAreRebuiltAtLoadAndReportedByLint) {
    Yard y;
    std::string message;
    ASSERT_TRUE(bakeSceneNavMesh(y.dir.path, y.scene, message)) << message;
    {
        test::TestWorld w(1, "", in(y.dir.path));
        EXPECT_TRUE(lintFile(w.world(), y.scene).empty());
    }

    // The wall moved since the bake: lint says so, and the load builds the mesh of the scene as it is.
    std::string moved = wallScene();
    moved.replace(moved.find("\"position\": [0, 1, 0]"), 21, "\"position\": [2, 1, 0]");
    write(y.scene, moved);
    {
        test::TestWorld w(1, "", in(y.dir.path));
        const auto problems = lintFile(w.world(), y.scene);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_TRUE(problems[0].warning);
        EXPECT_NE(problems[0].message.find("older version of the scene"), std::string::npos) << problems[0].text();
        bool fromBake = true;
        const std::vector<Vec3> path = y.load(w, fromBake);
        EXPECT_FALSE(fromBake);
        EXPECT_TRUE(w.logged("baked from another version of the scene; building it now")) << w.logText();
        ASSERT_GE(path.size(), 3u);
        EXPECT_NEAR(path[1].x, -2.4f, 0.5f) << "round the moved wall's left end (x = -2), not the old one (x = -4)";
    }

    // A damaged file: one warning, the mesh is built.
    std::string bytes;
    ASSERT_TRUE(readFile(y.mesh, bytes));
    write(y.mesh, bytes.substr(0, bytes.size() / 2));
    test::TestWorld w(1, "", in(y.dir.path));
    bool fromBake = true;
    y.load(w, fromBake);
    EXPECT_FALSE(fromBake);
    EXPECT_TRUE(w.logged("not a baked navmesh of this version")) << w.logText();
}

}  // namespace
}  // namespace nl
