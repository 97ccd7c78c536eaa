// gamecontroller: the rewarded-video continue. The first game over of a level run shows the
// offer (GameOver, gamecontroller_screens.cpp); its buttons call WatchAd and ShowRewardPanel;
// a finished video reaches the level loop through the stored "finished", and the loop runs the
// restore below.
#include "levelflow/gamecontroller.h"

#include "levelflow/log_text.h"
#include "levelflow/player_controls.h"
#include "levelflow/settings_keys.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace nl {

void gamecontroller::onRewardedVideoResult(World& world, ShowResult result) {
    // Skipped or failed: nothing; the offer stays for another try or a decline.
    if (result == ShowResult::Finished) keys::set(world.settings(), keys::finished, 1);
}

void gamecontroller::WatchAd() {
    Ads& ads = world().service<Ads>();
    if (ads.isReady("rewardedVideo")) {
        World* w = &world();
        ads.show("rewardedVideo", [w](ShowResult r) { onRewardedVideoResult(*w, r); });
    }
    // Stored whether or not a video could be shown.
    keys::set(world().settings(), keys::adss_rewardVideo, 1);
}

void gamecontroller::ShowRewardPanel(int value) {
    if (value == 1) {  // decline: the ordinary game over, without an ad
        hideInGameInterface();
        gameoverPanel->setActive(true);
        WatchAdCanvas->setActive(false);
        setMusicMuted(true);
        Text1->object().setActive(false);
        releaseListener();
        Watchadtext->setActive(false);
        world().setTimeScale(0);
        WeaponCrosshair->hideCursor = true;
    }
    // Every value: after a decline the marker shows over the game-over screen.
    showGoalMarker();
}

void gamecontroller::DisappearWatchadText() { Watchadtext->setActive(false); }

void gamecontroller::continueRestore() {
    Enemy->setActive(false);  // withdrawn until EnableEnemy, monsterReturnDelay s of game time later
    Player->setActive(true);
    // A game over that no death caused (the key-failure trap calls GameOver on a living
    // player) leaves no body: there is nothing to remove, and the restore must still finish,
    // or "finished" would stay 1 and the offer would hang with a fault every frame.
    if (DeadPlayer) world().destroy(*DeadPlayer);
    Text1->object().setActive(false);
    WatchAdCanvas->setActive(false);
    releaseListener();
    world().setTimeScale(1);
    Watchadtext->setActive(false);
    giveControlsBack(*Player, *Mouselook, *Camera1);
    world().log("The camera rotation is" + logText(Camera1->transform().rotation()));
    // The offer hid the goal marker; without this the player would go without it for the
    // rest of the level.
    showGoalMarker();
    fairRestart();
}

// ---- the fair restart ----

bool gamecontroller::threatensPlayer(const Vec3& at, const SceneObject* self) const {
    const Vec3 player = Player->transform().position();
    const float d = glm::distance(at, player);
    if (d < kFairReach) return true;
    if (d >= kFairSight) return false;
    // eye to eye: anything but the enemy itself or the player between them blocks the view
    const Vec3 eye = at + Vec3(0, 1.6f, 0), target = player + Vec3(0, 1.4f, 0);
    Vec3 dir = target - eye;
    const float len = glm::length(dir);
    if (len < 1e-3f) return true;
    dir /= len;
    Vec3 from = eye;
    Physics& physics = Physics::of(world());
    for (int i = 0; i < 8; ++i) {
        RaycastHit hit;
        if (!physics.raycast(from, dir, hit, glm::distance(from, target))) return true;
        const SceneObject* o = hit.object.get();
        bool own = false, his = false;
        for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent()) {
            if (self && &t->object() == self) own = true;
            if (&t->object() == Player.get()) his = true;
        }
        if (his) return true;
        if (!own) return false;
        from = hit.point + dir * 0.05f;  // past the enemy's own collider
    }
    return false;
}

const gamecontroller::EnemyStart* gamecontroller::startOf(const SceneObject& enemy) const {
    for (const EnemyStart& s : enemyStarts_)
        if (s.enemy.get() == &enemy) return &s;
    return nullptr;
}

void gamecontroller::putAt(SceneObject& enemy, const Vec3& position, const Quat& rotation) {
    if (auto* agent = enemy.getComponent<NavMeshAgent>(); agent && agent->enabled()) agent->warp(position);
    enemy.transform().setPosition(position);
    enemy.transform().setRotation(rotation);
    // An armed enemy forgets it has seen the player; a shot one (armed or not) that it was hit.
    // Forgetting also switches an armed enemy's behaviour off (it is its end-of-death step), so
    // the behaviours that were on are switched on again: sent back, the enemy walks its round
    // rather than stand at its start for the rest of the level.
    std::vector<Component*> on;
    for (const auto& c : enemy.components())
        if (c->enabled()) on.push_back(c.get());
    enemy.sendMessage("detectfalse", {}, false);
    enemy.sendMessage("runOnShotFalse", {}, false);
    for (Component* c : on)
        if (!c->enabled()) c->setEnabled(true);
}

void gamecontroller::fairRestart() {
    for (const char* tag : {"Enemy", "EnemyD"}) {
        for (SceneObject* e : world().findAllWithTag(tag)) {
            if (e == Enemy.get() || !e->activeInHierarchy()) continue;
            if (!threatensPlayer(e->transform().position(), e)) continue;
            const EnemyStart* start = startOf(*e);
            if (start && !threatensPlayer(start->position, e)) {
                putAt(*e, start->position, start->rotation);
                world().log("continue: " + e->path() + " sent back to its start");
            } else {
                e->setActive(false);
                withdrawn_.emplace_back(e);
                world().log("continue: " + e->path() + " withdrawn for " + logText(kWithdrawSeconds) + " s");
            }
        }
    }
    returnDelays_ = 0;
    if (!withdrawn_.empty()) world().invoke(*this, &gamecontroller::ReturnEnemies, kWithdrawSeconds);
}

void gamecontroller::ReturnEnemies() {
    std::vector<Ref<SceneObject>> back;
    back.swap(withdrawn_);
    for (auto& ref : back) {
        SceneObject* e = ref.get();
        if (!e) continue;
        const EnemyStart* start = startOf(*e);
        // Not back beside him: while its start has the player in reach or in sight, later; after
        // kWithdrawAgainTimes a start that only sees him from afar will do, one in reach never.
        const bool near = start && Player && Player->activeInHierarchy() &&
                          (returnDelays_ < kWithdrawAgainTimes
                               ? threatensPlayer(start->position, e)
                               : glm::distance(start->position, Player->transform().position()) < kFairReach);
        if (near) {
            withdrawn_.push_back(ref);
            continue;
        }
        e->setActive(true);
        if (start) putAt(*e, start->position, start->rotation);
        world().log("continue: " + e->path() + " back");
    }
    if (!withdrawn_.empty()) {
        ++returnDelays_;
        world().invoke(*this, &gamecontroller::ReturnEnemies, kWithdrawAgainSeconds);
    }
}

}  // namespace nl
