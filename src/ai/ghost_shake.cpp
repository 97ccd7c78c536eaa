/*
 * Entering the volume sets the camera's shake strength and stores the object in `player`, which
 * the delayed `shake` reads to reset that same camera before it shows the prompt.
 */
#include "ai/ghost_shake.h"

#include "platform/player.h"

namespace nl {

NL_REGISTER(ghostshake, Behaviour)

void ghostshake::bind(Binder<ghostshake>& b) {
    b.field("raycastManager", &ghostshake::raycastManager).require();
    b.field("player", &ghostshake::player).runtime();
    b.method("shake", &ghostshake::shake);
}

void ghostshake::OnTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    nl::require<CameraShake>(other.object()).setStrength(kStrength);
    // Stored because `shake` takes no argument.
    player = &other.object();
    world().invoke(*this, &ghostshake::shake, kSeconds);
}

void ghostshake::shake() {
    nl::require<CameraShake>(player.need("player")).setStrength(0);
    raycastManager.need("raycastManager").ShowObjective(kObjective);
}

}  // namespace nl
