#include "triggers/level_triggers.h"

#include "platform/markers.h"
#include "platform/sky.h"
#include "player/player_health.h"

namespace nl {

NL_REGISTER(levelcleartrigger, Behaviour)
NL_REGISTER(MorningTrigger, Behaviour)
NL_REGISTER(sky, Behaviour)

void levelcleartrigger::bind(Binder<levelcleartrigger>& b) {
    b.field("IfBLHUD", &levelcleartrigger::IfBLHUD);
    b.field("onTriggerEnter", &levelcleartrigger::onTriggerEnter);
    b.field("isPoilce", &levelcleartrigger::isPoilce);
    b.field("isGate", &levelcleartrigger::isGate);
}

void levelcleartrigger::OnTriggerEnter(Collider& other) {
    SceneObject& who = other.object();
    if (isPoilce) {
        if (!who.compareTag("Enemy")) return;  // anyone else leaves it armed
        onTriggerEnter.invoke(world());
        world().log("i am police");
        world().destroy(object());
        return;
    }
    if (!who.compareTag("Player")) return;
    onTriggerEnter.invoke(world());
    if (IfBLHUD) {
        require<HudIndicator>().hide();
    }
    if (isGate) {
        // No player health on the one who entered: the trigger stays, as authored.
        PlayerHealth& health = nl::require<PlayerHealth>(who);
        health.noteCause("Caught at the gate");
        health.TakeDamage(100000);
    }
    world().destroy(object());  // at the end of the frame: it goes off at most once
}

void MorningTrigger::bind(Binder<MorningTrigger>& b) {
    b.field("ThingsToDisable", &MorningTrigger::ThingsToDisable);
    b.field("ThingsToEnable", &MorningTrigger::ThingsToEnable);
}

void MorningTrigger::Start() { world().service<Sky>().setAtmosphereThickness(0); }

void MorningTrigger::OnTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    world().service<Sky>().setAtmosphereThickness(kMorningThickness);
    // An empty entry ends the step there; the entries before it keep their new state.
    for (auto& o : ThingsToDisable) o->setActive(false);
    for (auto& o : ThingsToEnable) o->setActive(true);
}

void sky::bind(Binder<sky>&) {}

void sky::Start() { world().service<Sky>().setAtmosphereThickness(0); }

}  // namespace nl
