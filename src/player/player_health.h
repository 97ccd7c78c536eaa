#pragma once
// PlayerHealth: the player's health. Any damage kills: the health drops to 0, a dead body
// replaces the player, and 2 s of game time later the level controller's GameOver runs. The
// health comes back to 100 8 s after the death, so a continue finds the player whole.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

class gamecontroller;

class PlayerHealth : public Behaviour {
    NL_BINDING(PlayerHealth)
public:
    bool DieOnce = false;              ///< when set, damage no longer starts the death (no logic sets it)
    Ref<Component> raycastManager;     ///< the interaction manager
    Ref<SceneObject> lighter;
    bool RunOnlyOneTime = false;
    Ref<Image> healthBar;
    bool usedFAK = false;              ///< a first-aid kit has been used
    Ref<SceneObject> FAK;
    Ref<CutscenePlayer> AfterHealthKit;
    Ref<nl::gamecontroller> gamecontroller;  ///< the level controller
    Ref<SceneObject> BloodCam;         ///< the view's blood overlay
    float Health = 100;
    float maxHealth = 100;
    bool Regeneration = false;
    float RegenerationSpeed = 0;
    Ref<AudioSource> Falling_audioSource;
    float FallingDamageMultiplier = 1;
    std::string HeartSound;            ///< clip
    Ref<AudioSource> Heart_audioSource;
    std::vector<std::string> HurtsSounds;  ///< clips; one is picked at random per hit
    Ref<AudioSource> Hurts_audioSource;
    float Hurts_volume = 1;
    Ref<SceneObject> DeadPlayer;       ///< the living player's object (switched off at death)
    std::string deadReplacement;       ///< prefab file of the dead body, under content/

    void Awake() override;

    void TakeDamage(float damage);
    void Die();
    void CamEffectOff();
    void GameOverFun();
    void UpdateHealth();

private:
    SceneObject& livingPlayer();
    float fillValue = 0;
    float vol = 0;
    Ref<Animator> HUD_Health;
    Ref<SceneObject> HUDicon;
    Ref<CharacterController> controller;
    float vignetteEffect = 0;
};

}  // namespace nl
