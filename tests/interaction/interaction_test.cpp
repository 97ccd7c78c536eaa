// The interaction manager on small scenes: aim flags, doors, the web, the car parts, taking
// and examining items, the button pick-ups, and the level start with the charge.
#include "hands_fixture.h"

#include "platform/doors.h"
#include "platform/rendering.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

using Flags = InteractionManager::AimFlags;

// ---------------------------------------------------------------- aim flags

TEST(InteractionAim, FlagsFollowTheTagWithTheLaterTestDeciding) {
    // One object serves all the cases: the loop rewrites its tag and kind in place. GunPick starts
    // inactive, so finding it active means that the manager switched it on.
    Hands h("", aimed("Target", "Untagged", R"({"type": "InventoryItem", "kind": "Key"})") +
                R"(, {"name": "GunPick", "active": false})");
    h.im().GunPickButton = &h.w.obj("GunPick");
    struct Case {
        const char* tag;
        const char* kind;
        bool Flags::*flag;  // null: no flag at all
    };
    // The flag is not always the tag's namesake: TheLighter raises OnTagFlashlight and MedKit
    // raises OnTagFood, while the tags Flashlight and Food end with nothing raised.
    const Case cases[] = {
        {"Key", "Key", &Flags::OnTagKey},
        {"Flashlight", "Flashlight", nullptr},  // cleared again by the lighter's test
        {"TheLighter", "Flashlight", &Flags::OnTagFlashlight},
        {"Food", "Eatable", nullptr},           // cleared again by the medkit's test
        {"MedKit", "Medikit", &Flags::OnTagFood},
        {"C4", "C4", &Flags::OnTagC4},
        {"FlashlightBattery", "FlashlightBatteries", &Flags::OnTagFlashlightBattery},
        {"Door", "NONE", &Flags::OnTagDoor},
        {"Paper", "NONE", &Flags::OnTagPaper},
        {"Telecamera", "DigitalCamera", &Flags::OnTagTelecamera},
        {"Lamp", "NONE", &Flags::OnTagLamp},
        {"PlayAudio", "NONE", &Flags::OnTagPlayAudio},
        {"SecurityCamera", "NONE", &Flags::OnTagSecurityCam},
        {"Weapon", "Firegun", &Flags::OnTagWeapon},
        {"Ammo", "Ammo", &Flags::OnTagAmmo},
        {"Examine", "OnlyExamination", &Flags::OnTagExamination},
        {"Examine", "Key", nullptr},            // looked-at only items are of kind OnlyExamination
        {"Trunk", "NONE", nullptr},             // OnTagTrunk is never set
    };
    // Listing the flags here lets each case also check that the others stay down. OnTagTrunk,
    // OnTagLighter and OnTagMedKit are expected by no case, so they must read false throughout.
    const std::vector<bool Flags::*> all = {
        &Flags::OnTagKey, &Flags::OnTagFlashlight, &Flags::OnTagFlashlightBattery, &Flags::OnTagDoor,
        &Flags::OnTagPaper, &Flags::OnTagTelecamera, &Flags::OnTagLamp, &Flags::OnTagPlayAudio,
        &Flags::OnTagSecurityCam, &Flags::OnTagFood, &Flags::OnTagWeapon, &Flags::OnTagAmmo,
        &Flags::OnTagExamination, &Flags::OnTagTrunk, &Flags::OnTagLighter, &Flags::OnTagMedKit, &Flags::OnTagC4};
    SceneObject& target = h.w.obj("Target");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " / " + c.kind);
        target.tag = c.tag;
        // The kind is the position of its name in itemKindNames(), so those names must stand in
        // the order of the enum and the table must spell them exactly.
        target.getComponent<InventoryItem>()->kind =
            static_cast<ItemKind>(std::find(itemKindNames().begin(), itemKindNames().end(), c.kind) - itemKindNames().begin());
        h.w.step();
        // For a row with a null flag the comparison is false for each member, so all of them must
        // be down. For the Key row only OnTagKey compares equal and must be up.
        for (auto f : all) EXPECT_EQ(h.im().aimFlags().*f, f == c.flag);
        // GunPick must also go off again: the Ammo row comes right after the Weapon row and
        // expects it inactive.
        EXPECT_EQ(h.on("GunPick"), c.flag == &Flags::OnTagWeapon);
        // Paused: nothing is raised.
        PauseManager::paused(h.w.world()) = true;
        // The target is still in the aim and the step before may have left a flag up, so the
        // paused frame has to clear the flags, not merely skip raising them.
        h.w.step();
        for (auto f : all) EXPECT_FALSE(h.im().aimFlags().*f);
        // The pause belongs to the world and would carry over into the next case, where no flag
        // could then rise.
        PauseManager::paused(h.w.world()) = false;
    }
}

TEST(InteractionAim, PromptsNameAndHighlightFollowTheAim) {
    // The jack's component text closes the "components" array itself and opens "children", because
    // aimed() ends whatever it is given with "]}". That is how Glow becomes a child of Jack.
    Hands h(R"(, "normal_Crosshair": "Normal", "interact_Crosshair": "Hover", "InteractButton": "Button")",
            aimed("Jack", "TheLighter", R"({"type": "InventoryItem", "itemName": "Car jack", "known": true, "emission": "Jack/Glow"}], "children": [{"name": "Glow", "active": false})") +
                R"(, {"name": "Normal"}, {"name": "Hover", "active": false}, {"name": "Button", "active": false})");
    h.w.step();
    EXPECT_TRUE(h.on("Jack/Glow"));
    EXPECT_FALSE(h.on("Normal"));
    EXPECT_TRUE(h.on("Hover"));
    EXPECT_TRUE(h.on("Button"));  // the jack shows the Interact button
    EXPECT_EQ(h.w.get<Text>("Hud/itemName").text, "Car jack");
    EXPECT_TRUE(InteractionManager::flags(h.w.world()).raycastingObj);
    // The jack is straight ahead along +z. A yaw of 90 degrees turns the aim to +x, and everything
    // the aim switched must go back in the next frame.
    h.w.obj("Hands/Eye").transform().setLocalEulerAngles({0, 90, 0});  // look away
    h.w.step();
    EXPECT_FALSE(h.on("Jack/Glow"));
    EXPECT_TRUE(h.on("Normal"));
    EXPECT_FALSE(h.on("Hover"));
    EXPECT_FALSE(h.on("Button"));
    EXPECT_FALSE(InteractionManager::flags(h.w.world()).raycastingObj);
}

TEST(InteractionAim, AWallOrAViewThatGoesClearsThePrompts) {
    // from the jack straight onto a wall (no item, no text): the crosshair and the name go, as
    // for nothing; then, back on the jack, the manager switched off (the player gets into the
    // car): the same
    Hands h(R"(, "normal_Crosshair": "Normal", "interact_Crosshair": "Hover", "InteractButton": "Button")",
            aimed("Jack", "TheLighter", R"({"type": "InventoryItem", "itemName": "Car jack", "known": true})") +
                R"(, {"name": "Wall", "position": [1.5, 1.6, 20], "components": [{"type": "BoxCollider", "size": [0.4, 3, 3]}]},
                   {"name": "Normal"}, {"name": "Hover", "active": false}, {"name": "Button", "active": false})");
    h.w.step();
    ASSERT_TRUE(h.im().FadeInteractInfoGUI);
    h.w.obj("Hands/Eye").transform().setLocalEulerAngles({0, 90, 0});  // onto the wall at x = 1.5, within reach
    h.w.step();
    EXPECT_TRUE(h.on("Normal"));
    EXPECT_FALSE(h.on("Hover"));
    EXPECT_FALSE(h.im().FadeInteractInfoGUI);
    h.w.obj("Hands/Eye").transform().setLocalEulerAngles({0, 0, 0});
    h.w.step();
    ASSERT_TRUE(h.on("Hover"));
    h.w.run(1.0);
    ASSERT_GT(h.w.get<FadeGroup>("Hud/itemName").alpha, 0.9f);
    h.w.obj("Hands/Eye").setActive(false);
    EXPECT_FALSE(h.on("Normal")) << "no crosshair over the car's or the hiding spot's view";
    EXPECT_FALSE(h.on("Hover"));
    h.w.run(1.0);
    EXPECT_LT(h.w.get<FadeGroup>("Hud/itemName").alpha, 0.05f) << "the name does not stay over the car's view";
}

// ---------------------------------------------------------------- doors

TEST(InteractionDoors, LockedAndJammedMessagesByDoorName) {
    struct Case {
        const char* name;
        const char* lock;
        std::vector<std::string> texts;
    };
    // The four doors that have a key of their own give the general message first and then the one
    // naming the key. Cellar has no such key and stops at the first. The strings are compared
    // exactly, with their spaces and colour marks.
    const Case cases[] = {
        {"BackDoor", "Locked", {"IT'S LOCKED", "IT'S LOCKED, YOU NEED <color=green> BACKDOOR KEY</color>"}},
        {"GarageDoor", "Locked", {"IT'S LOCKED", "IT'S LOCKED, YOU NEED <color=green> GARAGEDOOR KEY</color>"}},
        {"UpperRoomDoor", "Locked", {"IT'S LOCKED", "IT'S LOCKED, YOU NEED <color=green> UPPER BEDROOM KEY</color>"}},
        {"SecondWingDoor", "Locked", {"IT'S LOCKED", "IT'S LOCKED, YOU NEED <color=green> SECOND WING KEY</color>"}},
        {"Cellar", "Locked", {"IT'S LOCKED"}},
        {"Shed", "Jammed", {"IT'S JAMMED, Find something to open it"}},
    };
    // Each case builds its own level, so the probe holds only the messages of this one door.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hands h("", aimed(c.name, "Door", std::string(R"({"type": "InteractText", "text": "door"}, {"type": "Door", "lockState": ")") +
                                              c.lock + R"("}, {"type": "AudioSource"})"));
        h.press("Interact");
        // The probe keeps the messages in the order they were sent, while shown() gives just the
        // current one. Both are needed to tell two messages from one.
        EXPECT_EQ(h.probe->texts, c.texts);
        EXPECT_EQ(h.shown(), c.texts.back());  // the second replaces the first on screen
        EXPECT_EQ(h.w.get<Door>(c.name).lastClip(), "door_locked");
        // The same value is expected whatever the door's name and whether it is locked or jammed.
        EXPECT_EQ(h.im().furnitureRaycasted, "NormalDoor");
    }
}

TEST(InteractionDoors, ALockedDoorWhoseKeyThePlayerCarriesSaysHowToUseIt) {
    Hands h("", aimed("BackDoor", "Door", R"({"type": "InteractText", "text": "door"},
        {"type": "Door", "lockState": "Locked"}, {"type": "AudioSource"})"));
    h.im().Inventory = &h.inventory();
    h.inventory().addItem(ItemData{"stone", "", ItemKind::Melee, "", 0, {}, 0, {}});
    h.press("Interact");
    EXPECT_EQ(h.shown(), "IT'S LOCKED, YOU NEED <color=green> BACKDOOR KEY</color>") << "not carried: as before";
    h.inventory().addItem(ItemData{"Back door key", "", ItemKind::BackDoorKey, "", 0, {}, 0, Ref<SceneObject>(&h.w.obj("BackDoor"))});
    h.probe->texts.clear();
    h.press("Interact");
    EXPECT_EQ(h.probe->texts.back(), "YOU HAVE THE <color=green>BACK DOOR KEY</color>: PRESS I, THEN 2, THEN U (ITEMS, SLOT 2, USE)");
    EXPECT_EQ(h.shown(), h.probe->texts.back());
}

TEST(InteractionDoors, AShortTapOfTheKeyIsSeenAsAPressAndAHold) {
    // A desktop key let go before the frame ran (press and release in one event batch) still
    // holds the button for that frame: the front door tells a tap that it is locked, and the
    // gun's Fire, read as held, fires on a short tap of X.
    Hands h(R"(, "MainDoorKey": "Key")", R"(, {"name": "Key", "position": [5, 0, 0], "components": [{"type": "HudIndicator"}]})");
    // the level's front door (the fixture's goal-marker object) put on the aim line
    SceneObject& door = h.w.obj("MainDoor");
    door.tag = "Door";
    door.transform().setPosition(Vec3{0, 1.6f, 21});
    door.addComponent<BoxCollider>()->size = Vec3{0.4f};
    door.addComponent<InteractText>()->text = "door";
    door.addComponent<Door>()->lockState = LockState::Locked;
    door.addComponent<AudioSource>();
    h.w.step();
    bool tap = true;
    h.w->inputSource = [&](World& world) {
        if (!tap) return;
        world.input().setButtonHeld("Interact", true);
        world.input().setButtonHeld("Interact", false);
        world.input().setButtonHeld("Fire", true);
        world.input().setButtonHeld("Fire", false);
        tap = false;
    };
    h.w.step();
    EXPECT_TRUE(h.w->input().getButton("Fire"));
    EXPECT_EQ(h.shown(), "IT'S LOCKED");
    EXPECT_TRUE(h.prompt(3));
    h.w.step();  // the next frame: let go
    EXPECT_FALSE(h.w->input().getButton("Interact"));
    EXPECT_FALSE(h.w->input().getButton("Fire"));
}

// ---------------------------------------------------------------- the web

const char* kWeb = R"(, "Mat": "web_test", "Web": "web", "WebBurning": "Burn")";
// Creates the objects that kWeb refers to. The web stands on the aim line at z = 21, and the
// optional lighter lies at x = 5, well off that line, so it cannot come between the hands and the
// web.
std::string webObjects(bool lighterLying) {
    return aimed("web", "Untagged", R"({"type": "InteractText", "text": "web"})") +
           R"(, {"name": "Burn", "components": [{"type": "AudioSource", "clip": "web_burning"}]})" +
           (lighterLying ? R"(, {"name": "Lighter", "position": [5, 0, 0]})" : "");
}

TEST(InteractionWeb, WithoutTheLighterTheWebAsksForIt) {
    Hands h(kWeb + std::string(R"(, "lighter": "Lighter")"), webObjects(true));
    // The manager needs both the used kit and a reference to the health that records it. The log
    // message expected below shows that this is the path taken.
    h.health().usedFAK = true;
    h.im().health = &h.health();
    h.press("Interact");
    EXPECT_TRUE(h.w.logged("after using kit find lighter"));
    EXPECT_TRUE(h.prompt(8));
    EXPECT_EQ(h.shown(), "You need to find<color=green> Lighter</color> ");
    // The lighter leaves the scene without being put in the hand. The web therefore does not burn
    // yet: its message changes from finding the lighter to using it, and prompt 22 takes the place
    // of prompt 8.
    h.w.obj("Lighter").setActive(false);
    h.w->destroy(h.w.obj("Lighter"));
    h.w.step();
    h.press("Interact");
    EXPECT_EQ(h.shown(), "Use<color=green> Lighter</color> ");
    EXPECT_TRUE(h.prompt(22));
    EXPECT_FALSE(h.prompt(8));
}

TEST(InteractionWeb, TheLighterBurnsItAndTheLevelClearsAfterSevenAndAHalfSeconds) {
    Hands h(kWeb, webObjects(false));
    // The flag is set directly, with no lighter object in the scene, so it alone lets the press
    // start the burning.
    Inventory::lighterInHand(h.w.world()) = true;
    Material& web = h.w->service<Rendering>().material("web_test");
    // The starting value is checked before the press, so that the drop below 0.2 at the end can
    // only come from the burning.
    EXPECT_FLOAT_EQ(web.getFloat("_Progress"), 0.8f);
    h.press("Interact");
    EXPECT_TRUE(h.w.logged("playnig WEb sound"));
    EXPECT_TRUE(h.w.get<AudioSource>("Burn").isPlaying());
    // Timing starts after the frame that handled the press. The limit of 12 s ends the loop if the
    // level never clears, and the check on the time then fails instead of the test hanging.
    const double lit = h.w->time();
    while (!h.cleared() && h.w->time() - lit < 12) h.w.step(1, 0.02f);
    // The clock moves in steps of 0.02 s, so the clear may be seen up to one step late. The
    // tolerance of 0.03 s covers that step and some rounding.
    EXPECT_NEAR(h.w->time() - lit, 7.5, 0.03);
    EXPECT_LT(web.getFloat("_Progress"), 0.2f);
    EXPECT_FALSE(h.on("web"));
    EXPECT_TRUE(h.prompt(9));
    EXPECT_FALSE(h.w.get<AudioSource>("Burn").isPlaying());
    // The end of the burning must run once, not again in each frame after it.
    EXPECT_EQ(h.w.countLogged("web false"), 1);
    EXPECT_FALSE(h.im().HasLighter);
}

// ---------------------------------------------------------------- taking

TEST(InteractionTake, JackAndTyreRevealTheBackDoorKeyAndPromptSixteenOnce) {
    // Both parts are on the aim line. With boxes 0.4 deep the jack fills z = 20.8 to 21.2 and the
    // tyre 21.3 to 21.7, so the jack hides the tyre until it is taken.
    Hands h(R"(, "Glow": "Glow", "BackDoorKey": "BackDoorKey", "JackSpark": "JS")",
            aimed("Jack", "TheLighter", R"({"type": "InventoryItem", "kind": "Jack"})") +
                aimed("Tyre", "TheLighter", R"({"type": "InventoryItem", "kind": "Tyre"})", 21.5f) +
                R"(, {"name": "Glow", "active": false}, {"name": "BackDoorKey", "active": false}, {"name": "JS"})");
    h.press("Interact");  // examine first: the jack's sparkle goes
    EXPECT_FALSE(h.on("JS"));
    EXPECT_TRUE(InteractionManager::flags(h.w.world()).ExaminingObject);
    h.press("Submit2");
    // One take sends two messages, first the flashlight text and then the one for the kind Jack,
    // which is what remains on screen.
    const std::vector<std::string> jack = {"YOU GOT<color=yellow> FLASHLIGHT</color>", "YOU GOT<color=green> JACK</color>"};
    EXPECT_EQ(h.probe->texts, jack);
    EXPECT_EQ(h.shown(), jack.back());
    EXPECT_TRUE(h.im().HasJack);
    EXPECT_FALSE(InteractionManager::flags(h.w.world()).ExaminingObject);
    // The jack alone must not reveal the key; the tyre is needed as well.
    EXPECT_FALSE(h.on("BackDoorKey"));
    h.w.step();  // the jack is gone: the tyre behind it is aimed at now
    EXPECT_FALSE(h.w->findByPath("Jack"));
    h.press("Submit2");
    EXPECT_EQ(h.shown(), "YOU GOT<color=green> TYRE</color>");
    h.w.step();
    EXPECT_TRUE(h.on("BackDoorKey"));
    EXPECT_TRUE(h.prompt(16));
    // HasTyre reads false here although the tyre is in the inventory, so it does not tell whether
    // the player holds one.
    EXPECT_FALSE(h.im().HasTyre);
    // findKind() gives the slot: the jack went into slot 0 and the tyre into the next one.
    EXPECT_EQ(h.inventory().findKind(ItemKind::Jack), 0);
    EXPECT_EQ(h.inventory().findKind(ItemKind::Tyre), 1);
    // The prompt is switched off by hand while both parts are still held. If the reveal ran again
    // in one of the next five frames, it would come back on.
    h.w.obj("Objectives/O16").setActive(false);
    h.w.step(5);
    EXPECT_FALSE(h.prompt(16));  // once
}

TEST(InteractionTake, AFullInventoryRefusesEveryItemAndLeavesItInPlace) {
    // The kind stays Key throughout and only the tag changes, so each way of taking an item has to
    // make its own check for room.
    const char* tags[] = {"Key", "TheLighter", "MedKit", "Ammo", "Telecamera", "Weapon", "FlashlightBattery"};
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        Hands h("", aimed("Thing", tag, R"({"type": "InventoryItem", "kind": "Key"})"));
        h.fillInventory();
        h.press("Submit2");
        // Comparing the whole list also rules out a "YOU GOT" message sent before the refusal.
        EXPECT_EQ(h.probe->texts, std::vector<std::string>{"INVENTORY IS FULL"});
        // One more frame runs before the check, so that a removal put off until later in the frame
        // would show.
        h.w.step();
        ASSERT_TRUE(h.w->findByPath("Thing"));
        EXPECT_TRUE(h.on("Thing"));
        EXPECT_FALSE(h.w.logged("fault:"));
    }
    // The button pick-ups refuse too.
    Hands h("", aimed("2nd Key", "Key", R"({"type": "InventoryItem", "kind": "Key"})"));
    h.fillInventory();
    // This operation has its own refusal text, different from the one the take press gives.
    h.w->callMethod(h.im(), "C4");
    EXPECT_EQ(h.shown(), " INVENTORY IS <color=yellow> FULL</color>");
    h.w.step();
    EXPECT_TRUE(h.on("2nd Key"));
    // A successful button pick-up sets the time scale to 0 until "timee" is called. A refused one
    // must leave it at 1, or the game would stand still with nothing taken.
    EXPECT_EQ(h.w->timeScale(), 1);
}

TEST(InteractionTake, TheUpperRoomKeyClearsTheLevelOnlyWithItsReference) {
    for (bool withReference : {true, false}) {
        SCOPED_TRACE(withReference);
        // The two rounds differ only in whether the manager's UpperRoomKey refers to the key; the
        // object and the press are the same.
        Hands h(withReference ? R"(, "UpperRoomKey": "upperRoomKey")" : "",
                aimed("upperRoomKey", "Key", R"({"type": "InventoryItem", "kind": "UpperRoomKey"})"));
        h.press("Submit2");
        EXPECT_EQ(h.shown(), "YOU GOT<color=green> UPPER BEDROOM KEY</color>");
        // The message, this flag and the inventory slot come with the item itself and do not
        // depend on the reference.
        EXPECT_TRUE(h.im().hasUpperRoomKey);
        EXPECT_EQ(h.inventory().findKind(ItemKind::UpperRoomKey), 0);
        // The clear and prompt 13 do depend on it. Without the reference the take still succeeds,
        // and the missing object must not cause a fault.
        EXPECT_EQ(h.cleared(), withReference);
        EXPECT_EQ(h.prompt(13), withReference);
        EXPECT_FALSE(h.w.logged("fault:"));
    }
}

TEST(InteractionTake, OnlyExaminationItemsCannotBeTaken) {
    Hands h("", aimed("Photo", "Examine", R"({"type": "InventoryItem", "kind": "OnlyExamination"})"));
    // The inventory has room here, so the refusal comes from the item's kind and not from a lack
    // of space.
    h.press("Submit2");
    EXPECT_EQ(h.shown(), "CAN'T TAKE THIS OBJECT");
    h.w.step();
    EXPECT_TRUE(h.on("Photo"));
}

// Taken straight away with Q, an item reaches the story step that examining it first would:
// the flashlight's marker goes and its objective shows; an item whose level gives it its own
// pick-up (a button on the key) is picked up through that button, screen and objective and all.
TEST(InteractionTake, TakingWithoutExaminingReachesTheSameStoryStep) {
    for (bool examineFirst : {true, false}) {
        SCOPED_TRACE(examineFirst);
        Hands h(R"(, "Torch": "TorchMark", "Glow": "Glow")",
                aimed("Flashlight", "TheLighter", R"({"type": "InventoryItem", "kind": "Flashlight"})") +
                    R"(, {"name": "Glow", "active": false},
                       {"name": "TorchMark", "components": [{"type": "HudIndicator", "shown": true}]})");
        if (examineFirst) h.press("Interact");
        h.press("Submit2");
        EXPECT_TRUE(h.prompt(1));
        EXPECT_FALSE(h.w.get<HudIndicator>("TorchMark").shown);
        EXPECT_EQ(h.inventory().findKind(ItemKind::Flashlight), 0);
        EXPECT_FALSE(InteractionManager::flags(h.w.world()).ExaminingObject);
        EXPECT_FALSE(h.w.logged("fault:"));
    }
    for (bool examineFirst : {true, false}) {
        SCOPED_TRACE(examineFirst);
        Hands h(R"(, "SecondKey": "2nd Key", "ThirdKey": "3rd Key", "HUDTrigger02": "Hud2")",
                aimed("2nd Key", "Key", R"({"type": "InventoryItem", "kind": "GarageKey"},
                  {"type": "TouchButton", "OnButtonPress": [
                    {"target": "/Hands/Eye", "component": "InteractionManager", "method": "Key"},
                    {"target": "/Hands/Eye", "component": "InteractionManager", "method": "ShowObjective", "arg": 2}]})") +
                    R"(, {"name": "3rd Key", "active": false}, {"name": "Hud2", "active": false})");
        if (examineFirst) h.press("Interact");
        h.press("Submit2");
        EXPECT_EQ(h.shown(), "YOU GOT<color=green> 2ND WING KEY</color>");
        EXPECT_EQ(h.w->timeScale(), 0) << "the pick-up screen holds the game";
        EXPECT_TRUE(h.prompt(2));
        EXPECT_EQ(h.inventory().findKind(ItemKind::GarageKey), 0);
        EXPECT_EQ(h.inventory().freeSlotCount(), h.inventory().slotCount - 1) << "taken once";
        EXPECT_FALSE(InteractionManager::flags(h.w.world()).ExaminingObject);
        h.w->callMethod(h.im(), "timee");
        h.w.step(2);
        EXPECT_TRUE(h.on("Hud2"));
        EXPECT_FALSE(h.w.logged("fault:"));
    }
}

// ---------------------------------------------------------------- examining

TEST(InteractionExamine, ExaminingHoldsThePlayerAndASecondPressPutsTheItemBack) {
    Hands h("", aimed("Note", "Key", R"({"type": "InventoryItem", "kind": "Key"})"));
    SceneObject& item = h.w.obj("Note");
    // The position is noted before the item moves. The last comparison is exact, so the item has
    // to return to this very spot.
    const Vec3 lying = item.transform().position();
    h.press("Interact");
    EXPECT_TRUE(InteractionManager::flags(h.w.world()).ExaminingObject);
    EXPECT_TRUE(h.im().ShowExaminingInfoGui);
    EXPECT_TRUE(item.getComponent<InventoryItem>()->beingExamined());
    // Walking, stamina and head movement are held together while the item is examined, and the
    // second press has to release each of them.
    EXPECT_FALSE(h.w.get<FirstPersonController>("Player").enabled());
    EXPECT_TRUE(h.w.get<Stamina>("Player").isBusy);
    EXPECT_FALSE(h.w.get<HeadBob>("Player/View").enabled());
    EXPECT_TRUE(h.w.get<Light>("Hud/ExaminationLight").enabled());
    EXPECT_TRUE(h.w.get<ExamineRotation>("Player/View/Camera").active());
    EXPECT_FALSE(h.w->service<Screen>().cursorVisible());
    // While examining, the cursor is free but still hidden; locking it again is part of putting
    // the item back.
    EXPECT_FALSE(h.w->service<Screen>().cursorLocked());
    h.w.step(80);  // RevealWait: 1 s of game time makes the item known
    EXPECT_TRUE(item.getComponent<InventoryItem>()->known);
    EXPECT_NE(item.transform().position(), lying);  // before the view, still in the aim
    h.press("Interact");
    EXPECT_EQ(item.transform().position(), lying);
    EXPECT_FALSE(InteractionManager::flags(h.w.world()).ExaminingObject);
    EXPECT_TRUE(h.w.get<FirstPersonController>("Player").enabled());
    EXPECT_FALSE(h.w.get<Stamina>("Player").isBusy);
    EXPECT_TRUE(h.w.get<HeadBob>("Player/View").enabled());
    EXPECT_FALSE(h.w.get<ExamineRotation>("Player/View/Camera").active());
    EXPECT_TRUE(h.w->service<Screen>().cursorLocked());
}

// ---------------------------------------------------------------- named operations

TEST(InteractionButtons, AButtonPickUpFreezesTheGameUntilTimee) {
    Hands h("", aimed("2nd Key", "Key", R"({"type": "InventoryItem", "kind": "Key"})"));
    // The buttons must be showing first, otherwise finding them hidden after the pick-up would
    // prove nothing.
    h.w.obj("Ui/Buttons").setActive(true);
    h.w.step();
    // The operation is called by name between frames, so its message, the freeze and the hidden
    // buttons are all checked before another frame runs.
    h.w->callMethod(h.im(), "Key");
    EXPECT_EQ(h.shown(), "YOU GOT<color=green> 2ND WING KEY</color>");
    EXPECT_EQ(h.w->timeScale(), 0);
    EXPECT_FALSE(h.on("Ui/Buttons"));
    // The key is gone at once: a take press in the same frame finds nothing and faults nothing.
    h.press("Submit2");
    const double t = h.w->time();
    // Frames still run at time scale 0, but the game clock must not move at all, hence the exact
    // comparison.
    h.w.step(30);
    EXPECT_EQ(h.w->time(), t);
    EXPECT_EQ(h.w->timeScale(), 0);
    // Exactly one slot is used: the take press that followed the pick-up did not add the key a
    // second time.
    EXPECT_EQ(h.inventory().freeSlotCount(), h.inventory().slotCount - 1);
    EXPECT_FALSE(h.w.logged("fault:"));
    h.w->callMethod(h.im(), "timee");
    EXPECT_EQ(h.w->timeScale(), 1);
}

TEST(InteractionButtons, ATappedKeyIsTakenWhereverTheAimIs) {
    // The 2nd wing key's own button fires its Key() call: tapped beyond the aim's reach (aim
    // on nothing), or with the aim on another item, it is the tapped key that is taken.
    const std::string tapped = R"({"type": "InventoryItem", "kind": "GarageKey"},
        {"type": "TouchButton", "OnButtonPress": [{"target": "/Hands/Eye", "component": "InteractionManager", "method": "Key"}]})";
    for (bool aimOnOther : {false, true}) {
        Hands h("", aimed("2nd Key", "Key", tapped, 23.5f) +
                        (aimOnOther ? aimed("Stone", "Key", R"({"type": "InventoryItem", "kind": "Key"})") : ""));
        h.w.step();
        EXPECT_EQ(h.im().raycasted_obj.get() != nullptr, aimOnOther);
        h.w.obj("2nd Key").sendMessage(Physics::kPressMessage, {}, true);
        EXPECT_FALSE(h.w.logged("fault:")) << h.w.logText();
        EXPECT_EQ(h.shown(), "YOU GOT<color=green> 2ND WING KEY</color>");
        EXPECT_EQ(h.inventory().findKind(ItemKind::GarageKey), 0);
        EXPECT_EQ(h.inventory().findKind(ItemKind::Key), -1);
        h.w->callMethod(h.im(), "timee");
        h.w.step();
        EXPECT_FALSE(h.w->findByPath("2nd Key"));
        EXPECT_EQ(h.w->findByPath("Stone") != nullptr, aimOnOther);
    }
}

TEST(InteractionButtons, LevelSevenStartsWithTheCharge) {
    // The charge lies at z = 40, 20 units ahead of the hands, and no button is pressed. It reaches
    // the inventory through the c4 reference during the first frame, which the fixture runs
    // itself.
    Hands h(R"(, "Level07": true, "c4": "Charge")", aimed("Charge", "C4", R"({"type": "InventoryItem", "kind": "C4"})", 40));
    EXPECT_EQ(h.inventory().findKind(ItemKind::C4), 0);
    h.w.step();
    EXPECT_FALSE(h.w->findByPath("Charge"));
    // level6: the charge is taken, the level clears 3 s later.
    h.w->callMethod(h.im(), "level6");
    // The two runs bracket the delay: nothing at 2.9 s, cleared by 3.1 s.
    h.w.run(2.9);
    EXPECT_FALSE(h.cleared());
    h.w.run(0.2);
    EXPECT_TRUE(h.cleared());
}

TEST(InteractionButtons, TheSecondKeyRevealsTheThirdAndTheThirdClearsTheLevel) {
    // The third key starts inactive, half a unit behind the second, so it cannot be picked up
    // until taking the second reveals it.
    Hands h(R"(, "SecondKey": "2nd Key", "ThirdKey": "3rd Key", "HUDTrigger02": "Hud2")",
            aimed("2nd Key", "Key", R"({"type": "InventoryItem", "kind": "Key"})") +
                R"(, {"name": "3rd Key", "tag": "Key", "active": false, "position": [0, 1.6, 21.5], "components": [
                      {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}, {"type": "InventoryItem", "kind": "Key"}]},
                   {"name": "Hud2", "active": false})");
    h.w->callMethod(h.im(), "Key");
    // The pick-up left the time scale at 0. It is set back before stepping so that game time
    // passes again.
    h.w->callMethod(h.im(), "timee");
    h.w.step(2);
    EXPECT_TRUE(h.on("Hud2"));
    EXPECT_TRUE(h.on("3rd Key"));
    EXPECT_FALSE(h.im().secondKeyPending());
    h.w->callMethod(h.im(), "leve2");  // the third key still lies there: nothing
    // 3.5 s is longer than the 3 s delay of a real clear, so a clear started by mistake would have
    // shown by now.
    h.w.run(3.5);
    EXPECT_FALSE(h.cleared());
    // The same operation now takes the third key, and the message changes with it.
    h.w->callMethod(h.im(), "Key");
    EXPECT_EQ(h.shown(), "YOU GOT<color=green> CELL 003 KEY</color>");
    // The second pick-up froze the game too. Without this call the clock would stand still and the
    // 3 s before the clear could not pass.
    h.w->callMethod(h.im(), "timee");
    h.w->callMethod(h.im(), "leve2");
    h.w.run(2.9);
    EXPECT_FALSE(h.cleared());
    h.w.run(0.2);
    EXPECT_TRUE(h.cleared());
}

TEST(InteractionButtons, TheSecondKeyOnlyCountsAsTakenWhenTheLevelSetIt) {
    // leve2 with no ThirdKey in the level: nothing to wait for, no clear and no fault.
    Hands h;
    h.w->callMethod(h.im(), "leve2");
    // Four seconds outlast the 3 s delay, so a clear that had been started would be seen.
    h.w.run(4);
    EXPECT_FALSE(h.cleared());
    EXPECT_FALSE(h.w.logged("fault:"));
}

// A manager placed on the player's root aims with the camera below it, pitch and all.
TEST(InteractionAim, AManagerAboveItsCameraAimsWithTheCamera) {
    Hands h("", aimed("Side", "Key", R"({"type": "InventoryItem", "kind": "Key"})"));
    SceneObject& side = h.w.obj("Side");
    // The new place has the same height and depth as the hands, 1 unit along +x. The manager's own
    // forward line, +z, misses it.
    side.transform().setPosition({1, 1.6f, 20});  // to the right of the hands, off their own line
    SceneObject* lens = h.w->createObject("Lens", &h.w.obj("Hands/Eye"));
    lens->addComponent<Camera>();
    // Only the camera is turned, from +z to +x, while the object carrying the manager keeps its
    // direction. The key's flag can therefore rise only if the ray uses the camera's direction.
    lens->transform().setLocalEulerAngles({0, 90, 0});
    h.w.step(2);
    EXPECT_TRUE(h.im().aimFlags().OnTagKey) << "the ray follows the camera below the manager";
}

}  // namespace
}  // namespace nl::test

namespace nl::test {

// The aim forgives a small miss: an item in reach a few degrees off the crosshair (the ray
// meets the table under it, or nothing) is aimed at and taken; beyond the tolerance, behind a
// wall, or out of reach it is not, and a press at an item out of reach says "Too far".
TEST(InteractionAim, ASmallMissStillAimsAndAnItemOutOfReachSaysTooFar) {
    struct Case {
        const char* what;
        Vec3 at;       // the key's place (the eye at (0, 1.6, 20) looks along +z)
        bool wall;     // a wall between
        bool aimed;    // the aim takes it
        bool tooFar;   // a press says "Too far"
        float length = 0.1f;  // the item's scale along the line of sight
    };
    const Case cases[] = {
        {"on the crosshair", {0, 1.6f, 21.5f}, false, true, false},
        {"a hand's breadth low (5 degrees)", {0, 1.47f, 21.5f}, false, true, false},
        {"a table under it takes the ray", {0, 1.47f, 21.5f}, false, true, false},
        {"well off the crosshair (20 degrees)", {0.55f, 1.6f, 21.5f}, false, false, false},
        {"behind a wall", {0, 1.5f, 21.8f}, true, false, false},
        {"out of reach, 4 m", {0, 1.6f, 24}, false, false, true},
        {"out of reach and a little off", {0, 1.3f, 24}, false, false, true},
        // a long item (the jack) a little low: its middle 2.3 m off, its near end 1.8 m
        {"a long item in reach by its near end", {0, 1.4f, 22.3f}, false, true, false, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string table = std::string(c.what).find("table") != std::string::npos
                                      ? R"(, {"name": "Table", "position": [0, 1.2, 21.5], "components": [{"type": "BoxCollider", "size": [1.2, 0.5, 1.2]}]})"
                                      : "";
        const std::string wall =
            c.wall ? R"(, {"name": "Wall", "position": [0, 1.6, 21.2], "components": [{"type": "BoxCollider", "size": [3, 3, 0.2]}]})" : "";
        Hands h("", R"(, {"name": "Key", "tag": "Key", "position": [)" + std::to_string(c.at.x) + ", " + std::to_string(c.at.y) +
                        ", " + std::to_string(c.at.z) +
                        R"(], "scale": [0.1, 0.1, )" + std::to_string(c.length) +
                        R"(], "components": [{"type": "BoxCollider", "size": [0.5, 0.2, 0.5]}, {"type": "InventoryItem", "kind": "Key"}]})" +
                        table + wall);
        h.w.step();
        EXPECT_EQ(h.im().raycasted_obj.get() == &h.w.obj("Key"), c.aimed);
        h.press("Submit2");
        h.w.step();
        EXPECT_EQ(h.w->find("Key") == nullptr, c.aimed) << "taken";
        const bool said = std::find(h.probe->texts.begin(), h.probe->texts.end(), InteractionManager::kTooFarText) != h.probe->texts.end();
        EXPECT_EQ(said, c.tooFar);
        EXPECT_FALSE(h.w.logged("fault:"));
    }
}

}  // namespace nl::test
