// Objective prompts that stay true: never a step back, never asking for what is held, never a
// count that disagrees with the one on the screen.
#include "platform/inventory.h"
#include "player/objective_prompt.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

const char* kPrompts = R"({"objects": [
  {"name": "Player", "tag": "Player", "components": [{"type": "Inventory", "slotCount": 4}]},
  {"name": "Count", "components": [{"type": "Text", "text": "4"}]},
  {"name": "P", "children": [
    {"name": "Find", "components": [{"type": "Text", "text": "Find the water"}, {"type": "ObjectivePrompt", "step": 1,
       "unlessHeld": ["Water bottle"], "instead": "P/Car"}]},
    {"name": "Car", "active": false, "components": [{"type": "Text", "text": "Go to the car"}, {"type": "ObjectivePrompt", "step": 2}]},
    {"name": "Upstairs", "active": false, "components": [{"type": "Text", "text": "Go upstairs"}, {"type": "ObjectivePrompt", "step": 0}]},
    {"name": "Charges", "active": false, "components": [{"type": "Text", "text": "{Done} set. {Left} to go ({left} left)."},
       {"type": "ObjectivePrompt", "step": 3, "countFrom": "Count", "countTotal": 4}]}]}]})";

TEST(ObjectivePrompt, ThePromptsStayTrueToTheStoryTheBagAndTheCount) {
    TestWorld w;
    w.load(kPrompts);
    w.step();
    EXPECT_TRUE(w.obj("P/Find").activeSelf());
    EXPECT_EQ(ObjectivePrompt::reachedStep(w.world()), 1);
    // the water taken: the prompt that asks for it gives way to the next
    w.get<Inventory>("Player").addItem(ItemData{"Water bottle", "", ItemKind::WaterBottle, "", 0, {}, 0, {}});
    w.step(2);
    EXPECT_FALSE(w.obj("P/Find").activeSelf());
    EXPECT_TRUE(w.obj("P/Car").activeSelf());
    EXPECT_EQ(ObjectivePrompt::reachedStep(w.world()), 2);
    // an event switches an earlier step on again (and the later one off): the later comes back
    w.obj("P/Car").setActive(false);
    w.obj("P/Upstairs").setActive(true);
    w.step(2);
    EXPECT_FALSE(w.obj("P/Upstairs").activeSelf());
    EXPECT_TRUE(w.obj("P/Car").activeSelf());
    // the count on the screen drives the words
    w.obj("P/Car").setActive(false);
    w.obj("P/Charges").setActive(true);
    w.step();
    EXPECT_EQ(w.get<Text>("P/Charges").text, "None set. Four to go (4 left).");
    w.get<Text>("Count").setText("3");
    w.step();
    EXPECT_EQ(w.get<Text>("P/Charges").text, "One set. Three to go (3 left).");
    w.get<Text>("Count").setText("2");
    w.step();
    EXPECT_EQ(w.get<Text>("P/Charges").text, "Two set. Two to go (2 left).");
}

// The story's place is the scene's: the next level (or the same one again) starts at its first
// step, not behind the last level's.
TEST(ObjectivePrompt, ANewSceneStartsTheStoryOver) {
    TestWorld w;
    w.load(kPrompts);
    w.obj("P/Find").setActive(false);
    w.obj("P/Charges").setActive(true);
    w.step();
    ASSERT_EQ(ObjectivePrompt::reachedStep(w.world()), 3);
    w.load(kPrompts);
    EXPECT_EQ(ObjectivePrompt::reachedStep(w.world()), -1);
    w.step(2);
    EXPECT_TRUE(w.obj("P/Find").activeSelf());
    EXPECT_EQ(ObjectivePrompt::reachedStep(w.world()), 1);
}

// A job of several parts done in any order: the prompt names what is left, never what is done,
// and gives way to the next once the last part is in.
TEST(ObjectivePrompt, APromptOfPartsNamesWhatIsLeftAndEndsWithTheLast) {
    const char* scene = R"({"objects": [
      {"name": "Jack", "active": false}, {"name": "Tyre", "active": false}, {"name": "Water", "active": false},
      {"name": "Fit", "components": [{"type": "Text", "text": "Still to fit: {remaining}."},
         {"type": "ObjectivePrompt", "step": 0, "parts": ["Jack", "Tyre", "Water"],
          "partNames": ["the jack", "the tyre", "water"], "instead": "Start"}]},
      {"name": "Start", "active": false, "components": [{"type": "Text", "text": "Start it."}, {"type": "ObjectivePrompt", "step": 0}]}]})";
    EXPECT_EQ(ObjectivePrompt::listed({}), "");
    EXPECT_EQ(ObjectivePrompt::listed({"a"}), "a");
    EXPECT_EQ(ObjectivePrompt::listed({"a", "b", "c"}), "a, b and c");
    TestWorld w;
    w.load(scene);
    w.step();
    EXPECT_EQ(w.get<Text>("Fit").text, "Still to fit: the jack, the tyre and water.");
    w.obj("Tyre").setActive(true);
    w.step();
    EXPECT_EQ(w.get<Text>("Fit").text, "Still to fit: the jack and water.");
    w.obj("Water").setActive(true);
    w.step();
    EXPECT_EQ(w.get<Text>("Fit").text, "Still to fit: the jack.");
    EXPECT_FALSE(w.obj("Start").activeSelf());
    w.obj("Jack").setActive(true);
    w.step(2);
    EXPECT_FALSE(w.obj("Fit").activeSelf());
    EXPECT_TRUE(w.obj("Start").activeSelf());
}

}  // namespace
}  // namespace nl::test
