#include "ai/watch_tower_police.h"

namespace nl {

NL_REGISTER(WatchTowerPolice, Behaviour)

void WatchTowerPolice::bind(Binder<WatchTowerPolice>& b) {
    using W = WatchTowerPolice;
    b.field("Player", &W::Player).require();
    b.field("anim", &W::anim).runtime();
    b.field("head", &W::head).require();
    b.field("state", &W::state).runtime();
    b.field("WayPoints", &W::WayPoints);
    b.field("CurrentWP", &W::CurrentWP).runtime().range(0, 1e6f);
    b.field("RotSpeed", &W::RotSpeed).unit("slerp factor per second").range(0, 1000);
    b.field("Speed", &W::Speed).unit("world units per second").range(0, 100);
    b.field("accuracyWP", &W::accuracyWP).unit("world units").runtime();
}

void WatchTowerPolice::Start() {
    state = "state";
    anim = &require<Animator>();
}

void WatchTowerPolice::Update() {
    const float dt = world().deltaTime();
    const Vec3 own = transform().position();
    const Vec3 player = Player.need("Player").transform().position();
    Vec3 toPlayer = player - own;
    toPlayer.y = 0;
    const float a = math::angleBetween(toPlayer, head.need("head").transform().forward());

    if (state == "Patrol" && !WayPoints.empty()) walk(dt);

    // Nothing ever sets the state back: once out of sight, the round goes on for good.
    if (math::distance(own, player) >= kSightDistance || a >= kSightAngle) {
        anim.need("anim").play("RifleWalk");
        state = "Patrol";
    }
}

void WatchTowerPolice::walk(float dt) {
    anim.need("anim").play("RifleWalk");
    Transform& t = transform();
    const int count = static_cast<int>(WayPoints.size());
    if (CurrentWP < 0 || CurrentWP >= count) CurrentWP = 0;  // a level value outside the loop
    if (math::distance(t.position(), WayPoints[CurrentWP].need("WayPoints").transform().position()) < accuracyWP) {
        CurrentWP += 1;
        if (CurrentWP >= count) CurrentWP = 0;
    }
    // The turn is toward the point just chosen, so the last point hands over to point 0 at once.
    t.turnToward(WayPoints[CurrentWP].need("WayPoints").transform().position(), RotSpeed * dt);
    t.translate(t.forward() * (Speed * dt));
}

}  // namespace nl
