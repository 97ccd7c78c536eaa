// The item-use zones: what using the selected item does inside and outside its zone.
#include "../levelflow/level_fixture.h"
#include "interaction/interaction_manager.h"
#include "platform/doors.h"
#include "platform/inventory.h"
#include "platform/player.h"
#include "player/player_health.h"
#include "trigger_scene.h"
#include "triggers/traps.h"

namespace nl::test {
namespace {

// A zone volume at x with the named item bools set.
std::string zone(const std::string& name, float x, const std::string& bools) {
    // `bools` is pasted in as raw JSON members, so it must come without braces. The trailing comma
    // means another object has to follow the zone in the list.
    return volume(name, "[" + std::to_string(x) + ", 1, 0]", R"(, {"type": "BoolCheckTrigger", )" + bools + "}") + ",";
}

// Zones stand 10 apart along x, from 10 to 120, so 5 to either side of a centre is outside that
// zone and its neighbours. MainZone sets two flags and serves both the main door key and the
// lighter. The player starts at z 40, off the line of zones. The B charges start hidden and the M
// markers shown, and all three barricades hold the same jammed door.
std::string zonesScene() {
    std::string objects =
        mover("Player", "Player", "[0, 1, 40]", R"(, {"type": "TextDisplay"},
          {"type": "Inventory", "slotCount": 4, "panel": "Bag", "LevelClearPanel": "Cleared",
           "bomb1": "Places/B1", "bomb2": "Places/B2", "bomb3": "Places/B3", "bomb4": "Places/B4",
           "bomb11": "Places/M1", "bomb22": "Places/M2", "bomb33": "Places/M3", "bomb44": "Places/M4",
           "Aud": "Beep", "count": 4, "text": "Count", "ExplosionButton": "Explode"})") + "," +
        zone("MainZone", 10, R"("mainDorKey": true, "Lighterr": true)") +
        zone("UpperZone", 20, R"("UpperDorKey": true)") + zone("GarageZone", 30, R"("GarageDorKey": true)") +
        zone("BackZone", 40, R"("BackDorKey": true)") + zone("JackZone", 50, R"("Jack": true)") +
        zone("TyreZone", 60, R"("Tyre": true)") + zone("WaterZone", 70, R"("waterBottle": true)") +
        zone("BarricadeZone", 80, R"("BarricadeObject": true)") + zone("C4Zone1", 90, R"("Bomb1": true)") +
        zone("C4Zone2", 100, R"("Bomb2": true)") + zone("C4Zone3", 110, R"("Bomb3": true)") +
        zone("C4Zone4", 120, R"("Bomb4": true)") + R"(
      {"name": "MainDoor", "components": [{"type": "Door", "lockState": "Locked"}]},
      {"name": "UpperRoomDoor", "components": [{"type": "Door", "lockState": "Locked"}]},
      {"name": "GarageDoor", "components": [{"type": "Door", "lockState": "Locked"}]},
      {"name": "BackDoor", "components": [{"type": "Door", "lockState": "Locked"}]},
      {"name": "Jammed", "components": [{"type": "Door", "lockState": "Jammed"}]},
      {"name": "DoorBarricade", "components": [{"type": "Barricade", "door": "Jammed", "health": 30}]},
      {"name": "DoorBarricade1", "components": [{"type": "Barricade", "door": "Jammed", "health": 30}]},
      {"name": "DoorBarricade2", "components": [{"type": "Barricade", "door": "Jammed", "health": 60}]},
      {"name": "Manager", "components": [{"type": "InteractionManager"}]},
      {"name": "Bag", "active": false}, {"name": "Cleared", "active": false}, {"name": "Explode", "active": false},
      {"name": "Beep", "components": [{"type": "AudioSource", "clip": "c4_place"}]},
      {"name": "Count", "components": [{"type": "Text", "text": "4"}]},
      {"name": "Places", "children": [
        {"name": "B1", "active": false}, {"name": "B2", "active": false}, {"name": "B3", "active": false},
        {"name": "B4", "active": false}, {"name": "M1"}, {"name": "M2"}, {"name": "M3"}, {"name": "M4"}]})";
    return scene(objects);
}

// Each test gets a fresh world, stepped once after loading so that the first frame has run before
// anything is used.
struct Zones : ::testing::Test {
    TestWorld w;
    void SetUp() override {
        w.load(zonesScene());
        w.step();
    }
    Inventory& inv() { return w.get<Inventory>("Player"); }
    // Moves along the line of zones at z 0. Tests read the messages of entering and leaving right
    // after this call, so moveTo must also let the world step.
    void walkTo(float x) { moveTo(w, "Player", {x, 1, 0}); }
    /// Puts an item of `kind` into the bag and uses it; returns its slot.
    int use(ItemKind kind, const std::string& target = "") {
        // An item already in the bag is used again rather than added twice, so a refused key can
        // be tried again in its zone. The slot is looked up before the use, because a successful
        // use can take the item out.
        int slot = inv().findKind(kind);
        if (slot < 0) {
            Ref<SceneObject> t = target.empty() ? nullptr : &w.obj(target);
            EXPECT_TRUE(inv().addItem(itemKindNames()[static_cast<int>(kind)], "", kind, "", 0, nullptr, 0, t));
            slot = inv().findKind(kind);
        }
        inv().OpenInventory();
        // UseSelected acts on the selected slot, so the selection has to come first.
        inv().SelectSlot(slot);
        w->callMethod(inv(), "UseSelected");
        return slot;
    }
    std::string shown() { return w.get<TextDisplay>("Player").current(); }
    Door& door(const std::string& name) { return w.get<Door>(name); }
};

TEST_F(Zones, AKeyIsRefusedOutsideItsZoneAndUnlocksItsDoorInside) {
    struct Case {
        ItemKind kind;
        const char* door;
        float zoneX;
    };
    for (const Case& c : {Case{ItemKind::UpperRoomKey, "UpperRoomDoor", 20}, Case{ItemKind::GarageKey, "GarageDoor", 30},
                          Case{ItemKind::BackDoorKey, "BackDoor", 40}}) {
        SCOPED_TRACE(c.door);
        // Gives 25, 35 and 45, each midway between two zones.
        walkTo(c.zoneX + 5);  // just outside
        // Counted before use() adds the key. Adding takes one slot, and the count of free - 1 at
        // the end shows that it stays taken although the key is gone.
        const int free = inv().freeSlotCount();
        use(c.kind, c.door);
        EXPECT_EQ(shown(), "YOU CAN'T USE IT HERE");
        // A refused key stays in the bag; the use inside the zone below finds this same key.
        EXPECT_NE(inv().findKind(c.kind), -1);
        EXPECT_EQ(door(c.door).lockState, LockState::Locked);
        walkTo(c.zoneX);
        use(c.kind, c.door);
        EXPECT_EQ(door(c.door).lockState, LockState::Open);
        EXPECT_EQ(inv().findKind(c.kind), -1);
        EXPECT_FALSE(inv().isOpen());
        EXPECT_EQ(inv().freeSlotCount(), free - 1);  // a key's slot does not count free again
        // Resets the shown line, so the next key's refusal cannot be a leftover from this one.
        w.get<TextDisplay>("Player").ShowTextInfo("");
    }
    // After leaving a key's zone, its key is refused again.
    walkTo(25);
    // The first upper room key was used up, so this adds a new one. The door is already open,
    // which leaves the shown line as the only sign of the refusal.
    use(ItemKind::UpperRoomKey, "UpperRoomDoor");
    EXPECT_EQ(shown(), "YOU CAN'T USE IT HERE");
}

// Standing at its door and facing it, a key works though the level's zone is elsewhere (or
// too tight); facing away, or a few steps off, it is refused as outside its zone.
TEST(KeyAtItsDoor, WorksWithinTwoMetresFacingItOutsideAnyZone) {
    struct Case {
        const char* what;
        Vec3 eye;
        float yaw;  // degrees; 0 looks along +z, toward the door
        bool opens;
    };
    // Distances run from the door at z -30: an eye at z -31.5 is 1.5 m off and in reach, one at
    // -33.5 is 3.5 m off and past the two metres. The last row stands 0.6 m away, where looking 90
    // degrees aside still opens the door, so the facing rule is looser close up.
    const Case cases[] = {
        {"1.5 m before it, facing it", {0.3f, 1.6f, -31.5f}, 0, true},
        {"1.5 m before it, its back to it", {0.3f, 1.6f, -31.5f}, 180, false},
        {"3.5 m off, facing it", {0.3f, 1.6f, -33.5f}, 0, false},
        {"at arm's length, looking aside", {0.3f, 1.6f, -30.6f}, 90, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, since a door opened by one would still be open for the next.
        TestWorld w;
        // The only zone is at x 200, where the player never goes, so a door that opens does so by
        // nearness and not by a zone flag. The collider sits on the child leaf, not on the object
        // that carries the Door.
        w.load(scene(mover("Player", "Player", "[0, 1, 40]", R"(, {"type": "TextDisplay"}, {"type": "Inventory", "slotCount": 4})") + "," +
                     zone("GarageZone", 200, R"("GarageDorKey": true)") + R"(
          {"name": "Eye", "tag": "MainCamera"},
          {"name": "ShedDoor", "position": [0, 1, -30], "components": [{"type": "Door", "lockState": "Locked"}],
           "children": [{"name": "Leaf", "position": [0.5, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 2, 0.1]}]}]})"));
        w.step();
        moveTo(w, "Player", {c.eye.x, 1, c.eye.z});
        // Body and camera are separate objects, so both are placed: the body at height 1, the eye
        // at 1.6 with the yaw that decides whether it faces the door.
        w.obj("Eye").transform().setPosition(c.eye);
        w.obj("Eye").transform().setRotation(math::euler(0, c.yaw, 0));
        Inventory& inv = w.get<Inventory>("Player");
        ASSERT_TRUE(inv.addItem("Shed key", "", ItemKind::GarageKey, "", 0, nullptr, 0, Ref<SceneObject>(&w.obj("ShedDoor"))));
        inv.OpenInventory();
        inv.SelectSlot(inv.findKind(ItemKind::GarageKey));
        w->callMethod(inv, "UseSelected");
        // Together these two checks demand exactly one result: the door opens or the refusal is
        // shown.
        EXPECT_EQ(w.get<Door>("ShedDoor").lockState == LockState::Open, c.opens);
        EXPECT_EQ(w.get<TextDisplay>("Player").current() == "YOU CAN'T USE IT HERE", !c.opens);
    }
}

// This scene has no level controller, so the inventory itself shows its LevelClearPanel, the
// object Cleared, and sets the time scale to 0.
TEST_F(Zones, TheMainDoorKeyWithoutALevelControllerShowsThePanelAndStopsTime) {
    walkTo(15);
    use(ItemKind::MainDoorKey, "MainDoor");
    EXPECT_TRUE(w.logged("msg display"));
    EXPECT_EQ(door("MainDoor").lockState, LockState::Locked);
    walkTo(10);
    // Logged on entering the zone, before the key is used there.
    EXPECT_TRUE(w.logged("Here I am"));
    use(ItemKind::MainDoorKey, "MainDoor");
    EXPECT_EQ(door("MainDoor").lockState, LockState::Open);
    EXPECT_EQ(inv().findKind(ItemKind::MainDoorKey), -1);
    EXPECT_TRUE(w.obj("Cleared").activeSelf());
    EXPECT_EQ(w->timeScale(), 0);
    EXPECT_FALSE(inv().isOpen());
}

TEST_F(Zones, TheLighterAndTheCarToolsWorkInTheirZonesAndFreeTheirSlot) {
    walkTo(5);
    use(ItemKind::lighter);
    EXPECT_TRUE(w.logged("falseinventory"));
    EXPECT_EQ(shown(), "YOU CAN'T USE IT HERE");
    walkTo(10);
    EXPECT_TRUE(w.logged("donetrue"));
    // The refused lighter is already in the bag when this is counted, so using it up gives free +
    // 1. A count taken before the item was added would come out equal instead.
    int free = inv().freeSlotCount();
    use(ItemKind::lighter);
    EXPECT_TRUE(w.logged("i have lighter in my hand"));
    // Asked of the world rather than of the item, which has already left the bag.
    EXPECT_TRUE(Inventory::lighterInHand(w.world()));
    EXPECT_EQ(inv().freeSlotCount(), free + 1);
    EXPECT_FALSE(inv().isOpen());
    walkTo(5);
    // Logged on leaving the zone, the counterpart of the line logged on entering.
    EXPECT_TRUE(w.logged("UNdonefalse"));

    auto& manager = w.get<InteractionManager>("Manager");
    // `flag` is a pointer to member naming the manager's bool that this item must set, so one loop
    // body checks a different bool in each row.
    struct Case {
        ItemKind kind;
        float zoneX;
        const char* line;
        bool InteractionManager::*flag;
    };
    for (const Case& c : {Case{ItemKind::Jack, 50, "i have Jack in my hand", &InteractionManager::UseJack},
                          Case{ItemKind::Tyre, 60, "i have Tyre in my hand", &InteractionManager::UseTyre},
                          Case{ItemKind::WaterBottle, 70, "i have WaterBottle in my hand",
                               &InteractionManager::UseWaterBottle}}) {
        SCOPED_TRACE(c.line);
        walkTo(c.zoneX - 5);
        // Clears the refusal left by the case before, or the check below could pass on old text.
        w.get<TextDisplay>("Player").ShowTextInfo("");
        use(c.kind);
        EXPECT_EQ(shown(), "YOU CAN'T USE IT HERE");
        EXPECT_FALSE(manager.*c.flag);
        walkTo(c.zoneX);
        // Counted with the refused item still in the bag, hence free + 1 after the use.
        free = inv().freeSlotCount();
        use(c.kind);
        EXPECT_TRUE(w.logged(c.line));
        EXPECT_TRUE(manager.*c.flag);
        EXPECT_EQ(inv().findKind(c.kind), -1);
        EXPECT_EQ(inv().freeSlotCount(), free + 1);
        // the screen stays open for the next part, and closes with the repair done
        EXPECT_EQ(inv().isOpen(), c.kind != ItemKind::WaterBottle);
    }
}

// The first-aid kit needs no zone: used anywhere, it tells the player's health and frees its slot.
TEST_F(Zones, TheFirstAidKitIsUsedAnywhere) {
    // The scene's player has no health component, so the test adds one for the kit to report to.
    PlayerHealth* health = w.obj("Player").addComponent<PlayerHealth>();
    walkTo(5);
    // Counted before the kit is added: one slot taken, one given back, so the count ends equal to
    // `free`, not one higher.
    const int free = inv().freeSlotCount();
    use(ItemKind::Medikit);
    EXPECT_TRUE(health->usedFAK);
    EXPECT_TRUE(w.logged("i used the first aid kit"));
    EXPECT_EQ(inv().findKind(ItemKind::Medikit), -1);
    EXPECT_EQ(inv().freeSlotCount(), free) << "the kit's slot is free again";
    EXPECT_NE(shown(), "YOU CAN'T USE IT HERE");
}

TEST_F(Zones, FourChargesAtFourPlacesAndOnlyOneAtEach) {
    const int free = inv().freeSlotCount();
    for (int place = 1; place <= 4; ++place) {
        SCOPED_TRACE(place);
        // Places 1 to 4 give x 90, 100, 110 and 120, the centres of the four C4 zones.
        walkTo(80 + 10.0f * place);
        // Only the first use adds a C4 item. It stays in the bag while charges remain, so later
        // uses find it and take from the same count.
        use(ItemKind::C4);
        const std::string n = std::to_string(place);
        EXPECT_TRUE(w.obj("Places/B" + n).activeSelf());
        // Placing a charge swaps the objects: the hidden B appears and its marker M goes.
        EXPECT_FALSE(w.obj("Places/M" + n).activeSelf());
        EXPECT_EQ(inv().count, 4 - place);
        EXPECT_EQ(w.get<Text>("Count").text, std::to_string(4 - place));
        if (place == 1) {
            // The count stays at 3 as B1 is already placed, so a repeated use costs no charge.
            use(ItemKind::C4);  // a second charge at the same place does nothing
            EXPECT_EQ(inv().count, 3);
        }
        // The explosion button appears, and the C4 item leaves the bag, only when the fourth
        // charge brings the count to 0.
        EXPECT_EQ(w.obj("Explode").activeSelf(), place == 4);
        EXPECT_EQ(inv().findKind(ItemKind::C4) == -1, place == 4);
    }
    EXPECT_EQ(inv().freeSlotCount(), free);  // taken by the charges, given back by the last
}

TEST_F(Zones, TheHammerWorksAnywhereOnceItsZoneWasEntered) {
    walkTo(75);
    use(ItemKind::BloodyHammer);
    EXPECT_EQ(shown(), "YOU CAN'T USE IT HERE");
    walkTo(80);
    walkTo(5);  // left again: the barricade flag stays set
    // Unlike the key flags, which are cleared on leaving, this one outlasts the visit to its zone.
    EXPECT_TRUE(BoolCheckTrigger::flags(w.world()).BarricadeObjectUnlock);
    // Three barricades name this door, so its count starts at 3.
    EXPECT_EQ(door("Jammed").barricadeCount, 3);
    use(ItemKind::BloodyHammer);
    // One use spends the hammer, even though a barricade is still standing.
    EXPECT_EQ(inv().findKind(ItemKind::BloodyHammer), -1);
    // The blow takes 30 from each barricade: the two with 30 health fall, the one with 60 keeps
    // 30, and the door's count goes from 3 to 1.
    EXPECT_TRUE(w.get<Barricade>("DoorBarricade").fallen);
    EXPECT_TRUE(w.get<Barricade>("DoorBarricade1").fallen);
    EXPECT_FALSE(w.get<Barricade>("DoorBarricade2").fallen);  // 30 of its 60
    EXPECT_EQ(door("Jammed").barricadeCount, 1);
    EXPECT_FALSE(inv().isOpen());
}

// With the level controller, the main door key clears the level through it: the screen, the
// stopped time and the levels-cleared count that unlocks the next level.
TEST(MainDoorKey, ClearsTheLevelThroughTheLevelController) {
    Level l;
    // The bag gets a panel of its own, BagPanel, so the checks can tell whether the level
    // controller's screen or the inventory's panel was opened.
    l.w.load(levelScene("", R"(,
      {"name": "Bag", "components": [{"type": "Inventory", "LevelClearPanel": "BagPanel"}]},
      {"name": "BagPanel", "active": false},
      {"name": "Exit", "components": [{"type": "Door", "lockState": "Locked"}]},)" +
                            volume("MainZone", "[0, 1, 20]", R"(, {"type": "BoolCheckTrigger", "mainDorKey": true})")));
    l.w.run(5.5);
    EXPECT_EQ(l.key("LevelsCleared"), 0);
    Inventory& inv = l.w.get<Inventory>("Bag");
    inv.addItem("MainDoorKey", "", ItemKind::MainDoorKey, "", 0, nullptr, 0, &l.w.obj("Exit"));
    // The bag was empty, so the key is in slot 0.
    inv.SelectSlot(0);
    // Setting the position alone does not tell the zone; the steps after it let the trigger notice
    // the player before the key is used.
    l.w.obj("Player").transform().setPosition({0, 1, 20});
    l.w.step(3);
    inv.UseSelected();
    EXPECT_EQ(l.w.get<Door>("Exit").lockState, LockState::Open);
    EXPECT_TRUE(l.w.logged("levelclear"));
    EXPECT_TRUE(l.on("Ui/LevelClear"));
    // With a level controller present, the inventory's own panel must stay hidden, the reverse of
    // the test without one.
    EXPECT_FALSE(l.on("BagPanel"));
    EXPECT_EQ(l.w->timeScale(), 0);
    EXPECT_EQ(l.key("LevelsCleared"), 1);
}

}  // namespace
}  // namespace nl::test
