#pragma once
// carReset: puts a stuck or overturned car back on the road. The reset points are the children
// of `lights`; a reset (the F key, or ResetCar() by name) moves the car to the nearest of them,
// upright, facing one of eight fixed headings chosen from its current heading. The car is the
// object tagged "Player" 5 s after the first frame (the driven car in a driving level); a reset
// before then, or before any point was chosen, ends at its step with a fault line. When the
// player was still on foot at 5 s, the reset takes the car rather than the walker. A car that
// falls off the world (10 m below the lowest reset point) is reset by itself.
#include "platform/world.h"

#include <vector>

namespace nl {

class carReset : public Behaviour {
    NL_BINDING(carReset)
public:
    Ref<SceneObject> lights;  ///< parent of the reset points, in child order
    /// A car this far below the lowest reset point has fallen off the world: it is reset.
    static constexpr float kFallDepth = 10;

    void Start() override;
    void Update() override;
    /// The delayed call 5 s after the first frame: the car is the "Player" object from then on.
    void playerInitiation();
    void ResetCar();

    /// The heading, degrees, that a reset gives a car whose yaw is `yaw` (0..360).
    static float headingFor(float yaw);

    // runtime state, readable by tests and the runner's print
    Ref<SceneObject> closestTransform;  ///< the reset point chosen by the last reset
    Ref<SceneObject> car;               ///< the object a reset moves
    float y = 0;                        ///< the heading given by the last reset, degrees
    std::vector<Ref<SceneObject>> lightsArray;  ///< the children of `lights`, filled on the first frame

private:
    /// The car a reset is for: the driven one, else the one of this set, else any.
    SceneObject* drivenCar();
};

}  // namespace nl
