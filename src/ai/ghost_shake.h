#pragma once
// ghostshake: the scare shake. The player walking into its volume shakes his camera (the
// horror kit's CameraShake on the entering object) for 5 s; then the shake stops and
// objective prompt 10 shows. Every entry restarts the shake and schedules one more `shake`.
#include "interaction/interaction_manager.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace nl {

class ghostshake : public Behaviour {
    NL_BINDING(ghostshake)
public:
    Ref<InteractionManager> raycastManager;  ///< holds the objective prompts
    Ref<SceneObject> player;                 ///< the entering object, taken from the contact

    static constexpr float kStrength = 0.03f;  ///< world units of camera jitter
    static constexpr float kSeconds = 5;       ///< from the entry to `shake`
    static constexpr int kObjective = 10;      ///< the prompt shown when the shake ends

    void OnTriggerEnter(Collider& other) override;
    void shake();
};

}  // namespace nl
