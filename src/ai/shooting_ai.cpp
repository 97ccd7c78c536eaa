// ShootingAI: binding, first frame (the route by the level controller's draw), the mode steps
// and the hit reaction.
#include "ai/shooting_ai.h"

#include "levelflow/gamecontroller.h"
#include "platform/physics.h"

namespace nl {

NL_REGISTER(ShootingAI, SightedEnemy)

void ShootingAI::bind(Binder<ShootingAI>& b) {
    using S = ShootingAI;
    // The names are listed in the order of the enum's values, so position 1 is shootOnly; change
    // the enum and this list together.
    b.enumField("currentState", &S::currentState, {"NormalAi", "shootOnly", "MoveTowardsPlayer"});
    b.field("ObjectToFollow", &S::ObjectToFollow);
    b.field("WalkParent0", &S::WalkParent0);
    b.field("WalkParent1", &S::WalkParent1);
    b.field("TimeCounter", &S::TimeCounter).unit("s of game time").range(0, 3600);
    b.field("EnemyFootSteps", &S::EnemyFootSteps).unused();
    b.method("Damage", &S::Damage);
    // After the level controller (kExecutionOrder, lower), whose first frame makes the draw
    // that the soldier's first frame reads.
    b.order(0);
}

const ArmedVariant& ShootingAI::variant() const {
    static constexpr ArmedVariant kSoldier{
        .endAttackDamage = 1000, .firesBullets = true, .dieHitBoxesAndMarker = true, .dieCapsuleFallback = false,
        .minRouteToHead = 1, .patrolLog = true, .detectionLogs = true};
    return kSoldier;
}

// Sets the bullet count to its maximum, runs the inherited lookUps, then picks the route.
// CheckerValue 1 takes WalkParent0 and 2 takes WalkParent1; with any other value both parents and
// WalkPoints are left alone here.
void ShootingAI::Start() {
    bulletCount = maxBulletCount;
    lookUps();
    const gamecontroller& gc = world().need<gamecontroller>("its CheckerValue chooses the route");
    auto takeRoute = [this](const Ref<SceneObject>& parent, const char* field) {
        SceneObject& o = parent.need(field);
        o.setActive(true);
        // The chosen parent's children replace whatever WalkPoints held, in child order, instead
        // of being added to it.
        WalkPoints.clear();
        for (Transform* c : o.transform().children()) WalkPoints.emplace_back(&c->object());
    };
    if (gc.CheckerValue == 1) takeRoute(WalkParent0, "WalkParent0");
    else if (gc.CheckerValue == 2) takeRoute(WalkParent1, "WalkParent1");
}

void ShootingAI::Update() {
    Vec3 dir = transform().forward();
    dir.x -= armed::kVolumeLean;  // world x: the shown box leans toward world -x of the forward cast
    RenderVolume(capsuleStart(), capsuleEnd(), radius, dir, armed::kSightReach);
    switch (currentState) {
    case MoveTowardsPlayer: moveTowardsPlayerStep(); break;
    case shootOnly: shootOnlyStep(); break;
    case NormalAi: normalStep(); break;
    default: break;
    }
}

// Looks in four directions, then lets openNormalFrame fill d or end the frame. The patrol step
// acts on the startwalk left by the previous frame, because detectionBlock decides it only at the
// end.
void ShootingAI::normalStep() {
    if (!dead) {
        const Vec3 f = transform().forward(), r = transform().right();
        sightCast(f, armed::kSightReach);
        sightCast(r, armed::kSightReach);
        sightCast(-r, armed::kSightReach);
        sightCast(-f, armed::kBackSightReach);
    }
    float d = 0;
    if (!openNormalFrame(d)) return;
    if (startwalk) {
        world().log("should walk");
        patrolStep();
    }
    // Cleared so that detectionBlock alone decides about the next frame: it sets the flag again
    // while the player is undetected or too far, and a detected player within range leaves it
    // false.
    startwalk = false;
    detectionBlock(d, false);
}

void ShootingAI::shootOnlyStep() {
    if (dead) return;
    const Vec3 eye = rayCastPoint.need("rayCastPoint").transform().position();
    hit = RaycastHit{};
    // The red sight line is a development aid: the desktop's debug overlay draws the casts.
    if (Physics::of(world()).raycast(eye, transform().forward(), hit, armed::kShootOnlyRay))
        canShoot = hit.object->compareTag("Player");
}

void ShootingAI::moveTowardsPlayerStep() {
    const float dt = frameTime();
    if (!dead) {
        // The wait runs down only near the follow object, so time spent on the way there costs
        // nothing.
        if (distanceTo(ObjectToFollow, "ObjectToFollow") <= armed::kFollowReach) TimeCounter -= dt;
        const Vec3 f = transform().forward(), r = transform().right();
        sightCast(f, armed::kSightReach);
        sightCast(r, armed::kFollowSideSight);
        sightCast(-r, armed::kFollowSideSight);
    }
    const float dp = distanceTo(player, "player");
    const float df = distanceTo(ObjectToFollow, "ObjectToFollow");
    startwalk = false;
    // While time is left, an undetected soldier runs to the object or idles beside it facing the
    // player; a detected player is handled by detectionBlock.
    if (TimeCounter > 0) {
        if (df > armed::kFollowReach && !detected) {
            const Vec3 target = ObjectToFollow->transform().position();
            turnToward(target);
            NavMeshAgent& agent = navmesh.need("navmesh");
            agent.setDestination(target);
            agent.speed = armed::kRunSpeed;
            play("RifleRun");
        } else if (df <= armed::kFollowStop && !detected) {
            navmesh.need("navmesh").speed = 0;
            turnToward(playerTransform.need("playerTransform").transform().position());
            play("RifleIdle");
        } else {
            detectionBlock(dp, true);
            return;
        }
        if (dp > armed::kLoseDistance) {  // the far check
            world().log("far");
            detected = false;
            startwalk = true;
        }
        return;
    }
    // With the wait over, a soldier who has not detected the player switches to NormalAi here; one
    // who has keeps this mode while he chases or attacks.
    detectionBlock(dp, true);
}

void ShootingAI::detectionBlock(float d, bool follow) {
    if (d > armed::kBlowReach && detected) {
        chaseStep();
    } else if (d <= armed::kBlowReach && detected) {
        attackStep();
    } else if (!follow) {
        world().log("im here");
        startwalk = true;
    } else if (TimeCounter <= 0) {
        startwalk = true;
        currentState = NormalAi;
        TimeCounter = armed::kFollowAgain;
    } else {
        world().log("im here");
        startwalk = true;
    }
    // Comes after the branches, so at distance 31 a detected player still gets one chaseStep, and
    // then detected is cleared and startwalk set for the next frame.
    if (d > armed::kLoseDistance) {
        world().log("far");
        detected = false;
        startwalk = true;
    }
}

// The amount is ignored and Health is only a gate: at 0 or below the hit does nothing.
void ShootingAI::Damage(float) {
    if (Health <= 0) return;
    navmesh.need("navmesh").setEnabled(false);
    anim.need("anim").play("GetHit", 0, armed::kHitStateStart);  // restarts it if it was playing
    world().invoke(*this, &ArmedEnemy::runOnShotFalse, armed::kHitModeSeconds);
    // Makes the next detection block chase or attack even if no sight cast has met the player.
    detected = true;
}

}  // namespace nl
