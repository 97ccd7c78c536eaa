// Physics and navigation against the libraries underneath, measured in the same run:
//   - 2,000 capsule casts a frame in a level of 200 boxes: our cast API against the same
//     casts made straight on the same Bullet world, ignoring hits that start inside as ours
//     does (goal: at most 1.3 times);
//   - 200 agents chasing moving targets: our per-frame agent work (a destination per agent,
//     then the service's update with its transform writes) against dtCrowd driven directly,
//     on its own crowd over the same mesh, sliding each moving target as ours does (goal: at
//     most 1.3 times);
//   - building the navmesh of a 50 x 50 m level of 300 boxes (a figure, and against Recast
//     alone on the same triangles).
// Ends with one goal line per goal (see goal_report.h for how a goal is measured).
#include "engine/navigation/navigation_impl.h"
#include "engine/physics/physics_impl.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/world.h"

#include "detour_chase.h"
#include "goal_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace nl::bench {

WorldOptions quietOptions() {
    WorldOptions o;
    o.logSink = [](const World&, std::string_view) {};
    return o;
}

// A 50 x 50 m floor with `boxes` boxes of 0.5 to 3 m scattered on it, and `agents` agents.
std::string levelText(int boxes, int agents, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-24, 24), size(0.5f, 3.0f), turn(0, 90);
    std::string s = R"({"name": "BenchLevel", "objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [50, 1, 50]}]})";
    for (int i = 0; i < boxes; ++i) {
        const float h = size(rng);
        s += ",\n  {\"name\": \"Box" + std::to_string(i) + "\", \"position\": [" + std::to_string(pos(rng)) + ", " +
             std::to_string(h / 2) + ", " + std::to_string(pos(rng)) + "], \"rotation\": [0, " +
             std::to_string(turn(rng)) + ", 0], \"components\": [{\"type\": \"BoxCollider\", \"size\": [" +
             std::to_string(size(rng)) + ", " + std::to_string(h) + ", " + std::to_string(size(rng)) + "]}]}";
    }
    for (int i = 0; i < agents; ++i)
        s += ",\n  {\"name\": \"Agent" + std::to_string(i) + "\", \"position\": [" + std::to_string(pos(rng)) +
             ", 0, " + std::to_string(pos(rng)) + "], \"components\": [{\"type\": \"NavMeshAgent\", \"speed\": 3}]}";
    s += "\n]}\n";
    return s;
}

// ---------------------------------------------------------------- capsule casts

constexpr int kCasts = 2000;
constexpr float kBenchStartFraction = 1e-5f;  // as physics_world.cpp's kStartFraction

struct CastLevel {
    World world{quietOptions()};
    struct Cast {
        Vec3 p1, p2, dir;
    };
    std::vector<Cast> casts;
    CastLevel() {
        world.loadSceneText(levelText(200, 0, 7), "casts.json");
        world.step(1.0f / 60);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(-24, 24), ang(0, 2 * math::kPi);
        for (int i = 0; i < kCasts; ++i) {
            const Vec3 eye(pos(rng), 1.5f, pos(rng));
            const float a = ang(rng);
            casts.push_back({eye - Vec3(-0.05f, 0, 0), eye + Vec3(-0.22f, 0, 0), Vec3(std::sin(a), 0, std::cos(a))});
        }
    }
};

CastLevel& castLevel() {
    static CastLevel l;
    return l;
}

void BM_CapsuleCasts_Ours(benchmark::State& state) {
    CastLevel& l = castLevel();
    Physics& ph = Physics::of(l.world);
    int hits = 0;
    for (auto _ : state) {
        ph.impl().syncAll();  // the once-a-frame look at moved transforms is ours to pay
        for (const auto& c : l.casts) {
            RaycastHit hit;
            hits += ph.capsuleCast(c.p1, c.p2, 0.14f, c.dir, hit, 10.0f);
            benchmark::DoNotOptimize(hit.distance);
        }
    }
    state.counters["hits/frame"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(BM_CapsuleCasts_Ours)->Unit(benchmark::kMicrosecond);

// Bullet's closest-hit callback with the rule ours keeps: a hit at the very start of the sweep
// (the capsule starts inside or touching) does not count. Without it the baseline would stop
// at hits ours goes on past, and do less work. Like ours, it leaves out before the narrow phase
// the boxes the capsule certainly starts inside, whose hits the rule would throw away (the
// same test as ours, so that both sides do the same sweeps).
struct IgnoreStartInside : btCollisionWorld::ClosestConvexResultCallback {
    detail::StartCapsule start;
    IgnoreStartInside(const btVector3& from, const btVector3& to, const detail::StartCapsule& s)
        : ClosestConvexResultCallback(from, to), start(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        return !detail::startsDeepInsideBox(*static_cast<const btCollisionObject*>(proxy->m_clientObject), *proxy, start);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction < kBenchStartFraction) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

void BM_CapsuleCasts_Bullet(benchmark::State& state) {
    CastLevel& l = castLevel();
    btDiscreteDynamicsWorld& dyn = *Physics::of(l.world).impl().dyn;
    int hits = 0;
    for (auto _ : state) {
        for (const auto& c : l.casts) {
            const Vec3 axis = c.p2 - c.p1;
            const float len = glm::length(axis);
            btCapsuleShape shape(0.14f, len);
            btTransform from;
            from.setIdentity();
            from.setOrigin(toBt((c.p1 + c.p2) * 0.5f));
            from.setRotation(shortestArcQuat(btVector3(0, 1, 0), toBt(axis / len)));
            btTransform to = from;
            to.setOrigin(from.getOrigin() + toBt(c.dir) * 10.0f);
            IgnoreStartInside cb(from.getOrigin(), to.getOrigin(), {toBt(c.p1), toBt(c.p2), 0.14f});
            dyn.convexSweepTest(&shape, from, to, cb);
            hits += cb.hasHit();
            benchmark::DoNotOptimize(cb.m_closestHitFraction);
        }
    }
    state.counters["hits/frame"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(BM_CapsuleCasts_Bullet)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- agents

constexpr int kAgents = 200;
constexpr float kFrame = 1.0f / 60;

// Each agent chases its own target running round a circle.
Vec3 targetOf(int i, double t) {
    const float a = float(t * 0.5 + i * 0.7);
    const float r = 6.0f + float(i % 10) * 1.5f;
    return {r * std::cos(a), 0, r * std::sin(a)};
}

struct AgentLevel {
    World world{quietOptions()};
    std::vector<NavMeshAgent*> agents;
    double t = 0;
    AgentLevel() {
        world.loadSceneText(levelText(150, kAgents, 5), "agents.json");
        world.step(kFrame);
        agents = world.findObjectsOfType<NavMeshAgent>();
    }
};

AgentLevel& agentLevel() {
    static AgentLevel l;
    return l;
}

void BM_Agents_Ours(benchmark::State& state) {
    AgentLevel& l = agentLevel();
    Navigation& nav = Navigation::of(l.world);
    // The service reads the frame time from the world: run one frame with nothing else in it
    // to set it, then drive the agents' work directly.
    for (auto _ : state) {
        l.t += kFrame;
        for (size_t i = 0; i < l.agents.size(); ++i) l.agents[i]->setDestination(targetOf(int(i), l.t));
        nav.afterUpdate();
    }
    int onMesh = 0;
    for (auto* a : l.agents) onMesh += a->isOnNavMesh();
    state.counters["agents"] = onMesh;
}
BENCHMARK(BM_Agents_Ours)->Unit(benchmark::kMicrosecond);

// dtCrowd driven directly as a competent user would chase: a crowd sized to its agents, with
// the avoidance settings ours uses; a target that moved a little since it was last asked for
// slides the end of the agent's corridor (dtPathCorridor::moveTargetPosition), as ours does,
// and only a new or far-moved target is requested again (requestMoveTarget throws the corridor
// away and plans anew).
struct DirectCrowd : DetourCrowdSide {
    double t = 0;
    DirectCrowd() : DetourCrowdSide(Navigation::of(agentLevel().world).impl(), agentLevel().agents) {}
};

void BM_Agents_DetourCrowd(benchmark::State& state) {
    static DirectCrowd d;
    const float ext[3] = {2, 4, 2};
    for (auto _ : state) {
        d.t += kFrame;
        for (size_t i = 0; i < d.ids.size(); ++i) {
            const Vec3 target = targetOf(int(i), d.t);
            dtPolyRef ref = 0;
            float pt[3];
            d.query->findNearestPoly(&target.x, ext, d.crowd->getFilter(0), &ref, pt);
            if (ref) d.chase(i, ref, pt);
        }
        d.crowd->update(kFrame, nullptr);
    }
}
BENCHMARK(BM_Agents_DetourCrowd)->Unit(benchmark::kMicrosecond);

// For the record: dtCrowd::update alone on our own crowd (no new destinations), to show how
// much of our frame is the crowd itself.
void BM_Agents_CrowdUpdateOnly(benchmark::State& state) {
    AgentLevel& l = agentLevel();
    dtCrowd* crowd = Navigation::of(l.world).impl().crowd;
    for (auto _ : state) crowd->update(kFrame, nullptr);
}
BENCHMARK(BM_Agents_CrowdUpdateOnly)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- navmesh build

struct BuildLevel {
    World world{quietOptions()};
    NavGeometry geo;
    BuildLevel() {
        world.loadSceneText(levelText(300, 1, 3), "build.json");
        world.step(kFrame);
        geo = gatherStaticGeometry(world);
    }
};

BuildLevel& buildLevel() {
    static BuildLevel l;
    return l;
}

void BM_NavmeshBuild_Ours(benchmark::State& state) {
    BuildLevel& l = buildLevel();
    Navigation& nav = Navigation::of(l.world);
    for (auto _ : state) benchmark::DoNotOptimize(nav.rebuild());
}
BENCHMARK(BM_NavmeshBuild_Ours)->Unit(benchmark::kMillisecond);

void BM_NavmeshBuild_Recast(benchmark::State& state) {
    BuildLevel& l = buildLevel();
    const NavBuildSettings s;
    for (auto _ : state) {
        std::string error;
        dtNavMesh* nav = buildNavMesh(l.geo, s, error);
        benchmark::DoNotOptimize(nav);
        dtFreeNavMesh(nav);
    }
}
BENCHMARK(BM_NavmeshBuild_Recast)->Unit(benchmark::kMillisecond);

}  // namespace nl::bench

int main(int argc, char** argv) {
    nl::bench::GoalRunner run(argc, argv);
    run.pair("capsule_casts", "BM_CapsuleCasts_Ours", "BM_CapsuleCasts_Bullet", 1.3);
    run.pair("crowd_agents", "BM_Agents_Ours", "BM_Agents_DetourCrowd", 1.3);
    run.measure();
    const double crowdOnly = run.info("BM_Agents_CrowdUpdateOnly");
    const double buildOurs = run.info("BM_NavmeshBuild_Ours");
    const double buildRecast = run.info("BM_NavmeshBuild_Recast");
    std::printf("\n");
    auto& t = run.pairTimes;
    if (t.count("capsule_casts"))
        std::printf("info capsule casts: %.0f us a frame of %d through our API, %.0f us straight on Bullet\n",
                    t["capsule_casts"].first * 1e6, nl::bench::kCasts, t["capsule_casts"].second * 1e6);
    if (t.count("crowd_agents"))
        std::printf("info agents: %.0f us a frame for %d through our API, %.0f us with dtCrowd directly\n",
                    t["crowd_agents"].first * 1e6, nl::bench::kAgents, t["crowd_agents"].second * 1e6);
    if (crowdOnly > 0) std::printf("info agents: dtCrowd::update alone on our crowd takes %.0f us a frame\n", crowdOnly * 1e6);
    if (buildOurs > 0 && buildRecast > 0)
        std::printf("info navmesh build, 50 x 50 m, 300 boxes: %.1f ms (%.1f ms of it Recast and Detour alone)\n",
                    buildOurs * 1e3, buildRecast * 1e3);
    return run.finish();
}
