// The enemies' per-frame logic against the library work underneath it, in the same run:
// 50 armed soldiers (four capsule sight casts and a volume box each a frame) and 50 melee
// chasers on one navmesh, all chasing a player who runs round a circle. Ours: every enemy's
// Update, then the navigation service's update (the crowd and the transform writes). Against:
// the same 200 capsule casts made straight on Bullet, the same 100 destinations and crowd
// update straight on Detour, and the 50 box poses written to plain memory.
// Goals: ratio at most 1.3, and at most 2 ms a frame (printed as the frame time over 2 ms).
#include "ai/melee_chaser.h"
#include "ai/shooting_ai.h"
#include "engine/navigation/navigation_impl.h"
#include "engine/physics/physics_impl.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/world.h"

#include "goal_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace nl::bench {
namespace {

constexpr int kSoldiers = 50, kChasers = 50;
constexpr float kFrame = 1.0f / 60;

Vec3 playerAt(double t) { return {18.0f * float(std::cos(t * 0.4)), 0, 18.0f * float(std::sin(t * 0.4))}; }

std::string levelText() {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> pos(-22, 22), size(0.5f, 2.5f);
    std::string s = R"({"name": "EnemiesBench", "objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [50, 1, 50]}]},
  {"name": "Player", "tag": "Player", "position": [18, 0, 0], "components": [
    {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0], "navigationStatic": false},
    {"type": "PlayerHealth"}]})";
    for (int i = 0; i < 80; ++i)
        s += ",\n  {\"name\": \"Box" + std::to_string(i) + "\", \"position\": [" + std::to_string(pos(rng)) + ", 0.5, " +
             std::to_string(pos(rng)) + "], \"components\": [{\"type\": \"BoxCollider\", \"size\": [" + std::to_string(size(rng)) +
             ", 1, " + std::to_string(size(rng)) + "]}]}";
    for (int i = 0; i < kSoldiers + kChasers; ++i) {
        const bool soldier = i < kSoldiers;
        s += ",\n  {\"prefab\": \"prefabs/enemies/" + std::string(soldier ? "soldier" : "guard_chaser") + ".json\", \"name\": \"E" +
             std::to_string(i) + "\", \"position\": [" + std::to_string(pos(rng)) + ", 0, " + std::to_string(pos(rng)) +
             "], \"overrides\": {\"\": {" +
             (soldier ? std::string(R"("ShootingAI.Health": 100)") : std::string(R"("GaurdController.DetectionDistance": 200)")) +
             "}}}";
    }
    return s + "\n]}\n";
}

struct EnemyLevel {
    World world;
    std::vector<ShootingAI*> soldiers;
    std::vector<MeleeChaser*> chasers;
    std::vector<NavMeshAgent*> agents;
    SceneObject* player = nullptr;
    double t = 0;
    EnemyLevel() : world([] {
        WorldOptions o;
        o.logSink = [](const World&, std::string_view) {};
        return o;
    }()) {
        world.loadSceneText(levelText(), "enemies_bench.json");
        world.step(kFrame);
        soldiers = world.findObjectsOfType<ShootingAI>();
        chasers = world.findObjectsOfType<MeleeChaser>();
        for (auto* s : soldiers) s->detected = true;  // every soldier chases
        for (auto* s : soldiers) agents.push_back(s->navmesh.get());
        for (auto* c : chasers) agents.push_back(c->navmesh.get());
        player = world.findWithTag("Player");
        for (int i = 0; i < 30; ++i) world.step(kFrame);
    }
};

EnemyLevel& level() {
    static EnemyLevel l;
    return l;
}

void BM_Enemies_Ours(benchmark::State& state) {
    EnemyLevel& l = level();
    Physics& ph = Physics::of(l.world);
    Navigation& nav = Navigation::of(l.world);
    for (auto _ : state) {
        l.t += kFrame;
        l.player->transform().setPosition(playerAt(l.t));
        ph.impl().syncAll();  // the once-a-frame look at moved transforms
        for (ShootingAI* s : l.soldiers) {
            s->detected = true;  // keep them all chasing, whatever the casts saw
            s->Update();
        }
        for (MeleeChaser* c : l.chasers) c->Update();
        nav.afterUpdate();
    }
    state.counters["enemies"] = double(l.soldiers.size() + l.chasers.size());
}
BENCHMARK(BM_Enemies_Ours)->Unit(benchmark::kMicrosecond);

struct Direct {
    dtCrowd* crowd = nullptr;
    dtNavMeshQuery* query = nullptr;
    std::vector<int> ids;
    std::vector<Vec3> eyes;
    struct Pose {
        Vec3 position, scale;
        Quat rotation;
    };
    std::vector<Pose> boxes;
    double t = 0;
    Direct() {
        EnemyLevel& l = level();
        Navigation::Impl& m = Navigation::of(l.world).impl();
        query = dtAllocNavMeshQuery();
        query->init(m.nav, 2048);
        crowd = dtAllocCrowd();
        crowd->init(256, 2.0f, m.nav);
        for (NavMeshAgent* a : l.agents) {
            const Vec3 p = a->transform().position();
            dtCrowdAgentParams prm = m.paramsOf(*a);
            ids.push_back(crowd->addAgent(&p.x, &prm));
        }
        for (ShootingAI* s : l.soldiers) eyes.push_back(s->rayCastPoint->transform().position());
        boxes.resize(l.soldiers.size());
    }
    ~Direct() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
    }
};

void BM_Enemies_Direct(benchmark::State& state) {
    static Direct d;
    EnemyLevel& l = level();
    btDiscreteDynamicsWorld& dyn = *Physics::of(l.world).impl().dyn;
    const float ext[3] = {2, 4, 2};
    const Vec3 p1off(0.05f, 0, 0), p2off(-0.22f, 0, 0);
    for (auto _ : state) {
        d.t += kFrame;
        const Vec3 target = playerAt(d.t);
        for (size_t i = 0; i < d.eyes.size(); ++i) {
            const Vec3 a = d.eyes[i] + p1off, b = d.eyes[i] + p2off;
            const Vec3 axis = b - a;
            const float len = glm::length(axis);
            const Vec3 dirs[4] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}};
            const float reach[4] = {10, 10, 10, 1};
            for (int k = 0; k < 4; ++k) {
                btCapsuleShape shape(0.14f, len);
                btTransform from;
                from.setIdentity();
                from.setOrigin(toBt((a + b) * 0.5f));
                from.setRotation(shortestArcQuat(btVector3(0, 1, 0), toBt(axis / len)));
                btTransform to = from;
                to.setOrigin(from.getOrigin() + toBt(dirs[k]) * reach[k]);
                btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
                dyn.convexSweepTest(&shape, from, to, cb);
                benchmark::DoNotOptimize(cb.m_closestHitFraction);
            }
            d.boxes[i] = {(a + b + Vec3(-0.5f, 0, 1) * 10.0f) * 0.5f, Vec3(0.28f, 0.55f, 10.28f), math::lookRotation({-0.5f, 0, 1}, axis)};
        }
        benchmark::DoNotOptimize(d.boxes.data());
        for (size_t i = 0; i < d.ids.size(); ++i) {
            dtPolyRef ref = 0;
            float pt[3];
            d.query->findNearestPoly(&target.x, ext, d.crowd->getFilter(0), &ref, pt);
            if (ref) d.crowd->requestMoveTarget(d.ids[i], ref, pt);
        }
        d.crowd->update(kFrame, nullptr);
    }
}
BENCHMARK(BM_Enemies_Direct)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nl::bench

int main(int argc, char** argv) {
    nl::bench::GoalRunner run(argc, argv);
    run.pair("enemies_100", "BM_Enemies_Ours", "BM_Enemies_Direct", 1.3);
    // The frame time over 2 ms, from the same repetitions.
    std::vector<double> overBudget;
    for (double s : run.measuredSeconds["enemies_100"]) overBudget.push_back(s * 1000.0 / 2.0);
    run.figures("enemies_100_frame_2ms", overBudget, 1.0, 0.0);
    return run.finish();
}
