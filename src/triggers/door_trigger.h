#pragma once
// DoorTrigger: the trunk tutorial volume. Every entry of the player opens the trunk; once he
// holds the main key it lights the inventory's two marks and removes itself.
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace nl {

class InteractionManager;

class DoorTrigger : public Behaviour {
    NL_BINDING(DoorTrigger)
public:
    Ref<InteractionManager> CastManager;  ///< its HasMainKey
    Ref<SceneObject> SlotGlow;
    Ref<SceneObject> InventoryGlow;
    Ref<SceneObject> TrunkTrigger;        ///< the trunk's use volume, shown
    Ref<Animator> Trunk;                  ///< plays "TrunkOpen"

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace nl
