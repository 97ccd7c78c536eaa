/*
 * Start tries the listed items in turn: one that fits has its object destroyed, one that does not
 * stays in the level and the rest are still tried.
 */
#include "demo/starting_items.h"

namespace nl::demo {

NL_REGISTER(StartingItems, Behaviour)

void StartingItems::bind(Binder<StartingItems>& b) {
    b.field("inventory", &StartingItems::inventory).require();
    b.field("items", &StartingItems::items).require();
}

void StartingItems::Start() {
    Inventory& bag = inventory.need("inventory");
    for (auto& ref : items) {
        InventoryItem& item = ref.need("items");
        // A copy taken first, so both messages can use it after addTo.
        const std::string name = item.data().name;
        if (!item.addTo(bag)) {
            world().log("demo: no room for " + name);
            continue;
        }
        world().log("demo: the bag holds " + name);
        world().destroy(item.object());  // taken from the level, as a pick-up would
    }
}

}  // namespace nl::demo
