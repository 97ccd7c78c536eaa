#include "player/player_health.h"

#include "levelflow/gamecontroller.h"
#include "platform/front_end.h"
#include "player/death_view.h"

#include <cctype>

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

namespace {

constexpr float kBlowReach = 3;  // metres: a blow comes from this near; a shot from farther

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string PlayerHealth::killLine(const SceneObject& enemy) {
    const std::string name = lower(enemy.name);
    auto named = [&](const char* w) { return name.find(w) != std::string::npos; };
    auto is = [&](const char* c) { return enemy.getComponent(c) != nullptr; };
    const bool wolf = is("WildAnimalsAIWolf") || named("wolf");
    const bool police = is("PoliceAI") || is("PatolAI") || is("SleepingPoliceAttack");
    const bool armed = police || is("ShootingAI");
    const bool monster = is("BehaviourTreeRunner") || is("ScriptforEvents") || named("mechanic") || named("monster");
    std::string noun = wolf                                            ? "a wolf"
                       : named("zombie")                               ? "a zombie"
                       : monster                                       ? "the monster"
                       : named("guard")                                ? "a guard"
                       : named("soldier") || is("ShootingAI")          ? "a soldier"
                       : police || named("officer") || named("police") || is("WatchTowerPolice") ? "the police"
                       : is("GaurdController")                         ? "a guard"
                                                                       : "an enemy";
    const char* verb = wolf ? "Bitten by " : armed ? "Shot by " : "Caught by ";
    return verb + noun;
}

SceneObject* PlayerHealth::likelyKiller(World& world, const Vec3& at) {
    SceneObject* best = nullptr;
    int bestRank = 3;
    float bestD = 0;
    world.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        for (const auto& c : o.components()) {
            const auto* h = dynamic_cast<const PlayerHunter*>(c.get());
            if (!h || !h->canHurtPlayer()) continue;
            const float d = glm::distance(o.transform().position(), at);
            const bool hunting = h->huntingPlayer();
            // a shot comes from afar; a blow, a bite or a grab from at hand
            const bool shoots = o.getComponent("ShootingAI") || o.getComponent("PoliceAI") || o.getComponent("PatolAI");
            const int rank = d <= kBlowReach ? 0 : hunting && shoots ? 1 : 3;
            if (rank < bestRank || (rank == bestRank && rank < 3 && d < bestD)) {
                best = &o;
                bestRank = rank;
                bestD = d;
            }
            break;
        }
        return true;
    });
    return best;
}

void PlayerHealth::TakeDamage(float damage) {
    // A player who is already dead (his object switched off) takes no more damage: a second
    // blow in the same frame would otherwise leave a second body and a second game over.
    if (!livingPlayer().activeInHierarchy()) {
        notedCause_.clear();
        return;
    }
    // who dealt it, for the death screen and the dead body's view
    const Vec3 at = livingPlayer().transform().position();
    // a trap or a fall says so itself; else the enemy noted, or the one that hunted him
    SceneObject* by = noted_ ? noted_.get() : notedCause_.empty() ? likelyKiller(world(), at) : nullptr;
    noted_ = nullptr;
    killer_ = by;
    cause_ = by ? killLine(*by) : notedCause_;
    notedCause_.clear();
    if (by) world().log("killed: " + cause_ + " (" + by->path() + ")");
    Health = 0;  // whatever the amount: any damage kills
    const std::string& clip = HurtsSounds.at(static_cast<size_t>(world().random().range(0, static_cast<int>(HurtsSounds.size()))));
    Hurts_audioSource->setClip(clip);
    Hurts_audioSource->setVolume(Hurts_volume);
    Hurts_audioSource->play();
    world().log("DIEEEEEEEEEEE");
    if (Health <= 0 && !DieOnce) Die();
}

void PlayerHealth::Die() {
    SceneObject& living = livingPlayer();
    const Vec3 at = living.transform().position();
    const Quat facing = living.transform().rotation();
    SceneObject* body = world().instantiatePrefab(deadReplacement, at, facing);
    living.setActive(false);
    gamecontroller->DeadPlayer = body;  // the continue destroys it
    // the body's view ends on the enemy that made the kill
    if (body && killer_) DeathView::watch(*body, *killer_);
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
