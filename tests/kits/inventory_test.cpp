// The inventory's slots, and the text display on the player.
#include "platform/inventory.h"
#include "platform/player.h"
#include "platform/ui.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

const char* kPlayerScene = R"({"objects": [
  {"name": "Player", "tag": "Player", "components": [
    {"type": "TextDisplay", "showSeconds": 2},
    {"type": "Inventory", "slotCount": 2}]},
  {"name": "Key", "components": [{"type": "InventoryItem", "itemName": "MainDoorkey", "kind": "MainDoorKey",
                                  "target": "Door"}]},
  {"name": "Jack", "components": [{"type": "InventoryItem", "kind": "Jack"}]},
  {"name": "Tyre", "components": [{"type": "InventoryItem", "kind": "Tyre"}]},
  {"name": "Door"}]})";

TEST(Inventory, AFullInventoryRefusesAnItem) {
    TestWorld w;
    w.load(kPlayerScene);
    w.step();
    Inventory& inv = w.get<Inventory>("Player");
    EXPECT_EQ(inv.freeSlotCount(), 2);
    EXPECT_TRUE(w.get<InventoryItem>("Key").addTo(inv));
    EXPECT_TRUE(w.get<InventoryItem>("Jack").addTo(inv));
    EXPECT_EQ(inv.freeSlotCount(), 0);
    EXPECT_FALSE(w.get<InventoryItem>("Tyre").addTo(inv));
    EXPECT_EQ(inv.freeSlotCount(), 0);
    EXPECT_EQ(inv.findKind(ItemKind::Tyre), -1);
    // The slot keeps everything the item passed.
    const ItemData& key = inv.slot(inv.findKind(ItemKind::MainDoorKey));
    EXPECT_EQ(key.name, "MainDoorkey");
    EXPECT_EQ(key.target.get(), &w.obj("Door"));
    // Emptying a slot leaves the count to the rule that used the item.
    inv.emptySlot(0);
    EXPECT_FALSE(w.get<InventoryItem>("Tyre").addTo(inv));
    inv.addFreeSlot();
    EXPECT_TRUE(w.get<InventoryItem>("Tyre").addTo(inv));
    EXPECT_EQ(inv.findKind(ItemKind::Tyre), 0);
}

TEST(Inventory, ItsScreenCanBeClosedAndItsSlotsNameTheirItems) {
    TestWorld w;
    w.load(R"({"objects": [
      {"name": "Player", "tag": "Player", "components": [{"type": "TextDisplay"},
        {"type": "Inventory", "slotCount": 2, "panel": "Panel", "slotObjects": ["Panel/Slot0", "Panel/Slot1"]}]},
      {"name": "Panel", "active": false, "components": [{"type": "Panel"}], "children": [
        {"name": "Slot0", "components": [{"type": "InventorySlot", "index": 0}]},
        {"name": "Slot1", "components": [{"type": "InventorySlot", "index": 1}]}]},
      {"name": "Key", "components": [{"type": "InventoryItem", "itemName": "Garage key", "kind": "GarageKey", "icon": "key"}]}]})");
    w.step();
    Inventory& inv = w.get<Inventory>("Player");
    ASSERT_TRUE(w.get<InventoryItem>("Key").addTo(inv));
    EXPECT_EQ(w.get<InventorySlot>("Panel/Slot0").itemName, "Garage key");
    EXPECT_EQ(w.get<InventorySlot>("Panel/Slot0").icon, "key");
    EXPECT_EQ(w.get<InventorySlot>("Panel/Slot1").itemName, "");
    inv.OpenInventory();
    EXPECT_TRUE(w.obj("Panel").activeSelf());
    // the panel had no close button: it has one now
    w.get<Button>("Panel/Close").click();
    EXPECT_FALSE(w.obj("Panel").activeSelf());
    EXPECT_FALSE(inv.isOpen());
}

TEST(TextDisplay, ShowsTheNewestMessageOnlyForAFewSeconds) {
    TestWorld w;
    w.load(kPlayerScene);
    w.step();
    TextDisplay& td = w.get<TextDisplay>("Player");
    SceneObject& player = w.obj("Player");
    player.sendMessage("ShowTextInfo", Arg{std::string("IT'S LOCKED")});
    player.sendMessage("ShowTextInfo", Arg{std::string("IT'S LOCKED, YOU NEED <color=green> BACKDOOR KEY</color>")});
    EXPECT_EQ(td.current(), "IT'S LOCKED, YOU NEED <color=green> BACKDOOR KEY</color>");
    w.run(1.5);
    player.sendMessage("ShowTextInfo", Arg{std::string("ITEM PICKED")});
    w.run(1.5);  // 3 s after the first, 1.5 s after the newest: the newest is still up
    EXPECT_TRUE(td.visible());
    EXPECT_EQ(td.current(), "ITEM PICKED");
    // Real time: the message goes away even while the game stands still.
    w->setTimeScale(0);
    w.run(0.6);
    EXPECT_FALSE(td.visible());
    EXPECT_EQ(td.current(), "");
}

TEST(TextDisplay, AnotherSendersTextInTheSameFrameWaitsItsTurn) {
    // the jammed door's answer, then the prisoner's line of the cutscene the door starts
    TestWorld w;
    w.load(kPlayerScene);
    w.step();
    TextDisplay& td = w.get<TextDisplay>("Player");
    SceneObject& player = w.obj("Player");
    const int door = 0;
    {
        TextDisplay::Sender from(w.world(), &door);
        player.sendMessage("ShowTextInfo", Arg{std::string("IT'S JAMMED")});
        player.sendMessage("ShowTextInfo", Arg{std::string("IT'S JAMMED, YOU NEED <color=green> GUN</color>")});
    }
    player.sendMessage("ShowTextInfo", Arg{std::string("PRISONER: They jammed it.")});
    // the same sender corrected itself; the other sender waits
    EXPECT_EQ(td.current(), "IT'S JAMMED, YOU NEED <color=green> GUN</color>");
    EXPECT_EQ(td.queued(), std::vector<std::string>{"PRISONER: They jammed it."});
    w.run(1.5);
    EXPECT_EQ(td.current(), "IT'S JAMMED, YOU NEED <color=green> GUN</color>");
    w.run(0.6);  // its 2 s are over: the waiting one has its own 2 s
    EXPECT_EQ(td.current(), "PRISONER: They jammed it.");
    w.run(1.8);
    EXPECT_TRUE(td.visible());
    w.run(0.3);
    EXPECT_FALSE(td.visible());
    // a later frame's text waits until the last has been up long enough to read...
    player.sendMessage("ShowTextInfo", Arg{std::string("A")});
    w.step();
    player.sendMessage("ShowTextInfo", Arg{std::string("B")});
    EXPECT_EQ(td.current(), "A");
    EXPECT_EQ(td.queued(), std::vector<std::string>{"B"});
    w.run(TextDisplay::kMinReadSeconds);
    EXPECT_EQ(td.current(), "B");
    // ...and after that replaces it at once
    w.run(TextDisplay::kMinReadSeconds + 0.1);
    player.sendMessage("ShowTextInfo", Arg{std::string("C")});
    EXPECT_EQ(td.current(), "C");
    EXPECT_TRUE(td.queued().empty());
    // a long line stays longer than a short one
    w.run(0.1);
    const std::string longLine = "IT'S LOCKED, YOU NEED THE UPPER BEDROOM KEY. IT IS UPSTAIRS.";
    player.sendMessage("ShowTextInfo", Arg{longLine});
    w.run(3.0);
    EXPECT_EQ(td.current(), longLine);
}

// L before the player has a flashlight says so; once he has it, L switches it on.
TEST(Flashlight, APressWithoutOneSaysSoAndWithOneLights) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "Player", "tag": "Player", "components": [
      {"type": "TextDisplay", "showSeconds": 2}, {"type": "Flashlight", "lightObject": "Beam"}]},
      {"name": "Beam", "active": false}]})");
    w.step();
    w->inputSource = [](World& world) { world.input().pressButton("Flashlight"); };
    w.step();
    w->inputSource = nullptr;
    EXPECT_EQ(w.get<TextDisplay>("Player").current(), Flashlight::kNoFlashlightText);
    EXPECT_FALSE(w.obj("Beam").activeSelf());
    w.get<Flashlight>("Player").HasFlashlight();
    w.get<TextDisplay>("Player").ShowTextInfo("");
    w->inputSource = [](World& world) { world.input().pressButton("Flashlight"); };
    w.step();
    EXPECT_TRUE(w.obj("Beam").activeSelf());
    EXPECT_NE(w.get<TextDisplay>("Player").current(), Flashlight::kNoFlashlightText);
}

}  // namespace
}  // namespace nl::test
