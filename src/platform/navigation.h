#pragma once
// Navigation: a navigation mesh built when a scene loads from its static, non-trigger
// colliders, and agents that walk on it as a crowd.
//
// Scene settings (with their defaults): "navmesh.agentRadius" 0.5, "navmesh.agentHeight" 2,
// "navmesh.agentClimb" 0.4, "navmesh.agentSlope" 45 (degrees), "navmesh.cellSize" 0.15,
// "navmesh.cellHeight" 0.1. A build that fails is reported once, naming the scene; the scene
// still runs and its agents stand where they are.
//
// An agent owns its object's position while it is enabled: each frame, after Update, the
// object's transform follows the agent. Moving the object by hand moves (warps) the agent.
// Disabling the agent (Component::setEnabled(false)) or deactivating its object takes it out
// of the crowd and leaves the object where it is; enabling it puts it back where the object is.
#include "platform/physics.h"
#include "platform/world.h"

#include <memory>
#include <vector>

namespace nl {

namespace detail {
struct AgentProxy;  // the backend's record of an agent
}

class NavMeshAgent : public Component {
    NL_BINDING(NavMeshAgent)
public:
    float speed = 3.5f;             ///< top speed, m/s; 0 holds the agent where it is
    float angularSpeed = 120.0f;    ///< turning, degrees per second (updateRotation)
    float acceleration = 8.0f;      ///< m/s^2
    float stoppingDistance = 0.0f;  ///< stops this far from the destination
    /// On: slows down to stop at the destination. Off: keeps its speed until it is there.
    bool autoBraking = true;
    /// Holds the agent on its path (it keeps the path and its destination).
    bool isStopped = false;
    bool updateRotation = true;  ///< turns the object to face where it walks
    float radius = 0.5f;         ///< for avoidance between agents
    float height = 2.0f;
    float baseOffset = 0.0f;     ///< the object stands this high above the mesh

    /// Plans a path to the point on the mesh nearest `target`. False (and no path) when the
    /// agent is not on a mesh or no point of the mesh is near the target.
    bool setDestination(const Vec3& target);
    /// The destination last set (the point on the mesh), or the agent's position when none.
    Vec3 destination() const;
    /// Distance along the path still to walk; 0 without a path (and before any destination).
    float remainingDistance() const;
    bool hasPath() const;
    /// Paths are planned at once, so never pending.
    bool pathPending() const { return false; }
    /// The path's corners from the agent's position to the destination (empty without one).
    std::vector<Vec3> pathCorners() const;
    Vec3 velocity() const;
    /// Puts the agent (and its object) at the mesh point nearest `p`; drops its path.
    bool warp(const Vec3& p);
    void resetPath();
    bool isOnNavMesh() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Navigation;
    detail::AgentProxy* proxy_ = nullptr;
};

/// The navigation world of a World (a service: Navigation::of(world)).
class Navigation : public Service {
public:
    explicit Navigation(World& world);
    ~Navigation() override;
    static Navigation& of(World& w) { return w.service<Navigation>(); }

    /// A mesh was built for the current scene.
    bool hasNavMesh() const;
    /// Builds the mesh again from the scene's static colliders (agents are put back on it).
    bool rebuild();
    /// The mesh point nearest `p` within `maxDistance`.
    bool samplePosition(const Vec3& p, Vec3& out, float maxDistance) const;
    /// Corners of the shortest path on the mesh; false when there is none.
    bool calculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;
    /// Metres along the shortest path on the mesh from the point nearest `from` to the point
    /// nearest `to`; false when there is no mesh or no complete path. With `eyeHeight` > 0,
    /// `from` is a view's eyes: its end is the floor under them (found down to `eyeHeight` + 1 m
    /// below), never a floor above, so a landing over the player's head is not where he stands.
    bool pathLength(const Vec3& from, const Vec3& to, float& metres, float eyeHeight = 0) const;
    /// Seconds the last build took (benchmarks, logs).
    double lastBuildSeconds() const;

    /// Adds the mesh's polygon edges (cyan) and agents' paths (white) to `out`.
    void debugDraw(DebugDraw& out) const;

    // ---- engine side ----
    void onSceneLoaded() override;
    void onSceneUnloading() override;
    void afterUpdate() override;
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class NavMeshAgent;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nl
