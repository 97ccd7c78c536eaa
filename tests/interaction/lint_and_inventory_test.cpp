// What lint tells a level author about the manager's story references and objective prompts,
// and the inventory's use path from its on-screen buttons.
#include "hands_fixture.h"

#include "engine/lint.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// Feeds small level scenes, written as JSON text, to lintText and compares the resulting messages
// word for word, then presses on-screen buttons to follow an item through the inventory. The first
// two lint tests go through this helper, which puts a manager and four dummy targets in a scene
// with a lit-less but active "ExaminationLight", so that only story references and prompts are in
// question. The third builds its own scenes, because that light is what it varies. Both string
// arguments are spliced into the JSON as they are, so a non-empty one must begin with a comma.
std::vector<std::string> warnings(TestWorld& w, const std::string& managerFields, const std::string& objects) {
    const std::string scene = R"({"objects": [
  {"name": "LevelController"},
  {"name": "Eye", "components": [{"type": "AudioSource"}, {"type": "InteractionManager", "myAudio": "Eye")" +
                              managerFields + R"(}]},
  {"name": "P0"}, {"name": "P1"}, {"name": "P2"}, {"name": "P3"},
  {"name": "ExaminationLight", "components": [{"type": "Light", "enabled": false}]})" + objects + "]}";
    std::vector<std::string> out;
    for (const Problem& p : lintText(w.world(), scene, "level.json")) {
        // The check is non-fatal: an error, as opposed to a warning, fails the test but the
        // remaining problems are still collected.
        EXPECT_TRUE(p.warning) << p.text();
        // Messages about gamecontroller are dropped here, so a caller may expect an empty list
        // even though these scenes leave that field unset.
        if (p.component == "InteractionManager" && p.field != "gamecontroller") out.push_back(p.field + ": " + p.message);
    }
    return out;
}

TEST(InteractionLint, NamesTheStoryReferencesTheLevelsObjectsCallFor) {
    TestWorld w;
    // Nothing in the level calls for a story reference.
    EXPECT_TRUE(warnings(w, "", "").empty());
    // The manager's own fields stay empty; only the object names and the jammed state of the door
    // bring up the demands below.
    const auto found = warnings(w, "", R"(, {"name": "web"}, {"name": "Jack"}, {"name": "Tyre"},
        {"name": "Escapedoor", "components": [{"type": "Door", "lockState": "Jammed"}]})");
    const std::vector<std::string> expected = {
        "Mat: not set, but the spider web \"web\" needs it",
        "Web: not set, but the spider web \"web\" needs it",
        "WebBurning: not set, but the spider web \"web\" needs it",
        "TyreSpark: not set, but the item \"Tyre\" needs it",
        "JackSpark: not set, but the item \"Jack\" needs it",
        "prisoner: not set, but the jammed door \"Escapedoor\" needs it",
        "StayHere: not set, but the jammed door \"Escapedoor\" needs it",
        "POLICE: not set, but the jammed door \"Escapedoor\" needs it",
        "objective: 0 prompts, but prompt 22 is shown for the spider web \"web\"",
    };
    // This looks for membership only, so the order of the warnings is free and an additional one
    // does not fail the test.
    for (const auto& e : expected)
        EXPECT_NE(std::find(found.begin(), found.end(), e), found.end()) << e << "\nfound:\n" << ::testing::PrintToString(found);
}

TEST(InteractionLint, AnObjectiveListLongEnoughForTheLevelIsQuiet) {
    TestWorld w;
    // With both sparks set, the two items have no missing reference left to report, and the exact
    // comparison below can hold the objective message alone.
    const std::string sparks = R"(, "JackSpark": "P0", "TyreSpark": "P1")";
    std::string list = R"(, "objective": [)";
    // Sixteen entries cycle through P0 to P3 and fill indices 0 to 15. The array is left open
    // here, so the two checks can close it at different lengths.
    for (int i = 0; i < 16; ++i) list += std::string(i ? ", " : "") + "\"P" + std::to_string(i % 4) + "\"";
    const std::string objects = R"(, {"name": "Jack"}, {"name": "Tyre"})";
    EXPECT_EQ(warnings(w, sparks + list + "]", objects),
              std::vector<std::string>{"objective: 16 prompts, but prompt 16 is shown for the items \"Jack\" and \"Tyre\""});
    // One more entry makes index 16 exist, which is the prompt the two items show: prompt numbers
    // count from zero, so a list needs one entry more than its highest number.
    EXPECT_TRUE(warnings(w, sparks + list + R"(, "P0"])", objects).empty());
}

// The creation steps take the light of the first active "ExaminationLight"; without one the
// first examine or take faults, so lint warns, naming the manager.
TEST(InteractionLint, ALevelWithoutAnExaminationLightIsWarned) {
    // The 3:5 is the line and column of the manager's opening brace in the scene text below.
    // Re-indenting or re-wrapping that raw string changes these expected texts.
    const std::string none = "level.json:3:5: warning: Player/View/Camera: InteractionManager: the level has no active "
                             "object named \"ExaminationLight\" (with a Light): examining or taking an item faults";
    const std::string bare = "level.json:3:5: warning: Player/View/Camera: InteractionManager: Lamps/ExaminationLight, the "
                             "first active \"ExaminationLight\", carries no Light: examining or taking an item faults";
    // The component is disabled on purpose: the first case shows that this alone brings no
    // warning, so what counts is an active object that carries a Light.
    const std::string light = R"({"type": "Light", "enabled": false})";
    struct Case {
        const char* what;
        std::string objects;
        std::string expected;  // "" : no warning
    };
    // In the last case a good light follows later in the scene, yet the warning stays, because the
    // first active object of that name decides.
    const Case cases[] = {
        {"a switched-off light on an active object", R"(, {"name": "Lamps", "children": [{"name": "ExaminationLight", "components": [)" + light + "]}]}", ""},
        {"no such object", "", none},
        {"the object switched off", R"(, {"name": "Lamps", "children": [{"name": "ExaminationLight", "active": false, "components": [)" + light + "]}]}", none},
        {"its parent switched off", R"(, {"name": "Lamps", "active": false, "children": [{"name": "ExaminationLight", "components": [)" + light + "]}]}", none},
        {"the first active one without a light", R"(, {"name": "Lamps", "children": [{"name": "ExaminationLight"}]},
             {"name": "ExaminationLight", "components": [)" + light + "]}", bare},
    };
    for (const Case& c : cases) {
        const std::string scene = R"({"objects": [
  {"name": "Player", "children": [{"name": "View", "children": [{"name": "Camera", "components": [{"type": "AudioSource"},
    {"type": "InteractionManager", "myAudio": "Player/View/Camera"}]}]}]})" + c.objects + "]}";
        TestWorld w;
        std::vector<std::string> found;
        // Filtering on the message text keeps other complaints about this sparse scene out of the
        // comparison, while text() adds the position and object path.
        for (const Problem& p : lintText(w.world(), scene, "level.json"))
            if (p.message.find("ExaminationLight") != std::string::npos) found.push_back(p.text());
        // An empty expectation becomes an empty list, not a list holding one empty string.
        // Comparing whole lists also catches a warning given twice.
        EXPECT_EQ(found, c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected}) << c.what;
    }
}

// ---------------------------------------------------------------- the inventory's use path

TEST(InventoryUse, TheSlotAndUseButtonsReachTheZoneRuleAndRefuseOutsideEveryZone) {
    Hands h("", R"(, {"name": "Slot", "components": [{"type": "Button"}]}, {"name": "Use", "components": [{"type": "Button"}]})");
    // As a level's slot and Use buttons call the player's inventory.
    Ref<SceneObject> player = &h.w.obj("Player");
    // The calls are bound by component and method name. The slot number travels with the slot
    // button, while the use button passes none and relies on the selection made before it.
    h.w.get<Button>("Slot").onClick.calls.push_back(EventCall{player, "Inventory", "SelectSlot", Arg{0}});
    h.w.get<Button>("Use").onClick.calls.push_back(EventCall{player, "Inventory", "UseSelected", Arg{}});
    h.inventory().addItem(ItemData{"Front door key", "", ItemKind::MainDoorKey, "", 0, {}, 0, {}});
    h.w.get<Button>("Slot").click();
    h.w.get<Button>("Use").click();
    // No use rule has been set by this test yet, so the press ends in the refusal.
    EXPECT_EQ(h.shown(), "YOU CAN'T USE IT HERE");
    // findKind gives a slot index, so 0 means found in the first slot and -1 means absent.
    EXPECT_EQ(h.inventory().findKind(ItemKind::MainDoorKey), 0);  // the key stays
    // Starts at a value that is no slot, so a rule that is never called cannot pass for one called
    // with slot 0.
    int usedSlot = -1;
    // The rule itself empties the slot before it answers Used, which is why the key is gone
    // afterwards.
    Inventory::setItemUseRule(h.w.world(), [&](Inventory& inv, int slot) {
        usedSlot = slot;
        inv.emptySlot(slot);
        return ItemUse::Used;
    });
    // Drops the earlier refusal, so the list compared below holds only what the second press
    // shows.
    h.probe->texts.clear();
    // The slot button is not pressed again: the selection has outlived the refused use.
    h.w.get<Button>("Use").click();
    EXPECT_EQ(usedSlot, 0);
    EXPECT_EQ(h.inventory().findKind(ItemKind::MainDoorKey), -1);
    // a rule that says nothing: the press still tells what was used
    EXPECT_EQ(h.probe->texts, std::vector<std::string>{"USED THE FRONT DOOR KEY"});
    // nothing chosen: how to choose
    h.w.get<Button>("Use").click();
    // The slot chosen earlier was emptied by the previous press, so that choice no longer counts.
    EXPECT_EQ(h.shown(), "CHOOSE AN ITEM'S SLOT FIRST, THEN USE");
}

}  // namespace
}  // namespace nl::test
