#include "triggers/item_use.h"

#include "interaction/interaction_manager.h"
#include "levelflow/gamecontroller.h"
#include "platform/doors.h"
#include "platform/physics.h"
#include "player/player_health.h"
#include "triggers/traps.h"

#include <array>

namespace nl {

namespace {

constexpr float kHammerDamage = 30;
const std::array<const char*, 3> kBarricades = {"DoorBarricade", "DoorBarricade1", "DoorBarricade2"};

void unlockTarget(const ItemData& item) { item.target.need("target").sendMessage("UnlockDoor"); }

/// Metres within which a player at an item's target (the door a key opens, the place on the
/// car a part goes), facing it, uses the item there whatever the level's zone: where a player
/// expects it to work, standing at the thing.
constexpr float kAtTargetMetres = 2.2f;
/// Degrees off his view's heading within which he counts as facing it.
constexpr float kFacingDegrees = 70;

bool atTarget(Inventory& inv, const ItemData& item) {
    const SceneObject* target = item.target.get();
    if (!target) return false;
    World& w = inv.world();
    const SceneObject* eye = w.findWithTag("MainCamera");
    const Vec3 from = eye ? eye->transform().position() : inv.transform().position();
    // the target's solid box (a door's leaf), else its place
    Vec3 lo = target->transform().position(), hi = lo;
    solidBounds(*target, lo, hi);
    const Vec3 nearest = glm::clamp(from, lo, hi);
    Vec3 flat = nearest - from;
    flat.y = 0;
    if (glm::length(flat) > kAtTargetMetres) return false;
    if (glm::length(flat) < 0.8f || !eye) return true;
    Vec3 heading = eye->transform().forward(), toward = (lo + hi) * 0.5f - from;
    heading.y = 0;
    toward.y = 0;
    if (glm::length(heading) < 1e-3f || glm::length(toward) < 1e-3f) return true;
    return math::angleBetween(heading, toward) <= kFacingDegrees;
}

// The main door key ends the level. Through the level controller, so the clear is recorded
// (levels cleared, and with it the next level's lock); only a scene with no level controller
// shows the inventory's own panel and stops time.
void clearLevel(Inventory& inv) {
    if (gamecontroller* gc = inv.world().findObjectOfType<gamecontroller>()) {
        gc->LevelClear();
        return;
    }
    inv.LevelClearPanel.need("LevelClearPanel").setActive(true);
    inv.world().setTimeScale(0);
}

ItemUse useDoorKey(Inventory& inv, int slot, bool inZone, bool mainDoor) {
    if (!inZone) {
        if (mainDoor) inv.world().log("msg display");
        return ItemUse::NotHere;
    }
    unlockTarget(inv.slot(slot));
    inv.emptySlot(slot);
    inv.CloseInventory();
    if (mainDoor) clearLevel(inv);
    return ItemUse::Used;
}

ItemUse useHammer(Inventory& inv, int slot) {
    inv.emptySlot(slot);
    // A level with fewer barricades simply has fewer of these names.
    for (const char* name : kBarricades)
        if (SceneObject* o = inv.world().find(name)) nl::require<Barricade>(*o).TakeDamage(kHammerDamage);
    inv.CloseInventory();
    return ItemUse::Used;
}

ItemUse useLighter(Inventory& inv, int slot) {
    World& w = inv.world();
    inv.world().log(std::string(BoolCheckTrigger::flags(w).LighterrUnlock ? "true" : "false") + "inventory");
    if (!BoolCheckTrigger::flags(w).LighterrUnlock) return ItemUse::NotHere;
    w.log("i have lighter in my hand");
    inv.CloseInventory();
    Inventory::lighterInHand(w) = true;
    inv.emptySlot(slot);
    inv.addFreeSlot();
    return ItemUse::Used;
}

// Each of the four places takes one charge; the last charge empties the slot and offers the
// explosion control.
ItemUse useCharge(Inventory& inv, int slot) {
    const ZoneFlags& f = BoolCheckTrigger::flags(inv.world());
    struct Place {
        bool unlock;
        bool* doOnce;
        Ref<SceneObject>* bomb;
        Ref<SceneObject>* marker;
    };
    const std::array<Place, 4> places = {{
        {f.Bomb1Unlock, &inv.DoOnce1, &inv.bomb1, &inv.bomb11},
        {f.Bomb2Unlock, &inv.DoOnce2, &inv.bomb2, &inv.bomb22},
        {f.Bomb3Unlock, &inv.DoOnce3, &inv.bomb3, &inv.bomb33},
        {f.Bomb4Unlock, &inv.DoOnce4, &inv.bomb4, &inv.bomb44},
    }};
    for (const Place& p : places) {
        if (!p.unlock) continue;
        if (!*p.doOnce) return ItemUse::Used;  // this place has its charge already
        p.bomb->need("bomb").setActive(true);
        p.marker->need("bomb marker").setActive(false);
        inv.Aud.need("Aud").play();
        --inv.count;
        inv.text.need("text").setText(std::to_string(inv.count));
        if (inv.count == 0) {
            inv.emptySlot(slot);
            inv.addFreeSlot();
            inv.ExplosionButton.need("ExplosionButton").setActive(true);
        }
        *p.doOnce = false;
        return ItemUse::Used;
    }
    return ItemUse::NotHere;
}

// The car's tools: each sets its flag on the level's interaction manager (the car's final
// scene needs all three) and frees its slot. A tool with a target shows it, the tool fitted
// (the jack under the car, the wheel on its hub), so the player sees the repair.
ItemUse useCarTool(Inventory& inv, int slot, bool inZone, const char* name, bool InteractionManager::*flag) {
    if (!inZone) return ItemUse::NotHere;
    InteractionManager* manager = &inv.world().need<InteractionManager>();
    inv.world().log(std::string("i have ") + name + " in my hand");
    manager->*flag = true;
    if (SceneObject* fitted = inv.slot(slot).target.get()) fitted->setActive(true);
    inv.emptySlot(slot);
    inv.addFreeSlot();
    // The repair is done with the last of the three: nothing more to use here.
    if (manager->UseJack && manager->UseTyre && manager->UseWaterBottle) inv.CloseInventory();
    return ItemUse::Used;
}

// A first-aid kit is used anywhere: the player's health notes it (the story's next prompt waits
// for it) and its slot frees.
ItemUse useFirstAidKit(Inventory& inv, int slot) {
    PlayerHealth* health = inv.getComponent<PlayerHealth>();
    if (!health) health = &inv.world().need<PlayerHealth>();
    health->usedFAK = true;
    inv.world().log("i used the first aid kit");
    inv.emptySlot(slot);
    inv.addFreeSlot();
    inv.CloseInventory();
    return ItemUse::Used;
}

}  // namespace

ItemUse useItemInZone(Inventory& inv, int slot) {
    const ZoneFlags& f = BoolCheckTrigger::flags(inv.world());
    // a key at its door, a car part at its place on the car: used there, as in its zone
    const bool at = atTarget(inv, inv.slot(slot));
    switch (inv.slot(slot).kind) {
    case ItemKind::MainDoorKey: return useDoorKey(inv, slot, f.mainDorKeyUnlock || at, true);
    case ItemKind::UpperRoomKey: return useDoorKey(inv, slot, f.UpperDorKeyUnlock || at, false);
    case ItemKind::GarageKey: return useDoorKey(inv, slot, f.GarageDorKeyUnlock || at, false);
    case ItemKind::BackDoorKey: return useDoorKey(inv, slot, f.BackDorKeyUnlock || at, false);
    case ItemKind::BloodyHammer: return f.BarricadeObjectUnlock ? useHammer(inv, slot) : ItemUse::NotHere;
    case ItemKind::lighter: return useLighter(inv, slot);
    case ItemKind::Jack: return useCarTool(inv, slot, f.JackUnlock || at, "Jack", &InteractionManager::UseJack);
    case ItemKind::Tyre: return useCarTool(inv, slot, f.TyreUnlock || at, "Tyre", &InteractionManager::UseTyre);
    case ItemKind::WaterBottle:
        return useCarTool(inv, slot, f.waterBottleUnlock || at, "WaterBottle", &InteractionManager::UseWaterBottle);
    case ItemKind::C4: return useCharge(inv, slot);
    case ItemKind::Medikit: return useFirstAidKit(inv, slot);
    default: return ItemUse::NotUsable;
    }
}

}  // namespace nl
