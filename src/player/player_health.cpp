/*
 * Turns a hit into a death and a timed game over. TakeDamage zeroes the health, plays a hurt sound
 * and calls Die, which puts a body in the player's place and leaves the rest to three delayed
 * calls. The active state of the player's object doubles as the dead flag: Die clears it and
 * TakeDamage tests it.
 */
#include "player/player_health.h"

#include "levelflow/gamecontroller.h"

namespace nl {

NL_REGISTER(PlayerHealth, Behaviour)

void PlayerHealth::bind(Binder<PlayerHealth>& b) {
    using P = PlayerHealth;
    b.field("DieOnce", &P::DieOnce);
    b.field("raycastManager", &P::raycastManager);
    b.field("lighter", &P::lighter);
    b.field("RunOnlyOneTime", &P::RunOnlyOneTime);
    b.field("healthBar", &P::healthBar);
    b.field("usedFAK", &P::usedFAK);
    b.field("FAK", &P::FAK);
    b.field("AfterHealthKit", &P::AfterHealthKit);
    b.field("gamecontroller", &P::gamecontroller).require();
    b.field("BloodCam", &P::BloodCam);
    b.field("Health", &P::Health).range(0, 1e6f);
    b.field("maxHealth", &P::maxHealth).range(0, 1e6f);
    b.field("Regeneration", &P::Regeneration);
    b.field("RegenerationSpeed", &P::RegenerationSpeed).unit("health per second");
    b.field("Falling_audioSource", &P::Falling_audioSource);
    b.field("FallingDamageMultiplier", &P::FallingDamageMultiplier);
    b.assetField("HeartSound", &P::HeartSound, "clip");
    b.field("Heart_audioSource", &P::Heart_audioSource);
    b.field("HurtsSounds", &P::HurtsSounds).require();
    b.field("Hurts_audioSource", &P::Hurts_audioSource).require();
    b.field("Hurts_volume", &P::Hurts_volume).range(0, 1);
    b.field("DeadPlayer", &P::DeadPlayer);
    b.assetField("deadReplacement", &P::deadReplacement, "prefab").unit("prefab file under content/").require();
    b.method("TakeDamage", &P::TakeDamage);
    b.method("Die", &P::Die);
    b.method("CamEffectOff", &P::CamEffectOff);
    b.method("GameOverFun", &P::GameOverFun);
    b.method("UpdateHealth", &P::UpdateHealth);
    // HurtsSounds is bound as a plain list of strings, without the "clip" kind that HeartSound
    // has, so its names are checked here. Each unknown name adds its own entry.
    b.validate([](PlayerHealth& h, World& w, std::vector<std::pair<std::string, std::string>>& out) {
        Audio& audio = w.service<Audio>();
        for (const std::string& clip : h.HurtsSounds)
            if (!audio.hasClip(clip)) out.emplace_back("HurtsSounds", "unknown clip '" + clip + "'");
    });
}

// livingPlayer dereferences DeadPlayer without a test, so this default has to be in place before
// the first hit.
void PlayerHealth::Awake() {
    if (!DeadPlayer) DeadPlayer = &object();
}

SceneObject& PlayerHealth::livingPlayer() { return *DeadPlayer; }

void PlayerHealth::TakeDamage(float damage) {
    // A player who is already dead (his object switched off) takes no more damage: a second
    // blow in the same frame would otherwise leave a second body and a second game over.
    if (!livingPlayer().activeInHierarchy()) return;
    Health = 0;  // whatever the amount: any damage kills
    // at() throws on an index outside the list, so HurtsSounds needs at least one clip.
    const std::string& clip = HurtsSounds.at(static_cast<size_t>(world().random().range(0, static_cast<int>(HurtsSounds.size()))));
    Hurts_audioSource->setClip(clip);
    Hurts_audioSource->setVolume(Hurts_volume);
    Hurts_audioSource->play();
    world().log("DIEEEEEEEEEEE");
    // Health is 0 by now, so DieOnce alone decides. With it set, the sound has played and the
    // health is gone, but the player's object stays on and later hits still pass the check at the
    // top.
    if (Health <= 0 && !DieOnce) Die();
}

// A death at 10 s of game time switches the blood overlay off at 11.5 s, calls GameOver at 12 s
// and refills the health at 18 s, as long as the time scale stays 1.
void PlayerHealth::Die() {
    SceneObject& living = livingPlayer();
    const Vec3 at = living.transform().position();
    const Quat facing = living.transform().rotation();
    SceneObject* body = world().instantiatePrefab(deadReplacement, at, facing);
    // From here on TakeDamage returns at its first check, until something switches the object on
    // again.
    living.setActive(false);
    gamecontroller->DeadPlayer = body;  // the continue destroys it
    // Scaled time: the game over freezes it at 2 s, so the refill waits for a continue.
    world().invoke(*this, &PlayerHealth::CamEffectOff, 1.5f);
    world().invoke(*this, &PlayerHealth::GameOverFun, 2.0f);
    world().invoke(*this, &PlayerHealth::UpdateHealth, 8.0f);
}

void PlayerHealth::CamEffectOff() {
    // BloodCam is not a required field, so a level without one skips this step.
    if (BloodCam) BloodCam->setActive(false);
}

void PlayerHealth::GameOverFun() { gamecontroller->GameOver(); }

// Restores the number alone, to a fixed 100 whatever maxHealth holds. The player's object is not
// switched on here.
void PlayerHealth::UpdateHealth() { Health = 100; }

}  // namespace nl
