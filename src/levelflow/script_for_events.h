#pragma once
// ScriptforEvents: the monster's attack on the player. The attack animation's events call
// StartAttack (roar, death cutscene) and EndAttack (the blow: within 2.2 of the player it
// kills 0.3 s later, through the player health). A watchdog hands the view and movement back
// when the player's mouse-look has been off for 6 s of game time in total.
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace nl {

class ScriptforEvents : public Behaviour {
    NL_BINDING(ScriptforEvents)
public:
    /// A blow lands when the player is this near or nearer, in world units.
    static constexpr float kReach = 2.2f;

    Ref<SceneObject> player;           ///< runtime: the object tagged "Player"
    Ref<SceneObject> Enemy;            ///< no logic reads it
    Ref<AudioSource> EnemyFootSteps;
    Ref<CutscenePlayer> deathCutscene;
    Ref<AudioSource> EnemyAudioSource; ///< the monster's voice: roar, then hit
    std::string HitSfx;                ///< clip of the blow
    std::string MonsterRoarSfx;        ///< clip of the roar
    bool isdead = false;               ///< no logic reads it
    Ref<Text> Text1;                   ///< shows the kill message
    Ref<SceneObject> Camera1;          ///< the player's view camera
    Ref<SceneObject> Mouselook;        ///< carries the view's mouse-look
    float TimeToReset = 0;             ///< runtime: the watchdog's countdown, s of game time
    bool isHit = false;                ///< runtime: set by the breaking floor; never read here

    void OnEnable() override;
    void Start() override;
    void Update() override;

    void StartAttack();
    void EndAttack();
    void Finishit();
    void PlaySound();
    void DisplayText();
};

}  // namespace nl
