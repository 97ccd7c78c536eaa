#pragma once
// CharacterBody: a character drawn from the engine's primitives (head, torso, arms, legs; a
// wolf on four legs; the monster tall, thin and wrong) and posed every frame from its
// animation controller's state and how fast it moves.
//
//   {"type": "CharacterBody", "build": "Monster", "standIn": "Body"}
//
// The rig is made on the first frame a front end draws (`Rendering::drawing`), under a child
// "Rig" of the object, so the headless runner and the benchmarks pay nothing for it. The
// stand-in (the capsule a prefab carried before it had a body) is switched off then, and the
// rig draws with its material and colour; the rig shows while the stand-in's object is active.
//
// Poses: the state's name picks one ("Idle", "Walk"/"Run", "Attack"/"Punch", "GetHit"/"Hit",
// "Death"/"Die", "Sit", "Reload"); the legs follow the speed measured from the object's own
// movement, whatever the state: the stride phase moves by distance over stride length, and a
// planted foot sweeps back exactly as far as the body goes forward, so feet do not slide.
// A change of pose cross-fades in 0.2 s.
#include "platform/rendering.h"
#include "platform/world.h"

#include <array>

namespace nl {

class Animator;

enum class BodyBuild { Human, Monster, Wolf, Child };

/// What a human build wears: Plain is the stand-in's colour all over; the others dress the rig in
/// their own colours and pieces (a prisoner's orange overalls and number patch, a guard's grey
/// shirt and cap, a police officer's navy uniform, cap and badge, a soldier's olive fatigues,
/// vest and helmet, a civilian's shirt in the stand-in's colour with jeans and hair, a girl's
/// dress in the stand-in's colour with long hair).
enum class Outfit { Plain, Prisoner, Guard, Police, Soldier, Civilian, Dress };

class CharacterBody : public Behaviour {
    NL_BINDING(CharacterBody)
public:
    BodyBuild build = BodyBuild::Human;
    float height = 0;            ///< metres, top of the head (a wolf: the shoulder); 0 the build's own
    bool armed = false;          ///< carries a rifle in both hands
    Ref<Renderer> standIn;       ///< switched off when the rig is made; its material and colour dress the rig
    Color skin{0.72f, 0.58f, 0.48f, 1};  ///< head and hands
    float runSpeed = 2.4f;       ///< m/s from which the legs run whatever the state says
    Outfit outfit = Outfit::Plain;

    /// What the body does now.
    enum class Pose { Idle, Move, Attack, Hit, Death, Sit, Reload };

    void Start() override;
    void LateUpdate() override;

    /// Poses the rig for a frame of `dt` seconds (LateUpdate calls it; tests step it).
    void pose(float dt);
    bool built() const { return built_; }
    Pose currentPose() const { return pose_; }
    float speed() const { return speed_; }
    /// The stride phase, 0..1 per full cycle of both legs.
    float phase() const { return phase_; }
    /// A part of the rig by name ("Rig/Pelvis/HipL/KneeL/FootL"...); null before it is made.
    SceneObject* part(std::string_view name);
    /// World position of the sole of a foot (0 left, 1 right; a wolf's hind ones, its front 2 and 3).
    Vec3 footPosition(int foot);

    /// Joint angles in degrees (swing forward positive) and two heights in metres.
    struct Joints {
        float rigPitch = 0, rigRoll = 0, rigLift = 0, rigForward = 0;
        float pelvisY = 0, pelvisYaw = 0, pelvisRoll = 0;
        float torsoPitch = 0, torsoYaw = 0, torsoRoll = 0;
        float headPitch = 0, headYaw = 0, headRoll = 0;
        std::array<float, 2> shoulder{}, shoulderOut{}, elbow{};
        std::array<float, 2> hip{}, hipOut{}, knee{};
        float tailPitch = 0, tailYaw = 0;
        Joints blend(const Joints& to, float t) const;
    };

private:
    void make();
    SceneObject* limb(SceneObject* parent, const std::string& name, const Vec3& at);
    /// Which part of the clothing (or the skin) a segment is, for its colour.
    enum class Part { Skin, Top, Sleeve, Legs, Shoes, Gear, Hair, Trim };
    SceneObject* segment(SceneObject* pivot, const std::string& name, PrimitiveShape shape, const Vec3& centre,
                         const Vec3& size, Part part);
    Color colourOf(Part part, const Color& cloth) const;
    void dress();  ///< the outfit's own pieces: headgear, hair, belt, badge, patch, vest
    Joints target(float dt);
    // the poses target() is made of: the stance and stride, then the state's on top of it
    void standPose(Joints& j, float dt) const;
    void attackPose(Joints& j, float n) const;
    void hitPose(Joints& j, float n) const;
    void deathPose(Joints& j) const;
    void sitPose(Joints& j, float n) const;
    void reloadPose(Joints& j, float n) const;
    bool isRunning() const;
    void legs(Joints& j, float amplitude, bool running, float dt);
    void apply(const Joints& j);
    Pose poseFromState(std::string& stateName, float& stateTime);

    bool built_ = false;
    Pose pose_ = Pose::Idle;
    std::string state_;
    float stateTime_ = 0;
    Joints current_, from_;
    float fade_ = 1;
    float speed_ = 0, phase_ = 0, clock_ = 0, gait_ = 0;
    Vec3 lastPosition_{0};
    bool hasLast_ = false;
    // dimensions of the build, metres
    float legLen_ = 0.9f, thigh_ = 0.46f, shin_ = 0.44f, torsoLen_ = 0.55f, armUpper_ = 0.3f, armFore_ = 0.36f;
    float head_ = 0.24f, shoulderW_ = 0.2f, hipW_ = 0.1f, limbW_ = 0.13f, torsoW_ = 0.38f, torsoD_ = 0.22f;
    SceneObject* rig_ = nullptr;
    SceneObject *pelvis_ = nullptr, *torso_ = nullptr, *neck_ = nullptr, *tail_ = nullptr;
    std::array<SceneObject*, 2> shoulders_{}, elbows_{}, hips_{}, knees_{};
    std::array<SceneObject*, 4> feet_{};  // the legs' (a wolf's hind), then a wolf's front paws
    Animator* animator_ = nullptr;
    Rendering* rendering_ = nullptr;
};

}  // namespace nl
