// InteractionManager: creation steps, examining, taking and the named pick-up operations.
#include "interaction/interaction_manager.h"

#include "levelflow/gamecontroller.h"
#include "platform/animation.h"
#include "platform/markers.h"
#include "platform/ui.h"
#include "player/player_health.h"
#include "player/touch_input.h"

namespace nl {

namespace {
template <class T>
Ref<T> componentOn(SceneObject* o) {
    return o ? Ref<T>(o->getComponent<T>()) : Ref<T>();
}
}  // namespace

// ---------------------------------------------------------------- creation

void InteractionManager::creationSteps() {
    ZombieCutcseneBool = true;
    if (!Mat.empty()) world().service<Rendering>().material(Mat).setFloat("_Progress", 0.8f);
    Inventory = world().findObjectOfType<nl::Inventory>();
    health = world().findObjectOfType<PlayerHealth>();
    Player = world().find("Player");
    flags(world()).ExaminingObject = false;
    ExamineObjectInfoGUI = world().find("examineControls");
    InteractInfoGui = world().find("interactControl");
    ItemNameText = world().find("itemName");
    examineEyeIcon = world().find("icon_examining");
    examinationLight = componentOn<Light>(world().find("ExaminationLight"));
    playerCam = componentOn<Camera>(world().find("Camera"));
    weaponManager = world().findObjectOfType<WeaponsManager>();
    isObjectHeld = false;
    tryPickupObject = false;
    objectHeld = nullptr;
    set_.SecondKey = SecondKey.exists();
    set_.PoliceGun = PoliceGun.exists();
    set_.ThirdKey = ThirdKey.exists();
    set_.c4 = c4.exists();
    if (level2) FirstKey();
    if (Level07) {
        // The player starts this level carrying the charge.
        SceneObject& charge = c4.need("c4");
        const InventoryItem& item = nl::require<InventoryItem>(charge);
        removeFromLevel(charge);
        item.addTo(Inventory.need("Inventory"));
    }
}

// ---------------------------------------------------------------- helpers

void InteractionManager::removeFromLevel(SceneObject& o) {
    removed_.push_back(RefBase(&o));
    // Switched off now so that no later step of this frame aims at it or takes it again; the
    // destruction itself waits for the end of the frame.
    o.setActive(false);
    world().destroy(o);
}

void InteractionManager::setMovement(bool on) {
    if (auto* move = playerPart<FirstPersonController>()) move->setEnabled(on);
}

void InteractionManager::pickupSound() { playRandom(ItemPickup, pickupVolume); }
void InteractionManager::revealSound() { playRandom(ExaminedReveal, revealVolume); }

bool InteractionManager::pickUpFlagSet() const {
    const AimFlags& a = aim_;
    return a.OnTagAmmo || a.OnTagFlashlight || a.OnTagFlashlightBattery || a.OnTagFood || a.OnTagKey ||
           a.OnTagTelecamera || a.OnTagWeapon || a.OnTagExamination;
}

SceneObject* InteractionManager::aimedObject() const {
    // An aimed object that another step removed is taken as nothing.
    SceneObject* o = hitThisFrame_ ? hit.object.get() : nullptr;
    return o && o->activeInHierarchy() ? o : nullptr;
}

// ---------------------------------------------------------------- examining

void InteractionManager::examineStep() {
    playMyAudio();
    SceneObject* o = aimedObject();
    if (!o) return;
    const std::string name = o->name;
    if (name == "FirstAIDKit") FAKspark.need("FAKspark").setActive(false);
    else if (name == "WaterBottle") BatterySpark.need("BatterySpark").setActive(false);
    else if (name == "Lighter") LighterSpark.need("LighterSpark").setActive(false);
    else if (name == "Tyre") TyreSpark.need("TyreSpark").setActive(false);
    else if (name == "Jack") JackSpark.need("JackSpark").setActive(false);

    ClassFlags& f = flags(world());
    if (f.ExaminingObject) {
        // A second press puts the item back.
        setGameplayButtons(true);
        o->sendMessage("RestorePos");
        endExamining();
        return;
    }
    o->sendMessage("Examine");
    if (name == "MainDoorkey") {
        showMarker(MainDoorKey, false);
        ShowObjective(4);
    } else if (name == "Flashlight") {
        showMarker(Torch, false);
        ShowObjective(1);
    }
    InventoryItem* item = o->getComponent<InventoryItem>();
    if (item && !item->known) world().startRoutine(*item, item->RevealExamined(RevealWait));
    if (auto* bob = playerPart<HeadBob>()) {
        hasHBob = bob->enabled();
        bob->setEnabled(false);
    }
    if (auto* lean = playerPart<Leaning>()) {
        hasPeak = lean->enabled();
        lean->setEnabled(false);
    }
    if (auto* stamina = playerPart<Stamina>()) stamina->setBusy(true);
    if (examineEyeIcon) nl::require<FadeGroup>(*examineEyeIcon).fadeIn();
    ShowExaminingInfoGui = true;
    f.ExaminingObject = true;
    examinationLight.need("examinationLight").setEnabled(true);
    weaponManager.need("weaponManager").PutAway();
    Screen& screen = world().service<Screen>();
    screen.setCursorVisible(false);  // hidden, not locked: the examine view turns the item
    screen.setCursorLocked(false);
    setMovement(false);
    if (auto* turn = playerPart<ExamineRotation>()) turn->begin(o->transform());
}

void InteractionManager::endExamining() {
    if (auto* bob = playerPart<HeadBob>(); bob && hasHBob) bob->setEnabled(true);
    if (auto* lean = playerPart<Leaning>(); lean && hasPeak) lean->setEnabled(true);
    if (auto* stamina = playerPart<Stamina>()) stamina->setBusy(false);
    if (examineEyeIcon) nl::require<FadeGroup>(*examineEyeIcon).fadeOut();
    ClassFlags& f = flags(world());
    f.ExaminingObject = false;
    ShowExaminingInfoGui = false;
    setMovement(true);
    if (auto* turn = playerPart<ExamineRotation>()) {
        turn->end();
        turn->setEnabled(false);
    }
    Screen& screen = world().service<Screen>();
    screen.setCursorVisible(false);
    screen.setCursorLocked(true);
    if (auto* zoom = playerPart<ViewZoom>()) zoom->setEnabled(true);
}

// ---------------------------------------------------------------- taking

void InteractionManager::takeStep() {
    playMyAudio();
    SceneObject* o = aimedObject();
    if (!o) return;
    if (aim_.OnTagExamination) {
        playInventoryFull();
        showText("CAN'T TAKE THIS OBJECT");
        return;
    }
    setGameplayButtons(true);
    nl::Inventory& inventory = Inventory.need("Inventory");
    if (inventory.freeSlotCount() < 1) {
        // The check comes before every item rule: the item stays where it lies.
        showText("INVENTORY IS FULL");
        playInventoryFull();
        return;
    }
    const std::string name = o->name;
    auto add = [&] { nl::require<InventoryItem>(*o).addTo(inventory); };
    const AimFlags a = aim_;
    // Every case takes the object out of the level with the pick-up sound; the item's data
    // is read before its object goes.
    if (a.OnTagAmmo) {
        add();
        removeFromLevel(*o);
        pickupSound();
        showText("YOU GOT<color=red> AMMO</color>");
        examinationLightOff();
    } else if (a.OnTagFlashlight) {
        add();
        removeFromLevel(*o);
        pickupSound();
        // The flashlight's message comes first for every "TheLighter" item, the jack's too.
        if (auto* torch = playerPart<Flashlight>()) torch->object().sendMessage("HasFlashlight");
        showText("YOU GOT<color=yellow> FLASHLIGHT</color>");
        examinationLightOff();
        world().log("PickJAck");
        Glow.need("Glow").setActive(true);
        revealSound();
        if (name == "Jack") {
            HasJack = true;
            showText("YOU GOT<color=green> JACK</color>");
            Glow->setActive(false);
            revealSound();
        } else if (name == "Tyre") {
            HasTyre = true;
            showText("YOU GOT<color=green> TYRE</color>");
            Glow->setActive(false);
            revealSound();
        } else if (name == "WaterBottle") {
            HasWaterBottle = true;
            showText("YOU GOT<color=green> WATER BOTTLE </color>");
            Glow->setActive(false);
            revealSound();
            ShowObjective(21);
        }
    } else if (a.OnTagFlashlightBattery) {
        removeFromLevel(*o);  // the battery is not added to the inventory
        pickupSound();
        showText("YOU GOT<color=yellow> FLASHLIGHT BATTERY</color>");
        examinationLightOff();
        objective.at(11).need("objective").setActive(false);
        revealSound();
    } else if (a.OnTagFood) {
        add();
        removeFromLevel(*o);
        pickupSound();
        showText("ITEM PICKED");
        examinationLightOff();
        if (name == "FirstAIDKit") {
            showText("YOU GOT<color=yellow> FIRST AID KIT</color>");
            ShowObjective(6);
        } else if (name == "First AID Kit (1)" || name == " First AID Kit (2)") {
            showText("YOU GOT<color=yellow> FIRST AID KIT</color>");
        }
    } else if (a.OnTagKey) {
        add();
        removeFromLevel(*o);
        pickupSound();
        examinationLightOff();
        takeKey(name);
    } else if (a.OnTagTelecamera) {
        add();
        removeFromLevel(*o);
        pickupSound();
        if (auto* camera = playerPart<DigitalCamera>()) camera->SetOwned();
        showText("ITEM PICKED");
        examinationLightOff();
    } else if (a.OnTagWeapon) {
        removeFromLevel(*o);  // the gun goes to the weapons manager, not the inventory
        pickupSound();
        SwitchGunButton.need("SwitchGunButton").setActive(true);
        SwitchGlow.need("SwitchGlow").setActive(true);
        showText("YOU GOT<color=red> COLT.357</color>");
        examinationLightOff();
        weaponManager.need("weaponManager").GiveGun(gun);
        world().log("got ammo");
        Telephontrigger.need("Telephontrigger").setActive(true);
        phone.need("phone").setActive(true);
        ShowObjective(11);
    }
    endExamining();
}

void InteractionManager::takeKey(const std::string& name) {
    if (name == "Lighter") {
        showText("YOU GOT<color=green> LIGHTER</color>");
        InventoryButton.need("InventoryButton").setActive(true);
        revealSound();
        ShowObjective(19);
    } else if (name == "MainDoorkey") {
        world().log("got MainDoorKey");
        HasMainKey = true;
        showText("YOU GOT<color=green> MAINDOOR KEY</color>");
        InventoryButton.need("InventoryButton").setActive(true);
        revealSound();
    } else if (name == "upperRoomKey") {
        showText("YOU GOT<color=green> UPPER BEDROOM KEY</color>");
        hasUpperRoomKey = true;
        revealSound();
        if (UpperRoomKey) {
            gamecontroller.need("gamecontroller").LevelClear();
            ShowObjective(13);
        }
    } else if (name == "GarageKey") {
        revealSound();
        showText("YOU GOT<color=green> GARAGE KEY</color>");
        if (GarageKey) {
            gamecontroller.need("gamecontroller").LevelClear();
            ShowObjective(14);
        }
    } else if (name == "BackDoorKey") {
        showText("YOU GOT<color=green> BACKDOOR KEY</color>");
        revealSound();
        nl::require<LegacyAnimation>(Hood.need("Hood")).play("HoodAnimation");
        nl::require<LegacyAnimation>(LDoor.need("LDoor")).play("leftdoorAnimation");
        nl::require<LegacyAnimation>(RDoor.need("RDoor")).play("rightdoorAnimation");
        if (BackDoorKey) {
            gamecontroller.need("gamecontroller").LevelClear();
            MorningTrigger.need("MorningTrigger").setActive(true);
            ShowObjective(17);
            LeavingGarage.need("LeavingGarage").play();
        }
    }
}

// ---------------------------------------------------------------- named operations

bool InteractionManager::inventoryFull(const char* message) {
    if (Inventory.need("Inventory").freeSlotCount() >= 1) return false;
    showText(message);
    playInventoryFull();
    return true;
}

void InteractionManager::takeButtonItem(const char* fullText, const char* gotText, bool reveal) {
    if (inventoryFull(fullText)) return;
    // A tap on the item itself takes that item: the aim may be on something else, or on
    // nothing when the item lies beyond the aim's reach.
    SceneObject* tapped = TouchButton::pressing(world());
    if (tapped && !tapped->getComponent<InventoryItem>()) tapped = nullptr;
    SceneObject& o = tapped ? *tapped : raycasted_obj.need("raycasted_obj");
    const InventoryItem& item = nl::require<InventoryItem>(o);
    const std::string name = o.name;
    removeFromLevel(o);
    pickupSound();
    item.addTo(*Inventory);
    examinationLightOff();
    if (gotText) showText(gotText);
    if (reveal) revealSound();
    if (name == "2nd Key") showText("YOU GOT<color=green> 2ND WING KEY</color>");
    else if (name == "3rd Key") showText("YOU GOT<color=green> CELL 003 KEY</color>");
    else if (name == "FirstCellKey") showText("YOU GOT<color=green> CELL 002 KEY</color>");
    // The button's pick-up screen holds the game until its close button calls timee().
    setGameplayButtons(false);
    world().setTimeScale(0);
}

void InteractionManager::FirstKey() {
    if (inventoryFull("INVENTORY IS FULL")) return;
    if (!FirstCellKey) return;
    SceneObject& key = *FirstCellKey;
    const InventoryItem& item = nl::require<InventoryItem>(key);
    removeFromLevel(key);
    item.addTo(*Inventory);
    examinationLightOff();
}

void InteractionManager::Key() { takeButtonItem("INVENTORY IS FULL", nullptr, false); }
void InteractionManager::C4() {
    takeButtonItem(" INVENTORY IS <color=yellow> FULL</color>", "YOU GOT<color=red> C4</color>", false);
}
void InteractionManager::Health() {
    takeButtonItem(" INVENTORY IS <color=yellow> FULL</color>", "YOU GOT<color=yellow> FIRST AID KIT</color>", false);
}
void InteractionManager::Lighter() { takeButtonItem("INVENTORY IS FULL", "YOU GOT<color=green> LIGHTER</color>", true); }
void InteractionManager::Food() { takeButtonItem("INVENTORY IS FULL", nullptr, false); }
void InteractionManager::FlashLightBattery() { takeButtonItem("INVENTORY IS FULL", nullptr, false); }
void InteractionManager::Ammo() { takeButtonItem("INVENTORY IS FULL", nullptr, false); }

void InteractionManager::Gun() {
    SwitchGunButton.need("SwitchGunButton").setActive(true);
    removeFromLevel(raycasted_obj.need("raycasted_obj"));
    pickupSound();
    showText("YOU GOT<color=red> COLT.357</color>");
    examinationLightOff();
    slots.need("slots").object().setActive(true);
    weaponManager.need("weaponManager").GiveGun(gun);
    setGameplayButtons(false);
    world().setTimeScale(0);
}

void InteractionManager::FlashLight() {
    removeFromLevel(raycasted_obj.need("raycasted_obj"));
    pickupSound();
    if (auto* torch = playerPart<Flashlight>()) torch->object().sendMessage("HasFlashlight");
    showText("YOU GOT<color=yellow> FLASHLIGHT</color>");
    examinationLightOff();
    setGameplayButtons(false);
    world().setTimeScale(0);
}

void InteractionManager::Gun05() {
    SwitchGunButton.need("SwitchGunButton").setActive(true);
    removeFromLevel(gun.need("gun"));
    // As the level data has it: the weapons manager is handed the object just removed.
    weaponManager.need("weaponManager").GiveGun(gun);
}

void InteractionManager::timee() { world().setTimeScale(1); }

void InteractionManager::leve2() {
    if (taken(ThirdKey, set_.ThirdKey)) world().invoke(*this, &InteractionManager::LevelClearWithDelay, 3.0f);
}

void InteractionManager::level6() {
    if (taken(c4, set_.c4)) world().invoke(*this, &InteractionManager::LevelClearWithDelay, 3.0f);
}

void InteractionManager::LevelClearWithDelay() { gamecontroller.need("gamecontroller").LevelClear(); }

}  // namespace nl
