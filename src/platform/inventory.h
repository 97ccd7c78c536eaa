#pragma once
// The horror kit's items and inventory.
//
//   InventoryItem   an item lying in the level: name, information, kind, icon, ammunition,
//                   weapon, health value, target object, known flag, emission highlight; it
//                   answers "Examine" and "RestorePos" and adds itself to the inventory.
//   InteractText    a text shown as the item-name label when the player aims at the object.
//   InventorySlot   one slot's on-screen object (its icon picture and highlight).
//   Inventory       the player's slots: free-slot count, adding, selecting, using the selected
//                   item (the zone rules hook in through setItemUseRule), and the fields the
//                   level's item-use zones drive (charges, level-clear panel).
//   Inventory::lighterInHand(world)   the class-wide flag that the lighter is in the hand.
#include "platform/audio.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <functional>
#include <string>
#include <vector>

namespace nl {

class Inventory;

/// Kinds of inventory item, in this order from 0 (levels give them by name or value).
enum class ItemKind : int {
    NONE, Firegun, Melee, Ammo, Flashlight, FlashlightBatteries, DigitalCamera, Medikit, Eatable,
    Key, MainDoorKey, UpperRoomKey, GarageKey, BackDoorKey, OnlyExamination, lighter, Jack, Tyre,
    WaterBottle, C4, BloodyHammer
};
/// The names of ItemKind by value, as levels write them.
const std::vector<std::string>& itemKindNames();

/// What an inventory slot holds: a copy of the item's data (the item's scene object is
/// removed from the level when it is taken).
struct ItemData {
    std::string name;
    std::string information;
    ItemKind kind = ItemKind::NONE;
    std::string icon;              ///< picture name
    int ammunition = 0;
    Ref<SceneObject> weapon;       ///< the weapon object this item equips
    float healthValue = 0;
    Ref<SceneObject> target;       ///< the door a key opens, the place a tool is used
    bool empty() const { return kind == ItemKind::NONE && name.empty(); }
};

class InventoryItem : public Behaviour {
    NL_BINDING(InventoryItem)
public:
    std::string itemName;
    std::string information;
    ItemKind kind = ItemKind::NONE;
    std::string icon;
    int ammunition = 0;             ///< rounds this item gives
    Ref<SceneObject> weapon;
    float healthValue = 0;          ///< health points this item gives
    Ref<SceneObject> target;
    bool known = false;             ///< the item has been examined once; its name shows
    Ref<SceneObject> emission;      ///< the highlight object (switched on while aimed at)
    bool noEmission = false;        ///< no highlight at all, not even a child light
    float examineDistance = 0.6f;   ///< world units in front of the view while examined

    /// The item's data as a slot keeps it.
    ItemData data() const;
    /// The item's own add operation: passes its name, information, kind, icon, ammunition,
    /// weapon, health value and target to the inventory. False when the inventory is full.
    bool addTo(Inventory& inventory) const;

    /// Highlight while aimed: the emission object, else a light among the children.
    void setHighlight(bool on);
    bool highlighted() const { return highlighted_; }

    /// "Examine": brings the item before the player's view (the object tagged "MainCamera").
    void Examine();
    /// "RestorePos": puts it back where it lay.
    void RestorePos();
    bool beingExamined() const { return examined_; }
    /// Marks the item known ("RevealExamined" waits `seconds` of game time first).
    void Reveal();
    Routine RevealExamined(float seconds);

private:
    bool highlighted_ = false;
    bool examined_ = false;
    bool wasKinematic_ = false;
    Transform* restoreParent_ = nullptr;
    Vec3 restorePos_{0};
    Quat restoreRot_{1, 0, 0, 0};
};

/// Marks an object whose child lights are not a highlight (a lamp's bulb, a lit candle).
class NoEmission : public Behaviour {
    NL_BINDING(NoEmission)
};

/// The aim highlight of any object: an item's own (InventoryItem::setHighlight); otherwise
/// the first child carrying a Light, unless the object carries a NoEmission marker.
void setAimHighlight(SceneObject& o, bool on);

/// The text shown as the item-name label for an object that is not an item.
class InteractText : public Behaviour {
    NL_BINDING(InteractText)
public:
    std::string text;
    /// What the keys do to it, shown instead of the level's usual prompt (a gate: "E: open");
    /// empty: the usual prompt.
    std::string prompt;
};

/// One slot's on-screen object; the inventory fills its picture name.
class InventorySlot : public Behaviour {
    NL_BINDING(InventorySlot)
public:
    int index = 0;
    std::string icon;       ///< picture of the item held, empty when the slot is free
    std::string itemName;   ///< name of the item held, empty when the slot is free
    bool selected = false;
};

/// What using an item led to. The zone rules return Used or NotHere; NotUsable leaves the
/// item in place without a message (the water bottle).
enum class ItemUse { Used, NotHere, NotUsable };
/// The zone rules: given the inventory and the selected slot, apply the effect or refuse.
using ItemUseRule = std::function<ItemUse(Inventory&, int slot)>;

class Inventory : public Behaviour {
    NL_BINDING(Inventory)
public:
    // ---- the slots ----
    int slotCount = 4;                       ///< number of slots [1, 32]
    std::vector<Ref<InventorySlot>> slotObjects;  ///< on-screen slots, optional
    Ref<SceneObject> panel;                  ///< the inventory screen, optional
    /// Free slots as the game counts them. Adding takes one; emptying a slot does not give
    /// it back by itself: the using rule says when a slot counts free again (addFreeSlot).
    int FreeSlots = 0;
    int selectedSlot = -1;                   ///< -1: none

    // ---- fields the item-use zones drive ----
    Ref<SceneObject> LevelClearPanel;
    bool DoOnce1 = true, DoOnce2 = true, DoOnce3 = true, DoOnce4 = true;
    Ref<SceneObject> bomb1, bomb2, bomb3, bomb4;      ///< placed charges
    Ref<SceneObject> bomb11, bomb22, bomb33, bomb44;  ///< markers of the places
    Ref<AudioSource> Aud;                             ///< plays when a charge is placed
    int count = 0;                                    ///< charges left to place
    Ref<Text> text;                                   ///< shows `count`
    Ref<SceneObject> ExplosionButton;

    void Awake() override;

    const std::vector<ItemData>& slots() { ensureSlots(); return slots_; }
    const ItemData& slot(int i) { ensureSlots(); return slots_.at(static_cast<size_t>(i)); }
    int freeSlotCount() const { return FreeSlots; }
    /// Puts an item into the first empty slot. False (and nothing changes) when the free-slot
    /// count is below 1 or no slot is empty.
    bool addItem(const ItemData& item);
    bool addItem(const std::string& name, const std::string& information, ItemKind kind,
                 const std::string& icon, int ammunition, Ref<SceneObject> weapon, float healthValue,
                 Ref<SceneObject> target);
    /// First slot holding `kind`, or -1.
    int findKind(ItemKind kind) const;
    /// Empties a slot; the free-slot count is the caller's (see FreeSlots).
    void emptySlot(int i);
    void addFreeSlot() { ++FreeSlots; }

    /// Selects a slot (an out-of-range or empty slot clears the selection).
    void SelectSlot(int i);
    /// Uses the selected item: the zone rules decide; outside a zone the player is told
    /// "YOU CAN'T USE IT HERE" and the item stays. Every press says something: with no slot
    /// chosen, how to choose one; for an item with no use, that it has none here; for a use
    /// whose rule said nothing, which item was used.
    void UseSelected();
    /// Opens the inventory screen (it stays open; `panel` gets a close button when it has
    /// none calling CloseInventory).
    void OpenInventory();
    void CloseInventory();
    bool isOpen() const { return open_; }

    /// Shows a text through the player's text display ("ShowTextInfo" to the "Player").
    void showText(const std::string& t);

    /// The class-wide flag that the lighter is in the player's hand.
    static bool& lighterInHand(World& w);
    /// Installs the zone rules for the inventories of world `w` (the game's item-use zones call
    /// it when they are created, e.g. from Awake: `Inventory::setItemUseRule(world(), rule)`).
    /// The rule is per world, like the lighter flag: another world (a test's, the reloaded
    /// desktop game's) starts with none, and a world without one tells the player
    /// "YOU CAN'T USE IT HERE" for every item.
    static void setItemUseRule(World& w, ItemUseRule rule);

private:
    std::vector<ItemData> slots_;
    bool open_ = false;
    bool ready_ = false;
    void ensureSlots();
    void refreshSlots();
    void addCloseButton();
};

}  // namespace nl
