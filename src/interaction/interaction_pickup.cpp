// InteractionManager: creation steps, examining, taking and the named pick-up operations.
#include "interaction/interaction_manager.h"
#include "interaction/story_objects.h"

#include "levelflow/gamecontroller.h"
#include "platform/animation.h"
#include "platform/markers.h"
#include "platform/ui.h"
#include "player/player_health.h"
#include "player/touch_input.h"

#include <algorithm>

namespace nl {

namespace {
// Turns a failed lookup into an empty reference rather than a null dereference, so a level without
// the object still starts; the lack shows only when a later step calls need().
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
    // A level that makes no prompts of its own has the screens' default ones (the level
    // canvas's DefaultPrompts): a player always sees what E and Q do.
    auto prompt = [&](const char* name, const char* fallback) {
        SceneObject* o = world().find(name);
        return o ? o : world().find(fallback);
    };
    ExamineObjectInfoGUI = prompt("examineControls", "defaultExamineControls");
    InteractInfoGui = prompt("interactControl", "defaultInteractControl");
    if (const Text* t = InteractInfoGui ? InteractInfoGui->getComponent<Text>() : nullptr) interactPromptText_ = t->text;
    ItemNameText = prompt("itemName", "defaultItemName");
    examineEyeIcon = prompt("icon_examining", "defaultIconExamining");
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
    // Remembers the object as one this manager took, before its destruction is requested.
    removed_.push_back(RefBase(&o));
    // Switched off now so that no later step of this frame aims at it or takes it again; the
    // destruction itself waits for the end of the frame.
    o.setActive(false);
    world().destroy(o);
}

// Does nothing when the player has no controller. examineStep and endExamining call it as a pair,
// so a new way out of examining must turn movement on again.
void InteractionManager::setMovement(bool on) {
    if (auto* move = playerPart<FirstPersonController>()) move->setEnabled(on);
}

void InteractionManager::pickupSound() { playRandom(ItemPickup, pickupVolume); }
void InteractionManager::revealSound() { playRandom(ExaminedReveal, revealVolume); }

// Examine-only objects count here even though takeStep refuses them. The trunk, lighter, medkit
// and C4 flags are left out.
bool InteractionManager::pickUpFlagSet() const {
    const AimFlags& a = aim_;
    return a.OnTagAmmo || a.OnTagFlashlight || a.OnTagFlashlightBattery || a.OnTagFood || a.OnTagKey ||
           a.OnTagTelecamera || a.OnTagWeapon || a.OnTagExamination;
}

// Gives null when the ray hit nothing this frame or the object has been switched off since.
// Because removeFromLevel deactivates at once, a second step in the same frame cannot take the
// same item again.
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
    sparkOff(o->name, true);

    ClassFlags& f = flags(world());
    if (f.ExaminingObject) {
        // A second press puts the item back.
        setGameplayButtons(true);
        o->sendMessage("RestorePos");
        endExamining();
        return;
    }
    o->sendMessage("Examine");
    examinedStory(*o);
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

void InteractionManager::sparkOff(const std::string& name, bool required) {
    const StoryObject* row = storyObject(name);
    if (!row || row->kind != StoryObject::Kind::Item || !row->spark) return;
    const Ref<SceneObject>& spark = this->*(row->spark);
    if (required) spark.need(row->sparkField).setActive(false);
    else setActive(spark, false);
}

void InteractionManager::examinedStory(SceneObject& o) {
    examined_.push_back(RefBase(&o));
    // An item with a marker shows its prompt when first looked at.
    const StoryObject* row = storyObject(o.name);
    if (!row || !row->marker) return;
    showMarker(this->*(row->marker), false);
    ShowObjective(row->prompt);
}

// Undoes what examineStep set up, both when an item is put back and at the end of a take. Anything
// new that examineStep disables or marks busy has to be restored here, or the player keeps it
// after the item is gone.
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
        // The turning is ended before its component is switched off, while the item's object still
        // exists: a taken item is destroyed only at the end of the frame.
        turn->end();
        turn->setEnabled(false);
    }
    Screen& screen = world().service<Screen>();
    screen.setCursorVisible(false);
    // Locks the pointer again, which examineStep had released for turning the item.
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
    if (takeByOwnButton(*o)) return;
    setGameplayButtons(true);
    // The check comes before every item rule: the item stays where it lies.
    if (inventoryFull("INVENTORY IS FULL")) return;
    // Taken without being examined first: the examine's story step comes now, so that the
    // story reaches the same place either way.
    if (std::find(examined_.begin(), examined_.end(), RefBase(o)) == examined_.end()) {
        sparkOff(o->name, false);  // a sparkle the level left unset does not stop the take
        examinedStory(*o);
    }
    takeByTag(*o, storyObject(o->name));
    endExamining();
}

bool InteractionManager::takeByOwnButton(SceneObject& o) {
    auto* button = o.getComponent<TouchButton>();
    if (!button || button->OnButtonPress.empty()) return false;
    // The level gives this item its own pick-up (a tap on it, with its screen and its
    // objective): a take press picks it up the same way.
    if (flags(world()).ExaminingObject) endExamining();
    button->OnButtonPress.invoke(world());
    return true;
}

void InteractionManager::pickUp(SceneObject& o, bool toInventory) {
    // The item's data is read before its object goes.
    if (toInventory) nl::require<InventoryItem>(o).addTo(Inventory.need("Inventory"));
    removeFromLevel(o);
    pickupSound();
}

void InteractionManager::takeByTag(SceneObject& o, const StoryObject* row) {
    // Every case takes the object out of the level with the pick-up sound.
    const AimFlags a = aim_;
    if (a.OnTagAmmo) {
        pickUp(o, true);
        showText("YOU GOT<color=red> AMMO</color>");
        examinationLightOff();
    } else if (a.OnTagFlashlight) {
        takeTorchTagged(o, row);
    } else if (a.OnTagFlashlightBattery) {
        pickUp(o, false);  // the battery is not added to the inventory
        const StoryObject& battery = storyObject(StoryId::BatteryTag);
        showText(std::string(battery.text));
        examinationLightOff();
        objective.at(static_cast<size_t>(battery.prompt)).need("objective").setActive(false);
        revealSound();
    } else if (a.OnTagFood) {
        pickUp(o, true);
        showText("ITEM PICKED");
        examinationLightOff();
        if (row && (row->id == StoryId::FirstAIDKit || row->id == StoryId::SpareFirstAIDKit)) {
            showText(std::string(row->text));
            if (row->prompt >= 0) ShowObjective(row->prompt);
        }
    } else if (a.OnTagKey) {
        pickUp(o, true);
        examinationLightOff();
        if (row) takeKey(*row);
    } else if (a.OnTagTelecamera) {
        pickUp(o, true);
        if (auto* camera = playerPart<DigitalCamera>()) camera->SetOwned();
        showText("ITEM PICKED");
        examinationLightOff();
    } else if (a.OnTagWeapon) {
        takeWeapon(o);
    }
}

void InteractionManager::takeTorchTagged(SceneObject& o, const StoryObject* row) {
    pickUp(o, true);
    // The flashlight's message comes first for every "TheLighter" item, the jack's too.
    if (auto* torch = playerPart<Flashlight>()) torch->object().sendMessage("HasFlashlight");
    showText(std::string(storyObject(StoryId::LighterTag).text));
    examinationLightOff();
    world().log("PickJAck");
    Glow.need("Glow").setActive(true);
    revealSound();
    if (!row || (row->id != StoryId::Jack && row->id != StoryId::Tyre && row->id != StoryId::WaterBottle)) return;
    (row->id == StoryId::Jack ? HasJack : row->id == StoryId::Tyre ? HasTyre : HasWaterBottle) = true;
    showText(std::string(row->text));
    Glow->setActive(false);
    revealSound();
    if (row->id == StoryId::WaterBottle) ShowObjective(row->prompt);
}

void InteractionManager::takeWeapon(SceneObject& o) {
    pickUp(o, false);  // the gun goes to the weapons manager, not the inventory
    SwitchGunButton.need("SwitchGunButton").setActive(true);
    SwitchGlow.need("SwitchGlow").setActive(true);
    const StoryObject& weapon = storyObject(StoryId::WeaponTag);
    showText(std::string(weapon.text));
    examinationLightOff();
    weaponManager.need("weaponManager").GiveGun(gun);
    world().log("got ammo");
    Telephontrigger.need("Telephontrigger").setActive(true);
    phone.need("phone").setActive(true);
    ShowObjective(weapon.prompt);
}

void InteractionManager::takeKey(const StoryObject& key) {
    const std::string got(key.text);
    switch (key.id) {
    case StoryId::Lighter:
        showText(got);
        InventoryButton.need("InventoryButton").setActive(true);
        revealSound();
        ShowObjective(key.prompt);
        break;
    case StoryId::MainDoorKey:
        world().log("got MainDoorKey");
        HasMainKey = true;
        showText(got);
        InventoryButton.need("InventoryButton").setActive(true);
        revealSound();
        break;
    case StoryId::UpperRoomKey:
        showText(got);
        hasUpperRoomKey = true;
        revealSound();
        if (key.gate(*this)) {
            gamecontroller.need("gamecontroller").LevelClear();
            ShowObjective(key.prompt);
        }
        break;
    case StoryId::GarageKey:
        revealSound();
        showText(got);
        if (key.gate(*this)) {
            gamecontroller.need("gamecontroller").LevelClear();
            ShowObjective(key.prompt);
        }
        break;
    case StoryId::BackDoorKey:
        showText(got);
        revealSound();
        nl::require<LegacyAnimation>(Hood.need("Hood")).play("HoodAnimation");
        nl::require<LegacyAnimation>(LDoor.need("LDoor")).play("leftdoorAnimation");
        nl::require<LegacyAnimation>(RDoor.need("RDoor")).play("rightdoorAnimation");
        if (key.gate(*this)) {
            gamecontroller.need("gamecontroller").LevelClear();
            MorningTrigger.need("MorningTrigger").setActive(true);
            ShowObjective(key.prompt);
            LeavingGarage.need("LeavingGarage").play();
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- named operations

bool InteractionManager::inventoryFull(const char* message) {
    // Returns true after it has told the player, so callers simply return. One free slot is
    // enough.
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
    if (const StoryObject* row = storyObject(name);
        row && (row->id == StoryId::SecondWingKey || row->id == StoryId::Cell003Key || row->id == StoryId::Cell002Key))
        showText(std::string(row->text));
    // The button's pick-up screen holds the game until its close button calls timee().
    setGameplayButtons(false);
    world().setTimeScale(0);
}

// Takes the key by its story reference, not by aim, so it can run at creation before any ray has
// been cast. It gives no sound or text unless the inventory is full.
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
// The only button item that asks for the reveal sound after its pick-up sound.
void InteractionManager::Lighter() { takeButtonItem("INVENTORY IS FULL", "YOU GOT<color=green> LIGHTER</color>", true); }
void InteractionManager::Food() { takeButtonItem("INVENTORY IS FULL", nullptr, false); }
void InteractionManager::FlashLightBattery() { takeButtonItem("INVENTORY IS FULL", nullptr, false); }
void InteractionManager::Ammo() { takeButtonItem("INVENTORY IS FULL", nullptr, false); }

void InteractionManager::Gun() {
    SwitchGunButton.need("SwitchGunButton").setActive(true);
    removeFromLevel(raycasted_obj.need("raycasted_obj"));
    pickupSound();
    showText(std::string(storyObject(StoryId::WeaponTag).text));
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
    showText(std::string(storyObject(StoryId::LighterTag).text));
    examinationLightOff();
    setGameplayButtons(false);
    world().setTimeScale(0);
}

// Takes the object in the gun reference whatever is aimed at, and leaves time and the action
// buttons alone.
void InteractionManager::Gun05() {
    SwitchGunButton.need("SwitchGunButton").setActive(true);
    removeFromLevel(gun.need("gun"));
    // As the level data has it: the weapons manager is handed the object just removed.
    weaponManager.need("weaponManager").GiveGun(gun);
}

// Restores only the time scale; the action buttons that the pick-up hid are not switched on here.
void InteractionManager::timee() { world().setTimeScale(1); }

// Does nothing unless the level supplied the third key and it has been taken. The clear is then
// scheduled with a delay of 3 rather than run at once.
void InteractionManager::leve2() {
    if (taken(ThirdKey, set_.ThirdKey)) world().invoke(*this, &InteractionManager::LevelClearWithDelay, 3.0f);
}

// Same rule as leve2, with the charge in place of the third key.
void InteractionManager::level6() {
    if (taken(c4, set_.c4)) world().invoke(*this, &InteractionManager::LevelClearWithDelay, 3.0f);
}

// Takes no arguments so that invoke() can call it later; it is also bound by name, and a direct
// call clears the level without any delay.
void InteractionManager::LevelClearWithDelay() { gamecontroller.need("gamecontroller").LevelClear(); }

}  // namespace nl
