// Level files: what loads, what is refused (and how the message names the place), prefabs,
// lint, and scene switches at once and in the background.
#include "engine/lint.h"
#include "engine/scene_loader.h"
#include "probes.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

namespace nl::test {
namespace {

// Creates the parent folders first, because an ofstream does not make them and would fail to open
// the file. An existing file is truncated, which lets a test replace one of the fixture's files.
// The stream is a temporary, so it is flushed and closed before the function returns and a loader
// can read the file straight away.
void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// A content folder of its own: a build list, two scenes and a prefab.
struct Content {
    // Tests declare their Content before the TestWorld that reads it, so the world is destroyed
    // first and the owner of the folder outlives it.
    TempDir dir;
    // Line breaks and leading spaces inside these raw strings are part of the files, and some
    // expected messages give exact places in them. In spot.json and badcount.json the second line
    // starts with twelve spaces, which puts "target" and "count" at column 61, the 2:61 the tests
    // look for. Reindenting the literals shifts those numbers.
    Content() {
        // The three entries take the forms the scene tests need: index 0 has a name of its own,
        // index 1 is a bare path, and index 2 is null, a slot that cannot be loaded.
        write(dir.path + "/build.json", R"({"scenes": [
            {"name": "Menu", "file": "scenes/menu.json"}, "scenes/level.json", null]})");
        write(dir.path + "/scenes/menu.json", R"({"objects": [{"name": "MenuThing", "components": [{"type": "Probe", "quiet": true}]}]})");
        // The name inside the file, Level1, differs from the one the build list yields, level, so
        // a test can tell which of the two the world reports.
        write(dir.path + "/scenes/level.json", R"({"name": "Level1", "objects": [{"name": "LevelThing", "components": [{"type": "Probe", "quiet": true}]}]})");
        // The target "Eye" has no leading slash and is resolved from the instance's root, so two
        // guards in one scene point at their own Eyes. The count of 1 differs from the 7 an
        // override gives, so the two cannot be confused.
        write(dir.path + "/prefabs/guard.json", R"({"name": "Guard", "tag": "Enemy",
            "components": [{"type": "Probe", "quiet": true, "target": "Eye", "count": 1}],
            "children": [{"name": "Eye", "position": [0, 1.5, 0], "components": [{"type": "Probe", "quiet": true}]}]})");
        // Four copies of itself: 4^17 subtrees if nothing stopped it.
        write(dir.path + "/prefabs/self.json", R"({"name": "Self", "children": [
            {"name": "A", "prefab": "prefabs/self.json"}, {"name": "B", "prefab": "prefabs/self.json"},
            {"name": "C", "prefab": "prefabs/self.json"}, {"name": "D", "prefab": "prefabs/self.json"}]})");
        // A spot whose reference the level is meant to give, with a switched-off child.
        write(dir.path + "/prefabs/spot.json", R"({"name": "Spot",
            "components": [{"type": "Probe", "quiet": true, "target": "/Canvas/HideButton"}],
            "children": [{"name": "Cam", "active": false, "components": [{"type": "Probe", "quiet": true, "enabled": false}],
                          "children": [{"name": "Lens"}]}]})");
        // A room placing a spot and giving it a reference of its own.
        write(dir.path + "/prefabs/room.json", R"({"name": "Room", "children": [
            {"name": "Spot", "prefab": "prefabs/spot.json", "overrides": {"": {"Probe.target": "/Canvas/RoomButton"}}}]})");
        // A prefab whose own count is of the wrong kind and out of range: every instance overrides them.
        write(dir.path + "/prefabs/badcount.json", R"({"name": "Bad",
            "components": [{"type": "Probe", "quiet": true, "count": "many"}],
            "children": [{"name": "Inner", "components": [{"type": "Probe", "quiet": true, "count": 50}]}]})");
        // A tree nested deeper than any reader goes, a walker's tree and its animation set.
        std::string deep = R"({"root": )";
        for (int i = 0; i < 10000; ++i) deep += R"({"invert": )";
        // The closing braces match the 10000 objects opened by the loop and the one around root,
        // so the text is well formed and its depth is the reason to refuse it.
        deep += R"({"action": "Idle"})" + std::string(10000, '}') + "}";
        write(dir.path + "/ai/deep.json", deep);
        // Chase names its own state, Sprint, while Patrol names none and plays the runner's
        // walkState. The animation set below has only Walk and Idle, so lint has one mismatch to
        // find in the tree and, given a bad walkState, another in the level.
        write(dir.path + "/ai/walker.json", R"({"root": {"selector": [
            {"sequence": [{"condition": "CanSeePlayer"}, {"action": "Chase", "state": "Sprint"}]},
            {"action": "Patrol"}]}})");
        write(dir.path + "/animsets/walker.json", R"({"states": [{"name": "Walk", "length": 1, "loop": true},
            {"name": "Idle", "length": 1, "loop": true}]})");
        // Nobody is an object the test level lacks, which lint reports as a warning and not as an
        // error.
        write(dir.path + "/cutscenes/wave.json", R"({"length": 1, "events": [
            {"time": 0.5, "name": "Wave", "target": "Nobody", "method": "Hit", "arg": 1}]})");
        write(dir.path + "/prefabs/chain0.json", R"({"name": "P"})");
        // Each prefab holds one instance of the one before it, so placing chain N nests N + 1
        // prefabs: chain0 is 1 deep, chain15 is 16 and chain16 is 17. Going up to 20 leaves room
        // past the limit.
        for (int i = 1; i <= 20; ++i)
            write(dir.path + "/prefabs/chain" + std::to_string(i) + ".json",
                  R"({"name": "P", "children": [{"name": "C", "prefab": "prefabs/chain)" + std::to_string(i - 1) + R"(.json"}]})");
    }
    // Returned by value, so a test can change other settings before it makes its world, as the
    // background load test does with asyncProgressPerFrame.
    WorldOptions options() const {
        WorldOptions o;
        o.contentDir = dir.path;
        return o;
    }
};

// Two ways of naming meet here: paths written in the level start at the scene's root, while those
// written in a prefab start at the instance. The last part repeats the check for a prefab placed
// by code after the level has loaded.
TEST(SceneFile, ReferencesEventsAndPrefabsWithOverrides) {
    Content content;
    TestWorld w(1, "", content.options());
    // The override for Eye uses a leading slash, /Hall/Lamp, to reach the scene's root from inside
    // an instance. Boss's peer names just the object; the field's type, Ref<Probe>, picks the
    // component on it.
    w.load(R"({"objects": [
        {"name": "Hall", "children": [{"name": "Lamp"}]},
        {"name": "G1", "prefab": "prefabs/guard.json", "position": [5, 0, 0],
         "overrides": {".": {"Probe.count": 7}, "Eye": {"Probe.target": "/Hall/Lamp"}}},
        {"name": "Boss", "components": [{"type": "Probe", "quiet": true, "target": "Hall/Lamp", "peer": "G1",
            "points": ["Hall", "Hall/Lamp"],
            "onPoke": [{"target": "G1", "component": "Probe", "method": "Hit", "arg": 3},
                       {"target": "G1/Eye", "component": "Probe", "method": "PerformAction"}]}]}]})");
    Probe& boss = w.get<Probe>("Boss");
    EXPECT_EQ(boss.target.get(), &w.obj("Hall/Lamp"));
    EXPECT_EQ(boss.peer.get(), &w.get<Probe>("G1"));
    EXPECT_EQ(boss.points.size(), 2u);
    Probe& guard = w.get<Probe>("G1");
    EXPECT_EQ(w.obj("G1").tag, "Enemy");
    EXPECT_EQ(guard.count, 7) << "the instance's override wins";
    EXPECT_EQ(guard.target.get(), &w.obj("G1/Eye")) << "a prefab's paths start at the instance";
    EXPECT_EQ(w.get<Probe>("G1/Eye").target.get(), &w.obj("Hall/Lamp"));
    EXPECT_NEAR(w.obj("G1/Eye").transform().position().y, 1.5f, 1e-6);
    // Fire runs the two calls of onPoke in the level. The integer 3 given as arg reaches Hit as
    // the float 3.0 and lands in lastAmount; the second call takes no argument and raises hits on
    // the Eye from 0 to 1.
    boss.Fire();
    EXPECT_EQ(guard.lastAmount, 3.0f);
    EXPECT_EQ(w.get<Probe>("G1/Eye").hits, 1);

    // Placed while running.
    SceneObject* g2 = w->instantiatePrefab("prefabs/guard.json", {1, 0, 1}, Quat(1, 0, 0, 0));
    ASSERT_NE(g2, nullptr);
    // G1 and its own Eye are still in the scene, so comparing with g2's first child proves that
    // the path was resolved inside the new instance and not by a search of the whole scene.
    EXPECT_EQ(g2->getComponent<Probe>()->target.get(), &g2->transform().child(0).object());
}

// The forms an instance's overrides take: fields, the component's enabled flag, the object's
// active flag and components added to a child; the last value given for a field counts, so a
// reference the prefab leaves to its level is checked only where the level gives it.
TEST(SceneFile, OverridesSetFlagsAddComponentsAndGiveReferences) {
    Content content;
    TestWorld w(1, "", content.options());
    // Canvas has neither a HideButton nor a RoomButton, so the load succeeds only if overrides
    // replace the prefabs' values before references are resolved. S1 and S2 replace the spot's
    // target themselves; under R the level's value beats the room's, which beats the spot's. The
    // key "" stands for the instance's root, as "." does in the test above.
    w.load(R"({"objects": [
        {"name": "Canvas", "children": [{"name": "Button"}]},
        {"name": "S1", "prefab": "prefabs/spot.json", "overrides": {
            "": {"Probe.target": "/Canvas/Button", "Probe.enabled": false},
            "Cam": {"active": true, "Probe.enabled": true, "Probe.count": 4},
            "Cam/Lens": {"components": [{"type": "Probe", "quiet": true, "count": 3, "target": "/S1"}]}}},
        {"name": "S2", "prefab": "prefabs/spot.json", "overrides": {"": {"active": false, "Probe.target": null}}},
        {"name": "R", "prefab": "prefabs/room.json", "overrides": {"Spot": {"Probe.target": "/Canvas"}}},
        {"name": "User", "components": [{"type": "Probe", "quiet": true, "peer": "S1/Cam/Lens"}]}]})");
    struct Case {
        const char* what;
        std::function<bool()> holds;
    };
    // Each check is a function run in the loop below, so a failure is reported under the name of
    // its case and the others still run.
    const Case cases[] = {
        {"a field", [&] { return w.get<Probe>("S1/Cam").count == 4; }},
        {"a reference the prefab leaves to the level", [&] { return w.get<Probe>("S1").target.get() == &w.obj("Canvas/Button"); }},
        {"a reference cleared", [&] { return !w.get<Probe>("S2").target.exists(); }},
        {"an outer instance's value over an inner one's", [&] { return w.get<Probe>("R/Spot").target.get() == &w.obj("Canvas"); }},
        {"a component switched off", [&] { return !w.get<Probe>("S1").enabled(); }},
        {"a component switched on", [&] { return w.get<Probe>("S1/Cam").enabled(); }},
        {"a child switched on", [&] { return w.obj("S1/Cam").activeSelf(); }},
        {"an instance switched off", [&] { return !w.obj("S2").activeSelf(); }},
        {"a component added to a grandchild", [&] {
             // The pointer is tested before its fields are read, so a component that was not added
             // fails the case instead of crashing the test. Its target, /S1, is looked up from the
             // scene's root although the component sits inside the instance.
             Probe* p = w.obj("S1/Cam/Lens").getComponent<Probe>();
             return p && p->count == 3 && p->target.get() == &w.obj("S1");
         }},
        {"a reference to the added component", [&] { return w.get<Probe>("User").peer.get() == &w.get<Probe>("S1/Cam/Lens"); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds()) << c.what;
    // One frame gives Start the chance to run. Cam was off twice over in the prefab, as an object
    // and through its component, so its Start shows that both override flags took effect.
    w.step(1);
    EXPECT_TRUE(w.logged("Cam.Start")) << "the child switched on, with its probe, starts";
    EXPECT_FALSE(w.logged("S1.Start")) << "the probe switched off does not";
    EXPECT_TRUE(w.logged("Lens.Start"));
}

// A bad override names the file, line and column, the instance and its child, the component
// and the field; lint reports the same problem.
TEST(SceneFile, ABadOverrideIsRefusedWithItsPlaceNamed) {
    Content content;
    // The place is given as a piece of text to search for, so the expected column is worked out
    // from the line and need not be counted by hand.
    struct Case {
        const char* what;
        std::string overrides;  // on line 2 of the file
        std::string at;         // where on line 2 the problem is reported ("" : another file)
        std::string message;
        bool button = true;     // the scene has the object the prefab's reference names
    };
    // The text in `at` has to occur first where the problem is reported, since the first match
    // gives the column. The last case has nothing wrong in its overrides: the failing reference is
    // the prefab's own, so `at` is empty and the message spells out the place in spot.json.
    const Case cases[] = {
        {"no such child", R"({"Cam/Lense": {"active": true}})", "\"Cam/Lense\"", "S: overrides: the prefab has no object 'Cam/Lense'"},
        {"entry not an object", R"({"Cam": true})", "\"Cam\"", "S: overrides: 'Cam': expected {\"Class.field\": value"},
        {"active not a flag", R"({"Cam": {"active": 1}})", "\"active\"", "S/Cam: active: expected true or false"},
        {"enabled not a flag", R"({"": {"Probe.enabled": "no"}})", "\"Probe.enabled\"", "S: Probe.enabled: expected true or false"},
        {"enabled of a missing component", R"({"Cam/Lens": {"Probe.enabled": true}})", "\"Probe.enabled\"",
         "S/Cam/Lens: Probe.enabled: the object has no Probe"},
        {"an unknown field", R"({"Cam": {"Probe.loud": 1}})", "\"Probe.loud\"", "S/Cam: Probe.loud: unknown field"},
        {"an unknown key", R"({"Cam": {"colour": 1}})", "\"colour\"", "S/Cam: colour: unknown override"},
        {"components not a list", R"({"Cam/Lens": {"components": {}}})", "\"components\"",
         "S/Cam/Lens: components: expected a list of components"},
        {"an added component of no class", R"({"Cam/Lens": {"components": [{"type": "Nope"}]}})", "\"type\"",
         "S/Cam/Lens: Nope: unknown class 'Nope'"},
        {"an added component's bad field", R"({"Cam/Lens": {"components": [{"type": "Probe", "count": 11}]}})", "\"count\"",
         "S/Cam/Lens: Probe.count: value 11 is outside 0 to 10"},
        {"a reference to nothing", R"({"": {"Probe.target": "/Nowhere"}})", "\"Probe.target\"",
         "S: Probe.target: no object 'Nowhere' in the scene"},
        {"the prefab's reference, not overridden", R"({"Cam": {"Probe.count": 1}})", "",
         "prefabs/spot.json:2:61: S: Probe.target: no object 'Canvas/HideButton' in the scene", false},
    };
    for (const Case& c : cases) {
        // The text in front of the overrides is 58 characters long. For "no such child" the quoted
        // key is therefore found at offset 59, and the expected place is bad.json:2:60, as columns
        // count from 1.
        const std::string line2 = R"({"name": "S", "prefab": "prefabs/spot.json", "overrides": )" + c.overrides + "}";
        // With the button present the prefab's own reference resolves, and the override is the one
        // thing wrong. The last case leaves the button out to make that reference fail.
        const std::string canvas = c.button ? R"({"name": "Canvas", "children": [{"name": "HideButton"}]})" : R"({"name": "Canvas"})";
        const std::string text = "{\"objects\": [" + canvas + ",\n" + line2 + "]}";
        std::string where;
        if (!c.at.empty()) {
            ASSERT_NE(line2.find(c.at), std::string::npos) << c.what;
            where = "bad.json:2:" + std::to_string(line2.find(c.at) + 1) + ": ";
        }
        TestWorld w(1, "", content.options());
        // A load that gets through is recorded as a failure without ending the test, so one run
        // shows how the other cases fare too.
        try {
            w->loadSceneText(text, "bad.json");
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const LoadError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(where + c.message), std::string::npos) << c.what << ": " << m;
        }
        // Canvas on the first line is valid, so an empty root list shows that a refused level
        // leaves nothing behind, its good objects included.
        EXPECT_TRUE(w->roots().empty()) << c.what;
        bool linted = false;
        // Lint may list further problems. One error with the same place and message as the
        // loader's is enough, and a warning does not count.
        for (const Problem& p : lintText(w.world(), text, "bad.json"))
            linted = linted || (!p.warning && p.text().find(where + c.message) != std::string::npos);
        EXPECT_TRUE(linted) << c.what;
    }
}

// Each kind of bad file: the message names file:line, then the object, component and field.
TEST(SceneFile, ABadFileIsRefusedWithItsPlaceNamed) {
    Content content;
    // The parts in inMessage are looked for separately and in no set order, so a case can check
    // the place and the cause without fixing the text between them.
    struct Case {
        const char* what;
        std::string json;
        std::vector<std::string> inMessage;
    };
    // The breaks written as \n put the faulty key on a chosen line, the number expected after
    // bad.json. Several values sit just past a limit: 4294967297 is 2^32 + 1, which cut to 32 bits
    // would pass as 1, and hits has no range that would catch it; 1e39 is above the largest float,
    // about 3.4e38; count 11 and layer 32 are one past their ranges.
    const Case cases[] = {
        {"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}", {"bad.json:2:"}},
        {"unknown class", "{\"objects\": [\n{\"name\": \"A\",\n \"components\": [{\"type\": \"Nope\"}]}]}",
         {"bad.json:3:", "A: Nope: unknown class 'Nope'"}},
        {"unknown field", "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"Probe\",\n \"loud\": true}]}]}",
         {"bad.json:3:", "A: Probe.loud: unknown field"}},
        {"unknown method", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\",\n\n \"onPoke\": "
                           "[{\"target\": \"A\", \"component\": \"Probe\", \"method\": \"Fly\"}]}]}]}",
         {"bad.json:3:", "A: Probe.onPoke: unknown method Probe.Fly"}},
        {"wrong argument", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"onPoke\": "
                           "[{\"target\": \"A\", \"component\": \"Probe\", \"method\": \"Hit\", \"arg\": \"x\"}]}]}]}",
         {"bad.json:1:", "A: Probe.onPoke: Probe.Hit takes a float, not a string"}},
        {"wrong type", "{\"objects\": [{\"name\": \"Room\", \"children\": [\n{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"quiet\": 3}]}]}]}",
         {"bad.json:2:", "Room/A: Probe.quiet: expected a boolean, not an integer"}},
        {"out of range", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"count\": 11}]}]}",
         {"bad.json:1:", "A: Probe.count: value 11 is outside 0 to 10"}},
        {"reference to nothing", "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"Probe\", \"target\": \"Nowhere\"}]}]}",
         {"bad.json:2:", "A: Probe.target: no object 'Nowhere' in the scene"}},
        {"component it lacks", "{\"objects\": [{\"name\": \"B\"}, {\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"peer\": \"B\"}]}]}",
         {"A: Probe.peer: B has no Probe"}},
        {"duplicate path", "{\"objects\": [{\"name\": \"B\"}, {\"name\": \"B\"},\n{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"target\": \"B\"}]}]}",
         {"bad.json:2:", "A: Probe.target: the path 'B' names more than one object"}},
        {"missing prefab", "{\"objects\": [\n{\"name\": \"G\", \"prefab\": \"prefabs/none.json\"}]}",
         {"bad.json:2:", "prefab: missing prefab 'prefabs/none.json'"}},
        {"override of nothing", "{\"objects\": [{\"name\": \"G\", \"prefab\": \"prefabs/guard.json\", \"overrides\": {\"Ear\": {\"Probe.count\": 1}}}]}",
         {"G: overrides: the prefab has no object 'Ear'"}},
        {"unnamed object", "{\"objects\": [{\"tag\": \"Enemy\"}]}", {"bad.json:1:", "name: every object needs a name"}},
        {"unknown object key", "{\"objects\": [{\"name\": \"A\", \"colour\": 1}]}", {"colour: unknown key of an object"}},
        // Numbers checked against the type they land in, never clipped or made infinite.
        {"enum one past its end", "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"Renderer\", \"shape\": 6}]}]}",
         {"bad.json:2:", "A: Renderer.shape: value 6 is not one of 0 to 5"}},
        {"layer 32", "{\"objects\": [\n{\"name\": \"A\", \"layer\": 32}]}", {"bad.json:2:", "A: layer: expected an integer from 0 to 31"}},
        {"int above 32 bits", "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"Probe\", \"hits\": 4294967297}]}]}",
         {"bad.json:2:", "A: Probe.hits: value 4.29497e+09 does not fit an integer"}},
        {"float too large", "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"NavMeshAgent\", \"speed\": 1e300}]}]}",
         {"bad.json:2:", "A: NavMeshAgent.speed: value 1e+300 is too large for a float"}},
        {"position too large", "{\"objects\": [\n{\"name\": \"A\", \"position\": [1e300, 0, 0]}]}",
         {"bad.json:2:", "A: position: value 1e+300 is too large for a float"}},
        {"scale too large", "{\"objects\": [{\"name\": \"A\",\n \"scale\": [1, 1e39, 1]}]}", {"bad.json:2:", "A: scale: value 1e+39"}},
        {"call argument too large", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"onPoke\": "
                                    "[{\"target\": \"A\", \"component\": \"Probe\", \"method\": \"Hit\", \"arg\": 1e39}]}]}]}",
         {"A: Probe.onPoke: Probe.Hit: value 1e+39 is too large for a float"}},
        {"duplicate key", "{\"objects\": [{\"name\": \"Dice\",\n \"name\": \"Dice2\"}]}", {"bad.json:2:", "the key \"name\" is given twice"}},
        {"setting of the wrong kind", "{\"settings\": {\"agentRadius\": \"wide\"}, \"objects\": []}",
         {"settings.agentRadius: a scene setting is a number or true/false, not a string"}},
        {"prefab that places itself", "{\"objects\": [\n{\"name\": \"S\", \"prefab\": \"prefabs/self.json\"}]}", {"prefab 'prefabs/self.json' places itself"}},
        {"prefab path out of content", "{\"objects\": [\n{\"name\": \"S\", \"prefab\": \"../content/prefabs/guard.json\"}]}",
         {"bad.json:2:", "is not a prefab file under content/"}},
        {"build-list key in a scene", "{\"scenes\": [], \"objects\": []}", {"scenes: unknown key"}},
        // a required name given as "" is not given
        {"empty required name", "{\"objects\": [{\"name\": \"M\", \"components\": [\n{\"type\": \"BehaviourTreeRunner\", \"tree\": \"\"}]}]}",
         {"bad.json:2:", "M: BehaviourTreeRunner.tree: required: an empty name leaves it unset"}},
        {"empty required asset", "{\"objects\": [{\"name\": \"M\", \"components\": [{\"type\": \"Animator\", \"animationSet\": \"\"}]}]}",
         {"M: Animator.animationSet: required: an empty name leaves it unset"}},
        // each element of a list against the field's range
        {"list element out of range", "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"Probe\", \"weights\": [0.5, 1, 2]}]}]}",
         {"bad.json:2:", "A: Probe.weights: item 2: value 2 is outside 0 to 1"}},
        {"int list element out of range", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"counts\": [-1]}]}]}",
         {"A: Probe.counts: item 0: value -1 is outside 0 to 10"}},
        // a prefab's own value that the instance overrides is still checked, in the prefab
        {"overridden prefab value of the wrong kind",
         "{\"objects\": [{\"name\": \"B\", \"prefab\": \"prefabs/badcount.json\", \"overrides\": {\"\": {\"Probe.count\": 1}, \"Inner\": {\"Probe.count\": 2}}}]}",
         {"prefabs/badcount.json:2:", "B: Probe.count: expected an integer, not a string"}},
        {"a tree too deep to read says why", "{\"objects\": [{\"name\": \"M\", \"components\": [{\"type\": \"BehaviourTreeRunner\", \"tree\": \"deep\"}]}]}",
         {"M: BehaviourTreeRunner.tree: unknown behaviourtree 'deep': ai/deep.json:1:", "levels deep"}},
    };
    for (const Case& c : cases) {
        TestWorld w(1, "", content.options());
        // A scene that loads well comes first, so the checks below can tell a refused load that
        // keeps the old scene from one that empties the world.
        w.load(R"({"objects": [{"name": "Before", "components": [{"type": "Probe", "quiet": true}]}]})");
        // Before's own callbacks may have logged by now. They are cleared so that a line found
        // after the refused load must come from that load.
        w.clearLog();
        try {
            w->loadSceneText(c.json, "bad.json");
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const LoadError& e) {
            const std::string m = e.what();
            for (const std::string& part : c.inMessage) EXPECT_NE(m.find(part), std::string::npos) << c.what << ": " << m;
        }
        // Nothing of the bad file stays; the scene before it goes on.
        ASSERT_EQ(w->roots().size(), 1u) << c.what;
        EXPECT_EQ(w->roots()[0]->name, "Before");
        EXPECT_TRUE(w.log().empty()) << c.what << ": no callbacks ran for the refused file:\n" << w.logText();
        // No value is checked after this frame; it just has to run with the old scene still in
        // place after the refusal.
        w.step(1);
    }
}

// A value of 50 MB is quoted cut short, with its length, in the loader's message and lint's.
TEST(SceneFile, ALongValueIsQuotedShort) {
    Content content;
    TestWorld w(1, "", content.options());
    // 50 * 1024 * 1024 is 52428800, the length the messages have to give.
    const std::string huge(50 * 1024 * 1024, 'x');
    // The long text stands in turn for a class name, a reference path and a prefab path, three
    // values that a message quotes back.
    for (const std::string& json :
         {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"" + huge + "\"}]}]}",
          "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"target\": \"" + huge + "\"}]}]}",
          "{\"objects\": [{\"name\": \"A\", \"prefab\": \"" + huge + "\"}]}"}) {
        // This stays empty if the load gets through. The search for the length below then fails,
        // so the try block needs no failure of its own.
        std::string m;
        try {
            w->loadSceneText(json, "long.json");
        } catch (const LoadError& e) {
            m = e.what();
        }
        // The failure output is cut as well, or a message quoted in full would put 50 MB into the
        // test's log.
        EXPECT_LT(m.size(), 1000u) << m.substr(0, 1000);
        EXPECT_NE(m.find("...' (52428800 characters)"), std::string::npos) << m.substr(0, 1000);
        const auto problems = lintText(w.world(), json, "long.json");
        // Stops here on an empty list, because the next line reads the first problem.
        ASSERT_FALSE(problems.empty());
        EXPECT_LT(problems[0].text().size(), 1000u);
    }
}

// Lint of a level: a tree's states against the animation set of the object that runs it, and a
// cutscene's events, each warning placed at the field that names them; the prefab's own values.
TEST(SceneFile, LintChecksTreeStatesAndPlacesCutsceneWarnings) {
    Content content;
    TestWorld w(1, "", content.options());
    // The expected places count the line breaks and spaces of this text: "tree" stands at 4:37,
    // "walkState" at 5:6 and "cutscene" at 7:32.
    const std::string text = R"({"objects": [
  {"name": "Walker", "components": [
    {"type": "Animator", "animationSet": "walker"},
    {"type": "BehaviourTreeRunner", "tree": "walker",
     "walkState": "Stroll"}]},
  {"name": "Stage", "components": [
    {"type": "CutscenePlayer", "cutscene": "wave"}]}
]})";
    std::vector<std::string> warnings;
    // The texts are collected whether or not they are warnings, so that an unexpected error also
    // shows up in the comparison of the whole list.
    for (const Problem& p : lintText(w.world(), text, "walk.json")) {
        EXPECT_TRUE(p.warning) << p.text();
        warnings.push_back(p.text());
    }
    // Sprint is written in the tree file, so its warning is placed at the level's field that names
    // the tree and adds the path to the node. Stroll is the level's own value and is placed at
    // walkState itself. The lists are compared whole, so order and number count too.
    const std::vector<std::string> want = {
        "walk.json:4:37: warning: Walker: BehaviourTreeRunner.tree: animation set 'walker' of Walker has no state 'Sprint', "
        "which Chase plays (tree 'walker', root/selector[0]/sequence[1].state)",
        "walk.json:5:6: warning: Walker: BehaviourTreeRunner.walkState: animation set 'walker' of Walker has no state 'Stroll', "
        "which Patrol plays (walkState)",
        "walk.json:7:32: warning: Stage: CutscenePlayer.cutscene: event 'Wave' of 'wave' sends Hit to Nobody, which is not in the scene",
    };
    EXPECT_EQ(warnings, want);
    // the same runner with the set's states is clean
    const std::string good = R"({"objects": [{"name": "Walker", "components": [
    {"type": "Animator", "animationSet": "walker"},
    {"type": "BehaviourTreeRunner", "tree": "walker", "runState": "Walk"}]}]})";
    std::vector<std::string> left;
    // Here walkState keeps its default and runState names a state the set has. Errors are
    // collected along with warnings, so the count of one covers both.
    for (const Problem& p : lintText(w.world(), good, "good.json")) left.push_back(p.text());
    EXPECT_EQ(left.size(), 1u) << ::testing::PrintToString(left);  // only the Chase node's own 'Sprint'
    // every instance overrides the prefab's count: lint still names the prefab's own values
    std::vector<std::string> prefab;
    // The overriding values, 1 and 2, are valid, so what lint finds comes from the prefab file.
    // The objects are still named after the instance, B and B/Inner, and not after the prefab's
    // own name, Bad.
    for (const Problem& p : lintText(w.world(), R"({"objects": [{"name": "B", "prefab": "prefabs/badcount.json",
        "overrides": {"": {"Probe.count": 1}, "Inner": {"Probe.count": 2}}}]})", "level.json"))
        prefab.push_back(p.text());
    ASSERT_EQ(prefab.size(), 2u) << ::testing::PrintToString(prefab);
    EXPECT_EQ(prefab[0], "prefabs/badcount.json:2:61: B: Probe.count: expected an integer, not a string");
    EXPECT_NE(prefab[1].find("B/Inner: Probe.count: value 50 is outside 0 to 10"), std::string::npos) << prefab[1];
}

TEST(SceneFile, LintListsEveryProblemOfAFile) {
    Content content;
    TestWorld w(1, "", content.options());
    const std::string text = R"({"objects": [
  {"name": "A", "components": [{"type": "Nope"}]},
  {"name": "B", "components": [{"type": "Probe", "quiet": 3}]},
  {"name": "C", "components": [{"type": "Probe", "target": "Nowhere"}]},
  {"name": "D", "prefab": "prefabs/none.json"},
  {"name": "E", "components": [{"type": "Probe", "loud": 1}]}
]})";
    const auto problems = lintText(w.world(), text, "many.json");
    // Warnings are left out, since an extra one would shift the errors against the expected lines,
    // which are paired by index.
    std::vector<std::string> errors;
    for (const Problem& p : problems)
        if (!p.warning) errors.push_back(p.text());
    // Stopping on a wrong count also keeps the loop below within the five entries of `expected`.
    ASSERT_EQ(errors.size(), 5u) << ::testing::PrintToString(errors);
    const char* expected[] = {"many.json:2:", "many.json:3:", "many.json:4:", "many.json:5:", "many.json:6:"};
    // With a start position of 0, rfind can match only at the beginning, so this tests that the
    // text starts with the expected place.
    for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i].rfind(expected[i], 0), 0u) << errors[i];
    EXPECT_TRUE(w->roots().empty()) << "lint builds nothing that stays";
    // Unset required references are warnings of lint only.
}

// lint stops where the loader stops: a prefab placing itself is one error at once, a chain
// of prefabs deeper than the limit is refused by both.
TEST(SceneFile, LintStopsPrefabsWhereTheLoaderDoes) {
    Content content;
    TestWorld w(1, "", content.options());
    // Errors alone are compared with the loader, because a warning does not make it refuse a file.
    auto errors = [&](const std::string& text) {
        std::vector<std::string> out;
        for (const Problem& p : lintText(w.world(), text, "nest.json"))
            if (!p.warning) out.push_back(p.text());
        return out;
    };
    // S places self.json once, and its children A to D ask for the same prefab while it is still
    // being placed, so they are refused there. Going one level further before stopping would give
    // 16 errors instead of 4.
    auto self = errors(R"({"objects": [{"name": "S", "prefab": "prefabs/self.json"}]})");
    ASSERT_EQ(self.size(), 4u) << ::testing::PrintToString(self);  // one for each of its four copies
    EXPECT_NE(self[0].find("places itself"), std::string::npos) << self[0];
    // The level places the chain numbered depth - 1, which nests `depth` prefabs: at the limit
    // that is accepted, and one more is refused.
    for (int depth : {SceneLoader::kMaxPrefabDepth, SceneLoader::kMaxPrefabDepth + 1}) {
        const std::string text = R"({"objects": [{"name": "S", "prefab": "prefabs/chain)" + std::to_string(depth - 1) + R"(.json"}]})";
        const bool refused = depth > SceneLoader::kMaxPrefabDepth;
        EXPECT_EQ(!errors(text).empty(), refused) << depth;
        // Both outcomes occur in this loop, so the throw is noted and compared with `refused`
        // afterwards.
        bool thrown = false;
        try {
            w->loadSceneText(text, "nest.json");
        } catch (const LoadError& e) {
            thrown = true;
            // The expected text spells out 16, so a change of kMaxPrefabDepth has to be carried
            // over to this line.
            EXPECT_NE(std::string(e.what()).find("prefabs nest more than 16 deep"), std::string::npos) << e.what();
        }
        EXPECT_EQ(thrown, refused) << depth;
    }
}

// lint picks the checker from the file's place, so a scene is checked as a scene whatever
// keys it has.
TEST(SceneFile, LintChecksAFileByItsPlace) {
    Content content;
    TestWorld w(1, "", content.options());
    // The kind is read from the path, by folder and file name, and a file may lie deeper in its
    // folder, as prefabs/house/body.json does. A path that matches no known place gives Auto.
    EXPECT_EQ(fileKindOf("content/scenes/house.json"), FileKind::Scene);
    EXPECT_EQ(fileKindOf("/x/content/prefabs/house/body.json"), FileKind::Prefab);
    EXPECT_EQ(fileKindOf("content/build.json"), FileKind::BuildList);
    EXPECT_EQ(fileKindOf("content/ai/mechanic.json"), FileKind::Tree);
    EXPECT_EQ(fileKindOf("content/animsets/clips.json"), FileKind::Clips);
    EXPECT_EQ(fileKindOf("elsewhere.json"), FileKind::Auto);
    // Several of these keys belong to other kinds of file, such as scenes in a build list and root
    // in a tree. The path odd.json says nothing of its kind, yet it must be checked as a scene
    // too. Both names give one error at 2:2, because the key follows a line break and one space.
    for (const char* key : {"scenes", "root", "clips", "levels", "states", "length", "adGameId"}) {
        const std::string text = std::string("{\"objects\": [],\n \"") + key + "\": []}";
        for (const char* file : {"scenes/odd.json", "odd.json"}) {
            auto p = lintText(w.world(), text, file);
            ASSERT_EQ(p.size(), 1u) << key << " " << file;
            EXPECT_EQ(p[0].text(), std::string(file) + ":2:2: " + key + ": unknown key (a scene has name, settings and objects)");
        }
    }
    auto build = lintText(w.world(), "{\"scenes\": [\"scenes/menu.json\",\n \"scenes/gone.json\", 3]}", "build.json");
    ASSERT_EQ(build.size(), 2u);
    EXPECT_EQ(build[0].text(), "build.json:2:2: scenes: missing scene file 'scenes/gone.json'");
    EXPECT_EQ(build[1].line, 2);
}

// A scene check registered on one world runs for that world's lint only.
TEST(SceneFile, AWorldsOwnLintCheckReachesNoOtherWorld) {
    TestWorld mine, other;
    // The check is given to one world and adds an error, its last value being false for "not a
    // warning". The three empty strings leave no trace in text(), which then holds just the place
    // and the message.
    registerSceneLintCheck(mine.world(), [](World&, std::string_view, const std::string& file, std::vector<Problem>& out) {
        out.push_back(Problem{file, 1, 1, "", "", "", "checked by this world's own check", false});
    });
    // A scene without objects gives lint nothing to report by itself, so a problem found here is
    // the registered check's work.
    const char* scene = R"({"objects": []})";
    auto p = lintText(mine.world(), scene, "scenes/a.json");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].text(), "scenes/a.json:1:1: checked by this world's own check");
    EXPECT_TRUE(lintText(other.world(), scene, "scenes/a.json").empty());
}

// Two classes under one name are an error of lint and of the runner, whichever registers last.
TEST(Bindings, AClassNameRegisteredTwiceIsAnError) {
    // The registry has to start without problems, so that the single one counted below is the one
    // made here.
    EXPECT_TRUE(registryProblems().empty());
    // These are static because the registry keeps the addresses it is given, as the last line
    // shows by comparing pointers, and it outlives this function.
    static ClassBinding first, second;
    first.name = second.name = "TwiceRegisteredStandIn";
    Registry::instance().add(first);
    Registry::instance().add(second);
    // Adding the same binding again must not be reported again: the list below still has one
    // entry.
    Registry::instance().add(second);
    auto p = registryProblems();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].text().find("two classes are registered as 'TwiceRegisteredStandIn'"), std::string::npos) << p[0].text();
    EXPECT_EQ(Registry::instance().find("TwiceRegisteredStandIn"), &first) << "the first stays";
}

TEST(SceneFile, ALevelThatSetsRuntimeStateIsWarned) {
    Content content;
    TestWorld w(1, "", content.options());
    // The binding marks hits as runtime(), which makes lint warn. It is set once in a component
    // and once through an instance's override, as both ways have to be noticed.
    const auto problems = lintText(w.world(), R"({"objects": [
  {"name": "A", "components": [{"type": "Probe", "quiet": true,
     "hits": 3}]},
  {"name": "G", "prefab": "prefabs/guard.json", "overrides": {".": {"Probe.hits": 2}}}
]})", "state.json");
    std::vector<std::string> texts;
    for (const Problem& p : problems) {
        EXPECT_TRUE(p.warning) << p.text();
        texts.push_back(p.text());
    }
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    // The place is that of the "hits" key, which follows five spaces on the third line.
    EXPECT_EQ(texts[0], "state.json:3:6: warning: A: Probe.hits: runtime state: the game sets it, a level should not");
    EXPECT_NE(texts[1].find("state.json:4:"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("G: Probe.hits: runtime state"), std::string::npos) << texts[1];
}

// A field the game keeps only so that old levels load (bound .unused()) is warned when set,
// placed or overridden, and still loads.
TEST(SceneFile, ALevelThatSetsAnUnusedFieldIsWarned) {
    TestWorld w;
    const std::string scene = R"({"objects": [
  {"name": "Wolf", "components": [{"type": "WildAnimalsAIWolf",
     "xpOnDeath": 5}]}
]})";
    const auto problems = lintText(w.world(), scene, "old.json");
    std::vector<std::string> texts;
    // Only what lint says of xpOnDeath is kept, so other remarks about a wolf alone in a scene do
    // not disturb the comparison.
    for (const Problem& p : problems)
        if (p.field == "xpOnDeath") texts.push_back(p.text());
    EXPECT_EQ(texts, std::vector<std::string>{"old.json:3:6: warning: Wolf: WildAnimalsAIWolf.xpOnDeath: unused: nothing in the "
                                              "game reads it, a level need not set it"});
    EXPECT_NO_THROW(w->loadSceneText(scene, "old.json"));
}

TEST(Scenes, SwitchAtOnceWaitsForTheEndOfTheFrame) {
    Content content;
    TestWorld w(1, "", content.options());
    w.loadBuild(0);
    EXPECT_EQ(w->sceneName(), "Menu");
    // A Ref can be asked whether its object still exists after that object is destroyed, which a
    // plain reference could not tell.
    Ref<SceneObject> old(&w.obj("MenuThing"));
    // This only asks for the switch: the old object is still there on the next line and goes
    // during the step after it.
    w->loadScene("level");
    EXPECT_TRUE(old.exists());
    w.step(1);
    EXPECT_FALSE(old.exists());
    EXPECT_EQ(w->sceneBuildIndex(), 1);
    // The name comes from the bare path in the build list; Level1, written in the file itself, is
    // not used.
    EXPECT_EQ(w->sceneName(), "level") << "the build list's name for it";
    EXPECT_TRUE(w.logged("LevelThing.Start")) << "the new scene's Start runs in the frame of the switch";

    // Indices and names the build list lacks change nothing.
    w.clearLog();
    // -1 lies before the list, 2 is its null entry, 3 is one past its three entries and 99 is far
    // beyond. These give the 4 log lines counted below, while the unknown name has a message of
    // its own.
    for (int bad : {-1, 2, 3, 99}) w->loadScene(bad);
    w->loadScene("Nowhere");
    w.step(1);
    EXPECT_EQ(w->sceneBuildIndex(), 1);
    EXPECT_EQ(w.countLogged("is not in the build list"), 4) << w.logText();
    EXPECT_TRUE(w.logged("error: no scene named 'Nowhere' in the build list"));
}

TEST(Scenes, BackgroundLoadRisesToNinetyThenSwitches) {
    Content content;
    WorldOptions o = content.options();
    // At 0.3 a frame the load takes three frames to reach 0.9, few enough to check one by one.
    o.asyncProgressPerFrame = 0.3f;
    TestWorld w(1, "", o);
    w.loadBuild(0);
    auto load = w->loadSceneAsync(1);
    std::vector<float> progress;
    std::vector<std::string> scene;
    // Progress and scene name are read after the same frame, so equal indices in the two lists
    // describe one moment.
    for (int i = 0; i < 5; ++i) {
        w.step(1);
        progress.push_back(load->progress);
        scene.push_back(w->sceneName());
    }
    // 0.9 appears twice because the switch comes a frame after it is reached. The value 1.0 and
    // the new scene's name then arrive in the same frame.
    EXPECT_EQ(progress, (std::vector<float>{0.3f, 0.6f, 0.9f, 0.9f, 1.0f}));
    EXPECT_EQ(scene, (std::vector<std::string>{"Menu", "Menu", "Menu", "Menu", "level"}));
    EXPECT_TRUE(load->done);
    EXPECT_FALSE(load->failed);

    // Held at 0.9 until activation is allowed.
    auto back = w->loadSceneAsync(0);
    // Cleared before a frame has run, so the load cannot have switched already.
    back->allowActivation = false;
    // Twenty frames are far more than the five the first load took, so the load is being held and
    // is not merely slow.
    w.step(20);
    EXPECT_EQ(back->progress, 0.9f);
    EXPECT_FALSE(back->done);
    EXPECT_EQ(w->sceneName(), "level");
    back->allowActivation = true;
    w.step(2);
    EXPECT_TRUE(back->done);
    EXPECT_EQ(w->sceneName(), "Menu");

    // Index 2 is the null entry. The failure is known at once, without a frame in between, and a
    // load object is still returned to carry it.
    auto none = w->loadSceneAsync(2);
    EXPECT_TRUE(none->failed);
}

TEST(Scenes, ABadSceneInTheBuildListLeavesTheCurrentOne) {
    Content content;
    // Replaces the fixture's good level before the world reads it. The text is valid JSON with a
    // number where the object's name should be, so it is the scene's rules that refuse it and not
    // the JSON reader.
    write(content.dir.path + "/scenes/level.json", "{\"objects\": [{\"name\": 5}]}");
    TestWorld w(1, "", content.options());
    w.loadBuild(0);
    auto load = w->loadSceneAsync(1);
    // Six frames give the load time to run its course.
    w.step(6);
    // A load that failed does not report done, so code that waits for one has to look at `failed`
    // as well.
    EXPECT_TRUE(load->failed);
    EXPECT_FALSE(load->done);
    EXPECT_EQ(w->sceneName(), "Menu");
    // The problem reaches the world's log instead of being thrown out of step, and its path is
    // relative to the content folder.
    EXPECT_TRUE(w.logged("error: scenes/level.json:1:")) << w.logText();
}

}  // namespace
}  // namespace nl::test

// A component's "type" key names its class, so a field bound under that name could never be
// set from a level file.
TEST(Bindings, NoClassBindsAFieldUnderTheReservedKeyType) {
    // Goes over the classes registered in this test program, the probes included, so a class added
    // later is covered without a change here.
    for (const nl::ClassBinding* b : nl::Registry::instance().all())
        for (const nl::FieldInfo* f : b->fields()) EXPECT_NE(f->name, "type") << "in class " << b->name;
}
