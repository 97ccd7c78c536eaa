/*
 * Wakes a sleeping guard and then runs his attack, in two behaviours that never call each other.
 * The trigger volume only sets a flag in the guard's animator; the chase waits until Attack is
 * called from outside this pair. From then on each Update measures the distance and either runs or
 * strikes, while the damage itself comes separately through EndAttack.
 */
#include "ai/sleeping_police.h"

#include "platform/markers.h"
#include "player/player_health.h"

namespace nl {

NL_REGISTER(SleepingPolice, Behaviour)

void SleepingPolice::bind(Binder<SleepingPolice>& b) {
    b.field("anim", &SleepingPolice::anim).runtime();
    b.field("sleepingPolice", &SleepingPolice::sleepingPolice).require();
}

void SleepingPolice::Start() { anim = &nl::require<Animator>(sleepingPolice.need("sleepingPolice")); }

void SleepingPolice::OnTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    // Set again on every entry; the transition has already been taken, so nothing changes.
    anim.need("anim").setBool("isSitToStand", true);
}

NL_REGISTER(SleepingPoliceAttack, Behaviour)

void SleepingPoliceAttack::bind(Binder<SleepingPoliceAttack>& b) {
    using S = SleepingPoliceAttack;
    b.field("navmesh", &S::navmesh).runtime();
    b.field("anim", &S::anim).runtime();
    b.field("player", &S::player).runtime();
    b.field("playerTransform", &S::playerTransform).runtime();
    b.field("level4", &S::level4);
    b.field("attack", &S::attack).runtime();
    b.method("Attack", &S::Attack);
    b.method("EndAttack", &S::EndAttack);
}

void SleepingPoliceAttack::Start() {
    // The marker is required only with level4 set, so other guards need not carry one.
    if (level4) require<HudIndicator>().hide();
    navmesh = &require<NavMeshAgent>();
    player = world().findWithTag("Player");
    anim = &require<Animator>();
    playerTransform = &player.need("player");
}

void SleepingPoliceAttack::Update() {
    const float dt = world().deltaTime();
    const Vec3 target = playerTransform.need("playerTransform").transform().position();
    const float d = math::distance(target, transform().position());
    if (!attack) return;
    NavMeshAgent& agent = navmesh.need("navmesh");
    if (d > kReach) {
        facePlayer(dt);
        world().log("condition 1");
        agent.setDestination(target);
        agent.speed = kRunSpeed;
        anim.need("anim").play("RifleRun");
    } else {
        agent.speed = 0;
        facePlayer(dt);
        anim.need("anim").play("Attack");
    }
}

void SleepingPoliceAttack::facePlayer(float dt) {
    // The factor scales with the frame time: at 60 frames a second it is 3 / 60 = 0.05 a frame.
    transform().turnToward(playerTransform.need("playerTransform").transform().position(), kTurnRate * dt);
}

void SleepingPoliceAttack::Attack() { attack = true; }

// Measures the distance again, so a player who has stepped away since the strike began is spared:
// at 1.9 the blow lands, at 2 it does not.
void SleepingPoliceAttack::EndAttack() {
    SceneObject& p = player.need("player");
    if (math::distance(p.transform().position(), transform().position()) < kReach)
        nl::require<PlayerHealth>(p).TakeDamage(kBlow);
}

}  // namespace nl
