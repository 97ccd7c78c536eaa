#pragma once
// Small scenes for the world-trigger tests: trigger volumes and movers (kinematic spheres
// with a tag) that walk into them by being placed, as the physics step then reports.
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>

namespace nl::test {

/// A trigger box at `pos` with extra components after it (JSON text, leading comma included).
inline std::string volume(const std::string& name, const std::string& pos, const std::string& components,
                          const std::string& tag = "Untagged", const std::string& size = "[2, 2, 2]") {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": )" + pos +
           R"(, "components": [{"type": "BoxCollider", "isTrigger": true, "size": )" + size + "}" + components +
           "]}";
}

/// A kinematic sphere that counts as `tag` for the volumes it enters.
inline std::string mover(const std::string& name, const std::string& tag, const std::string& pos,
                         const std::string& components = "") {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": )" + pos +
           R"(, "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
             {"type": "SphereCollider", "radius": 0.3})" + components + "]}";
}

inline std::string scene(const std::string& objects) { return R"({"name": "Triggers", "objects": [)" + objects + "]}"; }

/// Places an object and lets the physics step report what it entered or left.
inline void moveTo(TestWorld& w, const std::string& who, Vec3 p, int frames = 2) {
    w.obj(who).transform().setPosition(p);
    w.step(frames);
}

}  // namespace nl::test
