#include "triggers/door_trigger.h"

#include "interaction/interaction_manager.h"

namespace nl {

NL_REGISTER(DoorTrigger, Behaviour)

void DoorTrigger::bind(Binder<DoorTrigger>& b) {
    b.field("CastManager", &DoorTrigger::CastManager).require();
    b.field("SlotGlow", &DoorTrigger::SlotGlow).require();
    b.field("InventoryGlow", &DoorTrigger::InventoryGlow).require();
    b.field("TrunkTrigger", &DoorTrigger::TrunkTrigger).require();
    b.field("Trunk", &DoorTrigger::Trunk).require();
}

void DoorTrigger::OnTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    world().log("i AM Player");  // once as the debug line, once as the plain line
    world().log("i AM Player");
    TrunkTrigger.need("TrunkTrigger").setActive(true);
    Trunk.need("Trunk").play("TrunkOpen");
    if (!CastManager.need("CastManager").HasMainKey) return;  // stays, and runs again next time
    SlotGlow.need("SlotGlow").setActive(true);
    InventoryGlow.need("InventoryGlow").setActive(true);
    world().destroy(object());  // so this happens once
    world().log("i m button tutorial");
}

}  // namespace nl
