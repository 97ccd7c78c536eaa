#pragma once
// ShootingAI: the shooting soldier. In NormalAi it walks a route of walking points, pausing at
// each; four sight casts a frame (forward 10, right 10, left 10, back 1) find the player; once
// it has seen him it turns toward him, runs at him after the AttackTime countdown and attacks
// within 2; beyond 30 it forgets him. shootOnly keeps canShoot up to date from one ray;
// MoveTowardsPlayer first goes to ObjectToFollow and waits there TimeCounter seconds. Every
// frame, in every mode and also dead, it shows its forward sight volume as a box.
//
// The shots, blows and recoveries come from the level's animations calling instBullet,
// EndAttack, navmeshTrue and the others by name (see docs/enemies.md). Hits stagger the
// soldier but never lower its Health: what kills it is the level's call of Die.
//
// First frame order: the level controller's first frame (its start draw, CheckerValue) runs
// before the soldier's by execution order (gamecontroller::kExecutionOrder is lower).
#include "ai/armed_enemy.h"

namespace nl {

class ShootingAI : public SightedEnemy {
    NL_BINDING(ShootingAI)
public:
    enum AiState : int { NormalAi = 0, shootOnly = 1, MoveTowardsPlayer = 2 };

    AiState currentState = NormalAi;  ///< MoveTowardsPlayer turns itself into NormalAi
    Ref<SceneObject> ObjectToFollow;  ///< the follow object of MoveTowardsPlayer
    Ref<SceneObject> WalkParent0;     ///< its children are route 0 (CheckerValue 1)
    Ref<SceneObject> WalkParent1;     ///< its children are route 1 (CheckerValue 2)
    float TimeCounter = 0;            ///< s: MoveTowardsPlayer's wait at the follow object
    Ref<AudioSource> EnemyFootSteps;  ///< not used

    void Start() override;
    void Update() override;

    /// A hit: staggers the soldier and makes it aware of the player; Health never changes.
    void Damage(float damage);

protected:
    const ArmedVariant& variant() const override;

private:
    void normalStep();
    void shootOnlyStep();
    void moveTowardsPlayerStep();
    /// The detection block with the distance to the player; `follow` is MoveTowardsPlayer's
    /// version of its "not detected" branch.
    void detectionBlock(float d, bool follow);
};

}  // namespace nl
