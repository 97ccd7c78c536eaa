/*
 * Runs the monster's kill as a chain of timed steps and, apart from it, counts how long the
 * player's mouse-look stays off. StartAttack and EndAttack share one voice source, swapping its
 * clip, and EndAttack schedules Finishit, which deals the damage. Start has to find the player
 * first, since Update, EndAttack and Finishit all work on it.
 */
#include "levelflow/script_for_events.h"

#include "levelflow/log_text.h"
#include "levelflow/player_controls.h"

namespace nl {

NL_REGISTER(ScriptforEvents, Behaviour)

void ScriptforEvents::bind(Binder<ScriptforEvents>& b) {
    using S = ScriptforEvents;
    b.field("player", &S::player).runtime();
    b.field("Enemy", &S::Enemy);
    b.field("EnemyFootSteps", &S::EnemyFootSteps).require();
    b.field("deathCutscene", &S::deathCutscene).require();
    b.field("EnemyAudioSource", &S::EnemyAudioSource).require();
    b.assetField("HitSfx", &S::HitSfx, "clip").require();
    b.assetField("MonsterRoarSfx", &S::MonsterRoarSfx, "clip").require();
    b.field("isdead", &S::isdead);
    b.field("Text1", &S::Text1).require();
    b.field("Camera1", &S::Camera1).require();
    b.field("Mouselook", &S::Mouselook).require();
    b.field("TimeToReset", &S::TimeToReset).unit("s of game time").runtime();
    b.field("isHit", &S::isHit).runtime();
    b.method("StartAttack", &S::StartAttack);
    b.method("EndAttack", &S::EndAttack);
    b.method("Finishit", &S::Finishit);
    b.method("PlaySound", &S::PlaySound);
    b.method("DisplayText", &S::DisplayText);
}

// Finishit switches the voice off after a kill; enabling this behaviour again brings it back for
// the next attack.
void ScriptforEvents::OnEnable() { EnemyAudioSource->setEnabled(true); }

void ScriptforEvents::Start() {
    TimeToReset = 6;  // set once: the watchdog counts total time with the mouse-look off
    player = world().findWithTag("Player");
}

void ScriptforEvents::Update() {
    if (playerLookOn(*player)) return;
    TimeToReset -= world().deltaTime();
    // Separate spells add up: 4 s off, then 2 s off later, takes 6 down to 0 and returns the
    // controls.
    if (TimeToReset > 0.1f) return;
    // Never restarted: once run out, any later switch-off is undone on the next frame.
    giveControlsBack(*player, *Mouselook, *Camera1);
}

void ScriptforEvents::StartAttack() {
    EnemyAudioSource->stop();
    EnemyAudioSource->setClip(MonsterRoarSfx);
    EnemyAudioSource->play();
    deathCutscene->play();
}

void ScriptforEvents::EndAttack() {
    const float d = math::distance(player->transform().position(), transform().position());
    if (d > kReach) return;  // the player got away
    EnemyAudioSource->stop();
    EnemyAudioSource->setClip(HitSfx);
    // Nothing here sets loop back, so later roars play once too.
    EnemyAudioSource->loop = false;
    EnemyAudioSource->play();
    // The distance is not measured again: stepping away during these 0.3 s does not save the
    // player.
    world().invoke(*this, &ScriptforEvents::Finishit, 0.3f);
}

void ScriptforEvents::Finishit() {
    PlayerHealthPart& health = nl::require<PlayerHealthPart>(*player);
    // Two blows within 0.3 s queue two calls; the second stops here.
    if (health.health() <= 0) return;  // already dead
    world().log("Player Health: " + logText(health.health()));
    Text1->object().setActive(true);
    Text1->setText("Vorlek Saw You");
    health.noteKiller(object());  // the death screen names the monster; the body's view turns to him
    health.TakeDamage(1000);
    EnemyAudioSource->setEnabled(false);
}

void ScriptforEvents::PlaySound() { EnemyFootSteps->play(); }

void ScriptforEvents::DisplayText() {}

}  // namespace nl
