#pragma once
// A demo behaviour: puts the listed items into an inventory on its first frame (the demo
// scenes start with what a story level would have the player pick up), logging each.
#include "platform/inventory.h"

#include <vector>

namespace nl::demo {

class StartingItems : public Behaviour {
    NL_BINDING(StartingItems)
public:
    Ref<Inventory> inventory;
    std::vector<Ref<InventoryItem>> items;  ///< taken from the level in this order

    void Start() override;
};

}  // namespace nl::demo
