#pragma once
// DeathView: the dead body's view, turned to the enemy that made the kill. PlayerHealth adds
// it to the body's camera at the death; as the body falls the view turns to look the killer in
// the face (his head, from the body's eye), and it never goes through a wall: where the fall
// would swing the eye into one, the eye stays on this side of it.
#include "platform/world.h"

namespace nl {

class DeathView : public Behaviour {
    NL_BINDING(DeathView)
public:
    Ref<SceneObject> killer;  ///< what the view turns to
    float headHeight = 1.6f;  ///< metres over the killer's feet that the view looks at
    float turnRate = 5;       ///< slerp factor per second

    /// Turns the body (its falling part) to face `enemy`, so that it falls away from him and
    /// the view ends looking up at him, hides the body's own shapes (they would fill the view)
    /// and adds the view to the body's camera. Nothing when the body has no camera.
    static void watch(SceneObject& body, SceneObject& enemy);
    /// The point the view looks at on `enemy`: over its feet by its height (a wolf's head is
    /// low, a man's high).
    static Vec3 headOf(const SceneObject& enemy);

    void Start() override;
    void LateUpdate() override;

private:
    Vec3 localEye_{0};     // the camera's place on its parent as the body was made
    bool placed_ = false;
};

}  // namespace nl
