#pragma once
// The melee chasers: GaurdController (the zombie-like guard) and WildAnimalsAIWolf (the wolf).
// One machine, written once in MeleeChaser: it walks a loop of waypoints, runs at the player
// within DetectionDistance, strikes within 1.7 (the blow itself is EndAttack, called by the
// strike animation), staggers when hit and then hunts within 100 for 5 s (the numbers are the
// constants of `chaser` below); at 0 health it dies,
// and a key carrier releases its key and moves the level's objective on.
//
// The two classes differ only by data (ChaserVariant): their animation state names, the lower
// edge of the hit-mode chase band, and two log lines.
//
// Each chaser plays its states on its own animation controller. (The guard's controller was
// once meant to be one for the whole class, owned by the chaser created last; with two guards
// in a level that froze one of them while the other played both's states.)
#include "interaction/interaction_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/front_end.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

/// The melee chasers' fixed numbers, with their units (the level sets none of these).
namespace chaser {
inline constexpr float kPointArrive = 5;       ///< world units of path left: at the waypoint, it stands
inline constexpr float kWalkSpeed = 0.7f;      ///< m/s on the round
inline constexpr float kPointPause = 5;        ///< s of game time at each waypoint
inline constexpr float kStrikeReach = 1.7f;    ///< world units: nearer, it strikes; farther, it chases
inline constexpr float kRunSpeed = 2;          ///< m/s chasing
inline constexpr float kStrikePause = 0.5f;    ///< s of game time after a strike before the next chase step
inline constexpr float kBlowReach = 2;         ///< world units: EndAttack's blow lands within this
inline constexpr float kBlowDamage = 1000;     ///< health points: the blow kills
inline constexpr float kHitHuntRange = 100;    ///< world units: the hit mode's chase reach
inline constexpr float kHitModeSeconds = 5;    ///< s of game time a hit keeps it in hit mode
inline constexpr float kKeyDelay = 3;          ///< s of game time from a key carrier's death to its key
inline constexpr int kCorridorPrompt = 14;     ///< objective prompt when the corridor zombie dies
inline constexpr int kKeyPrompt = 18;          ///< objective prompt when the key shows
}  // namespace chaser

struct ChaserVariant {
    const char* idle;        ///< at a waypoint
    const char* walk;        ///< patrol walk
    const char* run;         ///< chase
    const char* attack;      ///< the strike
    float hitChaseLowEdge;   ///< hit mode chases when d is above this (and below 100)
    bool hitAttackLog;       ///< hit mode logs "1" and d before attacking
    bool normalModeLog;      ///< normal mode logs "shloud walk" every frame
};

class MeleeChaser : public Behaviour, public PlayerHunter {
    NL_BINDING(MeleeChaser)
public:
    Ref<SceneObject> UpperRoomKey;       ///< shown when a key carrier dies; may be absent
    Ref<SceneObject> ZombieCorridor;     ///< its capsule collider goes off at death; may be absent
    Ref<InteractionManager> raycastManager;  ///< holds the objective prompts
    Ref<CutscenePlayer> killedZombie;    ///< played when a key carrier dies
    float AttackTime = 0;                ///< s: countdown before a chase step acts
    bool hasKey = false;                 ///< carries the key
    int CurrentHealth = 0;               ///< 0 or less: dead, hits ignored
    Ref<SceneObject> player;             ///< creation: the object tagged "Player"
    Ref<NavMeshAgent> navmesh;           ///< creation: own agent
    float DetectionDistance = 10;        ///< world units: outer edge of the chase band
    std::vector<Ref<SceneObject>> WalkPoints;  ///< patrol waypoints, in order
    Ref<SceneObject> playerTransform;    ///< creation: the player
    int WalkDestinationPoints = 0;       ///< index of the next waypoint
    bool startwalk = true;               ///< the patrol step runs on this frame
    float Timeleft = 5;                  ///< s: pause left at the current waypoint
    int rotationSpeed = 3;               ///< slerp factor per second
    bool RunOnShot = false;              ///< hit mode: set by a hit, cleared 5 s later
    Ref<Animator> anim;                  ///< creation: own animation controller
    std::string wolfHowlSound;           ///< clip of playHowlSound
    std::vector<std::string> wolfGrowlSound;  ///< clips of playGrowlSound
    Ref<AudioSource> aud;                ///< creation: own audio source
    // Declared for levels that set them; nothing reads them.
    Ref<SceneObject> ZombieLivingRoom;
    bool IsMissionAnimal = false;
    float AttackDamage = 0;
    Ref<Text> text;
    float xpOnDeath = 0;
    Ref<Image> healthBar;

    void Awake() override;
    void OnEnable() override;
    /// Alive and within its chase band of the player, or hunting it after a hit.
    bool huntingPlayer() const override;
    bool canHurtPlayer() const override { return isActiveAndEnabled() && CurrentHealth > 0; }
    void Update() override;

    void Damage(int damage);
    void Die();
    void runOnShotFalse();
    void keyenable();
    void EndAttack();
    void navmeshTrue();
    void Deactivate();
    void playHowlSound();
    void playGrowlSound();
    void start();
    void GoToNextWalkingPoint();

protected:
    virtual const ChaserVariant& variant() const = 0;

private:
    void chaseStep();
    void attackStep();
    void turnTowardPlayer();
    void showObjective(int index);
    void firstChildCollider(bool on);
};

class GaurdController : public MeleeChaser {
    NL_BINDING(GaurdController)
protected:
    const ChaserVariant& variant() const override;
};

class WildAnimalsAIWolf : public MeleeChaser {
    NL_BINDING(WildAnimalsAIWolf)
protected:
    const ChaserVariant& variant() const override;
};

}  // namespace nl
