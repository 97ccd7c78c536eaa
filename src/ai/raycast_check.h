#pragma once
// raycastCheck: the boss sight check. Every physics step while armed it casts one ray of 15
// from its object along its forward, against `layerMask` only; the first time the ray meets an
// object tagged "boss" whose parent carries a HUD marker, it shows that marker, plays
// `cutSceneToPlay` when `shouldPlayAnim` is set, and disarms for good. Only its first frame
// arms it, so disabling and enabling the behaviour never re-arms it.
#include "platform/cutscene.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace nl {

class raycastCheck : public Behaviour {
    NL_BINDING(raycastCheck)
public:
    RaycastHit hit;                    ///< the sight ray's last hit (runtime, not bound)
    float count = 1;                   ///< read by nothing
    int layerMask = 0;                 ///< bit set of layers the ray can hit; 0: none
    Ref<SceneObject> shape;            ///< volume box of RenderVolume, which the check never calls
    bool shouldCast = false;           ///< armed; set on the first frame, cleared when it fires
    bool shouldPlayAnim = false;
    Ref<CutscenePlayer> cutSceneToPlay;

    static constexpr float kSightDistance = 15;  ///< world units

    void Start() override;
    void FixedUpdate() override;

private:
    /// The volume box of a sight capsule, as the armed enemies show theirs; carried here and
    /// never called.
    void RenderVolume(const Vec3& p1, const Vec3& p2, float radius, const Vec3& dir, float distance);
    [[maybe_unused]] Vec3 p{-0.05f, 0, 0};   ///< read by nothing
    [[maybe_unused]] Vec3 p2{-0.22f, 0, 0};  ///< read by nothing
};

}  // namespace nl
