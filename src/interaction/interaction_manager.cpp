// InteractionManager: binding, the frame's order, the objective prompts and shared helpers.
#include "interaction/interaction_manager.h"

#include "levelflow/gamecontroller.h"
#include "platform/markers.h"
#include "player/player_health.h"

namespace nl {

// Tells the engine's binder which InteractionManager members a level may set, print or call by
// name, then drives the frame and supplies the helpers that the aim, story and pick-up code share.
// Update fixes the order of a frame: the aim result is cleared, found again by the ray, sorted
// into flags and only then acted on. The helpers treat references in two ways: setActive,
// showMarker and what is built on them skip an unset one, while those that call need() count on it
// being there.
NL_REGISTER(InteractionManager, Behaviour)

void InteractionManager::bind(Binder<InteractionManager>& b) {
    using I = InteractionManager;
    // 1. story references
    b.field("StayHere", &I::StayHere);
    b.field("FirstCellKey", &I::FirstCellKey);
    // Setting this obliges the level to set HUDTrigger02 and ThirdKey too; lint warns about either
    // one left out.
    b.field("SecondKey", &I::SecondKey);
    b.field("ThirdKey", &I::ThirdKey);
    b.field("HUDTrigger01", &I::HUDTrigger01);
    b.field("HUDTrigger02", &I::HUDTrigger02);
    b.field("c4", &I::c4);
    b.field("PoliceGun", &I::PoliceGun);
    b.field("PoliceGunOnce", &I::PoliceGunOnce).unit("never cleared");
    b.field("prisoner", &I::prisoner);
    b.field("GunHud", &I::GunHud);
    b.field("POLICE", &I::POLICE);
    b.field("level2", &I::level2);
    b.field("Level04", &I::Level04);
    b.field("Level05", &I::Level05);
    b.field("Level07", &I::Level07);
    // setAimFlags switches this on or off every frame from the Weapon flag, so an active state
    // given by the level does not last.
    b.field("GunPickButton", &I::GunPickButton);
    b.field("slots", &I::slots);
    b.field("Inventory", &I::Inventory).runtime();
    b.field("health", &I::health).runtime();
    b.field("Glow", &I::Glow);
    b.field("SwitchGunButton", &I::SwitchGunButton);
    b.field("SlotGlow", &I::SlotGlow);
    b.field("InventoryGlow", &I::InventoryGlow);
    b.field("SwitchGlow", &I::SwitchGlow);
    b.field("InteractGlow", &I::InteractGlow);
    b.field("HasMainKey", &I::HasMainKey);
    b.field("MainDoorKey", &I::MainDoorKey);
    b.field("UpperRoomKey", &I::UpperRoomKey);
    b.field("GarageKey", &I::GarageKey);
    b.field("BackDoorKey", &I::BackDoorKey);
    b.field("trunk", &I::trunk);
    b.field("trunkSpark", &I::trunkSpark);
    b.field("MainDoor", &I::MainDoor);
    b.field("MainDoorSpark", &I::MainDoorSpark);
    b.field("BackDoor", &I::BackDoor);
    b.field("GarageDoor", &I::GarageDoor);
    b.field("UpperRoomDoor", &I::UpperRoomDoor);
    b.field("Torch", &I::Torch);
    // Lint compares the highest prompt number the level's objects call for with the size of this
    // list: if prompt 3 is shown, the list needs at least 4 entries.
    b.field("objective", &I::objective).unit("objective prompts by number from 0");
    b.field("myAudio", &I::myAudio);
    b.field("TrunkOpen", &I::TrunkOpen);
    b.field("FlashText", &I::FlashText);
    b.field("lighter", &I::lighter);
    b.assetField("Mat", &I::Mat, "material");
    b.field("Web", &I::Web);
    b.field("WebBurning", &I::WebBurning);
    b.field("HasLighter", &I::HasLighter).runtime();
    b.field("HasJack", &I::HasJack).runtime();
    b.field("HasTyre", &I::HasTyre).runtime();
    b.field("HasWaterBottle", &I::HasWaterBottle).runtime();
    b.field("MorningTrigger", &I::MorningTrigger);
    b.field("Hood", &I::Hood);
    b.field("RDoor", &I::RDoor);
    b.field("LDoor", &I::LDoor);
    b.field("AfterGarageKey", &I::AfterGarageKey);
    b.field("LeavingGarage", &I::LeavingGarage);
    b.field("ZombieComing", &I::ZombieComing);
    b.field("FinalScene", &I::FinalScene);
    b.field("gamecontroller", &I::gamecontroller).require();
    b.field("Telephontrigger", &I::Telephontrigger);
    b.field("Telephonering", &I::Telephonering);
    b.field("zombie", &I::zombie);
    b.field("phone", &I::phone);
    b.field("FinalDoorTrigger", &I::FinalDoorTrigger);
    b.field("jack", &I::jack);
    b.field("tyre", &I::tyre);
    b.field("WaterBottle", &I::WaterBottle);
    b.field("DestinationCar", &I::DestinationCar);
    b.field("InventoryButton", &I::InventoryButton);
    b.field("hasUpperRoomKey", &I::hasUpperRoomKey);
    b.field("gun", &I::gun);
    b.field("UseJack", &I::UseJack);
    b.field("UseTyre", &I::UseTyre);
    b.field("UseWaterBottle", &I::UseWaterBottle);
    b.field("FAKspark", &I::FAKspark);
    b.field("LighterSpark", &I::LighterSpark);
    b.field("BatterySpark", &I::BatterySpark);
    b.field("JackSpark", &I::JackSpark);
    b.field("TyreSpark", &I::TyreSpark);
    b.field("DrawrSpark", &I::DrawrSpark);
    b.field("ZombieCutcseneBool", &I::ZombieCutcseneBool).runtime();
    // 2. aiming
    b.field("normal_Crosshair", &I::normal_Crosshair);
    b.field("interact_Crosshair", &I::interact_Crosshair);
    b.field("InteractButton", &I::InteractButton);
    b.field("PickButton", &I::PickButton);
    // The aim ray and the search for an item near it share this reach. tooFar casts 8 units and
    // accepts only ray hits beyond this value, so 8 or more leaves its ray nothing to report.
    b.field("distance", &I::distance).unit("world units").range(0, 1000);
    // Bound as a signed int but cast to uint32_t for each raycast, so -1 selects all 32 layers.
    b.field("layerMaskInteract", &I::layerMaskInteract).unit("layer bits");
    // Compared as a cosine in itemNearAim. At 7 degrees an item 2 units away may lie about 0.25
    // units off the aim line; 0 turns the search off and leaves the ray alone.
    b.field("aimTolerance", &I::aimTolerance).unit("degrees").range(0, 45);
    b.field("RayGizmoColor", &I::RayGizmoColor);
    // 4. sounds
    b.field("ItemPickup", &I::ItemPickup).unit("clips");
    b.field("PaperInteract", &I::PaperInteract).unit("clips");
    b.field("ExaminedReveal", &I::ExaminedReveal).unit("clips");
    b.assetField("InventoryFull", &I::InventoryFull, "clip");
    b.field("pickupVolume", &I::pickupVolume).range(0, 1);
    b.field("revealVolume", &I::revealVolume).range(0, 1);
    // 6. runtime state (bound so the runner can print it; a level does not set it)
    b.field("Player", &I::Player).runtime();
    b.field("hasFlashlight", &I::hasFlashlight).runtime();
    // Still names the last aimed object after the aim has left it: aimAtNothing removes the
    // highlight but does not clear this. FadeInteractInfoGUI tells whether the aim is live.
    b.field("raycasted_obj", &I::raycasted_obj).runtime();
    b.field("ShowExaminingInfoGui", &I::ShowExaminingInfoGui).runtime();
    b.field("RevealWait", &I::RevealWait).unit("s of game time").range(0, 60);
    b.field("FadeInteractInfoGUI", &I::FadeInteractInfoGUI).runtime();
    b.field("examining", &I::examining).runtime();
    b.field("furnitureRaycasted", &I::furnitureRaycasted).runtime();
    b.field("gameplaybuttons", &I::gameplaybuttons);
    // A nested setting takes two member pointers, the struct and then its field, and the dotted
    // name is plain text that must be kept in step by hand.
    b.field("DoorGrab.pickupRange", &I::DoorGrab, &DoorGrabSettings::pickupRange).unit("world units").range(0, 100);
    b.field("DoorGrab.throwStrength", &I::DoorGrab, &DoorGrabSettings::throwStrength).range(0, 1000);
    b.field("DoorGrab.distance", &I::DoorGrab, &DoorGrabSettings::distance).unit("world units").range(0, 100);
    b.field("DoorGrab.maxGrab", &I::DoorGrab, &DoorGrabSettings::maxGrab).unit("world units").range(0, 100);
    b.assetField("DoorGrab.lockedSound", &I::DoorGrab, &DoorGrabSettings::lockedSound, "clip");
    b.field("maxDistanceGrab", &I::maxDistanceGrab).unit("world units").range(0, 100);

    b.method("ShowObjective", &I::ShowObjective);
    b.method("ClearObjectives", &I::ClearObjectives);
    b.method("FirstKey", &I::FirstKey);
    b.method("Key", &I::Key);
    b.method("C4", &I::C4);
    b.method("Health", &I::Health);
    b.method("Food", &I::Food);
    b.method("FlashLightBattery", &I::FlashLightBattery);
    b.method("Lighter", &I::Lighter);
    b.method("Ammo", &I::Ammo);
    b.method("Gun", &I::Gun);
    b.method("FlashLight", &I::FlashLight);
    b.method("Gun05", &I::Gun05);
    b.method("timee", &I::timee);
    b.method("leve2", &I::leve2);
    b.method("level6", &I::level6);
    b.method("LevelClearWithDelay", &I::LevelClearWithDelay);
    b.method("ClosePaper", &I::ClosePaper);
    // lint is private, so its address has to be taken inside a member such as this one.
    b.lintWarnings(&I::lint);
}

// Returns a reference into the world's state, so a write through it is seen at once by every
// manager in that world.
InteractionManager::ClassFlags& InteractionManager::flags(World& w) { return w.classState<ClassFlags>(); }

void InteractionManager::Start() { creationSteps(); }

void InteractionManager::Update() {
    // Only this flag is reset; hit keeps the previous frame's object, so hitThisFrame_ must be
    // tested before hit is read.
    hitThisFrame_ = false;
    storyChecks();
    // Runs before the ray, so the item name fades by the aim result of the frame before.
    fadePrompts();
    aimRay();
    setAimFlags();
    namedInteractions();
    interactByFlag();
    // Comes last because it needs this frame's hit, and it stays silent if an examination or a
    // note is open by then.
    tooFar();
}

// The old prompts are already off when n is checked. With 3 entries, 3 fails in at(), and so does
// -1, which the cast turns into a huge index; either way no prompt is left showing.
void InteractionManager::ShowObjective(int n) {
    for (auto& o : objective) setActive(o, false);
    objective.at(static_cast<size_t>(n)).need("objective").setActive(true);
}

void InteractionManager::ClearObjectives() {
    for (auto& o : objective) setActive(o, false);
}

void InteractionManager::showText(const std::string& text) {
    // Has to be a named local: it must still exist while the message below is sent.
    TextDisplay::Sender from(world(), this);  // its own texts of one frame replace each other
    Player.need("Player").sendMessage("ShowTextInfo", Arg{text});
}

void InteractionManager::playMyAudio() { myAudio.need("myAudio").play(); }

void InteractionManager::playRandom(const std::vector<std::string>& clips, float volume) {
    // Without clips there is no index to draw, and the sound is skipped before myAudio is even
    // needed.
    if (clips.empty()) return;
    const std::string& clip =
        clips[static_cast<size_t>(world().random().range(0, static_cast<int>(clips.size())))];
    myAudio.need("myAudio").playOneShot(clip, volume);
}

void InteractionManager::playInventoryFull() { myAudio.need("myAudio").playOneShot(InventoryFull, 1); }

void InteractionManager::setGameplayButtons(bool on) {
    for (auto& o : gameplaybuttons) setActive(o, on);
}

// Disables the Light component only; its object stays active.
void InteractionManager::examinationLightOff() { examinationLight.need("examinationLight").setEnabled(false); }

void InteractionManager::setActive(const Ref<SceneObject>& o, bool on) {
    // An unset reference is skipped, so a level may leave out a crosshair or button it does not
    // use.
    if (o) o->setActive(on);
}

void InteractionManager::showMarker(const Ref<SceneObject>& o, bool on) {
    if (!o) return;
    // An unset marker is allowed, but one that is set must carry a HudIndicator.
    HudIndicator& m = nl::require<HudIndicator>(*o);
    if (on) m.show();
    else m.hide();
}

}  // namespace nl
