#pragma once
// The Detour side of Navigation. Only files of src/engine/navigation/ (and benchmarks)
// include this.
#include "engine/navigation/navmesh_build.h"
#include "platform/navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

namespace nl {

namespace detail {
struct AgentProxy {
    NavMeshAgent* agent = nullptr;
    int idx = -1;  // in the crowd; -1: not on a mesh (stands)
    uint64_t seenVersion = 0;
    Vec3 written{0.0f};  // the object position last written from the agent
    dtCrowdAgentParams params{};
    bool hasPath = false;
    bool arrived = false;
    Vec3 destination{0.0f};
    float remaining = 0;
    bool cornersStale = false;  // a destination was set since the corners were last found
    float before[3] = {0, 0, 0};  // position before this frame's crowd update
};
}  // namespace detail

struct Navigation::Impl {
    explicit Impl(World& w);
    ~Impl();

    World& world;
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    int crowdCapacity = 0;   // agents the crowd has room for
    dtQueryFilter filter;
    NavBuildSettings settings;
    bool attempted = false;  // a build was tried for this scene
    bool built = false;
    bool fromBake = false;   // the mesh was read from the scene's baked file
    bool reported = false;   // the failure of this scene's build was logged
    double buildSeconds = 0;
    std::vector<std::unique_ptr<detail::AgentProxy>> agents;
    // The last destination looked up on the mesh: a level's chasers all ask for the player's
    // position in the same frame.
    struct TargetLookup {
        bool valid = false, found = false;
        Vec3 target{0.0f}, point{0.0f};
        dtPolyRef ref = 0;
    } lastTarget;

    void clear();
    void ensureBuilt();
    bool build();
    bool makeCrowd(int capacity);
    /// Adds the agent to the crowd, growing the crowd when it is full; its index or -1.
    int addToCrowd(const Vec3& at, detail::AgentProxy& a);
    dtCrowdAgentParams paramsOf(const NavMeshAgent& a) const;
    bool nearest(const Vec3& p, float extent, dtPolyRef& ref, Vec3& out) const;
    /// The mesh point nearest the floor under `eye`, looked for from `eye` down to `depth` below.
    bool floorBelow(const Vec3& eye, float depth, dtPolyRef& ref, Vec3& out) const;
    /// The polygon path between two mesh points; false unless it reaches `toRef`.
    bool completePath(dtPolyRef fromRef, const Vec3& from, dtPolyRef toRef, const Vec3& to,
                      std::vector<Vec3>& corners) const;
    void place(detail::AgentProxy& a);
    void unplace(detail::AgentProxy& a);
    void addAgent(NavMeshAgent& a);
    void removeAgent(NavMeshAgent& a);
    bool setDestination(detail::AgentProxy& a, const Vec3& target);
    void warp(detail::AgentProxy& a, const Vec3& p, bool keepPath);
    float distanceAlong(const detail::AgentProxy& a) const;
    void refreshCorners(detail::AgentProxy& a);
    /// Finds the corners now when a destination was set since they were last found.
    void freshCorners(detail::AgentProxy& a);
    void update();
};

}  // namespace nl
