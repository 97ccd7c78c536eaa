#pragma once
// The armed enemies' shared machinery, written once.
//
//   ArmedEnemy    what the soldier, the police officer and the patrol officer all carry: the
//                 route, the death and firing operations the level's animations call by name
//                 (Die, Dead, detectfalse, ragdelay, Deactivate, navmeshTrue, getshotFalse,
//                 gunfiredfalse, runOnShotFalse, instBullet, playShootingSound,
//                 playReloadSound, GoToNextWalkingPoint).
//   SightedEnemy  adds what the soldier and the police officer share: the eye and its sight
//                 capsule (p, p2, radius), the volume box (RenderVolume), hit boxes, the muzzle
//                 and bullet template, the patrol step with its pause, the chase and attack
//                 steps, turning toward a target and the close-range blow (EndAttack).
//
// Where the three differ, the difference is data: each class hands the shared code its row of
// the table ArmedVariant (below). What differs in shape (the mode steps, Damage) lives in the
// class itself: ShootingAI (shooting_ai.h), PoliceAI (police_ai.h), PatolAI (patol_ai.h).
#include "platform/animation.h"
#include "platform/front_end.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

/// The armed enemies' fixed numbers, with their units (the level sets none of these).
namespace armed {
inline constexpr float kPointArrive = 1;          ///< world units of path left: at the walking point
inline constexpr float kWalkSpeed = 1.5f;         ///< m/s on the route
inline constexpr float kPointPause = 5;           ///< s of game time at each walking point
inline constexpr float kRunSpeed = 3.5f;          ///< m/s chasing, or running to the object to follow
inline constexpr float kAttackPause = 1;          ///< s of game time after a blow before the next chase step
inline constexpr float kBlowReach = 2;            ///< world units: the close blow and the soldier's attack band
inline constexpr float kSightReach = 10;          ///< world units: the forward and side sight casts
inline constexpr float kBackSightReach = 1;       ///< world units: the soldier's cast behind it
inline constexpr float kFollowSideSight = 7;      ///< world units: the side casts while following an object
inline constexpr float kShootOnlyRay = 15;        ///< world units: the shoot-only stance's ray
inline constexpr float kLoseDistance = 30;        ///< world units: farther, it forgets the player
inline constexpr float kHitHuntRange = 100;       ///< world units: the hit mode's chase reach
inline constexpr float kHitModeSeconds = 5;       ///< s of game time a hit keeps it in hit mode
inline constexpr float kForgetAfterDeath = 2;     ///< s of game time from Die to detectfalse
inline constexpr float kFollowReach = 2;          ///< world units: at the object to follow, its countdown runs
inline constexpr float kFollowStop = 1;           ///< world units: stands there, facing the player
inline constexpr float kFollowAgain = 3;          ///< s of game time: the countdown set again when it ends
inline constexpr float kFiringStance = 3;         ///< s of game time: the police's AttackTime while firing in hit mode
inline constexpr float kVolumeLean = 0.5f;        ///< world units: the shown sight box leans this far toward world -x
inline constexpr float kHitStateStart = 0.2f;     ///< normalised time "GetHit" starts from
}  // namespace armed

/// One row per armed class: how the shared operations behave for it.
struct ArmedVariant {
    float endAttackDamage;      ///< the blow within 2 (the fixed 2 for every class); 0: no blow
    bool firesBullets;          ///< instBullet copies the template (PatolAI: nothing at all)
    bool dieHitBoxesAndMarker;  ///< Die sets the hit boxes inactive and hides the HUD marker
    bool dieCapsuleFallback;    ///< Die switches off the capsule collider when there is no box
    size_t minRouteToHead;      ///< the patrol heads on only with at least this many points
    bool patrolLog;             ///< the patrol step logs "should walk"
    bool detectionLogs;         ///< "condition 1", "condition 2", "im here", "far"
};

class ArmedEnemy : public Behaviour, public PlayerHunter {
    NL_BINDING(ArmedEnemy)
public:
    bool threat = false;                     ///< not used
    bool dead = false;                       ///< set by Die; a dead enemy makes no sight casts
    RaycastHit hit;                          ///< the hit of the last sight cast or ray
    Ref<SceneObject> player;                 ///< first frame: the object tagged "Player"
    Ref<NavMeshAgent> navmesh;               ///< first frame: the agent on the enemy's own object
    bool getshot = false;                    ///< never set; cleared by getshotFalse
    std::vector<Ref<SceneObject>> WalkPoints;  ///< the route, visited in order, then from the first
    Ref<SceneObject> playerTransform;        ///< first frame: the player (turned toward)
    int WalkDestinationPoints = 0;           ///< index of the next walking point
    bool startwalk = true;                   ///< the patrol step runs on this frame
    bool RunOnShot = false;                  ///< hit mode (set by the police's hits)
    int num = 0;                             ///< not used
    Ref<Animator> anim;                      ///< first frame: the enemy's own controller
    std::string shootingSound;               ///< clip of the shot
    std::string reloadSound;                 ///< clip of the reload
    Ref<AudioSource> aud;                    ///< first frame: the enemy's own audio source
    int bulletCount = 0;                     ///< shots left in the magazine
    Event OnDeath;                           ///< fired OnDeathInvokeTime s after Die
    float OnDeathInvokeTime = 0;             ///< s of game time
    int state = 0;                           ///< a random 0..3 nobody reads
    bool checkOnce = true;                   ///< asks for that draw on the next normal frame
    bool detected = false;                   ///< has seen the player (other code may read it)
    bool canShoot = false;                   ///< the last cast that hit something hit the player

    /// Has the player in its sights, or hunts it after a hit.
    bool huntingPlayer() const override { return isActiveAndEnabled() && !dead && (canShoot || RunOnShot); }
    bool canHurtPlayer() const override { return isActiveAndEnabled() && !dead; }

    // ---- called by name (animation events, delayed calls) ----
    void Die();
    void Dead();
    void detectfalse();
    void runOnShotFalse();
    void instBullet();
    void playShootingSound();
    void playReloadSound();
    void navmeshTrue();
    void ragdelay();
    void Deactivate();
    void getshotFalse();
    void gunfiredfalse();
    void GoToNextWalkingPoint();

protected:
    virtual const ArmedVariant& variant() const = 0;
    /// First-frame look-ups: agent, audio source, controller, player.
    void lookUps();
    void play(const char* stateName) { anim.need("anim").play(stateName); }
    float frameTime() const { return world().deltaTime(); }
    float distanceTo(const Ref<SceneObject>& o, const char* field) const;

    // Hit boxes, muzzle, bullet template and magazine size: level fields of the soldier and
    // the police (SightedEnemy binds them); the patrol officer keeps them private and unset.
    std::vector<Ref<SceneObject>> colliders;  ///< hit boxes, set inactive at death
    Ref<SceneObject> bulletSpawnPoint;        ///< the muzzle
    Ref<SceneObject> bullet;                  ///< the bullet template
    int maxBulletCount = 0;                   ///< rounds in a magazine
};

class SightedEnemy : public ArmedEnemy {
    NL_BINDING(SightedEnemy)
public:
    Ref<SceneObject> rayCastPoint;    ///< the eye: origin of the sight casts
    float AttackTime = 0;             ///< s: countdown before a chase step runs
    int Health = 0;                   ///< 0 or less: hits are ignored
    float gunShotHearDistance = 15;   ///< not used
    float shootingDistance = 10;      ///< world units; the police's hit mode fires within it
    float Timeleft = 5;               ///< s: pause left at the current walking point
    int rotationSpeed = 3;            ///< slerp factor per second
    Ref<SceneObject> shape;           ///< the volume box (made by RenderVolume)
    int layerMask = 0;                ///< not used
    Vec3 p{-0.05f, 0, 0};             ///< world units, world axes: first capsule point = eye - p
    Vec3 p2{-0.22f, 0, 0};            ///< world units, world axes: second capsule point = eye + p2
    float radius = 0.14f;             ///< world units: radius of the sight capsule

    void EndAttack();

    /// A sight cast along `direction` over `distance`, judged at once: the player seen sets
    /// detected and canShoot (and returns Seen), anything else clears canShoot.
    enum class Sight { Nothing, Other, Seen };
    Sight sightCast(const Vec3& direction, float distance);
    /// Shows a swept capsule as a box (the volume box), made on the first call and then moved.
    void RenderVolume(const Vec3& p1, const Vec3& p2, float radius, const Vec3& dir, float distance);

protected:
    Vec3 capsuleStart() const;
    Vec3 capsuleEnd() const;
    void turnToward(const Vec3& target);
    /// The patrol step: pause within 1 of the destination, then on to the next point; walk
    /// at 1.5 otherwise.
    void patrolStep();
    /// The calm patrol while the player is dead (the same step, without its log).
    void calmPatrolStep();
    /// Detected and farther than the attack distance: turn, count down, then run at 3.5.
    void chaseStep();
    /// Detected and within the attack distance: stand, turn, AttackTime = 1, "Attack".
    void attackStep();
    bool playerDead() const;
    /// The opening of a normal frame, the soldier's and the officer's: while the player is dead
    /// the calm patrol, then the one random draw, then nothing while the agent is off. False
    /// when the frame ends there; else `d` is the distance to the player.
    bool openNormalFrame(float& d);
};

}  // namespace nl
