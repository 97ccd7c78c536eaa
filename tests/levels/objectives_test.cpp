// The levels' objective prompts as the screen shows them: in story order on the way out, never
// asking for what the player holds, never a step back, and a count that matches the one shown.
#include "interaction/interaction_manager.h"
#include "levels/level_scenario.h"
#include "platform/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nl;
using namespace nl::test;

namespace {

std::string trailText(const std::vector<std::string>& shown) {
    std::string s;
    for (const auto& t : shown) s += "  [" + t + "]\n";
    return s;
}

std::string shownPrompt(TestWorld& w) {
    std::string now;
    for (Transform* c : w.obj("Canvas/Objectives").transform().children())
        if (c->object().activeInHierarchy()) now += c->object().name;
    return now;
}

}  // namespace

// Each level's escape on seed 1: the prompts named come in this order (others may come
// between), and no prompt shows an unfilled count.
TEST(LevelObjectives, TheEscapesShowTheStoryInOrder) {
    struct Case {
        int level;
        const char* script;
        std::vector<const char*> inOrder;
    };
    const std::vector<Case> cases = {
        {1, "house-escape.txt",
         {"Find a light", "Try the front door.", "Locked. The key is in the bedroom trunk upstairs", "Back down to the front door."}},
        {4, "farmhouse-escape.txt",
         {"The cellar is the way out.", "The telephone is ringing", "Go upstairs.", "It is down.", "It dropped a key.",
          "Open the upper bedroom.", "Burn the web", "The web is gone."}},
        {5, "garage-escape.txt",
         {"Get to the garage", "Take the key from the stump", "Something moves", "You have the jack and the tyre",
          "A key fell from under the car", "The car doors swing open.", "You back the car out"}},
        {6, "plant-escape.txt",
         {"The car died", "Still to fit on the car: the jack, the tyre and water.", "Still to fit on the car: the jack and water.",
          "Still to fit on the car: water.", "All three are in.", "It runs.", "Soldiers at the gate.", "Inside. The laser door",
          "One set, three to go.", "Two set, two to go.", "The detonator is live.", "All four set.", "The laser door is down."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TestWorld w(1);
        const std::vector<std::string> shown = playObjectives(w, c.level, c.script);
        size_t at = 0;
        for (const char* want : c.inOrder) {
            auto it = std::find_if(shown.begin() + static_cast<long>(at), shown.end(),
                                   [&](const std::string& t) { return t.rfind(want, 0) == 0; });
            ASSERT_NE(it, shown.end()) << "\"" << want << "\" not shown after the prompts before it:\n" << trailText(shown);
            at = static_cast<size_t>(it - shown.begin());
        }
        for (const auto& t : shown) EXPECT_EQ(t.find('{'), std::string::npos) << t;
        // once the zombie is down, the corridor's prompt does not come back
        if (c.level == 4) {
            auto down = std::find_if(shown.begin(), shown.end(), [](const std::string& t) { return t.rfind("It is down.", 0) == 0; });
            EXPECT_EQ(std::find_if(down, shown.end(), [](const std::string& t) { return t.rfind("The dead man in grey carries a key", 0) == 0; }),
                      shown.end());
        }
    }
}

// A prompt switched on while the player carries what it asks for gives way to the next one; an
// earlier step switched on again gives way to the latest.
TEST(LevelObjectives, NeverAskForWhatIsHeldNorStepBack) {
    struct Case {
        int level;
        const char* name;  // the item put in the bag first ("" for none)
        ItemKind kind;
        std::vector<int> shows;  // ShowObjective calls, in order
        const char* expect;      // the prompt on screen after them
    };
    const std::vector<Case> cases = {
        {1, "Maindoor key", ItemKind::MainDoorKey, {3}, "O5"},
        {1, "Flashlight", ItemKind::Flashlight, {0}, "O2"},
        {4, "Lighter", ItemKind::lighter, {7}, "O19"},
        {4, "Upper bedroom key", ItemKind::UpperRoomKey, {10}, "O13"},
        {4, "", ItemKind::NONE, {14, 15}, "O14"},  // the zombie down, then the corridor's mouth
        {4, "", ItemKind::NONE, {19, 12}, "O19"},  // "Go upstairs" on the way down
        {5, "Garage key", ItemKind::GarageKey, {1}, "O3"},
        {6, "", ItemKind::NONE, {7, 3}, "O7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", then " + c.expect);
        TestWorld w(1);
        w.loadBuild(c.level);
        w.run(5.5);
        if (*c.name) w.get<Inventory>("Player").addItem(ItemData{c.name, "", c.kind, "", 0, {}, 0, {}});
        for (int n : c.shows) {
            w.obj("Player").getComponentInChildren<InteractionManager>(true)->ShowObjective(n);
            w.step(3);
        }
        EXPECT_EQ(shownPrompt(w), c.expect);
    }
}
