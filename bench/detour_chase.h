#pragma once
// The benchmarks' baseline for agents chasing a moving target straight on DetourCrowd, done
// the way a careful user of Detour does it (and as the project's agents do): a target that
// moved less than 1.5 m since it was last asked for slides the end of the agent's corridor;
// only a far one, or a failed request, asks the crowd for a new path.
#include "engine/navigation/navigation_impl.h"
#include "platform/math.h"
#include "platform/navigation.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <vector>

namespace nl::bench {

/// A crowd of its own on the project's navmesh, sized to `agents` and with the avoidance
/// settings the project uses, one crowd agent for each of `agents` where it stands.
struct DetourCrowdSide {
    dtCrowd* crowd = nullptr;
    dtNavMeshQuery* query = nullptr;
    std::vector<int> ids;
    std::vector<Vec3> asked;  ///< the target each agent was last asked for
    std::vector<bool> hasTarget;

    DetourCrowdSide(Navigation::Impl& m, const std::vector<NavMeshAgent*>& agents) {
        query = dtAllocNavMeshQuery();
        query->init(m.nav, 2048);
        crowd = dtAllocCrowd();
        crowd->init(int(agents.size()), 2.0f, m.nav);
        crowd->setObstacleAvoidanceParams(3, m.crowd->getObstacleAvoidanceParams(3));
        for (NavMeshAgent* a : agents) {
            const Vec3 p = a->transform().position();
            dtCrowdAgentParams prm = m.paramsOf(*a);
            ids.push_back(crowd->addAgent(&p.x, &prm));
        }
        asked.assign(ids.size(), Vec3(0.0f));
        hasTarget.assign(ids.size(), false);
    }
    ~DetourCrowdSide() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
    }
    DetourCrowdSide(const DetourCrowdSide&) = delete;
    DetourCrowdSide& operator=(const DetourCrowdSide&) = delete;

    /// Sends agent `i` toward the mesh point `pt` on polygon `ref`.
    void chase(size_t i, dtPolyRef ref, const float* pt) {
        dtCrowdAgent* ag = crowd->getEditableAgent(ids[i]);
        const Vec3 goal(pt[0], pt[1], pt[2]);
        const bool near = hasTarget[i] && glm::distance(goal, asked[i]) < 1.5f;
        if (near && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            if (ag->corridor.moveTargetPosition(pt, query, crowd->getFilter(0))) {
                ag->targetRef = ag->corridor.getLastPoly();
                dtVcopy(ag->targetPos, ag->corridor.getTarget());
                asked[i] = goal;
            }
            return;
        }
        if (near && ag->targetState != DT_CROWDAGENT_TARGET_FAILED) return;  // its path is on the way
        crowd->requestMoveTarget(ids[i], ref, pt);
        asked[i] = goal;
        hasTarget[i] = true;
    }
};

}  // namespace nl::bench
