// Navigation on Detour: the mesh of the scene, the crowd, and the agents' component side.
//
// The crowd owns each agent's position. After Update the service first warps agents whose
// objects were moved by hand, runs the crowd for the frame's game time, then writes each
// agent's position (and facing) back to its object. Paths are planned on setDestination, at
// once: the corridor is handed to the crowd, which then follows it.
#include "engine/navigation/navigation_impl.h"

#include "engine/navigation/navmesh_bake.h"
#include "engine/scene_loader.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace nl {

using detail::AgentProxy;

namespace {

constexpr int kMinCrowd = 8;  // agents a crowd has room for at first; it doubles when full
// Limits both the polygons of a path and the corners of a straightened one. A longer polygon path
// comes back cut short: setDestination then heads for the last polygon that fitted, and
// completePath reports failure.
constexpr int kMaxPath = 256;
constexpr float kArrive = 0.05f;  // metres: closer than this to the destination is there

// Relies on x, y and z lying next to each other. The pointer lives no longer than the vector, so a
// temporary may be passed only within the same call expression.
const float* v3(const Vec3& v) { return &v.x; }
Vec3 toVec(const float* f) { return {f[0], f[1], f[2]}; }

}  // namespace

// The filter accepts a polygon with at least one flag bit set and excludes none; a polygon whose
// flags are all zero is never walkable.
Navigation::Impl::Impl(World& w) : world(w) {
    query = dtAllocNavMeshQuery();
    filter.setIncludeFlags(0xffff);
    filter.setExcludeFlags(0);
}

Navigation::Impl::~Impl() {
    clear();
    dtFreeNavMeshQuery(query);
}

// Returns to the state before a build but keeps the agents' proxies, which lose their crowd slot
// and path. The crowd goes before the mesh it works on, and lastTarget is dropped because its
// polygon reference belongs to the old mesh. `attempted` is left to the callers, who decide
// whether a lazy build may follow.
void Navigation::Impl::clear() {
    for (auto& a : agents) {
        a->idx = -1;
        a->hasPath = a->arrived = false;
        a->remaining = 0;
    }
    if (crowd) dtFreeCrowd(crowd);
    crowd = nullptr;
    crowdCapacity = 0;
    if (nav) dtFreeNavMesh(nav);
    nav = nullptr;
    built = false;
    lastTarget = {};
}

void Navigation::Impl::ensureBuilt() {
    if (attempted) return;
    // Set before building, so a scene whose build fails is not built again on every query and
    // every frame.
    attempted = true;
    build();
}

// Replaces whatever mesh and crowd exist. The steps depend on each other: the geometry and
// settings give the hash a baked mesh is checked against, the mesh feeds the query, and the crowd
// needs both the mesh and the settings. Any failure ends with no mesh, `built` false and the
// agents without a slot.
bool Navigation::Impl::build() {
    clear();
    settings = NavBuildSettings::fromScene(world);
    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    NavGeometry geo = gatherStaticGeometry(world);
    // The baked tile when there is one for exactly this geometry and these settings; Recast
    // otherwise.
    fromBake = false;
    if (!world.sceneFile().empty()) {
        const std::string baked =
            bakedNavMeshPath(resolveContentPath(world.options().contentDir, world.sceneFile()));
        std::string why;
        nav = readBakedNavMesh(baked, navInputHash(geo, settings), why);
        fromBake = nav != nullptr;
        // A reader that gives no reason stays silent here, and the mesh is simply built from the
        // geometry.
        if (!nav && !why.empty() && !reported)
            world.log("warning: navmesh: " + baked + ": " + why + "; building it now (run ./nightlatch bake)");
    }
    if (!nav) nav = buildNavMesh(geo, settings, error);
    // Covers gathering the geometry and reading or building the mesh, not the query and crowd set
    // up below.
    buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (nav && dtStatusFailed(query->init(nav, 2048))) {
        dtFreeNavMesh(nav);
        nav = nullptr;
        error = "the navmesh query could not be set up";
    }
    if (nav) {
        // Sized to the agents the level has: dtCrowd walks every slot each update.
        if (!makeCrowd(std::max(kMinCrowd, int(agents.size())))) {
            dtFreeNavMesh(nav);
            nav = nullptr;
            error = "the crowd could not be set up";
        }
    }
    if (!nav) {
        if (!reported) {
            reported = true;
            world.log("navmesh: build failed for scene \"" + world.sceneName() + "\": " + error +
                      "; agents will stand");
        }
        return false;
    }
    // Must come before the loop, since place does nothing while `built` is false. The loop picks
    // up agents that were enabled before there was a mesh.
    built = true;
    for (auto& a : agents) place(*a);
    return true;
}

// Frees the current crowd first, which invalidates every agent's idx. A caller with agents in it
// must copy out what it needs beforehand and add them again afterwards.
bool Navigation::Impl::makeCrowd(int capacity) {
    if (crowd) dtFreeCrowd(crowd);
    crowd = dtAllocCrowd();
    if (!crowd || !crowd->init(capacity, std::max(settings.agentRadius * 2, 2.0f), nav)) {
        dtFreeCrowd(crowd);
        crowd = nullptr;
        crowdCapacity = 0;
        return false;
    }
    crowdCapacity = capacity;
    // Obstacle avoidance of good quality at a third of the library's default sampling depth:
    // 45 velocity samples an agent a frame instead of 75 (the avoidance is most of a crowded
    // frame's cost), with no visible change in how agents pass each other and walls.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(3);
    // Changes slot 3, the one paramsOf selects through obstacleAvoidanceType. The settings belong
    // to the crowd, so they are applied again for each new one.
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(3, &avoid);
    return true;
}

// Gives `a` a slot and returns its index, or a negative number; a.params must be filled in before.
// When a crowd of 8 is full, the ninth agent makes one of 16. Since the other agents may get new
// indices, and old dtCrowdAgent pointers die with the old crowd, callers must fetch such pointers
// after this call.
int Navigation::Impl::addToCrowd(const Vec3& at, AgentProxy& a) {
    int idx = crowd->addAgent(v3(at), &a.params);
    if (idx >= 0) return idx;
    // Full: a crowd twice the size, with every agent moved over where it stands, still
    // heading where it was going.
    struct Moved {
        AgentProxy* a;
        Vec3 pos, vel;
        bool going;
    };
    // Copied by value because makeCrowd frees the crowd these are read from. The agent being added
    // still has a negative idx, so it is not among them.
    std::vector<Moved> moved;
    for (auto& up : agents)
        if (up->idx >= 0) {
            const dtCrowdAgent* ag = crowd->getAgent(up->idx);
            moved.push_back({up.get(), toVec(ag->npos), toVec(ag->vel), up->hasPath && !up->arrived});
        }
    if (!makeCrowd(crowdCapacity * 2)) {
        for (auto& up : agents) up->idx = -1, up->hasPath = false;
        return -1;
    }
    for (Moved& m : moved) {
        m.a->idx = crowd->addAgent(v3(m.pos), &m.a->params);
        if (m.a->idx < 0) continue;
        dtVcopy(crowd->getEditableAgent(m.a->idx)->vel, v3(m.vel));
        // The new slot has no target yet, so setDestination plans a full path here instead of
        // sliding the old one. An agent that had arrived is given no new target.
        if (m.going && !setDestination(*m.a, m.a->destination)) m.a->hasPath = false;
    }
    return crowd->addAgent(v3(at), &a.params);
}

// Turns the component's fields into crowd parameters, with floors for values the crowd cannot use.
// A stopped agent gets a top speed of zero and so keeps its path for when it is released.
dtCrowdAgentParams Navigation::Impl::paramsOf(const NavMeshAgent& ag) const {
    dtCrowdAgentParams p{};
    p.radius = std::max(ag.radius, 0.01f);
    p.height = std::max(ag.height, 0.01f);
    p.maxAcceleration = std::max(ag.acceleration, 0.0f);
    p.maxSpeed = ag.isStopped ? 0.0f : std::max(ag.speed, 0.0f);
    // Both ranges grow with the radius: 0.5 m gives 6 m for neighbours and walls and 15 m for path
    // shortcuts. update therefore need not compare them separately.
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 3;
    p.separationWeight = 2;
    // This is the crowd's own filter, not the `filter` member used for queries. A change to which
    // polygons may be walked has to reach both.
    p.queryFilterType = 0;
    return p;
}

// Finds the closest mesh point in a box around p. The extent is a half size and is doubled
// vertically, so 2 looks 2 m sideways and 4 m up and down. An empty box counts as success for
// Detour with a zero reference, hence the extra test; `out` is written only on success.
bool Navigation::Impl::nearest(const Vec3& p, float extent, dtPolyRef& ref, Vec3& out) const {
    if (!built) return false;
    const float ext[3] = {extent, extent * 2, extent};
    float pt[3];
    if (dtStatusFailed(query->findNearestPoly(v3(p), ext, &filter, &ref, pt)) || !ref) return false;
    out = toVec(pt);
    return true;
}

// Puts an agent into the crowd at the mesh point nearest its object. It does nothing without a
// mesh or for an agent that already has a slot, so it may be called repeatedly, as update does for
// agents still off the mesh.
void Navigation::Impl::place(AgentProxy& a) {
    if (!built || a.idx >= 0) return;
    dtPolyRef ref;
    Vec3 at;
    // The object sits baseOffset above its agent, so the offset comes off before the search and
    // goes back on when update writes the position.
    const Vec3 pos = a.agent->transform().position() - Vec3(0, a.agent->baseOffset, 0);
    if (!nearest(pos, 2.0f, ref, at)) return;  // off the mesh: it stands
    a.params = paramsOf(*a.agent);
    a.idx = addToCrowd(at, a);
    // Records the object's own position rather than the snapped one; update compares against it to
    // recognise a move by hand.
    a.seenVersion = a.agent->transform().version();
    a.written = a.agent->transform().position();
    a.remaining = 0;
}

void Navigation::Impl::unplace(AgentProxy& a) {
    if (a.idx >= 0 && crowd) {
        freshCorners(a);  // its remaining distance stays what the last destination made it
        crowd->removeAgent(a.idx);
    }
    a.idx = -1;
}

// The list owns the proxy and the component holds a plain pointer to it. Each proxy is allocated
// separately, so that pointer survives the list growing. Enabling an agent twice has no further
// effect.
void Navigation::Impl::addAgent(NavMeshAgent& ag) {
    if (ag.proxy_) return;
    auto p = std::make_unique<AgentProxy>();
    p->agent = &ag;
    ag.proxy_ = p.get();
    AgentProxy& ref = *p;
    agents.push_back(std::move(p));
    if (built) place(ref);
}

// Repeated calls are harmless because proxy_ is cleared the first time, which lets OnDisable and
// OnDestroy both call it. The last agent takes the freed place, so the list's order is not stable,
// and p dangles after the pop.
void Navigation::Impl::removeAgent(NavMeshAgent& ag) {
    AgentProxy* p = ag.proxy_;
    if (!p) return;
    unplace(*p);
    ag.proxy_ = nullptr;
    auto it = std::find_if(agents.begin(), agents.end(), [&](auto& u) { return u.get() == p; });
    if (it != agents.end()) {
        std::swap(*it, agents.back());
        agents.pop_back();
    }
}

// Adds up the legs through the corners the crowd knows. Corners 3 m and then 4 m on, with the
// destination another 5 m past the last, give 12 m. After arrival the target has been reset and
// the corners no longer lead anywhere, so the straight distance is used.
float Navigation::Impl::distanceAlong(const AgentProxy& a) const {
    if (!a.hasPath || a.idx < 0) return 0;
    const dtCrowdAgent* ag = crowd->getAgent(a.idx);
    Vec3 at = toVec(ag->npos);
    if (a.arrived) return glm::distance(at, a.destination);
    float d = 0;
    bool end = false;
    for (int i = 0; i < ag->ncorners; ++i) {
        const Vec3 c = toVec(&ag->cornerVerts[i * 3]);
        d += glm::distance(at, c);
        at = c;
        if (ag->cornerFlags[i] & DT_STRAIGHTPATH_END) end = true;
    }
    if (!end) d += glm::distance(at, a.destination);  // beyond the corners the crowd looks at
    return d;
}

// Needs an agent with a slot. It asks the corridor for corners directly, so a path set this frame
// can be measured before the crowd's next update.
void Navigation::Impl::refreshCorners(AgentProxy& a) {
    dtCrowdAgent* ag = crowd->getEditableAgent(a.idx);
    ag->ncorners = ag->corridor.findCorners(ag->cornerVerts, ag->cornerFlags, ag->cornerPolys,
                                            DT_CROWDAGENT_MAX_CORNERS, query, &filter);
    a.cornersStale = false;
    a.remaining = distanceAlong(a);
}

// Corners are found late on purpose: several new destinations in one frame cost a single search,
// made when someone asks or when update runs.
void Navigation::Impl::freshCorners(AgentProxy& a) {
    if (a.cornersStale && a.idx >= 0 && crowd) refreshCorners(a);
}

// Plans the whole path at once and returns true even if it only leads part of the way. It returns
// false when the agent or the target is too far from the mesh, or when no path is found.
bool Navigation::Impl::setDestination(AgentProxy& a, const Vec3& target) {
    ensureBuilt();
    if (!built) return false;
    if (a.idx < 0) place(a);
    if (a.idx < 0) return false;
    dtCrowdAgent* ag = crowd->getEditableAgent(a.idx);
    // Remembers the last target looked up, so a group sent to exactly the same point searches the
    // mesh once; a failed lookup is remembered too. It is read only after place, which can grow
    // the crowd and replan other agents through this same entry.
    TargetLookup& look = lastTarget;
    if (!look.valid || look.target != target) {
        look.valid = true;
        look.target = target;
        look.found = nearest(target, 2.0f, look.ref, look.point);
    }
    if (!look.found) return false;
    const dtPolyRef targetRef = look.ref;
    const Vec3 goal = look.point;

    // A target that moved a little (a chase): slide the corridor's end along the surface.
    if (a.hasPath && ag->targetState == DT_CROWDAGENT_TARGET_VALID && glm::distance(goal, a.destination) < 1.5f) {
        if (ag->corridor.moveTargetPosition(v3(goal), query, &filter)) {
            const Vec3 reached = toVec(ag->corridor.getTarget());
            if (glm::distance(reached, goal) < 0.01f) {
                a.destination = reached;
                // The crowd keeps its own copy of the target, which must agree with the corridor's
                // new end.
                ag->targetRef = ag->corridor.getLastPoly();
                dtVcopy(ag->targetPos, v3(reached));
                a.arrived = false;
                a.cornersStale = true;  // found when asked for, or by the crowd's update
                return true;
            }
        }
    }

    dtPolyRef path[kMaxPath];
    int npath = 0;
    // The search starts from the polygon the agent's corridor is on now, not from the object's
    // position.
    const dtPolyRef start = ag->corridor.getFirstPoly();
    if (dtStatusFailed(query->findPath(start, targetRef, ag->npos, v3(goal), &filter, path, &npath, kMaxPath)) ||
        npath == 0)
        return false;
    Vec3 end = goal;
    if (path[npath - 1] != targetRef) {  // unreachable: go as near as the mesh allows
        float p[3];
        query->closestPointOnPoly(path[npath - 1], v3(goal), p, nullptr);
        end = toVec(p);
    }
    ag->corridor.setCorridor(v3(end), path, npath);
    // Drops the walls remembered around the agent, so the crowd collects them again for the new
    // corridor.
    ag->boundary.reset();
    // These fields hand the crowd a finished plan: a valid target, no replanning and no request in
    // its path queue. The target is the corridor's last polygon even for a partial path, so that
    // both ends agree.
    ag->targetRef = path[npath - 1];
    dtVcopy(ag->targetPos, v3(end));
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->partial = path[npath - 1] != targetRef;
    a.destination = end;
    a.hasPath = true;
    a.arrived = false;
    a.cornersStale = true;
    return true;
}

// Gives the agent a new slot at p, an object position with baseOffset included, since its corridor
// cannot follow a jump. If no mesh is near, it ends without slot or path. With keepPath an
// unfinished trip is planned again from the new place, so the old destination is saved first.
void Navigation::Impl::warp(AgentProxy& a, const Vec3& p, bool keepPath) {
    const bool had = a.hasPath && !a.arrived;
    const Vec3 dest = a.destination;
    unplace(a);
    a.hasPath = false;
    a.arrived = false;
    a.remaining = 0;
    dtPolyRef ref;
    Vec3 at;
    if (!built || !nearest(p - Vec3(0, a.agent->baseOffset, 0), 2.0f, ref, at)) return;
    a.params = paramsOf(*a.agent);
    a.idx = addToCrowd(at, a);
    a.written = p;
    if (keepPath && had && a.idx >= 0) setDestination(a, dest);
}

// One frame in three passes: bring objects' changes into the crowd, step the crowd, write the
// results back. At zero game time the crowd is not stepped, yet hand moves and new destinations
// are still taken in and the objects still match their agents.
void Navigation::Impl::update() {
    ensureBuilt();
    if (!built) return;
    const float dt = world.deltaTime();
    // Hand moves, and parameters the game changed.
    for (auto& up : agents) {
        AgentProxy& a = *up;
        if (a.idx < 0) {
            place(a);
            if (a.idx < 0) continue;
        }
        // Only a change of position is a hand move: the game turns its agents every frame.
        if (a.agent->transform().version() != a.seenVersion) {
            const Vec3 now = a.agent->transform().position();
            if (glm::distance(now, a.written) > 1e-4f) warp(a, now, true);
            else a.seenVersion = a.agent->transform().version();
        }
        if (a.idx < 0) continue;
        const dtCrowdAgentParams p = paramsOf(*a.agent);
        // The other parameters are constants or multiples of the radius, so these four are enough.
        // isStopped shows up here as a change of maxSpeed.
        if (p.maxSpeed != a.params.maxSpeed || p.maxAcceleration != a.params.maxAcceleration ||
            p.radius != a.params.radius || p.height != a.params.height) {
            a.params = p;
            crowd->updateAgentParameters(a.idx, &a.params);
        }
        const dtCrowdAgent* ag = crowd->getAgent(a.idx);
        // Kept from before the crowd's step because the straight run below replaces that step and
        // must start where the frame began.
        dtVcopy(a.before, ag->npos);
    }
    if (dt > 0) crowd->update(dt, nullptr);

    for (auto& up : agents) {
        AgentProxy& a = *up;
        if (a.idx < 0) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(a.idx);
        NavMeshAgent& na = *a.agent;
        // The crowd's update found the corners of the agents it steers toward a target.
        if (dt > 0 && ag->state == DT_CROWDAGENT_STATE_WALKING && ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
            ag->targetState != DT_CROWDAGENT_TARGET_VELOCITY)
            a.cornersStale = false;
        freshCorners(a);
        if (dt > 0 && a.hasPath && !a.arrived) {
            a.remaining = distanceAlong(a);
            // Without auto-braking the agent keeps its speed to the end: the crowd's own
            // slow-down near the goal is replaced by a straight run at full speed.
            const float speed = a.params.maxSpeed;
            // At radius 0.5 m, speed 4 m/s and a 0.02 s frame the zone is 1.08 m. At most one
            // corner may be left, so the straight run does not cut across a turn.
            const float brakeZone = a.params.radius * 2 + speed * dt;
            if (!na.autoBraking && speed > 0 && a.remaining < brakeZone && ag->ncorners <= 1) {
                const Vec3 from = toVec(a.before);
                const Vec3 to = a.destination - from;
                const float dist = glm::length(to);
                // Capped at the distance left, so the last step lands on the destination instead
                // of passing it.
                const float stepLen = std::min(speed * dt, dist);
                const Vec3 dir = dist > 1e-6f ? to / dist : Vec3(0.0f);
                const Vec3 next = from + dir * stepLen;
                // The corridor keeps the move on the mesh, so the position is read back from it
                // rather than taken from `next`.
                if (ag->corridor.movePosition(v3(next), query, &filter)) {
                    dtVcopy(ag->npos, ag->corridor.getPos());
                    const Vec3 vel = dir * speed;
                    dtVcopy(ag->vel, v3(vel));
                    dtVcopy(ag->nvel, v3(vel));
                }
                a.remaining = glm::distance(toVec(ag->npos), a.destination);
            }
            // The floor of kArrive lets an agent with a stopping distance of 0 arrive without
            // having to hit the exact point.
            if (a.remaining <= std::max(na.stoppingDistance, kArrive)) {
                // Arrival holds until a new destination or a reset, even if others push the agent
                // away. hasPath stays true, and only the crowd's steering ends.
                a.arrived = true;
                crowd->resetMoveTarget(a.idx);
                if (!na.autoBraking && na.stoppingDistance <= kArrive) {
                    // arrived at speed: it is there, and stops on the spot
                    dtVset(ag->vel, 0, 0, 0);
                    dtVset(ag->nvel, 0, 0, 0);
                    dtVset(ag->dvel, 0, 0, 0);
                }
            }
        }
        // Measured every frame, because an agent that has arrived can still be pushed by its
        // neighbours.
        if (a.arrived) a.remaining = distanceAlong(a);
        // The object follows its agent.
        Transform& t = na.transform();
        const Vec3 pos = toVec(ag->npos) + Vec3(0, na.baseOffset, 0);
        // While time stands still an unchanged position is not written.
        if (dt > 0 || t.position() != pos) t.setPosition(pos);
        const Vec3 v = toVec(ag->vel);
        // Below 0.01 m/s of horizontal speed the direction is mostly noise, so the facing stays.
        // The turn is limited per frame: 120 degrees/s over 0.02 s allows 2.4 degrees.
        if (na.updateRotation && dt > 0 && v.x * v.x + v.z * v.z > 1e-4f) {
            const Quat want = math::lookRotation(Vec3(v.x, 0, v.z));
            t.setRotation(math::rotateTowards(t.rotation(), want, na.angularSpeed * dt));
        }
        // Taken after both writes, otherwise the next frame would have to examine the service's
        // own changes as possible hand moves.
        a.seenVersion = t.version();
        a.written = t.position();
    }
}

// ---------------------------------------------------------------- the service

Navigation::Navigation(World& world) : impl_(std::make_unique<Impl>(world)) {}
// The proxies die with impl_, so components that outlive the service must lose their pointers
// first; their methods treat a null proxy_ as having no agent.
Navigation::~Navigation() {
    for (auto& a : impl_->agents) a->agent->proxy_ = nullptr;
}

bool Navigation::hasNavMesh() const {
    impl_->ensureBuilt();
    return impl_->built;
}
// Builds now, even after an earlier failure, and lets a new failure be logged. Agents are placed
// again but their paths are gone, so the game must set destinations anew.
bool Navigation::rebuild() {
    impl_->attempted = true;
    impl_->reported = false;
    return impl_->build();
}
bool Navigation::samplePosition(const Vec3& p, Vec3& out, float maxDistance) const {
    impl_->ensureBuilt();
    dtPolyRef ref;
    Vec3 at;
    if (!(maxDistance >= 0) || !impl_->nearest(p, std::max(maxDistance, 0.01f), ref, at)) return false;
    // The search box reaches further than the allowed distance: with maxDistance 1 it can find a
    // point 1.5 m below, which is refused here. The negated test above also turns away NaN.
    if (glm::distance(at, p) > maxDistance) return false;
    out = at;
    return true;
}
// Unlike setDestination, this accepts only a path that reaches polygon b. The corners then run
// from pa to pb, both included.
bool Navigation::Impl::completePath(dtPolyRef a, const Vec3& pa, dtPolyRef b, const Vec3& pb,
                                    std::vector<Vec3>& corners) const {
    corners.clear();
    dtPolyRef path[kMaxPath];
    int n = 0;
    if (dtStatusFailed(query->findPath(a, b, v3(pa), v3(pb), &filter, path, &n, kMaxPath)) || n == 0) return false;
    if (path[n - 1] != b) return false;  // no complete path
    float pts[kMaxPath * 3];
    int np = 0;
    query->findStraightPath(v3(pa), v3(pb), path, n, pts, nullptr, nullptr, &np, kMaxPath);
    for (int i = 0; i < np; ++i) corners.push_back(toVec(&pts[i * 3]));
    return np > 0;
}
bool Navigation::Impl::floorBelow(const Vec3& eye, float depth, dtPolyRef& ref, Vec3& out) const {
    if (!built) return false;
    // A box from the eyes down: a floor above the eyes is outside it.
    const float half[3] = {2.0f, depth * 0.5f, 2.0f};
    const Vec3 centre = eye - Vec3(0, depth * 0.5f, 0);
    float pt[3];
    if (dtStatusFailed(query->findNearestPoly(v3(centre), half, &filter, &ref, pt)) || !ref) return false;
    out = toVec(pt);
    return true;
}
bool Navigation::calculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
    corners.clear();
    impl_->ensureBuilt();
    dtPolyRef a, b;
    Vec3 pa, pb;
    if (!impl_->nearest(from, 2.0f, a, pa) || !impl_->nearest(to, 2.0f, b, pb)) return false;
    return impl_->completePath(a, pa, b, pb, corners);
}
bool Navigation::pathLength(const Vec3& from, const Vec3& to, float& metres, float eyeHeight) const {
    impl_->ensureBuilt();
    dtPolyRef a, b;
    Vec3 pa, pb;
    const bool start = eyeHeight > 0 ? impl_->floorBelow(from, eyeHeight + 1.0f, a, pa) : impl_->nearest(from, 2.0f, a, pa);
    if (!start || !impl_->nearest(to, 2.0f, b, pb)) return false;
    std::vector<Vec3> corners;
    if (!impl_->completePath(a, pa, b, pb, corners)) return false;
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i) d += glm::distance(corners[i - 1], corners[i]);
    metres = d;
    return true;
}
double Navigation::lastBuildSeconds() const { return impl_->buildSeconds; }

void Navigation::onSceneLoaded() {
    impl_->attempted = true;
    impl_->reported = false;
    impl_->build();
}
// Clearing `attempted` allows a lazy build again for whatever scene comes next.
void Navigation::onSceneUnloading() {
    impl_->clear();
    impl_->attempted = false;
    impl_->reported = false;
}
void Navigation::afterUpdate() { impl_->update(); }

void Navigation::debugDraw(DebugDraw& out) const {
    const Impl& m = *impl_;
    if (!m.built) return;
    const dtNavMesh* nav = m.nav;
    for (int i = 0; i < nav->getMaxTiles(); ++i) {
        const dtMeshTile* tile = nav->getTile(i);
        // getMaxTiles counts slots, not loaded tiles, so empty ones are skipped.
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            for (int e = 0; e < poly.vertCount; ++e) {
                const float* va = &tile->verts[poly.verts[e] * 3];
                // The remainder joins the last vertex back to the first and closes the outline.
                const float* vb = &tile->verts[poly.verts[(e + 1) % poly.vertCount] * 3];
                out.line(toVec(va), toVec(vb), Color{0, 0.8f, 0.9f, 1});
            }
        }
    }
    for (auto& a : m.agents) {
        if (a->idx < 0 || !a->hasPath) continue;
        const dtCrowdAgent* ag = m.crowd->getAgent(a->idx);
        Vec3 at = toVec(ag->npos);
        for (int i = 0; i < ag->ncorners; ++i) {
            const Vec3 c = toVec(&ag->cornerVerts[i * 3]);
            out.line(at, c, Color{1, 1, 1, 1});
            at = c;
        }
    }
}

// ---------------------------------------------------------------- the agent component

NL_REGISTER(NavMeshAgent, Component)
void NavMeshAgent::bind(Binder<NavMeshAgent>& b) {
    b.field("speed", &NavMeshAgent::speed).unit("m/s").range(0, INFINITY);
    b.field("angularSpeed", &NavMeshAgent::angularSpeed).unit("degrees/s").range(0, INFINITY);
    b.field("acceleration", &NavMeshAgent::acceleration).unit("m/s^2").range(0, INFINITY);
    b.field("stoppingDistance", &NavMeshAgent::stoppingDistance).unit("m").range(0, INFINITY);
    b.field("autoBraking", &NavMeshAgent::autoBraking);
    b.field("isStopped", &NavMeshAgent::isStopped);
    b.field("updateRotation", &NavMeshAgent::updateRotation);
    b.field("radius", &NavMeshAgent::radius).unit("m");
    b.field("height", &NavMeshAgent::height).unit("m");
    b.field("baseOffset", &NavMeshAgent::baseOffset).unit("m");
    b.validate([](NavMeshAgent& a, World&, std::vector<std::pair<std::string, std::string>>& out) {
        // Written as a negation so that NaN is reported too. This covers bound data; values the
        // game sets later meet the floors in paramsOf.
        if (!(a.radius > 0)) out.emplace_back("radius", "must be greater than zero, got " + std::to_string(a.radius));
        if (!(a.height > 0)) out.emplace_back("height", "must be greater than zero, got " + std::to_string(a.height));
    });
}

void NavMeshAgent::OnEnable() { Navigation::of(world()).impl().addAgent(*this); }
void NavMeshAgent::OnDisable() {
    // Looks the service up without requiring it, since it may be gone by the time a component is
    // disabled.
    if (auto* n = world().findService<Navigation>()) n->impl().removeAgent(*this);
}
void NavMeshAgent::OnDestroy() {
    if (auto* n = world().findService<Navigation>()) n->impl().removeAgent(*this);
}

bool NavMeshAgent::setDestination(const Vec3& target) {
    // One check covers all three components, because a NaN or infinity in any of them makes the
    // sum non-finite.
    if (!proxy_ || !std::isfinite(target.x + target.y + target.z)) return false;
    return world().service<Navigation>().impl().setDestination(*proxy_, target);
}
Vec3 NavMeshAgent::destination() const {
    return proxy_ && proxy_->hasPath ? proxy_->destination : transform().position();
}
float NavMeshAgent::remainingDistance() const {
    if (!proxy_ || !proxy_->hasPath) return 0.0f;
    // A destination set this frame has stale corners, and without this the distance would still
    // belong to the previous path.
    world().service<Navigation>().impl().freshCorners(*proxy_);
    return proxy_->remaining;
}
bool NavMeshAgent::hasPath() const { return proxy_ && proxy_->hasPath; }
std::vector<Vec3> NavMeshAgent::pathCorners() const {
    std::vector<Vec3> out;
    if (!proxy_ || !proxy_->hasPath || proxy_->idx < 0) return out;
    Navigation::Impl& m = world().service<Navigation>().impl();
    m.freshCorners(*proxy_);
    const dtCrowdAgent* ag = m.crowd->getAgent(proxy_->idx);
    for (int i = 0; i < ag->ncorners; ++i) out.push_back(toVec(&ag->cornerVerts[i * 3]));
    // The crowd looks only a few corners ahead, so on a long path the destination is added as a
    // last leg that skips the turns between. Within a millimetre of the last corner it would be a
    // duplicate.
    if (out.empty() || glm::distance(out.back(), proxy_->destination) > 1e-3f) out.push_back(proxy_->destination);
    return out;
}
Vec3 NavMeshAgent::velocity() const {
    if (!proxy_ || proxy_->idx < 0) return Vec3(0.0f);
    return toVec(world().service<Navigation>().impl().crowd->getAgent(proxy_->idx)->vel);
}
// Drops the path, unlike a hand move noticed by update. The object goes to the mesh point found
// near p, not to p itself, and the new version and position are recorded so update does not warp
// it again.
bool NavMeshAgent::warp(const Vec3& p) {
    if (!proxy_ || !std::isfinite(p.x + p.y + p.z)) return false;
    Navigation::Impl& m = world().service<Navigation>().impl();
    m.warp(*proxy_, p, false);
    if (proxy_->idx < 0) return false;
    transform().setPosition(toVec(m.crowd->getAgent(proxy_->idx)->npos) + Vec3(0, baseOffset, 0));
    proxy_->seenVersion = transform().version();
    proxy_->written = transform().position();
    return true;
}
// Forgets the trip but keeps the agent in the crowd, where others still avoid it.
void NavMeshAgent::resetPath() {
    if (!proxy_) return;
    proxy_->hasPath = false;
    proxy_->arrived = false;
    proxy_->remaining = 0;
    if (proxy_->idx >= 0) world().service<Navigation>().impl().crowd->resetMoveTarget(proxy_->idx);
}
bool NavMeshAgent::isOnNavMesh() const { return proxy_ && proxy_->idx >= 0; }

}  // namespace nl
