// The enemies' per-frame logic against the library work underneath it, in the same run:
// 50 armed soldiers (four capsule sight casts and a volume box each a frame) and 50 melee
// chasers on one navmesh, all chasing a player who runs round a circle. Ours: every enemy's
// Update, then the navigation service's update (the crowd and the transform writes). Against:
// the same 200 capsule casts made straight on Bullet, the same 100 destinations and crowd
// update straight on Detour, and the 50 box poses written to plain memory. The Detour side
// chases as a competent user would (as bench_physics' crowd baseline does): a crowd sized to
// its agents with our avoidance settings; a target that moved less than 1.5 m since it was
// last asked for slides the corridor's end (dtPathCorridor::moveTargetPosition), and only a
// new or far target is requested again (requestMoveTarget throws the corridor away).
// Goals: ratio at most 1.3, and at most 2 ms a frame (printed as the frame time over 2 ms).
#include "ai/melee_chaser.h"
#include "ai/shooting_ai.h"
#include "engine/navigation/navigation_impl.h"
#include "engine/physics/physics_impl.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/world.h"

#include "detour_chase.h"
#include "goal_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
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

// Each run starts from a level made afresh (untimed), so that every run of either side times
// the same frames of the same chase: the enemies closing in on the player from where they
// stand. Left to run on, they would end in a pile round the player, and each run would time
// a different, costlier moment of the same benchmark.
std::unique_ptr<EnemyLevel>& levelSlot() {
    static std::unique_ptr<EnemyLevel> l;
    return l;
}
EnemyLevel& level() {
    if (!levelSlot()) levelSlot() = std::make_unique<EnemyLevel>();
    return *levelSlot();
}
EnemyLevel& freshLevel() {
    levelSlot().reset();
    return level();
}

/// Frames a run times: four seconds of the chase.
constexpr int kRunFrames = 240;

void BM_Enemies_Ours(benchmark::State& state) {
    EnemyLevel& l = freshLevel();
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
BENCHMARK(BM_Enemies_Ours)->Unit(benchmark::kMicrosecond)->Iterations(kRunFrames);

constexpr float kStartFraction = 1e-5f;  // as physics_world.cpp's

// Bullet's closest-hit callback that ignores hits at the very start of the sweep, as ours does,
// and leaves out the soldier's own colliders, which its sight capsule starts inside, and, as
// ours does, the boxes it certainly starts inside (the same test as ours).
struct IgnoreStartInside : btCollisionWorld::ClosestConvexResultCallback {
    const std::vector<const btCollisionObject*>* own = nullptr;
    detail::StartCapsule start;
    IgnoreStartInside(const btVector3& from, const btVector3& to, const std::vector<const btCollisionObject*>& mine,
                      const detail::StartCapsule& s)
        : ClosestConvexResultCallback(from, to), own(&mine), start(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        for (const btCollisionObject* o : *own)
            if (proxy->m_clientObject == o) return false;
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        return !detail::startsDeepInsideBox(*static_cast<const btCollisionObject*>(proxy->m_clientObject), *proxy, start);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction < kStartFraction) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// The same level driven straight on the libraries: the crowd moves the enemies, their colliders
// follow them in the Bullet world (a transform and a bounding-box update each, as our
// once-a-frame sync does for what moved), each enemy faces the way it walks, and the soldiers
// cast from their eyes where they stand now. The casts thus meet the same crowd of colliders
// ours meet, not the enemies' starting places.
struct Direct : DetourCrowdSide {
    struct Enemy {
        std::vector<btCollisionObject*> colliders;  // its own, with their poses relative to it
        std::vector<btTransform> local;
        std::vector<const btCollisionObject*> own;  // the same, for the casts to leave out
        btVector3 eye{0, 0, 0};                     // a soldier's eye, relative to it
        Quat facing{1, 0, 0, 0};
    };
    std::vector<Enemy> enemies;  // the soldiers, then the chasers, as the agents are
    struct Pose {
        Vec3 position, scale;
        Quat rotation;
    };
    std::vector<Pose> boxes;
    double t = 0;
    Direct() : DetourCrowdSide(Navigation::of(level().world).impl(), level().agents) {
        EnemyLevel& l = level();
        enemies.resize(l.agents.size());
        std::vector<btTransform> rootInverse;
        for (size_t i = 0; i < l.agents.size(); ++i) {
            const Transform& root = l.agents[i]->transform();
            enemies[i].facing = root.rotation();
            rootInverse.push_back(btTransform(toBt(root.rotation()), toBt(root.position())).inverse());
            if (i < l.soldiers.size()) enemies[i].eye = rootInverse[i] * toBt(l.soldiers[i]->rayCastPoint->transform().position());
        }
        const btCollisionObjectArray& all = Physics::of(l.world).impl().dyn->getCollisionObjectArray();
        for (int k = 0; k < all.size(); ++k) {
            if (all[k]->getUserIndex() != detail::kColliderObject) continue;
            const auto* p = static_cast<const detail::ColliderProxy*>(all[k]->getUserPointer());
            for (size_t i = 0; i < l.agents.size(); ++i)
                for (const Transform* t = &p->object->transform(); t; t = t->parent())
                    if (t == &l.agents[i]->transform()) {
                        enemies[i].colliders.push_back(all[k]);
                        enemies[i].own.push_back(all[k]);
                        enemies[i].local.push_back(rootInverse[i] * all[k]->getWorldTransform());
                    }
        }
        boxes.resize(l.soldiers.size());
    }
};

void BM_Enemies_Direct(benchmark::State& state) {
    freshLevel();
    Direct d;
    EnemyLevel& l = level();
    btDiscreteDynamicsWorld& dyn = *Physics::of(l.world).impl().dyn;
    const float ext[3] = {2, 4, 2};
    const Vec3 p1off(0.05f, 0, 0), p2off(-0.22f, 0, 0);
    for (auto _ : state) {
        d.t += kFrame;
        const Vec3 target = playerAt(d.t);
        for (size_t i = 0; i < l.soldiers.size(); ++i) {
            Direct::Enemy& e = d.enemies[i];
            const dtCrowdAgent* ag = d.crowd->getAgent(d.ids[i]);
            const Vec3 at(ag->npos[0], ag->npos[1], ag->npos[2]);
            // the eye and facing where ours cast from (the sight capsule's offsets in world axes)
            const Vec3 eye = at + e.facing * fromBt(e.eye);
            const Vec3 a = eye + p1off, b = eye + p2off;
            const Vec3 axis = b - a;
            const float len = glm::length(axis);
            const Vec3 f = e.facing * math::forward(), r = e.facing * math::right();
            const Vec3 dirs[4] = {f, r, -r, -f};
            const float reach[4] = {10, 10, 10, 1};
            for (int k = 0; k < 4; ++k) {
                btCapsuleShape shape(0.14f, len);
                btTransform from;
                from.setIdentity();
                from.setOrigin(toBt((a + b) * 0.5f));
                from.setRotation(shortestArcQuat(btVector3(0, 1, 0), toBt(axis / len)));
                btTransform to = from;
                to.setOrigin(from.getOrigin() + toBt(dirs[k]) * reach[k]);
                IgnoreStartInside cb(from.getOrigin(), to.getOrigin(), e.own, {toBt(a), toBt(b), 0.14f});
                dyn.convexSweepTest(&shape, from, to, cb);
                benchmark::DoNotOptimize(cb.m_closestHitFraction);
            }
            Vec3 lean = f;
            lean.x -= 0.5f;
            d.boxes[i] = {(a + b + lean * 10.0f) * 0.5f, Vec3(0.28f, 0.55f, 10.28f), math::lookRotation(lean, axis)};
        }
        benchmark::DoNotOptimize(d.boxes.data());
        // every agent chases the one player: its point on the mesh is looked up once
        dtPolyRef ref = 0;
        float pt[3];
        d.query->findNearestPoly(&target.x, ext, d.crowd->getFilter(0), &ref, pt);
        for (size_t i = 0; i < d.ids.size() && ref; ++i) d.chase(i, ref, pt);
        d.crowd->update(kFrame, nullptr);
        // each enemy faces the way it walks, and its colliders follow it
        for (size_t i = 0; i < d.enemies.size(); ++i) {
            Direct::Enemy& e = d.enemies[i];
            const dtCrowdAgent* ag = d.crowd->getAgent(d.ids[i]);
            const Vec3 vel(ag->vel[0], 0, ag->vel[2]);
            if (glm::dot(vel, vel) > 1e-4f) e.facing = math::lookRotation(glm::normalize(vel), math::up());
            const btTransform root(toBt(e.facing), btVector3(ag->npos[0], ag->npos[1], ag->npos[2]));
            for (size_t k = 0; k < e.colliders.size(); ++k) {
                e.colliders[k]->setWorldTransform(root * e.local[k]);
                dyn.updateSingleAabb(e.colliders[k]);
            }
        }
    }
}
BENCHMARK(BM_Enemies_Direct)->Unit(benchmark::kMicrosecond)->Iterations(kRunFrames);

}  // namespace
}  // namespace nl::bench

int main(int argc, char** argv) {
    nl::bench::GoalRunner run(argc, argv);
    // The frame time over 2 ms, from the repetitions of enemies_100.
    run.derived("enemies_100_frame_2ms", "enemies_100", [](double s) { return s * 1000.0 / 2.0; }, 1.0, 0.0);
    // Each run here is a level made afresh and four seconds of its chase: fewer pairs.
    run.pair("enemies_100", "BM_Enemies_Ours", "BM_Enemies_Direct", 1.3, 1.0, run.quick ? 3 : 5);
    return run.finish();
}
