// Rules of the kits that the game leans on without seeing them: the last barricade frees its
// jammed door, the item-use outcome that tells the player no, the weapons manager's put-away
// order and its gun buttons, and a door switched off mid-swing.
#include "platform/doors.h"
#include "platform/inventory.h"
#include "platform/player.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// Checks kit behaviour in small scenes written inside the tests, by calling component methods
// directly and reading public fields, object activity and the displayed text. The scenes are
// stepped once before anything is called, so the links they give by name, such as a plank's door,
// are in place. The inventory tests also install a rule on a world, which the inventory asks when
// the selected item is used. Worlds are built anew for each test or case, so no state carries
// over.
TEST(Barricade, OnlyTheLastOneToFallFreesItsJammedDoor) {
    TestWorld w;
    w.load(R"({"objects": [
      {"name": "Door", "components": [{"type": "Door", "lockState": "Jammed"}]},
      {"name": "Plank1", "components": [{"type": "Barricade", "door": "Door", "health": 10, "fallTime": 0.1}]},
      {"name": "Plank2", "components": [{"type": "Barricade", "door": "Door", "health": 10, "fallTime": 0.1}]}]})");
    w.step();
    Door& door = w.get<Door>("Door");
    EXPECT_EQ(door.barricadeCount, 2);
    w.get<Barricade>("Plank1").Damage(10);
    w.get<Barricade>("Plank1").Damage(10);  // a fallen plank counts once
    EXPECT_EQ(door.barricadeCount, 1);
    EXPECT_EQ(door.lockState, LockState::Jammed) << "one plank still holds it";
    // Plank2 has 10 health, so the first 5 leaves it standing and the door jammed; the second 5
    // brings it to 0, the count goes from 1 to 0 and the door opens.
    w.get<Barricade>("Plank2").Damage(5);
    EXPECT_EQ(door.lockState, LockState::Jammed) << "a plank not yet broken";
    w.get<Barricade>("Plank2").Damage(5);
    EXPECT_EQ(door.barricadeCount, 0);
    EXPECT_EQ(door.lockState, LockState::Open);
}

// A lock shot off from afar: its fall calls the level's list once, and the door it held swings
// open with nobody in its side volumes (SwingOpen leaves an open door as it is).
TEST(Barricade, ItsFallCallsTheLevelOnceAndTheDoorSwingsOpenFromAfar) {
    TestWorld w;
    w.load(R"({"objects": [
      {"name": "Door", "components": [{"type": "Door", "lockState": "Jammed", "openAngles1": [0, -100, 0],
        "animationTime": 0.2}]},
      {"name": "Lock", "components": [{"type": "Barricade", "door": "Door", "health": 10, "fallTime": 0.1,
        "onFall": [{"target": "Door", "component": "Door", "method": "SwingOpen"},
                   {"target": "Door", "component": "Door", "method": "SwingOpen"}]}]}]})");
    w.step();
    Door& door = w.get<Door>("Door");
    w.get<Barricade>("Lock").Damage(4);
    EXPECT_FALSE(door.isOpen) << "not fallen yet";
    w.get<Barricade>("Lock").Damage(6);
    EXPECT_TRUE(door.isOpen);
    w.get<Barricade>("Lock").Damage(6);  // fallen: no second call
    w.run(0.5);
    EXPECT_TRUE(door.isOpen) << "the second SwingOpen of the list left it open";
    EXPECT_NEAR(w.obj("Door").transform().localEulerAngles().y, 260.0f, 0.5f);  // -100 degrees
    EXPECT_EQ(door.lastSide(), 1);
}

// The player is told no in two cases: no rule answers for this world, or the rule answers NotHere.
// NotUsable stays silent, as Used does.
TEST(Inventory, OnlyANotHereOutcomeOrNoRuleTellsThePlayerNo) {
    struct Case {
        const char* what;
        bool rule;
        ItemUse outcome;
        bool toldNo;
    };
    // In the first row the outcome is never returned, because no rule is installed to return it.
    const Case cases[] = {
        {"no rule installed in this world", false, ItemUse::Used, true},
        {"used", true, ItemUse::Used, false},
        {"not here", true, ItemUse::NotHere, true},
        {"not usable", true, ItemUse::NotUsable, false},
    };
    for (const Case& c : cases) {
        TestWorld w;
        w.load(R"({"objects": [
          {"name": "Player", "tag": "Player", "components": [
            {"type": "TextDisplay", "showSeconds": 2}, {"type": "Inventory", "slotCount": 2}]},
          {"name": "Jack", "components": [{"type": "InventoryItem", "kind": "Jack"}]}]})");
        w.step();
        Inventory& inv = w.get<Inventory>("Player");
        int asked = 0;
        // The rule has to be in place before UseSelected. It captures asked and c by reference, so
        // it must not be called after this round of the loop ends.
        if (c.rule) Inventory::setItemUseRule(w.world(), [&](Inventory&, int) { ++asked; return c.outcome; });
        ASSERT_TRUE(w.get<InventoryItem>("Jack").addTo(inv));
        inv.SelectSlot(inv.findKind(ItemKind::Jack));
        inv.UseSelected();
        EXPECT_EQ(asked, c.rule ? 1 : 0) << c.what;
        // Compares two truths, so a row with toldNo false passes on any text but this exact
        // message, an empty display included.
        EXPECT_EQ(w.get<TextDisplay>("Player").current() == "YOU CAN'T USE IT HERE", c.toldNo) << c.what;
    }
}

// Two worlds live side by side with the same scene, and only a gets a rule. Using the item in b
// must neither call that rule nor pass silently: b answers as a world without one.
TEST(Inventory, TheItemUseRuleBelongsToOneWorld) {
    TestWorld a, b;
    const char* scene = R"({"objects": [{"name": "Player", "tag": "Player", "components": [
        {"type": "TextDisplay"}, {"type": "Inventory", "slotCount": 1}]},
        {"name": "Jack", "components": [{"type": "InventoryItem", "kind": "Jack"}]}]})";
    a.load(scene);
    b.load(scene);
    a.step();
    b.step();
    int askedA = 0;
    Inventory::setItemUseRule(a.world(), [&](Inventory&, int) { ++askedA; return ItemUse::Used; });
    Inventory& inv = b.get<Inventory>("Player");
    ASSERT_TRUE(b.get<InventoryItem>("Jack").addTo(inv));
    inv.SelectSlot(0);
    inv.UseSelected();
    EXPECT_EQ(askedA, 0) << "world b has no rule of its own";
    EXPECT_EQ(b.get<TextDisplay>("Player").current(), "YOU CAN'T USE IT HERE");
}

TEST(WeaponsManager, PutAwayTakesTheGunThenTheMeleeThenTheFlashlight) {
    TestWorld w;
    w.load(R"({"objects": [
      {"name": "Player", "components": [{"type": "WeaponsManager", "currentGun": "Gun", "melee": "Knife",
                                         "flashlight": "Torch"}]},
      {"name": "Gun"}, {"name": "Knife"}, {"name": "Torch"}]})");
    w.step();
    WeaponsManager& wm = w.get<WeaponsManager>("Player");
    // The flags are set by hand to match the scene, where the three objects start active.
    wm.gunOut = wm.meleeOut = true;  // all three in hand (set by the game, not by a level)
    auto held = [&] {
        // The first operand is made a std::string so that + joins text; two plain character
        // pointers cannot be added. With everything out the result is "GKT".
        return std::string(w.obj("Gun").activeSelf() ? "G" : "") + (w.obj("Knife").activeSelf() ? "K" : "") +
               (w.obj("Torch").activeSelf() ? "T" : "");
    };
    // The fourth call finds nothing in hand and must leave it so.
    const char* after[] = {"KT", "T", "", ""};  // one thing a call, in that order
    for (const char* want : after) {
        wm.PutAway();
        EXPECT_EQ(held(), want);
    }
    EXPECT_FALSE(wm.gunOut);
    EXPECT_FALSE(wm.meleeOut);
}

// The fire and reload buttons stay hidden until the player has a gun: from the start when the
// level gives him one, else from the pick-up.
TEST(WeaponsManager, ShowsItsGunButtonsOnlyOnceThePlayerHasAGun) {
    for (bool armed : {false, true}) {
        SCOPED_TRACE(armed ? "starts with a gun" : "starts unarmed");
        TestWorld w;
        // The scene is cut in two to put true or false in as a JSON value. currentGun is left
        // unset in both rounds, so hasGun alone decides whether the buttons show at the start.
        w.load(std::string(R"({"objects": [
          {"name": "Player", "components": [{"type": "WeaponsManager", "hasGun": )") + (armed ? "true" : "false") +
               R"(, "gunButtons": ["Fire", "Reload"]}]},
          {"name": "Gun"},
          {"name": "Fire", "active": false}, {"name": "Reload", "active": false}]})");
        w.step();
        EXPECT_EQ(w.obj("Fire").activeSelf(), armed);
        EXPECT_EQ(w.obj("Reload").activeSelf(), armed);
        WeaponsManager& wm = w.get<WeaponsManager>("Player");
        wm.SwitchGun();  // no gun yet: nothing to take out, nothing shown
        EXPECT_EQ(w.obj("Fire").activeSelf(), armed);
        wm.GiveGun(&w.obj("Gun"));
        EXPECT_TRUE(wm.hasGun);
        EXPECT_TRUE(w.obj("Fire").activeSelf());
        EXPECT_TRUE(w.obj("Reload").activeSelf());
    }
}

// The drawer slides 1 along z in 1 s. Ten frames leave it part of the way, and switching the
// object off then must finish the move instead of leaving it stuck with isMoving set, which would
// spoil the next use.
TEST(Openable, SwitchedOffMidMotionItEndsAtItsEndPoseAndTakesTheNextUse) {
    TestWorld w;
    w.load(R"({"objects": [
      {"name": "Drawer", "components": [{"type": "Drawer", "animationTime": 1, "openOffset": [0, 0, 1]}]}]})");
    w.step();
    Drawer& d = w.get<Drawer>("Drawer");
    d.PerformAction();
    w.step(10);
    ASSERT_TRUE(d.isMoving);
    w.obj("Drawer").setActive(false);
    // No step comes between setActive and these checks, so the jump to z 1 has to happen within
    // the switch-off itself.
    EXPECT_FALSE(d.isMoving) << "its motion died with the object's activity";
    EXPECT_NEAR(w.obj("Drawer").transform().localPosition().z, 1, 1e-4);
    w.obj("Drawer").setActive(true);
    d.PerformAction();  // shuts it again from where it stands
    // 1.2 s is longer than the 1 s animation, so the drawer has time to shut completely.
    w.run(1.2);
    EXPECT_FALSE(d.isMoving);
    EXPECT_FALSE(d.isOpen);
    EXPECT_NEAR(w.obj("Drawer").transform().localPosition().z, 0, 1e-4);
}

}  // namespace
}  // namespace nl::test
