#pragma once
// The level's small flow triggers: the one-shot level-clear volume (player, police and gate
// forms), the morning trigger that lightens the sky, and the sky that starts every level at
// night. All sky changes go through the sky material's "_AtmosphereThickness": 0 night,
// 0.49 morning.
#include "platform/binding.h"
#include "platform/physics.h"
#include "platform/world.h"

#include <vector>

namespace nl {

/// One-shot trigger volume: fires its authored event when the player reaches it (an enemy in
/// the police form), then destroys its own object. The gate form also kills the player.
class levelcleartrigger : public Behaviour {
    NL_BINDING(levelcleartrigger)
public:
    bool IfBLHUD = false;   ///< hide the HUD indicator on this object when it goes off
    Event onTriggerEnter;   ///< the level's calls, e.g. LevelController's gamecontroller.LevelClear
    bool isPoilce = false;  ///< police form: goes off for objects tagged "Enemy" instead
    bool isGate = false;    ///< gate form: the entering player takes lethal damage

    void OnTriggerEnter(Collider& other) override;
};

/// Turns the night sky to morning when the player enters, and swaps two sets of objects.
class MorningTrigger : public Behaviour {
    NL_BINDING(MorningTrigger)
public:
    static constexpr float kMorningThickness = 0.49f;
    std::vector<Ref<SceneObject>> ThingsToDisable;
    std::vector<Ref<SceneObject>> ThingsToEnable;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

/// Sets the night sky on its first frame.
class sky : public Behaviour {
    NL_BINDING(sky)
public:
    void Start() override;
};

}  // namespace nl
