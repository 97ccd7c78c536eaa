#pragma once
// Screen input turned into actions in the scene:
//   FPSControllerShoot  the test gun: every primary tap throws a cube with a body from the
//                       main camera toward the tapped point. The cubes stay until the scene ends.
//   OnTouchDown         further fingers (every touch after the first) press what they land on:
//                       the hit object gets the press message, which it must answer.
//   TouchButton         a scene object with a collider that acts as a button: the press message
//                       (from the primary pointer or from OnTouchDown) fires OnButtonPress.
#include "platform/world.h"

namespace nl {

class FPSControllerShoot : public Behaviour {
    NL_BINDING(FPSControllerShoot)
public:
    float velocity = 1000;  ///< strength of each cube's push (force units, the cube's own axes)

    void Update() override;
};

class OnTouchDown : public Behaviour {
    NL_BINDING(OnTouchDown)
public:
    void Update() override;
};

class TouchButton : public Behaviour {
    NL_BINDING(TouchButton)
public:
    Event OnButtonPress;  ///< fired once per press

    /// The press message (Physics::kPressMessage).
    void OnMouseDown();
    /// The object whose press is firing its calls right now, else null: a call that takes
    /// "the item the player pointed at" takes the one he pressed, wherever his aim is.
    static SceneObject* pressing(World& w);
};

}  // namespace nl
