#pragma once
// The item-use zones' rule for the inventory: what using the selected item does, item kind by
// item kind, inside a zone of that item (BoolCheckTrigger's class-wide `...Unlock` flags).
// Outside its zone an item is refused ("YOU CAN'T USE IT HERE") and stays in its slot. A key
// or a car part whose item names a target (the door, its place on the car) also works where
// the player stands within 2.2 m of that target and faces it, zone or not.
//
//   MainDoorKey                      unlocks its target door, empties the slot, closes the
//                                    inventory and clears the level through the level
//                                    controller (a scene without one: the inventory's
//                                    LevelClearPanel and time scale 0)
//   UpperRoomKey, GarageKey, BackDoorKey   unlock the target door, empty the slot, close
//   BloodyHammer                     30 damage to "DoorBarricade", "DoorBarricade1", "DoorBarricade2"
//   lighter                          the lighter in the hand (the spider web burns)
//   Jack, Tyre, WaterBottle          UseJack / UseTyre / UseWaterBottle on the interaction
//                                    manager, and the slot counts free again (the car needs
//                                    all three, so the water bottle is used like the others)
//   C4                               a charge at the first of the four places the player stands in
// Other kinds have no zone use.
#include "platform/inventory.h"

namespace nl {

/// The rule itself; every BoolCheckTrigger installs it for its world when it is created.
ItemUse useItemInZone(Inventory& inventory, int slot);

}  // namespace nl
