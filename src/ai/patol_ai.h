#pragma once
// PatolAI: the patrolling police officer. It walks its route of walking points without a
// pause, playing "RifleWalk"; it has no sight, chase or attack of its own. Its trigger volume
// sets `detected` when the player enters it (nothing in the game reads it). It carries the
// armed enemies' death and firing operations; having no bullet template, instBullet fires
// nothing, and its Die stops after the box collider and the delayed calls.
#include "ai/armed_enemy.h"

namespace nl {

class PatolAI : public ArmedEnemy {
    NL_BINDING(PatolAI)
public:
    enum AiState : int { NormalAi = 0, shootOnly = 1 };

    AiState currentState = NormalAi;  ///< not used

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

protected:
    const ArmedVariant& variant() const override;
};

}  // namespace nl
