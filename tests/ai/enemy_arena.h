#pragma once
// A floor with a player on it, for the enemies' timing tests: enemies placed from their
// prefabs, the player moved about, and the clock run until something happens.
#include "platform/animation.h"
#include "support/test_world.h"

#include <functional>
#include <string>

namespace nl::test::arena {

/// A 120 x 120 floor and a player (a capsule at the origin, with health). `bulletsHurt`: the
/// player also takes the bullets' "Damage"; without it the armed enemies' looping "Attack"
/// fires at him harmlessly, so a test can hold an enemy in its firing stance.
inline std::string scene(const std::string& objects, bool bulletsHurt = true) {
    return R"({"name": "Arena", "objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [120, 1, 120]}]},
  {"name": "Player", "tag": "Player", "components": [
    {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0], "navigationStatic": false},
    {"type": "AudioSource"},
    {"type": "PlayerHealth", "deadReplacement": "prefabs/house/dead_player.json", "HurtsSounds": ["hurt"],
     "Hurts_audioSource": "Player"})" +
           std::string(bulletsHurt ? R"(, {"type": "DamageReceiver", "operation": "TakeDamage"})" : "") + "]}" +
           objects + "]}";
}

/// An enemy from prefabs/enemies/<prefab>.json; `overrides` are "Class.field": value pairs.
inline std::string place(const std::string& prefab, const std::string& name, const std::string& at,
                         const std::string& overrides = "", const std::string& rotation = "[0, 0, 0]") {
    return R"(, {"prefab": "prefabs/enemies/)" + prefab + R"(.json", "name": ")" + name + R"(", "position": )" + at +
           R"(, "rotation": )" + rotation + R"(, "overrides": {"": {)" + overrides + "}}}";
}

inline std::string stateOf(TestWorld& w, const std::string& path) { return w.get<Animator>(path).currentState(0); }

/// Puts the player `d` straight ahead (+z) of the enemy, at its height.
inline void playerAhead(TestWorld& w, const std::string& enemy, float d) {
    const Vec3 e = w.obj(enemy).transform().position();
    w.obj("Player").transform().setPosition({e.x, e.y, e.z + d});
}

/// Steps frames of 1/60 s until `done` holds (or `limit` seconds pass); the game time it took.
inline double until(TestWorld& w, const std::function<bool()>& done, double limit = 20) {
    const double t0 = w->time();
    while (!done() && w->time() - t0 < limit) w.step(1);
    return w->time() - t0;
}

inline constexpr double kFrame = 1.0 / 60;

}  // namespace nl::test::arena
