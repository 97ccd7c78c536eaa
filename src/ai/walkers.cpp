/*
 * Three independent behaviours: one turns the agent's state into an animation every frame, one
 * answers a trigger entry with a distance test before playing a cutscene, and one passes a list to
 * a captain in Awake. They share no state.
 */
#include "ai/walkers.h"

namespace nl {

NL_REGISTER(walkAnimationcontroller, Behaviour)

void walkAnimationcontroller::bind(Binder<walkAnimationcontroller>& b) {
    b.field("nav", &walkAnimationcontroller::nav).runtime();
    b.field("anim", &walkAnimationcontroller::anim).runtime();
}

void walkAnimationcontroller::Start() {
    nav = &require<NavMeshAgent>();
    anim = &require<Animator>();
}

void walkAnimationcontroller::Update() {
    NavMeshAgent& agent = nav.need("nav");
    // Being stopped wins over speed; an agent that is not stopped but has speed 0 gets no play
    // call, so this class leaves its animation as it is.
    if (agent.isStopped) anim.need("anim").play("RifleIdle");
    else if (agent.speed > 0) anim.need("anim").play("RifleWalk");
}

NL_REGISTER(DetectPlayer, Behaviour)

void DetectPlayer::bind(Binder<DetectPlayer>& b) {
    b.field("deathCutscene", &DetectPlayer::deathCutscene).require();
    b.field("player", &DetectPlayer::player).runtime();
    b.field("Enemy", &DetectPlayer::Enemy).require();
}

void DetectPlayer::Start() { player = world().findWithTag("Player"); }

void DetectPlayer::OnTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    // Tried once per entry: an enemy that comes close while the player stays inside is missed.
    const float d = math::distance(player.need("player").transform().position(),
                                   Enemy.need("Enemy").transform().position());
    // Entering with Enemy 2 units away plays the cutscene; at 3 units nothing happens until the
    // player enters again.
    if (d < kReach) deathCutscene.need("deathCutscene").play();
}

NL_REGISTER(SquadMemberSetter, Behaviour)

void SquadMemberSetter::bind(Binder<SquadMemberSetter>& b) {
    b.field("captain", &SquadMemberSetter::captain).require();
    b.field("squadMembers", &SquadMemberSetter::squadMembers);
}

void SquadMemberSetter::Awake() { captain.need("captain").shareMembers(*this, squadMembers); }

}  // namespace nl
