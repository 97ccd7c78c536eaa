// The interaction manager's story steps that nothing else covers: the car's final scene, the
// lamp switch, the telephone's cutscene, and the battery's and first-aid kits' prompts.
#include "interaction/hands_fixture.h"
#include "platform/cutscene.h"
#include "platform/props.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// The car's final scene plays, and the prompts clear, only once the jack, the tyre and the
// water have all been used; with one of them missing the player is told to use them.
TEST(StorySteps, TheCarsFinalSceneNeedsAllThreeUses) {
    struct Case {
        bool jack, tyre, water;
    } cases[] = {{true, true, true}, {false, true, true}, {true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.jack) + std::to_string(c.tyre) + std::to_string(c.water));
        Hands h(R"(, "FinalScene": "Final")",
                aimed("Example_Assembly", "Untagged", R"({"type": "AudioSource"})") +
                    R"(, {"name": "Final", "components": [{"type": "CutscenePlayer", "cutscene": "FinalScene"}]})");
        h.im().HasJack = h.im().HasWaterBottle = true;
        h.im().UseJack = c.jack;
        h.im().UseTyre = c.tyre;
        h.im().UseWaterBottle = c.water;
        h.im().ShowObjective(5);
        h.press("Interact");
        const bool all = c.jack && c.tyre && c.water;
        EXPECT_EQ(h.shown(), "You have to use <color=green> Car Jack</color>,<color=green> Tyre </color> and <color=green> WATER </color>");
        EXPECT_EQ(h.w.get<CutscenePlayer>("Final").isPlaying(), all);
        EXPECT_EQ(h.prompt(5), !all);
    }
}

// "Interact" on a lamp switches it off when it is on and on when it is off.
TEST(StorySteps, TheLampSwitchesOffWhenOnAndOnWhenOff) {
    Hands h("", aimed("Lamp", "Lamp", R"({"type": "Lamp", "isOn": true, "lightObject": "Bulb"})") +
                    R"(, {"name": "Bulb"})");
    auto& lamp = h.w.get<Lamp>("Lamp");
    h.press("Interact");
    EXPECT_FALSE(lamp.isOn);
    EXPECT_FALSE(h.on("Bulb"));
    h.w.step();
    h.press("Interact");
    EXPECT_TRUE(lamp.isOn);
    EXPECT_TRUE(h.on("Bulb"));
}

// The telephone: each use silences the ringing and clears the prompts; the ZombieComing
// cutscene plays on the first use only.
TEST(StorySteps, ZombieComingPlaysOnTheFirstUseOfThePhoneOnly) {
    Hands h(R"(, "ZombieComing": "Zombie", "Telephonering": "Ring")",
            aimed("Phone", "PlayAudio", R"({"type": "AudioSource"}, {"type": "SoundScript", "sounds": ["telephone"]})") +
                R"(, {"name": "Zombie", "components": [{"type": "CutscenePlayer", "cutscene": "ZombieComing"}]},
                   {"name": "Ring"})");
    for (int use = 0; use < 3; ++use) {
        SCOPED_TRACE(use);
        h.w.obj("Ring").setActive(true);
        h.im().ShowObjective(2);
        h.press("Interact");
        EXPECT_FALSE(h.on("Ring"));
        EXPECT_FALSE(h.prompt(2));
        EXPECT_FALSE(h.im().ZombieCutcseneBool);
        h.w.run(0.5);
    }
    EXPECT_EQ(h.w.countLogged("cutscene: play ZombieComing"), 1) << h.w.logText();
}

// Taking the battery hides prompt 11 only (it is not added to the inventory); the first-aid
// kit named "FirstAIDKit" brings prompt 6, the other kits only their message.
TEST(StorySteps, TheBatteryAndFirstAidKitPrompts) {
    {
        Hands h("", aimed("Battery", "FlashlightBattery", R"({"type": "InventoryItem", "kind": "FlashlightBatteries"})"));
        h.w.obj("Objectives/O11").setActive(true);
        h.w.obj("Objectives/O3").setActive(true);
        h.press("Submit2");
        EXPECT_EQ(h.shown(), "YOU GOT<color=yellow> FLASHLIGHT BATTERY</color>");
        EXPECT_FALSE(h.prompt(11));
        EXPECT_TRUE(h.prompt(3));
        EXPECT_EQ(h.inventory().findKind(ItemKind::FlashlightBatteries), -1);
        h.w.step();
        EXPECT_EQ(h.w->findByPath("Battery"), nullptr);
    }
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        bool prompt6;
    };
    const std::string kit = "YOU GOT<color=yellow> FIRST AID KIT</color>";
    const Case cases[] = {
        {"FirstAIDKit", {"ITEM PICKED", kit}, true},
        {"First AID Kit (1)", {"ITEM PICKED", kit}, false},
        {" First AID Kit (2)", {"ITEM PICKED", kit}, false},
        {"Bandage", {"ITEM PICKED"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hands h("", aimed(c.name, "MedKit", R"({"type": "InventoryItem", "kind": "Medikit"})"));
        h.press("Submit2");
        EXPECT_EQ(h.probe->texts, c.texts);
        EXPECT_EQ(h.prompt(6), c.prompt6);
        EXPECT_EQ(h.inventory().findKind(ItemKind::Medikit), 0);
    }
}

}  // namespace
}  // namespace nl::test
