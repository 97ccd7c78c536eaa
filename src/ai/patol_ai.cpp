// PatolAI: binding, first frame and the walk step.
#include "ai/patol_ai.h"

namespace nl {

NL_REGISTER(PatolAI, ArmedEnemy)

void PatolAI::bind(Binder<PatolAI>& b) {
    b.enumField("currentState", &PatolAI::currentState, {"NormalAi", "shootOnly"}).unused();
}

// No blow, no bullets, and a Die without hit boxes or marker (see ArmedVariant).
const ArmedVariant& PatolAI::variant() const {
    static constexpr ArmedVariant kPatrol{
        .endAttackDamage = 0, .firesBullets = false, .dieHitBoxesAndMarker = false, .dieCapsuleFallback = false,
        .minRouteToHead = 0, .patrolLog = false, .detectionLogs = false};
    return kPatrol;
}

void PatolAI::Start() {
    bulletCount = maxBulletCount;
    lookUps();
}

void PatolAI::Update() {
    // No pause at a point, no test of the agent being on and none of `dead`.
    NavMeshAgent& agent = navmesh.need("navmesh");
    if (agent.remainingDistance() < armed::kPointArrive) {
        agent.speed = armed::kWalkSpeed;
        GoToNextWalkingPoint();
        if (!WalkPoints.empty()) play("RifleWalk");
    } else {
        play("RifleWalk");
        agent.speed = armed::kWalkSpeed;
    }
}

void PatolAI::OnTriggerEnter(Collider& other) {
    if (other.compareTag("Player")) detected = true;
}

}  // namespace nl
