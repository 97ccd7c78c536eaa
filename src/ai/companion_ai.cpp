/*
 * Steers a companion each frame in one of two ways, picked by currentState: running to runPoint
 * and idling there, or keeping up with the player by distance. Start has to fill the agent,
 * animator and player references before Update uses them. While following, one distance band arms
 * the countdown of the next: standing refills walkTime and walking refills runTime, so he
 * hesitates before each change of pace. Movement goes through the agent's destination and speed,
 * with the matching animation played by name.
 */
#include "ai/companion_ai.h"

#include "platform/markers.h"

namespace nl {

NL_REGISTER(CompanionAI, Behaviour)

void CompanionAI::bind(Binder<CompanionAI>& b) {
    using C = CompanionAI;
    b.enumField("currentState", &C::currentState, {"NormalAI", "tempAI"});
    // The countdowns keep falling past zero while he stays in their band, so the range has to
    // admit negative values.
    b.field("walkTime", &C::walkTime).unit("s of game time").runtime().range(-1e9f, 1e9f);
    b.field("runTime", &C::runTime).unit("s of game time").runtime().range(-1e9f, 1e9f);
    b.field("runPoint", &C::runPoint).require();
    b.field("player", &C::player).runtime();
    b.field("navmesh", &C::navmesh).runtime();
    b.field("playerTransform", &C::playerTransform).runtime();
    b.field("Timeleft", &C::Timeleft).unit("s").unused();
    b.field("rotationSpeed", &C::rotationSpeed).unit("slerp factor per second").range(0, 1000);
    b.field("anim", &C::anim).runtime();
    b.method("navmeshTrue", &C::navmeshTrue);
}

void CompanionAI::Start() {
    navmesh = &require<NavMeshAgent>();
    player = world().findWithTag("Player");
    anim = &require<Animator>();
    playerTransform = &player.need("player");
}

void CompanionAI::Update() {
    const float dt = world().deltaTime();
    if (currentState == AiState::tempAI) hide(dt);
    else follow(dt);
}

void CompanionAI::hide(float dt) {
    // This state does not look at whether the agent is switched on.
    NavMeshAgent& agent = navmesh.need("navmesh");
    // Set before the distance is read, so the arrival test concerns runPoint and not the player's
    // position he last followed.
    agent.setDestination(runPoint.need("runPoint").transform().position());
    if (agent.remainingDistance() <= kArrived) {
        anim.need("anim").play("Idle");
        agent.speed = 0;
    } else {
        agent.speed = kRunSpeed;
        anim.need("anim").play("Run");
    }
}

void CompanionAI::follow(float dt) {
    NavMeshAgent& agent = navmesh.need("navmesh");
    if (!agent.enabled()) return;
    const Vec3 target = playerTransform.need("playerTransform").transform().position();
    const float d = math::distance(player.need("player").transform().position(), transform().position());
    if (d > kFar) {
        facePlayer(dt);
        anim.need("anim").play("Idle");
        agent.speed = 0;
        marker(true);
    } else if (d < kFar && d > kRunBand) {
        facePlayer(dt);
        // Once spent it stays at or below zero until he walks again, so dropping back from 13 to
        // 10 makes him run at once.
        runTime -= dt;
        if (runTime > 0) return;  // hesitates: keeps its last destination, speed and animation
        agent.setDestination(target);
        agent.speed = kRunSpeed;
        anim.need("anim").play("Run");
        marker(false);
    } else if (d < kRunBand && d > kNear) {
        walkTime -= dt;
        if (walkTime > 0) return;
        agent.setDestination(target);
        agent.speed = kWalkSpeed;
        anim.need("anim").play("RifleWalk");
        runTime = kRunDelay;  // refilled only here: walking into running hesitates
        marker(false);
    } else if (d < kNear && d > 0) {
        anim.need("anim").play("Idle");
        agent.speed = 0;
        walkTime = kWalkDelay;  // refilled only here: standing into walking hesitates
        marker(false);
    }
    // d exactly 12, 7, 2 or 0: nothing this frame.
}

void CompanionAI::facePlayer(float dt) {
    transform().turnToward(playerTransform.need("playerTransform").transform().position(),
                           static_cast<float>(rotationSpeed) * dt);
}

void CompanionAI::marker(bool shown) {
    // Fetched on each call, so the object needs a HudIndicator as soon as a band shows or hides
    // the marker.
    HudIndicator& m = require<HudIndicator>();
    if (shown) m.show();
    else m.hide();
}

void CompanionAI::navmeshTrue() { navmesh.need("navmesh").setEnabled(true); }

}  // namespace nl
