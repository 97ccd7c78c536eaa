#pragma once
// lookAtTarget: turns its object to face a target once per frame, after all other per-frame
// work. Levels attach it switched off to a camera or a neck bone; the level controller, the
// kill sequence and the ghost girl switch it on and off.
#include "levelflow/player_controls.h"
#include "platform/world.h"

namespace nl {

class lookAtTarget : public Behaviour, public CameraLook {
    NL_BINDING(lookAtTarget)
public:
    Ref<SceneObject> Target;  ///< what to face; the "MainCamera" object when the level leaves it empty
    bool smooth = true;       ///< turn gradually (level, upright) instead of snapping
    float damping = 6.0f;     ///< smooth turning rate, per second
    bool invert = false;      ///< snapping mode only: face straight away from the target

    void Start() override;
    void setLooking(bool on) override { setEnabled(on); }
    /// Bound as "StartLooking" for a cutscene's events: switches it on.
    void StartLooking() { setEnabled(true); }
    /// Bound as "StopLooking": switches it off and turns the object straight ahead of its
    /// parent again (a camera handed back to the player's mouse-look).
    void StopLooking();
    void LateUpdate() override;
};

}  // namespace nl
