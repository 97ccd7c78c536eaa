// Every level is closed: from points spread over its walkable ground, the player runs outward in
// eight directions and never leaves the level's box nor drops below its lowest floor (nor needs
// the fall guard to bring him back). Enemies are switched off so that nothing stops the walk.
#include "levels/level_scenario.h"
#include "platform/physics.h"
#include "levelflow/gamecontroller.h"
#include "platform/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace nl;
using namespace nl::test;

namespace {

void eachObject(SceneObject& o, const std::function<void(SceneObject&)>& f) {
    f(o);
    for (Transform* c : o.transform().children()) eachObject(c->object(), f);
}

void eachObject(World& w, const std::function<void(SceneObject&)>& f) {
    for (SceneObject* r : w.roots()) eachObject(*r, f);
}

void switchOffEnemies(World& w) {
    static const char* kinds[] = {"NavMeshAgent", "GaurdController", "PoliceAI",   "PatolAI",     "ShootingAI",
                                  "WatchTowerPolice", "WildAnimalsAIWolf", "SleepingPoliceAttack", "DetectPlayer"};
    eachObject(w, [](SceneObject& o) {
        if (!o.activeSelf()) return;
        for (const char* k : kinds)
            if (o.getComponent(k)) {
                o.setActive(false);
                return;
            }
    });
}

}  // namespace

TEST(ClosedLevels, NoWayOffAnyLevelOnFoot) {
    const char* names[] = {"", "house", "cellblock", "yard", "farmhouse", "garage", "plant"};
    for (int level = 1; level <= 6; ++level) {
        SCOPED_TRACE(names[level]);
        TestWorld w(1);
        w.loadBuild(level);
        w.run(5.3);
        switchOffEnemies(w.world());

        // The level's box: every solid collider but the player's own.
        Vec3 lo(1e9f), hi(-1e9f);
        eachObject(w.world(), [&](SceneObject& o) {
            if (!o.activeInHierarchy() || o.path().rfind("Player", 0) == 0) return;
            for (Collider* c : o.getComponents<Collider>()) {
                if (c->isTrigger || !c->enabled() || dynamic_cast<CharacterController*>(c)) continue;
                Vec3 a, b;
                c->worldBounds(a, b);
                lo = glm::min(lo, a);
                hi = glm::max(hi, b);
            }
        });
        ASSERT_LT(lo.x, hi.x);

        // Points on the walkable ground: a grid over the box at each start's height, on the navmesh
        // and reached from that start by it (the way before the story opens the rest).
        auto& gc = w.get<gamecontroller>("LevelController");
        std::vector<Vec3> points;
        Navigation& nav = Navigation::of(w.world());
        float lowest = 1e9f;
        // From the player's starts and the hunter's spawns (which walk the grounds outside).
        std::vector<Vec3> from;
        for (SceneObject* s : {gc.PlayerPosition0.get(), gc.PlayerPosition1.get(), gc.PlayerPosition2.get(), gc.Position0.get(),
                               gc.Position1.get(), gc.Position2.get()})
            if (s) from.push_back(s->transform().position());
        for (const Vec3& p : from) lowest = std::min(lowest, p.y);
        for (const Vec3& p : from) {
            const float stepX = (hi.x - lo.x) / 8, stepZ = (hi.z - lo.z) / 8;
            for (int i = 1; i < 8; ++i)
                for (int j = 1; j < 8; ++j) {
                    Vec3 on;
                    if (!nav.samplePosition({lo.x + stepX * i, p.y, lo.z + stepZ * j}, on, 2.0f)) continue;
                    if (std::abs(on.y - p.y) > 1.5f || !walkProblem(w, p, on).empty()) continue;
                    bool near = false;
                    for (const Vec3& q : points) near = near || length(q - on) < 4;
                    if (!near) points.push_back(on + Vec3(0, 1, 0));
                }
        }

        SceneObject& player = w.obj("Player");
        auto* look = player.getComponent<MouseLook>();
        ASSERT_NE(look, nullptr);
        int walked = 0;  // legs on which the player got anywhere (a wall may stop one at once)
        for (const Vec3& p : points) {
            for (int dir = 0; dir < 8; ++dir) {
                const std::string leg = "from (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                                        std::to_string(p.z) + ") at " + std::to_string(dir * 45) + " degrees";
                w.clearLog();
                player.transform().setPosition(p);
                look->horizontalAngle = static_cast<float>(dir * 45);
                w->input().setMove({0, 1});
                w->input().setButtonHeld("Run", true);
                bool out = false;
                float farthest = 0;
                for (int f = 0; f < 5 * 60 && !out; ++f) {
                    w.step(1);
                    const Vec3 q = player.transform().position();
                    farthest = std::max(farthest, length(Vec3{q.x - p.x, 0, q.z - p.z}));
                    out = q.x < lo.x || q.x > hi.x || q.z < lo.z || q.z > hi.z || q.y < lowest - 2;
                    if (out) ADD_FAILURE() << leg << ": left the level at " << q.x << ", " << q.y << ", " << q.z;
                }
                if (farthest > 2) ++walked;
                w->input().setMove({0, 0});
                w->input().setButtonHeld("Run", false);
                EXPECT_FALSE(w.logged("player: fell off the world")) << leg;
                EXPECT_FALSE(w.logged("levelclear")) << leg;
                EXPECT_FALSE(w.logged("DIEEEEEEEEEEE")) << leg;
                if (w.logged("levelclear") || w.logged("DIEEEEEEEEEEE")) break;
            }
        }
        EXPECT_GE(walked * 4, static_cast<int>(points.size()) * 8);
        std::cout << names[level] << ": " << points.size() << " points, box (" << lo.x << ", " << lo.z << ") to ("
                  << hi.x << ", " << hi.z << "), " << walked << " legs walked\n";
    }
}
