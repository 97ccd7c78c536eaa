#pragma once
// The sleeping guard of a set piece.
//   SleepingPolice        the trigger volume beside him: the player walking in sets the
//                         boolean "isSitToStand" of his animation controller, which stands
//                         him up (his animation set's transition).
//   SleepingPoliceAttack  the woken guard: once `Attack` is called (the level's data wires
//                         it), he runs at the player and strikes; his animation's `EndAttack`
//                         event kills the player if he is still within reach.
#include "platform/animation.h"
#include "platform/front_end.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace nl {

class SleepingPolice : public Behaviour {
    NL_BINDING(SleepingPolice)
public:
    Ref<Animator> anim;               ///< the guard's controller, taken on the first frame
    Ref<SceneObject> sleepingPolice;  ///< the sleeping guard

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

class SleepingPoliceAttack : public Behaviour, public PlayerHunter {
    NL_BINDING(SleepingPoliceAttack)
public:
    Ref<NavMeshAgent> navmesh;         ///< own agent, taken on the first frame
    Ref<Animator> anim;                ///< own controller, taken on the first frame
    Ref<SceneObject> player;           ///< the object tagged "Player", found on the first frame
    Ref<SceneObject> playerTransform;  ///< the transform of `player`
    bool level4 = false;               ///< hide the guard's HUD marker on the first frame
    bool attack = false;               ///< told to attack: chases and strikes from then on

    static constexpr float kReach = 2;        ///< world units: strike instead of chase
    static constexpr float kRunSpeed = 3.5f;  ///< m/s
    static constexpr float kTurnRate = 3;     ///< slerp factor per second
    static constexpr float kBlow = 1000;      ///< damage of the blow (any damage kills)

    void Start() override;
    void Update() override;
    /// Woken: it runs at the player and strikes.
    bool huntingPlayer() const override { return isActiveAndEnabled() && attack; }
    void Attack();
    void EndAttack();

private:
    void facePlayer(float dt);
};

}  // namespace nl
