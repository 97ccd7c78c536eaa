#pragma once
// The route step the melee chasers and the armed enemies share: the agent is sent to the
// waypoint at `next` (wrapping to the first), and `next` moves on to the one after it. An
// empty route does nothing; a waypoint the level lost ends the step with a fault line naming
// `field`.
#include "platform/navigation.h"
#include "platform/object.h"

#include <vector>

namespace nl {

inline void goToNextWaypoint(NavMeshAgent& agent, const std::vector<Ref<SceneObject>>& route, int& next,
                             const char* field) {
    if (route.empty()) return;
    const size_t i = static_cast<size_t>(next) % route.size();
    agent.setDestination(route[i].need(field).transform().position());
    next = static_cast<int>((i + 1) % route.size());
}

}  // namespace nl
