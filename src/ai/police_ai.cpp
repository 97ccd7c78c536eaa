// PoliceAI: binding, first frame, the mode steps and the hit reaction.
#include "ai/police_ai.h"

#include "platform/audio.h"

namespace nl {

NL_REGISTER(PoliceAI, SightedEnemy)

void PoliceAI::bind(Binder<PoliceAI>& b) {
    using P = PoliceAI;
    b.enumField("currentState", &P::currentState, {"NormalAi", "shootOnly"});
    b.field("AttackDistance", &P::AttackDistance).unit("world units").range(0, 1e6f);
    b.assetField("GetDown", &P::GetDown, "clip");
    b.field("clipOnce", &P::clipOnce).runtime();
    b.field("AlwaysDetected", &P::AlwaysDetected);
    b.field("loseSightAfter", &P::loseSightAfter).unit("s of game time").range(0, 3600);
    b.field("unseenFor", &P::unseenFor).runtime();
    b.method("Damage", &P::Damage);
}

// The police differ from the soldier by this row (see ArmedVariant): the blow deals 100000
// within the fixed 2 (not AttackDistance), the death falls back to the capsule collider, and
// the patrol heads on only along a route of 2 or more walking points.
const ArmedVariant& PoliceAI::variant() const {
    static constexpr ArmedVariant kPolice{
        .endAttackDamage = 100000, .firesBullets = true, .dieHitBoxesAndMarker = true, .dieCapsuleFallback = true,
        .minRouteToHead = 2, .patrolLog = false, .detectionLogs = false};
    return kPolice;
}

void PoliceAI::Start() {
    bulletCount = maxBulletCount;
    stareTime = AttackTime;
    lookUps();
}

void PoliceAI::Update() {
    switch (currentState) {
    case shootOnly: shootOnlyStep(); break;
    case NormalAi: normalStep(); break;
    default: break;
    }
}

void PoliceAI::shootOnlyStep() {
    if (dead) return;
    const Vec3 eye = rayCastPoint.need("rayCastPoint").transform().position();
    hit = RaycastHit{};
    if (Physics::of(world()).raycast(eye, transform().forward(), hit, armed::kShootOnlyRay))
        canShoot = hit.object->compareTag("Player");
}

void PoliceAI::normalStep() {
    const bool seen = !dead && sightCast(transform().forward(), armed::kSightReach) == Sight::Seen;
    if (seen && clipOnce) {
        aud.need("aud").playOneShot(GetDown);  // its volume is left as it is
        clipOnce = false;
    }
    unseenFor = (detected && !seen) ? unseenFor + frameTime() : 0;
    float d = 0;
    if (!openNormalFrame(d)) return;
    if (RunOnShot) {
        hitModeStep(d);
        return;
    }
    if (startwalk) patrolStep();
    startwalk = false;
    if (detected) {
        // With loseSightAfter set, the stare counts and the run follows only while he sees the
        // player: out of sight he keeps to the last place he saw him, and soon gives up.
        if (d > AttackDistance) {
            if (seen || loseSightAfter <= 0) chaseStep();
        } else {
            attackStep();
        }
    } else {
        startwalk = true;
    }
    // Far off, or hidden (a hiding player's object is switched off): he is lost.
    const bool hidden = !player.need("player").activeInHierarchy();
    if ((d > armed::kLoseDistance || hidden) && !AlwaysDetected) {
        detected = false;
        startwalk = true;
    }
    if (detected && loseSightAfter > 0 && unseenFor >= loseSightAfter && !AlwaysDetected) backToRound();
}

void PoliceAI::backToRound() {
    detected = false;
    canShoot = false;
    startwalk = true;
    unseenFor = 0;
    AttackTime = stareTime;
    if (WalkPoints.empty()) return;
    // The index names the point after the current leg's; walk that leg again.
    const size_t n = WalkPoints.size();
    const size_t leg = (static_cast<size_t>(WalkDestinationPoints) + n - 1) % n;
    NavMeshAgent& agent = navmesh.need("navmesh");
    agent.setDestination(WalkPoints[leg].need("WalkPoints").transform().position());
    agent.speed = armed::kWalkSpeed;
}

void PoliceAI::hitModeStep(float d) {
    world().log("inside run shot");
    if (d < armed::kHitHuntRange && !canShoot) {
        chaseStep();
    } else if (d < shootingDistance) {
        navmesh.need("navmesh").speed = 0;
        AttackTime = armed::kFiringStance;
        turnToward(playerTransform.need("playerTransform").transform().position());
        if (canShoot) play("Attack");
    }
    startwalk = true;  // no far check and no patrol in hit mode
}

void PoliceAI::Damage(int damage) {
    if (Health <= 0) return;
    Health -= damage;
    startwalk = false;
    RunOnShot = true;
    navmesh.need("navmesh").setEnabled(false);
    anim.need("anim").play("GetHit", 0, armed::kHitStateStart);
    detected = true;
    // Each hit schedules its own: the hit mode ends 5 s after the first of several quick hits.
    world().invoke(*this, &ArmedEnemy::runOnShotFalse, armed::kHitModeSeconds);
    if (Health <= 0) Die();
}

}  // namespace nl
