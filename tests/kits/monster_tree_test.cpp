// The monster's behaviour tree (the shipped content/ai/mechanic.json) in a small scene: it
// patrols, sees a player in the open but not behind a wall, runs to him, and its attack's
// animation events reach the behaviour on the monster that stages the blow.
#include "engine/lint.h"
#include "engine/scene_loader.h"
#include "platform/behaviour_tree.h"
#include "platform/navigation.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nl::test {
namespace {

// Stands in for the level's kill-sequence behaviour: counts the calls the attack's
// animation events make by name.
class AttackEventsStandIn : public Behaviour {
    NL_BINDING(AttackEventsStandIn)
public:
    int started = 0, ended = 0;
    void StartAttack() { ++started; }
    void EndAttack() { ++ended; }
};
NL_REGISTER(AttackEventsStandIn, Behaviour)
void AttackEventsStandIn::bind(Binder<AttackEventsStandIn>& b) {
    b.method("StartAttack", &AttackEventsStandIn::StartAttack);
    b.method("EndAttack", &AttackEventsStandIn::EndAttack);
}

// A content folder with the shipped tree and a small animation set for the monster.
struct MonsterContent {
    TempDir dir;
    MonsterContent() {
        namespace fs = std::filesystem;
        fs::create_directories(dir.path + "/ai");
        fs::create_directories(dir.path + "/animsets");
        fs::copy_file(std::string(NIGHTLATCH_CONTENT_DIR) + "/ai/mechanic.json", dir.path + "/ai/mechanic.json");
        fs::copy_file(std::string(NIGHTLATCH_CONTENT_DIR) + "/ai/house_monster.json", dir.path + "/ai/house_monster.json");
        std::ofstream(dir.path + "/build.json") << R"({"scenes": [null, null]})";
        std::ofstream(dir.path + "/animsets/mechanic_test.json") << R"({"states": [
          {"name": "Idle", "length": 1, "loop": true},
          {"name": "Walk", "length": 1, "loop": true},
          {"name": "Run", "length": 0.8, "loop": true},
          {"name": "Attack", "length": 1.2, "events": [
             {"time": 0.21, "method": "StartAttack"}, {"time": 0.91, "method": "EndAttack"}],
           "next": "Idle"}]})";
    }
    WorldOptions options() const {
        WorldOptions o;
        o.contentDir = dir.path;
        return o;
    }
};

// Floor 40 x 40; a wall across x -3..3 at z 5; the monster at the origin facing +z, its
// patrol points behind it; the player hidden behind the wall.
const char* kScene = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"name": "Wall", "position": [0, 1.5, 5], "components": [{"type": "BoxCollider", "size": [6, 3, 0.5]}]},
  {"name": "P0", "position": [-6, 0, -6]},
  {"name": "P1", "position": [6, 0, -6]},
  {"name": "Player", "tag": "Player", "position": [0, 0, 9], "components": [
     {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
     {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}]},
  {"name": "Mechanic", "position": [0, 0, 0], "components": [
     {"type": "NavMeshAgent", "speed": 1.2, "radius": 0.4},
     {"type": "Animator", "animationSet": "mechanic_test"},
     {"type": "AttackEventsStandIn"},
     {"type": "BehaviourTreeRunner", "tree": "mechanic", "WalkPoints": ["P0", "P1"],
      "viewRange": 12, "viewAngle": 120, "eyeHeight": 1.6, "targetHeight": 1.0}]}]})";

float flatDistance(SceneObject& a, SceneObject& b) {
    Vec3 d = a.transform().position() - b.transform().position();
    return glm::length(Vec2{d.x, d.z});
}

TEST(MonsterTree, PatrolsSeesInTheOpenNotBehindAWallChasesAndAttacks) {
    MonsterContent content;
    TestWorld w(1, "", content.options());
    w.load(kScene);
    w.step();
    ASSERT_TRUE(Navigation::of(w.world()).hasNavMesh());
    auto& tree = w.get<BehaviourTreeRunner>("Mechanic");
    auto& events = w.get<AttackEventsStandIn>("Mechanic");
    SceneObject& monster = w.obj("Mechanic");
    SceneObject& player = w.obj("Player");

    // Patrol: to the first point, a wait there, then on to the second.
    float toP0 = flatDistance(monster, w.obj("P0"));
    w.run(2.0);
    EXPECT_EQ(tree.currentAction(), "Patrol");
    EXPECT_LT(flatDistance(monster, w.obj("P0")), toP0 - 1.0f);
    w.run(10.0);
    EXPECT_EQ(tree.nextWalkPoint(), 1);
    EXPECT_EQ(events.started, 0);

    // Sight, with the tree held still: the wall hides the player, the open does not, and
    // nothing is seen behind the monster's back.
    tree.setEnabled(false);
    monster.transform().setPosition({0, 0, 0});
    monster.transform().setRotation(math::euler(0, 0, 0));
    w.step();
    EXPECT_FALSE(tree.canSeeTarget()) << "behind the wall";
    player.transform().setPosition({8, 0, 6});
    w.step();
    EXPECT_TRUE(tree.canSeeTarget()) << "in the open";
    player.transform().setPosition({0, 0, -6});
    w.step();
    EXPECT_FALSE(tree.canSeeTarget()) << "behind its back";
    player.transform().setPosition({0, 0, 14});
    w.step();
    EXPECT_FALSE(tree.canSeeTarget()) << "out of range";

    // Chase and attack: the player stands in the open.
    player.transform().setPosition({8, 0, 6});
    monster.transform().setPosition({0, 0, 0});
    tree.setEnabled(true);
    w.step(3);
    EXPECT_EQ(tree.currentAction(), "Chase");
    float start = flatDistance(monster, player);
    w.run(1.0);
    EXPECT_LT(flatDistance(monster, player), start - 2.0f) << "runs at more than walking pace";
    for (int i = 0; i < 600 && events.ended == 0; ++i) w.step();
    EXPECT_LE(flatDistance(monster, player), 2.0f);
    EXPECT_EQ(events.started, 1);
    EXPECT_EQ(events.ended, 1);
    EXPECT_EQ(tree.currentAction(), "Attack");
}

// Out of sight it does not home on him: it hears him run (and first stands still, suspicious),
// goes to where it last saw or heard him, searches there a while, then takes up its round.
TEST(MonsterTree, HearsARunnerPausesGoesToTheLastPlaceSearchesAndReturns) {
    MonsterContent content;
    TestWorld w(1, "", content.options());
    w.load(kScene);
    w.step();
    auto& tree = w.get<BehaviourTreeRunner>("Mechanic");
    SceneObject& monster = w.obj("Mechanic");
    SceneObject& player = w.obj("Player");
    tree.setEnabled(false);
    monster.transform().setPosition({0, 0, 0});
    monster.transform().setRotation(math::euler(0, 180, 0));  // its back to him
    tree.viewRange = 0;  // blind, for the part by ear
    w.step();
    tree.setEnabled(true);

    // He walks behind its back: nothing. He runs: it hears him, and stops to listen first.
    player.transform().setPosition({4, 0, 3});
    w.step(2);
    for (int i = 0; i < 30; ++i) {
        player.transform().setPosition(player.transform().position() + Vec3(-1.5f / 60, 0, 0));
        w.step();
    }
    EXPECT_EQ(tree.currentAction(), "Patrol") << "a walk is not heard";
    for (int i = 0; i < 20; ++i) {
        player.transform().setPosition(player.transform().position() + Vec3(-4.0f / 60, 0, 0));
        w.step();
    }
    EXPECT_EQ(tree.currentAction(), "Investigate");
    ASSERT_TRUE(tree.hasClue());
    const Vec3 heard = tree.clue();
    const Vec3 before = monster.transform().position();
    w.run(0.8);
    EXPECT_LT(glm::distance(monster.transform().position(), before), 0.1f) << "the suspicious pause";
    // He hides behind the wall, still: it goes to where it heard him, not to where he is.
    player.transform().setPosition({0, 0, 9});
    w.run(5.0);
    EXPECT_LT(flatDistance(monster, player), 12.0f);
    Vec3 at = monster.transform().position();
    EXPECT_LT(glm::length(Vec2{at.x - heard.x, at.z - heard.z}), 1.5f) << "at the place it heard him";
    EXPECT_EQ(tree.currentAction(), "Investigate") << "searching there";
    w.run(5.0);
    EXPECT_FALSE(tree.hasClue());
    EXPECT_EQ(tree.currentAction(), "Patrol") << "back to its round";

    // Seen and then lost behind the wall: it goes to the last place it saw him.
    tree.viewRange = 12;
    tree.setEnabled(false);
    monster.transform().setPosition({0, 0, 0});
    monster.transform().setRotation(math::euler(0, 0, 0));
    player.transform().setPosition({6, 0, 7});
    w.step();
    tree.setEnabled(true);
    w.step(5);
    EXPECT_EQ(tree.currentAction(), "Chase");
    EXPECT_EQ(tree.spotted(), 1) << "a first sight";
    player.transform().setPosition({0, 0, 9});  // gone behind the wall at once, unheard
    w.run(1.0);
    EXPECT_EQ(tree.currentAction(), "Investigate");
    EXPECT_NEAR(tree.clue().x, 6, 0.5f);
    EXPECT_NEAR(tree.clue().z, 7, 0.5f);
}

// The House's tree: a first sight holds the monster still for its roar, facing the player, and
// only then does it run; a sight soon after (within its memory of him) is no new roar.
TEST(MonsterTree, TheHouseMonsterRoarsBeforeItRuns) {
    MonsterContent content;
    TestWorld w(1, "", content.options());
    w.load(kScene);
    auto& tree = w.get<BehaviourTreeRunner>("Mechanic");
    tree.tree = "house_monster";
    w.step();
    SceneObject& monster = w.obj("Mechanic");
    SceneObject& player = w.obj("Player");
    tree.setEnabled(false);
    monster.transform().setPosition({0, 0, 0});
    monster.transform().setRotation(math::euler(0, 20, 0));
    player.transform().setPosition({6, 0, 7});
    w.step();
    tree.setEnabled(true);
    w.step(2);
    EXPECT_EQ(tree.spotted(), 1);
    EXPECT_EQ(tree.currentAction(), "Roar");
    EXPECT_TRUE(tree.huntingPlayer());
    const Vec3 before = monster.transform().position();
    w.run(1.0);
    EXPECT_EQ(tree.currentAction(), "Roar");
    EXPECT_LT(glm::distance(monster.transform().position(), before), 0.05f) << "it stands while it roars";
    Vec3 f = monster.transform().forward();
    EXPECT_GT(glm::dot(glm::normalize(Vec2{f.x, f.z}), glm::normalize(Vec2{6, 7})), 0.98f) << "facing him";
    w.run(0.6);
    EXPECT_EQ(tree.currentAction(), "Chase");
    w.run(1.0);
    EXPECT_GT(glm::distance(monster.transform().position(), before), 1.0f) << "running at him";
    EXPECT_EQ(tree.spotted(), 1);
}

}  // namespace
}  // namespace nl::test

// lint reads a tree file as the runner does: the shipped tree is clean, a broken node is named.
TEST(MonsterTreeFile, LintChecksTreeFiles) {
    nl::test::TestWorld w;
    std::string shipped;
    ASSERT_TRUE(nl::readFile(std::string(NIGHTLATCH_CONTENT_DIR) + "/ai/mechanic.json", shipped));
    EXPECT_TRUE(nl::lintText(w.world(), shipped, "content/ai/mechanic.json").empty());
    // the broken node is named by its place and its path from the root
    const struct {
        const char* tree;
        const char* place;
        const char* path;
    } cases[] = {
        {"{\"root\": {\"sequence\": [\n  {\"kind\": \"odd\"}]}}", "ai/bad.json:2:3: ", "root/sequence[0]"},
        {R"({"root": {"selector": [{"action": "Patrol"}, {"sequence": [{"action": "Chase"}, {}]}]}})", "ai/bad.json:1:",
         "root/selector[1]/sequence[1]"},
    };
    for (const auto& c : cases) {
        auto problems = nl::lintText(w.world(), c.tree, "ai/bad.json");
        ASSERT_EQ(problems.size(), 1u) << c.path;
        EXPECT_EQ(problems[0].file, "ai/bad.json");
        EXPECT_EQ(problems[0].text().rfind(c.place, 0), 0u) << problems[0].text();
        EXPECT_NE(problems[0].text().find(std::string(": ") + c.path + ": a node has exactly one of"), std::string::npos)
            << problems[0].text();
    }
    // Declared as a tree, a file outside content/ai/ is checked as one.
    EXPECT_EQ(nl::lintText(w.world(), R"({"root": {"action": "Fly"}})", "x.json", nl::FileKind::Tree).size(), 1u);
}

// A tree nested past the limit is refused with its place, not read until the stack runs out;
// a tree name is an asset name, so no path leads out of content/ai/.
TEST(MonsterTreeFile, DeepTreesAndPathNamesAreRefused) {
    nl::test::TestWorld w;
    std::string deep = "{\"root\": ";
    for (int i = 0; i < 150; ++i) deep += "{\"invert\": ";
    deep += "{\"action\": \"Idle\"}";
    for (int i = 0; i < 150; ++i) deep += "}";
    deep += "}";
    auto problems = nl::lintText(w.world(), deep, "ai/deep.json");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].message.find("nests more than 64 nodes deep"), std::string::npos) << problems[0].text();
    EXPECT_GT(problems[0].line, 0);

    for (const char* name : {"../scenes/house", "../../../../some/deep", "/etc/passwd", "ai/mechanic"}) {
        const std::string scene = std::string(R"({"objects": [{"name": "M", "components": [{"type": "BehaviourTreeRunner", "tree": ")") +
                                  name + "\"}]}]}";
        EXPECT_THROW(w->loadSceneText(scene, "level.json"), nl::LoadError) << name;
        auto p = nl::lintText(w.world(), scene, "level.json");
        ASSERT_FALSE(p.empty()) << name;
        EXPECT_NE(p[0].text().find("M: BehaviourTreeRunner.tree: unknown behaviourtree"), std::string::npos) << p[0].text();
    }
}

// A tree's parameters are the node table's: a misspelt one, a number out of its range, a text
// where a number goes, are refused at their line and column, by lint and by the level that
// names the tree; a default left out comes from the table (or the runner's field).
TEST(MonsterTreeFile, ParametersAreTheNodeTables) {
    const struct {
        const char* node;
        const char* message;
    } cases[] = {
        {R"({"condition": "CanSeePlayer", "memroy": 0.5})", "CanSeePlayer: unknown parameter 'memroy' (CanSeePlayer takes memory)"},
        {R"({"condition": "HasClue", "range": 2})", "HasClue: unknown parameter 'range' (HasClue takes none)"},
        {R"({"action": "Patrol", "speed": 80})", "Patrol.speed is 80, outside 0 to 50 (m/s)"},
        {R"({"action": "Attack", "face": 2})", "Attack.face is 2, outside 0 to 1"},
        {R"({"action": "Chase", "speed": "fast"})", "Chase.speed is a number (m/s)"},
        {R"({"action": "Idle", "state": 3})", "Idle.state is a string"},
        {R"({"condition": "Patrol"})", "unknown condition 'Patrol'"},
    };
    for (const auto& c : cases) {
        nl::test::TestWorld w;
        const std::string tree = std::string("{\"root\": {\"sequence\": [\n  {\"action\": \"Idle\"},\n  ") + c.node + "]}}";
        auto problems = nl::lintText(w.world(), tree, "ai/bad.json");
        ASSERT_EQ(problems.size(), 1u) << c.node;
        EXPECT_EQ(problems[0].line, 3) << problems[0].text();
        EXPECT_GT(problems[0].column, 3) << problems[0].text();
        EXPECT_NE(problems[0].message.find(std::string("root/sequence[1]: ") + c.message), std::string::npos)
            << problems[0].text();
    }

    // The level that names such a tree is refused at load and by lint, naming the tree's place.
    nl::test::MonsterContent content;
    std::ofstream(content.dir.path + "/ai/typo.json") << "{\"root\": {\"sequence\": [\n  {\"condition\": \"CanSeePlayer\", \"memroy\": 0.5},\n  {\"action\": \"Chase\"}]}}";
    nl::test::TestWorld w(1, "", content.options());
    const std::string scene = R"({"objects": [{"name": "M", "components": [{"type": "BehaviourTreeRunner", "tree": "typo"}]}]})";
    try {
        w->loadSceneText(scene, "level.json");
        ADD_FAILURE() << "a tree with an unknown parameter loaded";
    } catch (const nl::LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("typo.json:2:"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("unknown parameter 'memroy'"), std::string::npos) << e.what();
    }
    auto p = nl::lintText(w.world(), scene, "level.json");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].text().find("M: BehaviourTreeRunner.tree: "), std::string::npos) << p[0].text();
    EXPECT_NE(p[0].text().find("unknown parameter 'memroy'"), std::string::npos) << p[0].text();

    // Every row's defaults are in their own ranges, and every handler is set.
    for (const nl::BtNodeRow& s : nl::BehaviourTreeRunner::nodeTable()) {
        EXPECT_NE(s.handler, nullptr) << s.name;
        for (const nl::BtParamRow& ps : s.params)
            if (ps.kind == nl::BtParamRow::Kind::Number && !ps.numberField) {
                EXPECT_GE(ps.number, ps.min) << s.name << "." << ps.name;
                EXPECT_LE(ps.number, ps.max) << s.name << "." << ps.name;
                EXPECT_FALSE(ps.unit.empty()) << s.name << "." << ps.name;
            }
    }
}
