// Random levels of colliders, bodies, triggers, capsules and agents, switched on and off,
// destroyed, moved and cast against while they run: nothing may crash or leave a dangling
// event (run under the address sanitizer to see the second).
#include "platform/navigation.h"
#include "platform/physics.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <random>

namespace nl {
namespace {

// Builds random scenes as JSON text, then runs each for 90 frames while random edits and physics
// queries hit it. The generator and the test draw from one random engine passed by reference, so
// adding or reordering a draw shifts the choices after it. Each scene is a fixed floor plus 5 to
// 40 objects, loaded into a new world for each of 25 levels. Two totals kept across the levels,
// cast hits and agents with a path, show that the run did real work.
std::string randomLevel(std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-8, 8), size(0.05f, 4), unit(0, 1);
    std::uniform_int_distribution<int> kind(0, 7), count(5, 40);
    auto num = [](float v) { return std::to_string(v); };
    auto v3 = [&](float a, float b, float c) { return "[" + num(a) + ", " + num(b) + ", " + num(c) + "]"; };
    std::string s = R"({"name": "Stress", "objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]})";
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
        std::string comps;
        // Drawn for each object whatever its kind, but only cases 0 and 1 append it.
        const std::string trig = unit(rng) < 0.3f ? R"(, "isTrigger": true)" : "";
        switch (kind(rng)) {
        case 0: comps = R"({"type": "BoxCollider", "size": )" + v3(size(rng), size(rng), size(rng)) + trig + "}"; break;
        case 1: comps = R"({"type": "SphereCollider", "radius": )" + num(size(rng)) + trig + "}"; break;
        case 2:
            // Radius and height are drawn apart, so the height can fall below the diameter: draws
            // of 3 and 1 give radius 1.5 and height 1.
            comps = R"({"type": "CapsuleCollider", "radius": )" + num(size(rng) / 2) + R"(, "height": )" +
                    num(size(rng)) + R"(, "direction": "Z"}, {"type": "Rigidbody", "mass": )" + num(size(rng)) + "}";
            break;
        case 3: comps = R"({"type": "BoxCollider"}, {"type": "Rigidbody", "isKinematic": true})"; break;
        case 4: comps = R"({"type": "CharacterController", "radius": 0.3, "height": 1.6})"; break;
        case 5: comps = R"({"type": "CapsuleCollider", "center": [0, 1, 0]}, {"type": "NavMeshAgent", "speed": 2})"; break;
        case 6:
            comps = R"({"type": "MeshCollider", "vertices": [0,0,0, 1,0,0, 0,0,1, 1,1,1], "triangles": [0,2,1, 1,2,3]})";
            break;
        default: comps = R"({"type": "SphereCollider"}, {"type": "Rigidbody"})"; break;
        }
        s += ",\n {\"name\": \"O" + std::to_string(i) + "\", \"layer\": " + std::to_string(i % 4) +
             ", \"position\": " + v3(pos(rng), unit(rng) * 4, pos(rng)) + ", \"rotation\": " +
             v3(unit(rng) * 360, unit(rng) * 360, 0) + ", \"components\": [" + comps + "]";
        // The children go in after the components array closes and before the object's own brace,
        // which is added last.
        if (unit(rng) < 0.2f)
            s += R"(, "children": [{"name": "Kid", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]}])";
        s += "}";
    }
    return s + "\n]}";
}

TEST(Stress, RandomLevelsSurviveEverything) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-8, 8), unit(0, 1);
    int hits = 0, agentsWalking = 0;
    for (int level = 0; level < 25; ++level) {
        test::TestWorld w;
        w.load(randomLevel(rng));
        Physics& ph = Physics::of(w.world());
        for (int frame = 0; frame < 90; ++frame) {
            // Gathered afresh each frame, so no pointer outlives an earlier frame's destroy.
            // Within a frame an object can be picked again after its destroy, so the loop relies
            // on it staying readable until the loop ends.
            std::vector<SceneObject*> objs;
            w->visit([&](SceneObject& o) {
                objs.push_back(&o);
                return true;
            });
            for (int k = 0; k < 3 && !objs.empty(); ++k) {
                // Scaling by size minus one keeps the index in range even if the draw rounds up to
                // 1: with 10 objects, 0.5 gives 4.5, so index 4.
                SceneObject& o = *objs[size_t(unit(rng) * float(objs.size() - 1))];
                const float r = unit(rng);
                // One draw picks the edit by bands: 0.17 destroys, 0.3 moves, and 0.85 or more
                // leaves the object alone.
                if (r < 0.15f) o.setActive(!o.activeSelf());
                else if (r < 0.2f) w->destroy(o);
                else if (r < 0.4f) o.transform().setPosition({pos(rng), unit(rng) * 3, pos(rng)});
                else if (r < 0.5f) {
                    if (auto* c = o.getComponent<Collider>()) c->setEnabled(!c->enabled());
                } else if (r < 0.6f) {
                    if (auto* a = o.getComponent<NavMeshAgent>()) a->setDestination({pos(rng), 0, pos(rng)});
                } else if (r < 0.7f) {
                    if (auto* b = o.getComponent<Rigidbody>()) b->addForce({0, 50, 10}, ForceMode::Impulse);
                } else if (r < 0.8f) {
                    if (auto* cc = o.getComponent<CharacterController>()) cc->move({unit(rng) - 0.5f, -0.2f, 0.3f});
                } else if (r < 0.85f) {
                    o.transform().setLocalScale({unit(rng) * 2 + 0.01f, 1, 1});
                }
            }
            RaycastHit hit;
            hits += ph.raycast({pos(rng), 5, pos(rng)}, {unit(rng) - 0.5f, -1, unit(rng) - 0.5f}, hit, 20);
            hits += ph.capsuleCast({pos(rng), 1, pos(rng)}, {pos(rng), 1.5f, pos(rng)}, 0.3f, {1, 0, 0}, hit, 10);
            ph.overlapSphere({pos(rng), 1, pos(rng)}, 2);
            // Frames 45 to 49 step at time scale 0, with edits and casts still going on.
            if (frame == 45) w->setTimeScale(0);
            if (frame == 50) w->setTimeScale(1);
            w.step(1, 1.0f / 30);
        }
        for (auto* a : w->findObjectsOfType<NavMeshAgent>()) agentsWalking += a->hasPath();
        DebugDraw dd;
        ph.debugDraw(dd, ~0u);
        Navigation::of(w.world()).debugDraw(dd);
        // Levels 0, 5, 10, 15 and 20 replace a scene that has already been run and edited.
        if (level % 5 == 0) w->loadSceneText(randomLevel(rng), "again.json");  // switching scenes
        w.step(3);
    }
    // Two counted casts a frame over 25 levels of 90 frames make 4500 tries.
    EXPECT_GT(hits, 1000);  // the casts met the levels
    EXPECT_GT(agentsWalking, 0);
}

}  // namespace
}  // namespace nl
