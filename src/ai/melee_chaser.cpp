// The melee chasers: binding, creation, the per-frame step, hits and death. See melee_chaser.h.
#include "ai/melee_chaser.h"
#include "ai/waypoints.h"

#include "player/player_health.h"

namespace nl {

// Registered as abstract because `variant` is pure virtual; the two concrete classes below name it
// as their base.
NL_REGISTER_ABSTRACT(MeleeChaser, Behaviour)

void MeleeChaser::bind(Binder<MeleeChaser>& b) {
    using M = MeleeChaser;
    b.field("UpperRoomKey", &M::UpperRoomKey);
    b.field("ZombieCorridor", &M::ZombieCorridor);
    b.field("raycastManager", &M::raycastManager);
    b.field("killedZombie", &M::killedZombie);
    b.field("AttackTime", &M::AttackTime).unit("s of game time").range(0, 3600);
    b.field("hasKey", &M::hasKey);
    b.field("CurrentHealth", &M::CurrentHealth).unit("hit points").range(0, 1e6f);
    b.field("player", &M::player).runtime();
    b.field("navmesh", &M::navmesh).runtime();
    b.field("DetectionDistance", &M::DetectionDistance).unit("world units").range(0, 1e6f);
    b.field("WalkPoints", &M::WalkPoints);
    b.field("playerTransform", &M::playerTransform).runtime();
    b.field("WalkDestinationPoints", &M::WalkDestinationPoints).runtime();
    b.field("startwalk", &M::startwalk).runtime();
    b.field("Timeleft", &M::Timeleft).unit("s of game time").range(0, 3600);
    b.field("rotationSpeed", &M::rotationSpeed).unit("slerp factor per second").range(0, 1000);
    b.field("RunOnShot", &M::RunOnShot).runtime();
    b.field("anim", &M::anim).runtime();
    b.assetField("wolfHowlSound", &M::wolfHowlSound, "clip");
    b.field("wolfGrowlSound", &M::wolfGrowlSound);
    b.field("aud", &M::aud).runtime();
    b.field("ZombieLivingRoom", &M::ZombieLivingRoom).unused();
    b.field("IsMissionAnimal", &M::IsMissionAnimal).unused();
    b.field("AttackDamage", &M::AttackDamage).unused();
    b.field("text", &M::text).unused();
    b.field("xpOnDeath", &M::xpOnDeath).unused();
    b.field("healthBar", &M::healthBar).unused();

    b.method("Damage", &M::Damage);
    b.method("Die", &M::Die);
    b.method("runOnShotFalse", &M::runOnShotFalse);
    b.method("keyenable", &M::keyenable);
    b.method("EndAttack", &M::EndAttack);
    b.method("navmeshTrue", &M::navmeshTrue);
    b.method("Deactivate", &M::Deactivate);
    b.method("playHowlSound", &M::playHowlSound);
    b.method("playGrowlSound", &M::playGrowlSound);
    b.method("start", &M::start);
    b.method("GoToNextWalkingPoint", &M::GoToNextWalkingPoint);
}

// The guard adds no fields, so its bind is empty and its row in `variant` holds all that sets it
// apart.
NL_REGISTER(GaurdController, MeleeChaser)
void GaurdController::bind(Binder<GaurdController>&) {}
const ChaserVariant& GaurdController::variant() const {
    static constexpr ChaserVariant kGuard{"RifleIdle", "RifleWalk", "RifleRun", "riflePunch", 2.0f, true, false};
    return kGuard;
}

NL_REGISTER(WildAnimalsAIWolf, MeleeChaser)
void WildAnimalsAIWolf::bind(Binder<WildAnimalsAIWolf>&) {}
const ChaserVariant& WildAnimalsAIWolf::variant() const {
    static constexpr ChaserVariant kWolf{"idle", "walk", "run", "Attack", 1.7f, false, true};
    return kWolf;
}

// `player` must be looked up before it is copied to `playerTransform`: distances use the first,
// turning uses the second.
void MeleeChaser::Awake() {
    navmesh = getComponent<NavMeshAgent>();
    aud = getComponent<AudioSource>();
    player = world().findWithTag("Player");  // a level value is overwritten
    anim = getComponent<Animator>();         // its own, for the guard as for the wolf
    playerTransform = player;
}

// Turns on again the agent and the collider that Die turns off. It does not restore CurrentHealth,
// so a chaser at 0 still ignores hits.
void MeleeChaser::OnEnable() {
    navmesh.need("navmesh").setEnabled(true);
    firstChildCollider(true);
}

// The collider is found by position, not by name: the first child must carry it, and reordering
// the children would make OnEnable and Die switch another one.
void MeleeChaser::firstChildCollider(bool on) {
    if (transform().childCount() == 0) throw MissingReference(object().path() + " has no first child");
    nl::require<Collider>(transform().child(0).object()).setEnabled(on);
}

// A query that must not throw, so it reads the references with `get` and answers false when one is
// empty. A chaser staggered by a hit also answers false, because its agent is off.
bool MeleeChaser::huntingPlayer() const {
    if (!isActiveAndEnabled() || CurrentHealth <= 0) return false;
    const NavMeshAgent* agent = navmesh.get();
    const SceneObject* p = player.get();
    if (!agent || !agent->enabled() || !p || !p->activeInHierarchy()) return false;
    const float d = math::distance(p->transform().position(), transform().position());
    return RunOnShot ? d < chaser::kHitHuntRange : d < DetectionDistance;
}

void MeleeChaser::Update() {
    const ChaserVariant& v = variant();
    NavMeshAgent& agent = navmesh.need("navmesh");
    if (!agent.enabled()) return;  // a hit, a death or the level stop the chaser here
    const float d = math::distance(player.need("player").transform().position(), transform().position());
    if (RunOnShot) {
        world().log("shotrun");
        // In hit mode the guard chases only above 2.0 and strikes below 1.7. At 1.8 neither branch
        // runs and he keeps his last speed and animation, while the wolf, whose edge is 1.7,
        // chases.
        if (d < chaser::kHitHuntRange && d > v.hitChaseLowEdge) {
            chaseStep();
        } else if (d < chaser::kStrikeReach) {
            if (v.hitAttackLog) {
                world().log("1");
                world().log(std::to_string(d));
            }
            attackStep();
        }
        return;
    }
    if (v.normalModeLog) world().log("shloud walk");
    // Uses the flag left by the previous frame, so when the player comes into range one more
    // patrol step runs before the chase or strike below overrides it.
    if (startwalk) {
        if (agent.remainingDistance() < chaser::kPointArrive) {
            agent.autoBraking = true;
            anim.need("anim").play(v.idle);
            // Without this the agent would walk on over the last 5 units of path; it stands here
            // until Timeleft runs out.
            agent.speed = 0;
            Timeleft -= world().deltaTime();
            if (Timeleft <= 0) {
                agent.speed = chaser::kWalkSpeed;
                agent.autoBraking = false;
                world().log("WAlk" + object().name);
                Timeleft = chaser::kPointPause;  // the constant, not the level's first value
                GoToNextWalkingPoint();
            }
        } else {
            agent.speed = chaser::kWalkSpeed;
            anim.need("anim").play(v.walk);
        }
    }
    // The flag is decided anew each frame. With DetectionDistance 10, a player at 12 sets it for
    // the next patrol step, one at 6 is chased and one at 1 is struck at.
    startwalk = false;
    if (d > chaser::kStrikeReach && d < DetectionDistance) chaseStep();
    else if (d < chaser::kStrikeReach) attackStep();
    else startwalk = true;
}

void MeleeChaser::GoToNextWalkingPoint() {
    // With no waypoints the destination stays as it was. Timeleft has just been refilled, so a
    // chaser still at its point simply pauses again.
    if (WalkPoints.empty()) return;
    goToNextWaypoint(navmesh.need("navmesh"), WalkPoints, WalkDestinationPoints, "WalkPoints");
}

// AttackTime counts down only here, so the pause after a strike begins once the player is out of
// reach. At 0.02 s a frame, 0.5 s holds the chaser for about 25 frames before it runs.
void MeleeChaser::chaseStep() {
    AttackTime -= world().deltaTime();
    if (AttackTime > 0) return;  // keeps its last speed and animation
    NavMeshAgent& agent = navmesh.need("navmesh");
    agent.setDestination(player.need("player").transform().position());
    agent.speed = chaser::kRunSpeed;
    turnTowardPlayer();
    anim.need("anim").play(variant().run);
}

// Runs every frame the player is within reach and refills the pause each time. It only stops,
// turns and animates; the harm is done by EndAttack.
void MeleeChaser::attackStep() {
    navmesh.need("navmesh").speed = 0;
    AttackTime = chaser::kStrikePause;
    turnTowardPlayer();
    anim.need("anim").play(variant().attack);
}

// The factor scales with frame time: rotationSpeed 3 at 0.02 s gives 0.06 of the way per frame.
void MeleeChaser::turnTowardPlayer() {
    transform().turnToward(playerTransform.need("playerTransform").transform().position(),
                           static_cast<float>(rotationSpeed) * world().deltaTime());
}

void MeleeChaser::Damage(int damage) {
    // Keeps hits on a dead chaser from running Die again, which would replay the cutscene and the
    // prompts.
    if (CurrentHealth <= 0) return;
    CurrentHealth -= damage;
    startwalk = false;
    RunOnShot = true;
    // Update returns early while the agent is off, so no walk or run state replaces "GetHit".
    navmesh.need("navmesh").setEnabled(false);
    anim.need("anim").play("GetHit");
    // Each hit schedules its own call and cancels none. After hits at 0 s and 3 s, the first call
    // ends hit mode at 5 s, 2 s after the second hit.
    world().invoke(*this, &MeleeChaser::runOnShotFalse, chaser::kHitModeSeconds);
    if (CurrentHealth > 0) return;  // still until navmeshTrue, then hunting until runOnShotFalse
    Die();
}

// Does not look at CurrentHealth; Damage makes that test before calling. The agent is turned off
// here too, so that Update cannot play another state over "Death" when Die is called directly.
void MeleeChaser::Die() {
    navmesh.need("navmesh").setEnabled(false);
    anim.need("anim").play("Death");  // played after "GetHit" in the same call: it is the one that stays
    firstChildCollider(false);
    if (hasKey) {
        world().invoke(*this, &MeleeChaser::keyenable, chaser::kKeyDelay);
        killedZombie.need("killedZombie").play();
    }
    // This prompt shows at once and the key's 3 s later, so a chaser with both ends on prompt 18.
    if (ZombieCorridor) {
        nl::require<CapsuleCollider>(*ZombieCorridor).setEnabled(false);
        showObjective(chaser::kCorridorPrompt);
    }
}

void MeleeChaser::runOnShotFalse() { RunOnShot = false; }

// The prompt shows even when the level sets no key object.
void MeleeChaser::keyenable() {
    if (UpperRoomKey) UpperRoomKey->setActive(true);
    showObjective(chaser::kKeyPrompt);
}

// The distance is measured again when the blow lands. A strike starts below 1.7 and reaches to 2,
// so a player who steps back to 1.9 is still hit and one at 2.1 escapes.
void MeleeChaser::EndAttack() {
    SceneObject& p = player.need("player");
    if (math::distance(p.transform().position(), transform().position()) < chaser::kBlowReach)
        nl::require<PlayerHealth>(p).TakeDamage(chaser::kBlowDamage);
}

void MeleeChaser::navmeshTrue() { navmesh.need("navmesh").setEnabled(true); }
void MeleeChaser::Deactivate() { object().setActive(false); }

void MeleeChaser::playHowlSound() {
    AudioSource& a = aud.need("aud");
    a.setVolume(1);
    a.playOneShot(wolfHowlSound);
}

void MeleeChaser::playGrowlSound() {
    AudioSource& a = aud.need("aud");
    a.setVolume(1);
    // Starting a new clip would cut off the one playing, so a call during a growl changes nothing
    // but the volume.
    if (a.isPlaying()) return;
    if (wolfGrowlSound.empty()) throw MissingReference("wolfGrowlSound is empty");
    const int i = world().random().range(0, static_cast<int>(wolfGrowlSound.size()));
    a.setClip(wolfGrowlSound[static_cast<size_t>(i)]);
    a.play();
}

// Replaces the level's raycastManager with the one found in the world. Awake does not do this, so
// until `start` is called the prompts go to the level's reference.
void MeleeChaser::start() { raycastManager = world().findObjectOfType<InteractionManager>(); }

void MeleeChaser::showObjective(int index) { raycastManager.need("raycastManager").ShowObjective(index); }

}  // namespace nl
