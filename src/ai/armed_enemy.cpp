// The armed enemies' shared operations; see armed_enemy.h.
#include "ai/armed_enemy.h"
#include "ai/waypoints.h"

#include "platform/markers.h"
#include "platform/rendering.h"
#include "platform/shooter.h"
#include "player/player_health.h"

#include <cmath>

namespace nl {

NL_REGISTER_ABSTRACT(ArmedEnemy, Behaviour)

void ArmedEnemy::bind(Binder<ArmedEnemy>& b) {
    using A = ArmedEnemy;
    b.field("threat", &A::threat).unused();
    b.field("dead", &A::dead).runtime();
    b.field("player", &A::player).runtime();
    b.field("navmesh", &A::navmesh).runtime();
    b.field("getshot", &A::getshot).runtime();
    b.field("WalkPoints", &A::WalkPoints);
    b.field("playerTransform", &A::playerTransform).runtime();
    b.field("WalkDestinationPoints", &A::WalkDestinationPoints).runtime();
    b.field("startwalk", &A::startwalk).runtime();
    b.field("RunOnShot", &A::RunOnShot).runtime();
    b.field("num", &A::num).unused();
    b.field("anim", &A::anim).runtime();
    b.assetField("shootingSound", &A::shootingSound, "clip");
    b.assetField("reloadSound", &A::reloadSound, "clip");
    b.field("aud", &A::aud).runtime();
    b.field("bulletCount", &A::bulletCount).runtime();
    b.field("OnDeath", &A::OnDeath);
    b.field("OnDeathInvokeTime", &A::OnDeathInvokeTime).unit("s of game time").range(0, 3600);
    b.field("state", &A::state).runtime();
    b.field("checkOnce", &A::checkOnce).runtime();
    b.field("detected", &A::detected).runtime();
    b.field("canShoot", &A::canShoot).runtime();

    b.method("Die", &A::Die);
    b.method("Dead", &A::Dead);
    b.method("detectfalse", &A::detectfalse);
    b.method("runOnShotFalse", &A::runOnShotFalse);
    b.method("instBullet", &A::instBullet);
    b.method("playShootingSound", &A::playShootingSound);
    b.method("playReloadSound", &A::playReloadSound);
    b.method("navmeshTrue", &A::navmeshTrue);
    b.method("ragdelay", &A::ragdelay);
    b.method("Deactivate", &A::Deactivate);
    b.method("getshotFalse", &A::getshotFalse);
    b.method("gunfiredfalse", &A::gunfiredfalse);
    b.method("GoToNextWalkingPoint", &A::GoToNextWalkingPoint);
}

// Has to run before any step that reads these references. Nothing is checked here, and player and
// playerTransform end up naming the same object.
void ArmedEnemy::lookUps() {
    navmesh = getComponent<NavMeshAgent>();
    aud = getComponent<AudioSource>();
    anim = getComponent<Animator>();
    player = world().findWithTag("Player");
    playerTransform = player;
}

float ArmedEnemy::distanceTo(const Ref<SceneObject>& o, const char* field) const {
    return math::distance(o.need(field).transform().position(), transform().position());
}

// Death is spread over time: agent, colliders and dead change at once, detectfalse follows after 2
// s, and OnDeath fires after OnDeathInvokeTime. With dead set, huntingPlayer and canHurtPlayer
// answer false from this call on.
void ArmedEnemy::Die() {
    const ArmedVariant& v = variant();
    // No guard against a second call: each one schedules "Dead" and "detectfalse" again.
    world().invoke(*this, &ArmedEnemy::Dead, OnDeathInvokeTime);
    navmesh.need("navmesh").setEnabled(false);
    play("Death");
    dead = true;
    // The else belongs to the box test: an enemy with both colliders loses only the box, and the
    // capsule is tried when there is no box and the variant allows it.
    if (auto* box = getComponent<BoxCollider>()) box->setEnabled(false);
    else if (v.dieCapsuleFallback)
        if (auto* capsule = getComponent<CapsuleCollider>()) capsule->setEnabled(false);
    world().invoke(*this, &ArmedEnemy::detectfalse, armed::kForgetAfterDeath);
    if (!v.dieHitBoxesAndMarker) return;
    for (auto& c : colliders) c.need("colliders").setActive(false);
    if (auto* marker = getComponent<HudIndicator>()) {
        marker->hide();
        marker->setEnabled(false);
    }
}

void ArmedEnemy::Dead() { OnDeath.invoke(world()); }

void ArmedEnemy::detectfalse() {
    detected = false;
    setEnabled(false);  // ends the per-frame step; the volume box stays where it was
}

void ArmedEnemy::runOnShotFalse() { RunOnShot = false; }

void ArmedEnemy::instBullet() {
    if (!variant().firesBullets) return;
    Bullet::fire(world(), bullet.need("bullet"), bulletSpawnPoint.need("bulletSpawnPoint").transform(), &object());
    playShootingSound();
    // Counted after the shot, so the last round still flies: from 3 the count goes 2, 1, 0 and the
    // third shot starts the reload. A count already at 0 fires once and reloads too, because -1 is
    // not above 0.
    if (--bulletCount > 0) return;
    // The magazine is empty: reload; the enemy stands until navmeshTrue (end of "Reloading").
    navmesh.need("navmesh").setEnabled(false);
    play("Reloading");
    // Refilled as the reload begins, so the count is already full when navmeshTrue lets the enemy
    // move again.
    bulletCount = maxBulletCount;
}

void ArmedEnemy::playShootingSound() {
    AudioSource& a = aud.need("aud");
    a.setVolume(1);
    a.playOneShot(shootingSound);
}

void ArmedEnemy::playReloadSound() {
    AudioSource& a = aud.need("aud");
    a.setVolume(1);
    a.playOneShot(reloadSound);
}

// Undoes the stop instBullet makes for a reload. While the agent is off and the player alive,
// openNormalFrame ends the frame early.
void ArmedEnemy::navmeshTrue() { navmesh.need("navmesh").setEnabled(true); }
void ArmedEnemy::ragdelay() { anim.need("anim").setEnabled(false); }
void ArmedEnemy::Deactivate() { object().setActive(false); }
void ArmedEnemy::getshotFalse() { getshot = false; }
void ArmedEnemy::gunfiredfalse() {}

void ArmedEnemy::GoToNextWalkingPoint() {
    // Without a route it leaves before the agent is asked for, and the current destination stands.
    if (WalkPoints.empty()) return;
    goToNextWaypoint(navmesh.need("navmesh"), WalkPoints, WalkDestinationPoints, "WalkPoints");
}

// ---------------------------------------------------------------- SightedEnemy

NL_REGISTER_ABSTRACT(SightedEnemy, ArmedEnemy)

void SightedEnemy::bind(Binder<SightedEnemy>& b) {
    using S = SightedEnemy;
    b.field("rayCastPoint", &S::rayCastPoint).require();
    b.field("AttackTime", &S::AttackTime).unit("s of game time").range(0, 3600);
    b.field("Health", &S::Health).unit("hit points").range(0, 1e6f);
    b.field("gunShotHearDistance", &S::gunShotHearDistance).unit("world units").range(0, 1e6f).unused();
    b.field("shootingDistance", &S::shootingDistance).unit("world units").range(0, 1e6f);
    b.field("Timeleft", &S::Timeleft).unit("s of game time").range(0, 3600);
    b.field("rotationSpeed", &S::rotationSpeed).unit("slerp factor per second").range(0, 1000);
    // The member is declared in ArmedEnemy, so &S::colliders points into that class; the cast
    // makes it a SightedEnemy member pointer for this binder. The next three fields need the same.
    b.field("colliders", static_cast<std::vector<Ref<SceneObject>> S::*>(&S::colliders));
    b.field("bulletSpawnPoint", static_cast<Ref<SceneObject> S::*>(&S::bulletSpawnPoint));
    b.field("bullet", static_cast<Ref<SceneObject> S::*>(&S::bullet));
    b.field("maxBulletCount", static_cast<int S::*>(&S::maxBulletCount)).unit("rounds").range(0, 100000);
    b.field("shape", &S::shape).runtime();
    b.field("layerMask", &S::layerMask).unused();
    b.field("p", &S::p).unit("world units, world axes");
    b.field("p2", &S::p2).unit("world units, world axes");
    b.field("radius", &S::radius).unit("world units").range(0, 100);
    b.method("EndAttack", &S::EndAttack);
}

// p is subtracted here and p2 added in capsuleEnd, both along world axes, so the capsule does not
// turn with the enemy. With the defaults and the eye at x = 10, the ends lie at x = 10.05 and
// 9.78, 0.27 apart.
Vec3 SightedEnemy::capsuleStart() const { return rayCastPoint.need("rayCastPoint").transform().position() - p; }
Vec3 SightedEnemy::capsuleEnd() const { return rayCastPoint.need("rayCastPoint").transform().position() + p2; }

SightedEnemy::Sight SightedEnemy::sightCast(const Vec3& direction, float distance) {
    hit = RaycastHit{};
    // A cast that meets nothing returns with canShoot and detected untouched; it takes a hit on
    // something other than the player to clear canShoot.
    if (!Physics::of(world()).capsuleCast(capsuleStart(), capsuleEnd(), radius, direction, hit, distance))
        return Sight::Nothing;
    if (hit.object->compareTag("Player")) {
        detected = true;
        canShoot = true;
        return Sight::Seen;
    }
    canShoot = false;  // detected stays: being seen is one-way until the far check
    return Sight::Other;
}

void SightedEnemy::RenderVolume(const Vec3& p1, const Vec3& p2, float radius, const Vec3& dir, float distance) {
    if (!shape) {
        SceneObject* box = createPrimitive(world(), PrimitiveShape::Box, object().name + " sight volume");
        if (auto* c = box->getComponent<Collider>()) {
            c->setEnabled(false);  // out of the physics world now; gone at the end of the frame
            world().destroy(*c);
        }
        shape = box;
    }
    Transform& t = shape->transform();
    const float w = 2 * radius;
    // x is the capsule's width, y its full length, z the sweep plus the rounded ends. Radius 0.14,
    // points 0.27 apart and distance 10 give 0.28, 0.55 and 10.28. The rotation below must keep z
    // on dir and y on p2 - p1.
    t.setLocalScale({w, w + math::distance(p2, p1), w + distance});
    const float len = glm::length(dir);
    // Scales dir to the sweep's length whatever its own: length 2 and distance 10 give a factor of
    // 5. A zero direction yields no sweep instead of a division by zero.
    const Vec3 sweep = len > 0 ? dir * (distance / len) : Vec3{0.0f};
    t.setPosition((p1 + p2 + sweep) / 2.0f);
    t.setRotation(math::lookRotation(dir, p2 - p1));
    if (auto* r = shape->getComponent<Renderer>()) r->setEnabled(true);
}

void SightedEnemy::turnToward(const Vec3& target) {
    // the whole direction: the enemy tilts toward a target above or below
    transform().turnToward(target, static_cast<float>(rotationSpeed) * frameTime());
}

void SightedEnemy::patrolStep() {
    NavMeshAgent& agent = navmesh.need("navmesh");
    if (agent.remainingDistance() < armed::kPointArrive) {
        play("RifleIdle");
        agent.speed = 0;
        Timeleft -= frameTime();
        if (Timeleft <= 0) {
            agent.speed = armed::kWalkSpeed;
            checkOnce = true;
            Timeleft = armed::kPointPause;  // the constant, not the level's first value
            agent.speed = armed::kWalkSpeed;
            // With fewer points than the variant asks for, no new destination is set, so an enemy
            // still at its point idles through another 5 s pause.
            if (WalkPoints.size() >= variant().minRouteToHead) GoToNextWalkingPoint();
        }
    } else {
        play("RifleWalk");
        agent.speed = armed::kWalkSpeed;
    }
}

void SightedEnemy::calmPatrolStep() { patrolStep(); }

void SightedEnemy::chaseStep() {
    turnToward(playerTransform.need("playerTransform").transform().position());
    // Falls on below zero while the chase lasts, so the destination is renewed on each call and
    // follows the player. The turn above happens even while the countdown still runs.
    AttackTime -= frameTime();
    if (AttackTime > 0) return;
    if (variant().detectionLogs) world().log("condition 1");
    NavMeshAgent& agent = navmesh.need("navmesh");
    agent.setDestination(player.need("player").transform().position());
    agent.speed = armed::kRunSpeed;
    play("RifleRun");
}

void SightedEnemy::attackStep() {
    if (variant().detectionLogs) world().log("condition 2");
    navmesh.need("navmesh").speed = 0;
    // Restarted on each attacking frame, so the 1 s wait in chaseStep counts from the last of
    // them.
    AttackTime = armed::kAttackPause;
    turnToward(playerTransform.need("playerTransform").transform().position());
    play("Attack");
}

bool SightedEnemy::playerDead() const { return nl::require<PlayerHealth>(player.need("player")).Health <= 0; }

// The order matters: a dead player is handled before the agent's switch is looked at, so the calm
// patrol step runs even with the agent off. The distance comes last, so d is not written when this
// returns false.
bool SightedEnemy::openNormalFrame(float& d) {
    if (playerDead()) {
        calmPatrolStep();
        return false;
    }
    if (checkOnce) {
        state = world().random().range(0, 4);
        checkOnce = false;
    }
    if (!navmesh.need("navmesh").enabled()) return false;
    d = distanceTo(player, "player");
    return true;
}

void SightedEnemy::EndAttack() {
    const float damage = variant().endAttackDamage;
    if (damage <= 0) return;
    // Measured when the blow lands, not when the attack began, so a player who has stepped back to
    // 2 or more is not hurt.
    if (distanceTo(player, "player") < armed::kBlowReach) nl::require<PlayerHealth>(player.need("player")).TakeDamage(damage);
}

}  // namespace nl
