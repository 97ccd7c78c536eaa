#pragma once
// Behaviours of the navigation demo scene (content/scenes/nav_demo.json): a walker that goes
// round a wall to its target, and an eye whose capsule cast sees it or the wall in the way.
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace nl::demo {

/// Sends its object's agent to `target` on the first frame and reports once a second and on
/// arrival.
class NavDemoWalker : public Behaviour {
    NL_BINDING(NavDemoWalker)
public:
    Ref<SceneObject> target;
    float arriveWithin = 0.5f;  ///< metres

    void Start() override;
    void Update() override;

private:
    NavMeshAgent* agent_ = nullptr;
    double nextReport_ = 0;
    float widest_ = 0;  // largest |x| on the way: how far round the wall it went
    bool arrived_ = false;
};

/// Every `interval` seconds sweeps a sight capsule (the soldier's: points 0.05 and 0.22 either
/// side of the eye, radius 0.14) from this object towards `target` over `distance`, and logs
/// what it hit whenever that changes.
class SightDemo : public Behaviour {
    NL_BINDING(SightDemo)
public:
    Ref<SceneObject> target;
    float distance = 15;
    float interval = 0.5f;
    float quitAfter = 0;  ///< seconds of game time; 0 never quits

    void Start() override;
    void Update() override;

private:
    double next_ = 0;
    std::string last_;
};

}  // namespace nl::demo
