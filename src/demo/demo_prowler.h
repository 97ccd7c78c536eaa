#pragma once
// DemoProwler: the hiding demo's monster. It walks its points in order and back again and,
// each `lookSeconds`, looks for the object tagged "Player" within `sightRange`: it logs
// "prowler: sees the player" when it finds it and "prowler: nobody here" when the search
// finds nobody (the player hidden, or too far), once each time the answer changes.
#include "platform/world.h"

#include <vector>

namespace nl {

class DemoProwler : public Behaviour {
    NL_BINDING(DemoProwler)
public:
    std::vector<Ref<SceneObject>> points;  ///< walked in order, then back
    float speed = 1.5f;                    ///< m/s
    float sightRange = 12;                 ///< m
    float lookSeconds = 0.5f;              ///< s of game time between searches

    void Update() override;

private:
    int next_ = 0, dir_ = 1;
    float clock_ = 0;
    int seen_ = -1;  // -1 not yet searched, 0 nobody, 1 the player
};

}  // namespace nl
