// CharacterBody: the primitive rig and its procedural poses (see platform/character_body.h).
#include "platform/character_body.h"

#include "platform/animation.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

namespace nl {

// Builds a jointed figure out of primitive shapes on the first frame that is drawn, then poses it
// by calculation each drawn frame. The object's own movement gives a smoothed speed and a position
// in the stride, and the name of the animator's first-layer state picks the pose. From these a
// full set of joint angles is worked out in layers: legs first, then the standing body that reads
// the legs, then the action on top. The result is cross-faded from the last shown pose and written
// to the pivots. Proportions, pivots and the shown joints live on the component, so building must
// come before any posing.
NL_REGISTER(CharacterBody, Behaviour)

void CharacterBody::bind(Binder<CharacterBody>& b) {
    using C = CharacterBody;
    b.enumField("build", &C::build, {"Human", "Monster", "Wolf", "Child"});
    b.field("height", &C::height).unit("m, 0 the build's own").range(0, 10);
    // Read when the rig is built, to add the rifle, and again by the poses every frame. Switching
    // it on later changes how the arms are held but adds no gun.
    b.field("armed", &C::armed);
    // The renderer the rig takes the place of. It is disabled at build time, yet still supplies
    // the material name and cloth colour, and its object's active state decides whether the rig
    // shows.
    b.field("standIn", &C::standIn);
    b.field("skin", &C::skin);
    // At or above this smoothed speed the running gait is used; a state name containing "run"
    // selects it too, whatever the speed.
    b.field("runSpeed", &C::runSpeed).unit("m/s").range(0, 50);
    b.enumField("outfit", &C::outfit, {"Plain", "Prisoner", "Guard", "Police", "Soldier", "Civilian", "Dress"});
}

namespace {

// The same constant goes into the leg length, the pelvis height and the reported foot position, so
// the three agree. It is not scaled by `height`.
constexpr float kFoot = 0.07f;   // sole below the ankle, m
constexpr float kFade = 0.2f;    // s a change of pose takes
constexpr float kMaxStep = 1.0f; // m in one frame: more is a teleport, not a stride

// Eases from 0 to 1 with no speed at either end. The clamp lets callers pass times outside the
// range: (n - 0.5) / 0.12 stays at 0 until n reaches 0.5 and at 1 from n = 0.62 on.
float smooth01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

/// The hip angle (degrees forward) that puts the ankle `z` metres ahead of the hip for a thigh
/// `a`, a shin `b` and the knee bent `k` degrees (positive: the shin back).
float solveHip(float a, float b, float kDeg, float z) {
    // Thigh and bent shin are treated as one straight bar of length r from hip to ankle, which
    // lags the thigh by atan2(y, x). Leaning that bar by asin(z / r) puts the ankle z ahead, and
    // adding the lag back gives the thigh's angle. With a = 0.46, b = 0.42, no bend and z = 0.2, r
    // is 0.88 and the hip comes to about 13 degrees.
    const float k = kDeg * math::kDeg2Rad;
    const float x = a + b * std::cos(k), y = b * std::sin(k);
    const float r = std::sqrt(x * x + y * y);
    // The clamp keeps asin defined when z is further than the leg can reach; the bar then stops at
    // about 72 degrees and the foot falls short of z.
    return (std::asin(std::clamp(z / r, -0.95f, 0.95f)) + std::atan2(y, x)) * math::kRad2Deg;
}

// Height of the hip above the sole for the given angles. The shin's own angle from the vertical is
// hip minus knee. A straight human leg gives 0.46 + 0.42 + 0.07 = 0.95 m.
float drop(float a, float b, float hipDeg, float kneeDeg) {
    return a * std::cos(hipDeg * math::kDeg2Rad) + b * std::cos((hipDeg - kneeDeg) * math::kDeg2Rad) + kFoot;
}

/// Repeatable noise in -1..1 that changes every `step` seconds (the monster's twitches).
float twitch(float t, float step, uint32_t salt) {
    // Time is cut into numbered slots of `step` seconds and the slot number is hashed, so the
    // value holds within a slot and then jumps. The salt gives each joint its own sequence. t must
    // not be negative, as the conversion to an unsigned number is undefined there.
    uint32_t h = static_cast<uint32_t>(std::floor(t / step)) * 2654435761u ^ (salt * 40503u);
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // The remainder runs from 0 to 2000, so the result goes from -1 to 1 in steps of 0.001.
    return static_cast<float>(h % 2001) / 1000.0f - 1.0f;
}

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which letters
// outside ASCII can be.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Takes degrees. The callers settle the signs: a positive pitch tips an upright part forward but
// swings a hanging limb back.
Quat pitchRoll(float pitch, float yaw, float roll) { return math::euler(pitch, yaw, roll); }

}  // namespace

// Plain interpolation of each angle and offset: t = 0 gives this pose, t = 1 gives `to`. A joint
// added to the struct must be added here as well, or it would sit at its default during a
// cross-fade and jump when the fade ends.
CharacterBody::Joints CharacterBody::Joints::blend(const Joints& to, float t) const {
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    Joints r;
    r.rigPitch = mix(rigPitch, to.rigPitch);
    r.rigRoll = mix(rigRoll, to.rigRoll);
    r.rigLift = mix(rigLift, to.rigLift);
    r.rigForward = mix(rigForward, to.rigForward);
    r.pelvisY = mix(pelvisY, to.pelvisY);
    r.pelvisYaw = mix(pelvisYaw, to.pelvisYaw);
    r.pelvisRoll = mix(pelvisRoll, to.pelvisRoll);
    r.torsoPitch = mix(torsoPitch, to.torsoPitch);
    r.torsoYaw = mix(torsoYaw, to.torsoYaw);
    r.torsoRoll = mix(torsoRoll, to.torsoRoll);
    r.headPitch = mix(headPitch, to.headPitch);
    r.headYaw = mix(headYaw, to.headYaw);
    r.headRoll = mix(headRoll, to.headRoll);
    for (int s = 0; s < 2; ++s) {
        r.shoulder[s] = mix(shoulder[s], to.shoulder[s]);
        r.shoulderOut[s] = mix(shoulderOut[s], to.shoulderOut[s]);
        r.elbow[s] = mix(elbow[s], to.elbow[s]);
        r.hip[s] = mix(hip[s], to.hip[s]);
        r.hipOut[s] = mix(hipOut[s], to.hipOut[s]);
        r.knee[s] = mix(knee[s], to.knee[s]);
    }
    r.tailPitch = mix(tailPitch, to.tailPitch);
    r.tailYaw = mix(tailYaw, to.tailYaw);
    return r;
}

void CharacterBody::Start() {
    lastPosition_ = transform().position();
    hasLast_ = true;
    rendering_ = &world().service<Rendering>();  // looked up once: a hundred bodies ask every frame
}

void CharacterBody::LateUpdate() {
    // Nothing draws in the headless runner: no rig, no cost (the benchmarks run a hundred).
    if (!rendering_ || !rendering_->drawing()) return;
    // The clock is read around the posing only when someone measures, so a normal frame does not
    // pay for the timing.
    if (!rendering_->measurePosing) {
        pose(world().deltaTime());
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    pose(world().deltaTime());
    rendering_->addPosingTime(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
}

// Makes a bare pivot: a child object with a local position and no renderer. Pivots that carry
// other limbs stay unscaled, so lengths below them are in metres.
SceneObject* CharacterBody::limb(SceneObject* parent, const std::string& name, const Vec3& at) {
    SceneObject* o = world().createObject(name, parent);
    o->layer = 2;  // drawn only: rays pass through the rig
    o->transform().setLocalPosition(at);
    return o;
}

// Turns a body part into a colour by way of the outfit's palette. Skin is answered first, since no
// outfit changes it. The colours are fixed when the segment is made; a later change of outfit or
// skin does not repaint the rig.
Color CharacterBody::colourOf(Part part, const Color& cloth) const {
    if (part == Part::Skin) return skin;
    // top, sleeve, legs, shoes, gear, hair, trim
    struct Palette {
        Color top, sleeve, legs, shoes, gear, hair, trim;
    };
    const Color dark{0.07f, 0.06f, 0.06f, 1}, hair{0.12f, 0.09f, 0.07f, 1};
    Palette p{cloth, cloth, cloth, cloth, cloth, cloth, cloth};
    switch (outfit) {
    case Outfit::Plain: break;
    case Outfit::Prisoner: {
        const Color orange{0.78f, 0.36f, 0.1f, 1};
        p = {orange, orange, orange, dark, orange, hair, Color{0.85f, 0.85f, 0.8f, 1}};
        break;
    }
    case Outfit::Guard:
        p = {Color{0.36f, 0.38f, 0.4f, 1}, Color{0.36f, 0.38f, 0.4f, 1}, Color{0.13f, 0.14f, 0.16f, 1}, dark,
             Color{0.12f, 0.13f, 0.15f, 1}, hair, Color{0.1f, 0.08f, 0.06f, 1}};
        break;
    case Outfit::Police:
        p = {Color{0.1f, 0.14f, 0.28f, 1}, Color{0.1f, 0.14f, 0.28f, 1}, Color{0.06f, 0.07f, 0.12f, 1}, dark,
             Color{0.07f, 0.09f, 0.18f, 1}, hair, Color{0.8f, 0.65f, 0.2f, 1}};
        break;
    case Outfit::Soldier:
        p = {Color{0.27f, 0.31f, 0.19f, 1}, Color{0.27f, 0.31f, 0.19f, 1}, Color{0.24f, 0.26f, 0.17f, 1},
             Color{0.1f, 0.08f, 0.06f, 1}, Color{0.2f, 0.23f, 0.15f, 1}, hair, Color{0.15f, 0.16f, 0.11f, 1}};
        break;
    case Outfit::Civilian:
        p = {cloth, cloth, Color{0.15f, 0.19f, 0.3f, 1}, Color{0.22f, 0.13f, 0.08f, 1}, cloth, hair, cloth};
        break;
    case Outfit::Dress:
        // Bare arms and legs: sleeves and legs take the skin colour here.
        p = {cloth, skin, skin, Color{0.12f, 0.1f, 0.1f, 1}, cloth, Color{0.06f, 0.05f, 0.05f, 1}, cloth};
        break;
    }
    switch (part) {
    case Part::Skin: break;
    case Part::Top: return p.top;
    case Part::Sleeve: return p.sleeve;
    case Part::Legs: return p.legs;
    case Part::Shoes: return p.shoes;
    case Part::Gear: return p.gear;
    case Part::Hair: return p.hair;
    case Part::Trim: return p.trim;
    }
    return cloth;
}

// Hangs one visible primitive on a pivot, `size` being its full extent in metres. The scale sits
// on this object and not on the pivot, so the joints further down are not stretched. Hang further
// limbs on the pivot, not on what this returns.
SceneObject* CharacterBody::segment(SceneObject* pivot, const std::string& name, PrimitiveShape shape,
                                    const Vec3& centre, const Vec3& size, Part part) {
    SceneObject* o = limb(pivot, name, centre);
    // The unit shapes: a 1 m box and sphere, a capsule and cylinder 2 m tall and 1 m across.
    const bool tall = shape == PrimitiveShape::Capsule || shape == PrimitiveShape::Cylinder;
    // A tall shape is already 2 m high, so its height is halved: a 0.46 m thigh gets a y scale of
    // 0.23.
    o->transform().setLocalScale(tall ? Vec3(size.x, size.y * 0.5f, size.z) : size);
    Renderer* r = o->addComponent<Renderer>();
    r->shape = shape;
    Color cloth{0.3f, 0.3f, 0.3f, 1};
    if (Renderer* s = standIn.get()) {
        r->materialName = s->materialName;  // a dissolving stand-in dissolves its rig with it
        const Material& m = s->drawnMaterial();
        cloth = m.hasProperty("_Color") ? m.color() : s->color;
    }
    r->color = colourOf(part, cloth);
    // clothes show their weave in the light; skin, fur and the rest are plain
    const bool clothes = part == Part::Top || part == Part::Sleeve || part == Part::Legs || part == Part::Gear;
    if (outfit != Outfit::Plain && clothes) r->surface = Surface::Fabric;
    return o;
}

// Adds clothing over the finished body. It places things by the scaled proportions and hangs them
// on the neck, torso and pelvis pivots, so it has to run after those exist.
void CharacterBody::dress() {
    const float hh = head_;
    // on the head: its centre is at (0, head * 0.62) on the neck, head * 0.86 across
    const float top = hh * 0.62f + hh * 0.5f;
    switch (outfit) {
    case Outfit::Plain: return;
    case Outfit::Prisoner:
        // The chest box ends at half its depth, so 0.51 sets the patch just proud of it. For a
        // human 0.22 m deep, the chest's face is at 0.11 m and the 0.01 m patch reaches about
        // 0.117 m; at the same depth the two faces would flicker.
        segment(torso_, "Patch", PrimitiveShape::Box, Vec3(0.0f, torsoLen_ * 0.72f, torsoD_ * 0.51f),
                Vec3(torsoW_ * 0.35f, torsoLen_ * 0.16f, 0.01f), Part::Trim);
        segment(neck_, "Hair", PrimitiveShape::Sphere, Vec3(0, hh * 0.72f, -hh * 0.04f), Vec3(hh * 0.9f, hh * 0.86f, hh * 0.96f),
                Part::Hair);
        break;
    case Outfit::Guard:
    case Outfit::Police:
        // a peaked cap: the crown and the peak
        segment(neck_, "Cap", PrimitiveShape::Cylinder, Vec3(0, top - hh * 0.08f, -hh * 0.02f),
                Vec3(hh * 0.95f, hh * 0.3f, hh * 1.0f), Part::Gear);
        // The part name only picks a colour here: the peak is drawn in the dark tone of the shoes.
        segment(neck_, "Peak", PrimitiveShape::Box, Vec3(0, top - hh * 0.2f, hh * 0.5f), Vec3(hh * 0.7f, 0.015f, hh * 0.35f),
                Part::Shoes);
        // A little wider and deeper than the chest box, or the belt would vanish inside it.
        segment(pelvis_, "Belt", PrimitiveShape::Box, Vec3(0, 0.02f, 0), Vec3(torsoW_ * 1.04f, 0.06f, torsoD_ * 1.06f), Part::Trim);
        if (outfit == Outfit::Police)
            segment(torso_, "Badge", PrimitiveShape::Box, Vec3(-torsoW_ * 0.25f, torsoLen_ * 0.78f, torsoD_ * 0.52f),
                    Vec3(0.05f, 0.06f, 0.01f), Part::Trim);
        break;
    case Outfit::Soldier:
        segment(neck_, "Helmet", PrimitiveShape::Sphere, Vec3(0, hh * 0.8f, 0), Vec3(hh * 1.12f, hh * 0.8f, hh * 1.2f), Part::Gear);
        segment(torso_, "Vest", PrimitiveShape::Box, Vec3(0, torsoLen_ * 0.6f, 0), Vec3(torsoW_ * 1.06f, torsoLen_ * 0.62f, torsoD_ * 1.2f),
                Part::Trim);
        segment(pelvis_, "Belt", PrimitiveShape::Box, Vec3(0, 0.02f, 0), Vec3(torsoW_ * 1.04f, 0.06f, torsoD_ * 1.06f), Part::Shoes);
        break;
    case Outfit::Civilian:
        segment(neck_, "Hair", PrimitiveShape::Sphere, Vec3(0, hh * 0.78f, -hh * 0.06f), Vec3(hh * 0.92f, hh * 0.82f, hh * 0.98f),
                Part::Hair);
        break;
    case Outfit::Dress:
        segment(neck_, "Hair", PrimitiveShape::Sphere, Vec3(0, hh * 0.74f, -hh * 0.06f), Vec3(hh * 0.94f, hh * 0.9f, hh * 1.0f),
                Part::Hair);
        segment(neck_, "Locks", PrimitiveShape::Box, Vec3(0, hh * 0.1f, -hh * 0.38f), Vec3(hh * 0.8f, hh * 1.3f, hh * 0.14f),
                Part::Hair);
        break;
    }
}

// Builds the whole rig once, on the first posed frame. Build, height and outfit are read here, so
// a later change to them does not rebuild the figure.
void CharacterBody::make() {
    built_ = true;
    animator_ = object().getComponent<Animator>();
    if (Renderer* s = standIn.get()) s->setEnabled(false);
    const bool wolf = build == BodyBuild::Wolf;
    // The build's proportions at its own height, scaled to `height`.
    float own = 1.8f;
    switch (build) {
    case BodyBuild::Human:
        own = 1.8f;
        thigh_ = 0.46f, shin_ = 0.42f, torsoLen_ = 0.52f, armUpper_ = 0.3f, armFore_ = 0.34f;
        head_ = 0.24f, shoulderW_ = 0.21f, hipW_ = 0.1f, limbW_ = 0.13f, torsoW_ = 0.4f, torsoD_ = 0.22f;
        break;
    case BodyBuild::Child:
        own = 1.35f;
        thigh_ = 0.32f, shin_ = 0.3f, torsoLen_ = 0.4f, armUpper_ = 0.22f, armFore_ = 0.24f;
        head_ = 0.24f, shoulderW_ = 0.15f, hipW_ = 0.07f, limbW_ = 0.09f, torsoW_ = 0.28f, torsoD_ = 0.16f;
        break;
    case BodyBuild::Monster:  // too tall, too thin, arms past the knees
        own = 2.6f;
        thigh_ = 0.7f, shin_ = 0.66f, torsoLen_ = 0.78f, armUpper_ = 0.64f, armFore_ = 0.74f;
        head_ = 0.22f, shoulderW_ = 0.2f, hipW_ = 0.09f, limbW_ = 0.075f, torsoW_ = 0.3f, torsoD_ = 0.15f;
        break;
    case BodyBuild::Wolf:  // height: the shoulder; torsoLen_ the trunk's length
        own = 0.8f;
        thigh_ = 0.3f, shin_ = 0.3f, torsoLen_ = 1.0f, armUpper_ = 0.3f, armFore_ = 0.3f;
        head_ = 0.26f, shoulderW_ = 0.11f, hipW_ = 0.11f, limbW_ = 0.09f, torsoW_ = 0.3f, torsoD_ = 0.36f;
        break;
    }
    // One factor scales every proportion, so the figure keeps its shape. A human with height 0.9
    // gets 0.9 / 1.8 = 0.5, and a thigh of 0.23 m instead of 0.46 m. Zero keeps the build's own
    // size.
    const float k = height > 0 ? height / own : 1.0f;
    for (float* v : {&thigh_, &shin_, &torsoLen_, &armUpper_, &armFore_, &head_, &shoulderW_, &hipW_, &limbW_,
                     &torsoW_, &torsoD_})
        *v *= k;
    // Pelvis height with straight legs, and the measure the stride is based on. It has to follow
    // the scaling above: 0.95 m for a human at its own height.
    legLen_ = thigh_ + shin_ + kFoot;

    rig_ = limb(&object(), "Rig", Vec3(0));
    // The pelvis starts one leg length up, which puts the soles at the object's origin. The
    // object's position is therefore expected at floor level.
    pelvis_ = limb(rig_, "Pelvis", Vec3(0, legLen_, 0));
    torso_ = limb(pelvis_, "Torso", Vec3(0));
    // Makes one leg as a chain of pivots, hip to knee to foot, each at the lower end of the one
    // before, with the meshes hung half a length down. Turning the hip thus carries the whole leg.
    // Slot 0 is left and 1 is right; a wolf's forelegs are kept in the shoulder and elbow slots,
    // with their feet in 2 and 3.
    auto leg = [&](SceneObject* at, const std::string& side, const Vec3& root, float upper, float lower, int slot,
                   bool front) {
        SceneObject* hip = limb(at, (front ? "Shoulder" : "Hip") + side, root);
        segment(hip, "Upper", PrimitiveShape::Capsule, Vec3(0, -upper / 2, 0), Vec3(limbW_ * 1.1f, upper, limbW_ * 1.1f), Part::Legs);
        SceneObject* knee = limb(hip, (front ? "Elbow" : "Knee") + side, Vec3(0, -upper, 0));
        segment(knee, "Lower", PrimitiveShape::Capsule, Vec3(0, -lower / 2, 0), Vec3(limbW_, lower, limbW_), Part::Legs);
        SceneObject* foot = limb(knee, "Foot" + side, Vec3(0, -lower, 0));
        if (build == BodyBuild::Monster) {
            // a long, narrow, bony foot lying along the stride, no shoe
            SceneObject* sole = segment(foot, "Sole", PrimitiveShape::Capsule, Vec3(0, -kFoot * 0.55f, limbW_ * 1.1f),
                                        Vec3(limbW_ * 0.9f, limbW_ * 3.4f, kFoot * 0.9f), Part::Shoes);
            // Turned so that the capsule's length runs forward. Its thickness is then 0.9 of the
            // foot height, centred 0.55 down, so the underside ends exactly one foot height below
            // the ankle, as the box sole does.
            sole->transform().setLocalRotation(math::euler(90, 0, 0));
        } else {
            segment(foot, "Sole", PrimitiveShape::Box, Vec3(0, -kFoot / 2, limbW_ * 0.6f),
                    Vec3(limbW_ * 1.1f, kFoot, limbW_ * 2.2f), Part::Shoes);
        }
        if (front) shoulders_[slot] = hip, elbows_[slot] = knee, feet_[2 + slot] = foot;
        else hips_[slot] = hip, knees_[slot] = knee, feet_[slot] = foot;
    };
    if (wolf) {
        const float half = torsoLen_ / 2;
        // The quarter turn goes on a pivot of its own. On the torso it would also turn the neck
        // and tail, whose offsets are given in upright axes.
        SceneObject* trunk = limb(torso_, "Trunk", Vec3(0));
        trunk->transform().setLocalRotation(math::euler(90, 0, 0));  // the capsule lies along the wolf
        segment(trunk, "Mesh", PrimitiveShape::Capsule, Vec3(0), Vec3(torsoW_, torsoLen_, torsoD_), Part::Top);
        neck_ = limb(torso_, "Neck", Vec3(0, torsoD_ * 0.25f, half * 0.85f));
        segment(neck_, "Nape", PrimitiveShape::Capsule, Vec3(0, 0.08f, 0.1f), Vec3(0.16f, 0.3f, 0.16f), Part::Top);
        segment(neck_, "Head", PrimitiveShape::Sphere, Vec3(0, 0.2f, 0.2f), Vec3(head_, head_ * 0.9f, head_ * 1.1f), Part::Top);
        segment(neck_, "Snout", PrimitiveShape::Box, Vec3(0, 0.16f, 0.38f), Vec3(0.1f, 0.1f, 0.2f), Part::Top);
        segment(neck_, "EarL", PrimitiveShape::Box, Vec3(-0.07f, 0.34f, 0.16f), Vec3(0.05f, 0.1f, 0.04f), Part::Top);
        segment(neck_, "EarR", PrimitiveShape::Box, Vec3(0.07f, 0.34f, 0.16f), Vec3(0.05f, 0.1f, 0.04f), Part::Top);
        tail_ = limb(torso_, "Tail", Vec3(0, torsoD_ * 0.25f, -half));
        segment(tail_, "Mesh", PrimitiveShape::Capsule, Vec3(0, 0, -0.2f), Vec3(0.07f, 0.45f, 0.07f), Part::Top);
        for (int s = 0; s < 2; ++s) {
            const std::string side = s == 0 ? "L" : "R";
            const float x = s == 0 ? -shoulderW_ : shoulderW_;
            // on the pelvis, not the trunk: the trunk's breathing and lunges move no planted paw
            leg(pelvis_, side, Vec3(x, 0, half * 0.75f), armUpper_, armFore_, s, true);
            leg(pelvis_, side, Vec3(x, 0, -half * 0.75f), thigh_, shin_, s, false);
        }
    } else {
        segment(torso_, "Chest", build == BodyBuild::Monster ? PrimitiveShape::Capsule : PrimitiveShape::Box,
                Vec3(0, torsoLen_ * 0.52f, 0), Vec3(torsoW_, torsoLen_ * 1.04f, torsoD_), Part::Top);
        if (build == BodyBuild::Child)  // her dress
            segment(pelvis_, "Dress", PrimitiveShape::Cylinder, Vec3(0, -0.12f, 0), Vec3(0.34f, 0.42f, 0.26f), Part::Top);
        neck_ = limb(torso_, "Neck", Vec3(0, torsoLen_, 0));
        if (build == BodyBuild::Monster) {
            segment(neck_, "Head", PrimitiveShape::Sphere, Vec3(0, head_ * 0.8f, 0.02f), Vec3(head_, head_ * 1.45f, head_ * 1.1f), Part::Skin);
            // eyes that catch no light and still show: the only bright thing in the basement
            for (float x : {-0.045f, 0.045f}) {
                SceneObject* e = limb(neck_, x < 0 ? "EyeL" : "EyeR", Vec3(x, head_ * 0.95f, 0.02f + head_ * 0.55f));
                e->transform().setLocalScale(Vec3(0.035f));
                Renderer* r = e->addComponent<Renderer>();
                r->shape = PrimitiveShape::Sphere;
                r->color = Color{0.9f, 0.85f, 0.6f, 1};
                r->castShadows = false;
                r->material().setColor("_EmissionColor", Color{0.9f, 0.8f, 0.45f, 1});
            }
        } else {
            segment(neck_, "Head", PrimitiveShape::Sphere, Vec3(0, head_ * 0.62f, 0), Vec3(head_ * 0.86f, head_, head_ * 0.95f), Part::Skin);
        }
        for (int s = 0; s < 2; ++s) {
            const std::string side = s == 0 ? "L" : "R";
            const float sx = s == 0 ? -1.0f : 1.0f;
            SceneObject* sh = limb(torso_, "Shoulder" + side, Vec3(sx * shoulderW_, torsoLen_ * 0.94f, 0));
            segment(sh, "Upper", PrimitiveShape::Capsule, Vec3(0, -armUpper_ / 2, 0), Vec3(limbW_ * 0.9f, armUpper_, limbW_ * 0.9f), Part::Top);
            SceneObject* el = limb(sh, "Elbow" + side, Vec3(0, -armUpper_, 0));
            segment(el, "Lower", PrimitiveShape::Capsule, Vec3(0, -armFore_ / 2, 0), Vec3(limbW_ * 0.8f, armFore_, limbW_ * 0.8f), Part::Sleeve);
            if (build == BodyBuild::Monster) {
                // no fist: a narrow palm, dark as the arm, and three long pale fingers hanging from it, a
                // little curled
                segment(el, "Hand", PrimitiveShape::Capsule, Vec3(0, -armFore_ - 0.03f, 0), Vec3(limbW_ * 0.9f, 0.09f, limbW_ * 0.5f),
                        Part::Sleeve);
                for (int f = 0; f < 3; ++f) {
                    // The fingers sit at -1, 0 and 1 spacings across the palm, and the same number
                    // times 7 degrees fans them out.
                    const float x = static_cast<float>(f - 1) * limbW_ * 0.34f;
                    SceneObject* finger = segment(el, "Finger" + std::to_string(f), PrimitiveShape::Capsule,
                                                  Vec3(x, -armFore_ - 0.15f, 0.012f), Vec3(0.024f, 0.17f, 0.024f), Part::Skin);
                    finger->transform().setLocalRotation(math::euler(-14, 0, static_cast<float>(f - 1) * 7));
                }
            } else {
                segment(el, "Hand", PrimitiveShape::Sphere, Vec3(0, -armFore_, 0), Vec3(limbW_ * 0.9f), Part::Skin);
            }
            shoulders_[s] = sh, elbows_[s] = el;
            leg(pelvis_, side, Vec3(sx * hipW_, 0, 0), thigh_, shin_, s, false);
        }
        if (armed) {
            // The tail slot doubles as the rifle's pivot, as these builds have no tail. From here
            // on the tail angles of a pose aim the gun.
            tail_ = limb(torso_, "Rifle", Vec3(shoulderW_ * 0.3f, torsoLen_ * 0.72f, torsoD_ * 0.5f + 0.1f));
            SceneObject* gun = limb(tail_, "Gun", Vec3(0, 0, 0.22f));
            gun->transform().setLocalScale(Vec3(0.06f, 0.1f, 0.8f));
            Renderer* r = gun->addComponent<Renderer>();
            r->color = Color{0.08f, 0.08f, 0.08f, 1};
        }
    }
    // The clothes are measured for a human-shaped head and trunk, so the wolf and the monster go
    // without.
    if (!wolf && build != BodyBuild::Monster) dress();
    // Both ends of the cross-fade begin as a figure standing at full leg length. Otherwise a fade
    // in the first frames would start with the pelvis at the struct's default height.
    current_ = from_ = Joints{};
    current_.pelvisY = from_.pelvisY = legLen_;
}

// Finds a pivot or segment by its path below the rig, such as "Rig/Pelvis/Torso/Neck"; the leading
// "Rig/" may be left out. An empty path gives the rig itself. The answer is null for an unknown
// step, and also until the first drawn frame has built the rig.
SceneObject* CharacterBody::part(std::string_view name) {
    if (!rig_) return nullptr;
    std::string_view rest = name;
    // Four characters cover "Rig" and its slash; the min handles a bare "Rig", which has three.
    if (rest.starts_with("Rig")) rest.remove_prefix(std::min<size_t>(4, rest.size()));
    Transform* t = &rig_->transform();
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view head = rest.substr(0, slash);
        Transform* next = nullptr;
        for (Transform* c : t->children())
            if (c->object().name == head) next = c;
        if (!next) return nullptr;
        t = next;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return &t->object();
}

// World position of a sole: 0 and 1 are the left and right legs, 2 and 3 a wolf's forepaws. An
// index out of range, a foot this build lacks or a rig not yet built gives the object's own
// position.
Vec3 CharacterBody::footPosition(int foot) {
    SceneObject* f = foot >= 0 && foot < 4 ? feet_[static_cast<size_t>(foot)] : nullptr;
    if (!f) return transform().position();
    return f->transform().position() - Vec3(0, kFoot, 0);
}

// Reads the animator's first layer and sorts its state by words found in the lower-case name. The
// order of the tests decides when several match: "AttackHit" is a Hit, not an Attack. With no
// animator or no state the name is empty and the speed alone chooses between Move and Idle, so the
// speed must be updated before this call.
CharacterBody::Pose CharacterBody::poseFromState(std::string& stateName, float& stateTime) {
    stateName.clear();
    stateTime = 0;
    if (animator_ && !animator_->layers().empty() && animator_->layers()[0].state) {
        const AnimLayerState& l = animator_->layers()[0];
        stateName = lower(l.state->name);
        stateTime = static_cast<float>(l.time);
    }
    const std::string& s = stateName;
    if (s.find("death") != std::string::npos || s.find("die") != std::string::npos) return Pose::Death;
    if (s.find("hit") != std::string::npos) return Pose::Hit;
    if (s.find("attack") != std::string::npos || s.find("punch") != std::string::npos) return Pose::Attack;
    if (s.find("reload") != std::string::npos) return Pose::Reload;
    if (s.find("sit") != std::string::npos) return Pose::Sit;
    return speed_ > 0.1f ? Pose::Move : Pose::Idle;
}

// Sets the legs for the current point of the stride and, from them, the height of the pelvis.
// `amplitude` runs from 0, feet under the hips, to 1, a full stride.
void CharacterBody::legs(Joints& j, float amplitude, bool running, float dt) {
    (void)dt;
    const bool wolf = build == BodyBuild::Wolf;
    const float R = legLen_;
    // Ground covered by one full cycle of both legs, growing with speed up to 2.8 leg lengths. A
    // human at 2 m/s gets 0.95 * (1 + 0.5 * 2) = 1.9 m. The same formula advances the phase when
    // posing; the two must stay equal or the planted foot will slide.
    const float stride = std::min(R * ((wolf ? 1.2f : 1.0f) + (wolf ? 0.6f : 0.5f) * speed_), 2.8f * R);
    // A foot is down for half the cycle, while the body covers half a stride. It therefore sweeps
    // from a quarter stride ahead to a quarter behind: 0.475 m each way for a stride of 1.9 m.
    const float zMax = stride / 4 * amplitude;
    const float kneeLift = (running ? 80.0f : 40.0f) * amplitude;
    // A monster's knees bend the wrong way; a wolf's hocks too.
    const float bendHind = build == BodyBuild::Monster || wolf ? -1.0f : 1.0f;
    // Solves one leg for phase p, whose whole part is dropped so callers can add half a cycle
    // freely. The first half is stance and the second swing, and z is the same at both joins, so
    // the foot does not jump.
    auto one = [&](float p, float upper, float lower, float bend, float& hipOut, float& kneeOut) {
        p -= std::floor(p);
        float z, k;
        if (p < 0.5f) {  // stance: the foot sweeps back as far as the body goes forward
            const float u = p / 0.5f;
            z = zMax * (1 - 2 * u);
            // A planted leg keeps a slight bend of 4 degrees.
            k = 4 * bend;
        } else {  // swing: forward through the air, the knee folding to lift the foot
            const float u = (p - 0.5f) / 0.5f;
            z = zMax * (-1 + 2 * smooth01(u));
            // The bend is 4 degrees at both ends of the swing, to match stance, and greatest in
            // the middle: 44 degrees walking and 84 running at full amplitude.
            k = (4 + kneeLift * std::sin(math::kPi * u)) * bend;
        }
        hipOut = solveHip(upper, lower, k, z);
        kneeOut = k;
    };
    // Despite its name this gathers the greatest hip-to-sole distance: the leg reaching furthest
    // down carries the body and the others are off the floor. It makes the body bob: at 2 m/s a
    // human pelvis is at about 0.95 m with a foot beneath it and 0.81 m with the legs spread.
    float lowest = 0;
    if (wolf) {  // a trot: diagonal pairs together
        one(phase_, thigh_, shin_, bendHind, j.hip[0], j.knee[0]);
        one(phase_ + 0.5f, thigh_, shin_, bendHind, j.hip[1], j.knee[1]);
        one(phase_ + 0.5f, armUpper_, armFore_, 1, j.shoulder[0], j.elbow[0]);
        one(phase_, armUpper_, armFore_, 1, j.shoulder[1], j.elbow[1]);
        for (int s = 0; s < 2; ++s) {
            lowest = std::max(lowest, drop(thigh_, shin_, j.hip[s], j.knee[s]));
            lowest = std::max(lowest, drop(armUpper_, armFore_, j.shoulder[s], j.elbow[s]));
        }
    } else {
        one(phase_, thigh_, shin_, bendHind, j.hip[0], j.knee[0]);
        one(phase_ + 0.5f, thigh_, shin_, bendHind, j.hip[1], j.knee[1]);
        for (int s = 0; s < 2; ++s) lowest = std::max(lowest, drop(thigh_, shin_, j.hip[s], j.knee[s]));
    }
    // The pelvis rides on the planted leg, so its foot stays on the floor.
    j.pelvisY = lowest;
}

// ---- locomotion and standing, the base of every pose ----
void CharacterBody::standPose(Joints& j, float dt) const {
    const bool wolf = build == BodyBuild::Wolf, monster = build == BodyBuild::Monster;
    const float t = clock_;
    const bool running = isRunning();
    const float gait = gait_;
    const float breathe = std::sin(t * 1.7f);
    if (wolf) {
        j.torsoPitch = -2 * gait + breathe * 0.5f;
        j.headPitch = (running ? 10.0f : 0.0f) + std::sin(t * 0.7f) * 4 * (1 - gait);
        j.headYaw = std::sin(t * 0.37f) * 12 * (1 - gait);
        j.tailPitch = running ? -10.0f : 25.0f;
        j.tailYaw = std::sin(t * (running ? 9.0f : 3.0f)) * 15;
        // A wolf stops here because its shoulder and elbow angles already hold the forelegs'
        // stride; the arm swing below would overwrite it.
        return;
    }
    (void)dt;
    for (int s = 0; s < 2; ++s) {
        const float sx = s == 0 ? -1.0f : 1.0f;
        // the arm swings against its own leg
        j.shoulder[s] = -j.hip[s] * (running ? 1.1f : 0.7f) * (monster ? 0.6f : 1.0f);
        j.elbow[s] = running ? 75.0f : 12.0f + 8 * gait;
        j.shoulderOut[s] = sx * (4 + breathe * 0.8f);
    }
    j.torsoPitch = (running ? 12.0f : 3.0f) * gait + breathe * 1.2f;
    // the shoulders turn against the stride; the pelvis does not, as it carries the
    // planted foot
    j.torsoYaw = (j.hip[0] - j.hip[1]) * 0.15f;
    // The head takes back part of the lean, so the face stays nearer level.
    j.headPitch = -j.torsoPitch * 0.6f;
    // This replaces the swing worked out above. The tail pitch is the rifle's here, and a positive
    // one points the muzzle down.
    if (armed) {  // the rifle held across the chest
        j.shoulder[0] = 35, j.elbow[0] = 70, j.shoulderOut[0] = 20;
        j.shoulder[1] = 25, j.elbow[1] = 85, j.shoulderOut[1] = -10;
        j.tailPitch = 25;
    }
    if (build == BodyBuild::Child) {  // a girl's lighter step: the arms close, the head a little down
        for (int s = 0; s < 2; ++s) j.shoulder[s] *= 0.6f, j.shoulderOut[s] *= 0.5f;
        j.headPitch += 8;
        j.headRoll = std::sin(t * 0.5f) * 6;
    }
    if (monster) {  // hunched, the head cocked, twitching; the arms hang long and loose
        j.torsoPitch += 24;
        j.headPitch = -18 + twitch(t, 0.9f, 1) * 6;
        j.headRoll = 28 + twitch(t, 1.3f, 2) * 14;
        j.headYaw = twitch(t, 0.7f, 3) * 20;
        // The arm swing is kept and shifted forward, while the elbows are set anew. Salts 4 and 5
        // make the two arms twitch apart from each other.
        for (int s = 0; s < 2; ++s) {
            j.shoulder[s] += running ? 25.0f : 8.0f;
            j.elbow[s] = running ? 30.0f : 6.0f;
            j.shoulderOut[s] = (s == 0 ? -1.0f : 1.0f) * (7 + twitch(t, 0.45f, 4 + s) * 2);
        }
    }
}

// Shapes the blow by n, the part of the attack state already played. The builds are tested before
// `armed`, except the child: an armed child aims like anyone else. Joints a branch leaves alone
// keep the standing pose.
void CharacterBody::attackPose(Joints& j, float n) const {
    const float t = clock_;
    if (build == BodyBuild::Wolf) {  // a lunge and a bite
        // A single swell: it peaks at n = 0.3125 and is back to nothing from n = 0.625 on.
        const float l = std::sin(math::kPi * std::clamp(n * 1.6f, 0.0f, 1.0f));
        j.rigForward = 0.25f * l;
        j.torsoPitch = 10 * l;
        j.headPitch = 25 * l - 10;
        j.shoulder[0] = j.shoulder[1] = 25 * l;
    } else if (build == BodyBuild::Monster) {  // it rears up over him looking down, arms high, then brings them down
        // Rearing ends at n = 0.45 and the blow falls between 0.5 and 0.62, so there is a short
        // hold at the top. The arms go from 150 degrees down to 150 - 95 = 55.
        const float rear = smooth01(n / 0.45f), down = smooth01((n - 0.5f) / 0.12f);
        j.torsoPitch = 24 - 14 * rear + 26 * down;
        j.headPitch = 30 * rear;  // the face down at him, at the top of his view
        j.headRoll = 28 * (1 - rear) + 10;
        j.headYaw = twitch(t, 0.25f, 7) * 6;
        for (int s = 0; s < 2; ++s) {
            const float sx = s == 0 ? -1.0f : 1.0f;
            j.shoulder[s] = 150 * rear - 95 * down;
            j.shoulderOut[s] = sx * (20 + 25 * rear * (1 - down));
            j.elbow[s] = 25;
        }
    } else if (armed) {  // aimed, with the kick of the shot
        // A spike centred on n = 0.2 and gone 0.1 to either side; at n = 0.25 it is half spent.
        const float kick = std::max(0.0f, 1 - std::abs(n - 0.2f) * 10);
        j.shoulder[0] = 80, j.elbow[0] = 25, j.shoulderOut[0] = 25;
        j.shoulder[1] = 70 - 10 * kick, j.elbow[1] = 45, j.shoulderOut[1] = -5;
        j.tailPitch = -6 * kick;
        j.torsoPitch = -4 * kick;
    } else if (build == BodyBuild::Child) {  // both hands reaching out at him
        // The product of a rise and a fall: the arms are out by n = 0.4, stay until 0.8 and are
        // down again at 1.
        const float reach = smooth01(n / 0.4f) * (1 - smooth01((n - 0.8f) / 0.2f));
        for (int s = 0; s < 2; ++s) j.shoulder[s] = 85 * reach, j.elbow[s] = 10, j.shoulderOut[s] = 0;
        j.torsoPitch = 10 * reach;
        j.headPitch = -10 * reach;
    } else {  // a punch with the right
        // Wind-up until n = 0.35, then the strike until 0.5. The shoulder goes to -30 and then to
        // -30 + 115 = 85 degrees while the elbow opens from 100 to 10. The arm stays out after
        // that, and the cross-fade to the next pose brings it back.
        const float back = smooth01(n / 0.35f), strike = smooth01((n - 0.35f) / 0.15f);
        j.shoulder[1] = -30 * back + 115 * strike;
        j.elbow[1] = 100 - 90 * strike;
        j.shoulder[0] = 40, j.elbow[0] = 100;
        j.torsoYaw = -20 * back + 35 * strike;
        j.torsoPitch = 8 * strike;
    }
}

void CharacterBody::hitPose(Joints& j, float n) const {  // thrown back and recovering
    // The jolt is greatest near n = 0.38 and over by 0.77. It is added to the standing pose, so
    // the body settles back into its stance or stride with no step.
    const float h = std::sin(math::kPi * std::clamp(n * 1.3f, 0.0f, 1.0f));
    j.torsoPitch -= 25 * h;
    j.headPitch -= 25 * h;
    for (int s = 0; s < 2; ++s) {
        j.shoulder[s] += 35 * h;
        j.shoulderOut[s] += (s == 0 ? -1.0f : 1.0f) * 25 * h;
    }
    j.rigForward = -0.12f * h;
}

void CharacterBody::deathPose(Joints& j) const {
    // Runs on seconds in the state, not on the clip's normalized time, so the fall takes 0.8 s
    // whatever the clip's length and then holds. After 0.4 s it is half done, at 44 degrees of its
    // 88.
    const float f = smooth01(stateTime_ / 0.8f);
    if (build == BodyBuild::Wolf) {  // onto its side, legs out
        j.rigRoll = 90 * f;
        // The rig turns about the floor point under the body, which would leave a lying trunk half
        // sunk. Raising it by half its thickness lays it on the floor.
        j.rigLift = torsoW_ * 0.5f * f;
        j.pelvisY = legLen_;
        for (int s = 0; s < 2; ++s) j.hip[s] = -20 * f, j.shoulder[s] = 30 * f, j.knee[s] = j.elbow[s] = 10;
        j.headPitch = -10 * f;
        return;
    }
    // over backwards, knees giving, arms thrown out
    const bool monster = build == BodyBuild::Monster;
    j.rigPitch = 88 * f;
    j.rigLift = torsoD_ * 0.5f * f;
    // Undoes the height the stride gave the pelvis, so the body falls at full leg length.
    j.pelvisY = legLen_;
    for (int s = 0; s < 2; ++s) {
        j.hip[s] = (s == 0 ? 20.0f : 8.0f) * f;
        j.knee[s] = (s == 0 ? 35.0f : 10.0f) * f * (monster ? -1.0f : 1.0f);
        j.shoulder[s] = 70 * f;
        j.shoulderOut[s] = (s == 0 ? -1.0f : 1.0f) * 50 * f;
        j.elbow[s] = 20;
    }
    j.torsoPitch = -5 * f;
    j.headPitch = -15 * f;
    j.headRoll = 25 * f;
}

void CharacterBody::sitPose(Joints& j, float n) const {  // the sleeping guard on his chair; "SitToStand" rises out of it
    // Standing up is told from sitting by the state's name, so the pose must be sorted as Sit and
    // also contain "stand".
    const float rise = state_.find("stand") != std::string::npos ? smooth01(n) : 0.0f;
    const float sit = 1 - rise;
    const float breathe = std::sin(clock_ * 1.7f);
    // With hip and knee at 90 degrees the thigh is level and the shin upright, so the pelvis
    // belongs about a shin above the floor. Half a human leg is 0.475 m, close to the 0.49 m of
    // shin and foot.
    j.pelvisY = legLen_ * (1 - 0.5f * sit);
    for (int s = 0; s < 2; ++s) {
        j.hip[s] = 90 * sit;
        j.knee[s] = 90 * sit;
        j.shoulder[s] = 20 * sit, j.elbow[s] = 40 * sit;
    }
    j.torsoPitch = 12 * sit;
    j.headPitch = 40 * sit + breathe * 3 * sit;  // asleep
    j.headRoll = 10 * sit;
}

// The left arm steadies the lowered rifle while the right hand works it: four pi over the state is
// two full strokes, the shoulder moving between 15 and 45 degrees.
void CharacterBody::reloadPose(Joints& j, float n) const {
    j.shoulder[0] = 45, j.elbow[0] = 100;
    j.shoulder[1] = 30 + 15 * std::sin(n * math::kPi * 4), j.elbow[1] = 90;
    j.headPitch = 25;
    j.tailPitch = 45;
}

bool CharacterBody::isRunning() const { return speed_ >= runSpeed || state_.find("run") != std::string::npos; }

// Works out the pose wanted for this frame before any fading. The order counts: the standing pose
// derives the arms from the legs, and the action then overrides or adds to both.
CharacterBody::Joints CharacterBody::target(float dt) {
    Joints j;
    j.pelvisY = legLen_;
    // Without an animator set there is no clip time, and an action would stay at its first moment.
    const float n = animator_ && animator_->set() ? animator_->normalizedTime(0) : 0;
    legs(j, gait_, isRunning(), dt);
    standPose(j, dt);
    // what the state says on top
    switch (pose_) {
    case Pose::Idle:
    case Pose::Move: break;
    case Pose::Attack: attackPose(j, n); break;
    case Pose::Hit: hitPose(j, n); break;
    case Pose::Death: deathPose(j); break;
    case Pose::Sit: sitPose(j, n); break;
    case Pose::Reload: reloadPose(j, n); break;
    }
    return j;
}

// Writes the angles to the pivots and settles the signs. In the joints, positive means forward for
// hips and shoulders, while a positive pitch swings a hanging limb back, hence the minus. Pivots a
// build may lack are tested for null.
void CharacterBody::apply(const Joints& j) {
    rig_->transform().setLocalPosition(Vec3(0, j.rigLift, j.rigForward));
    rig_->transform().setLocalRotation(pitchRoll(-j.rigPitch, 0, j.rigRoll));
    pelvis_->transform().setLocalPosition(Vec3(0, j.pelvisY, 0));
    pelvis_->transform().setLocalRotation(pitchRoll(0, j.pelvisYaw, j.pelvisRoll));
    torso_->transform().setLocalRotation(pitchRoll(j.torsoPitch, j.torsoYaw, j.torsoRoll));
    if (neck_) neck_->transform().setLocalRotation(pitchRoll(j.headPitch, j.headYaw, j.headRoll));
    // A wolf's tail points backward and a rifle forward, so the sign is turned for the tail: a
    // positive pitch lowers the tip of either.
    if (tail_) tail_->transform().setLocalRotation(pitchRoll(build == BodyBuild::Wolf ? -j.tailPitch : j.tailPitch, j.tailYaw, 0));
    for (int s = 0; s < 2; ++s) {
        if (shoulders_[s]) shoulders_[s]->transform().setLocalRotation(pitchRoll(-j.shoulder[s], 0, j.shoulderOut[s]));
        if (elbows_[s]) {
            // a human elbow folds the forearm forward; a wolf's front knee folds the paw back
            const float e = build == BodyBuild::Wolf ? j.elbow[s] : -j.elbow[s];
            elbows_[s]->transform().setLocalRotation(pitchRoll(e, 0, 0));
        }
        if (hips_[s]) hips_[s]->transform().setLocalRotation(pitchRoll(-j.hip[s], 0, j.hipOut[s]));
        if (knees_[s]) knees_[s]->transform().setLocalRotation(pitchRoll(j.knee[s], 0, 0));
        // soles level with the floor whatever the leg does
        if (feet_[s]) feet_[s]->transform().setLocalRotation(pitchRoll(j.hip[s] - j.knee[s], 0, 0));
        if (build == BodyBuild::Wolf && feet_[2 + s])
            feet_[2 + s]->transform().setLocalRotation(pitchRoll(j.shoulder[s] - j.elbow[s], 0, 0));
    }
}

// One frame's work, in an order that matters: speed, then state, then fade, gait and phase, and
// last the joints that use all of them.
void CharacterBody::pose(float dt) {
    if (!built_) make();
    // The rig shows while its stand-in would have: the ghost girl's body switched off takes it.
    if (Renderer* s = standIn.get()) {
        const bool show = s->object().activeInHierarchy();
        if (rig_->activeSelf() != show) rig_->setActive(show);
    }
    clock_ += dt;
    // Speed from the object's own movement (agent, script or cutscene alike); a jump of more
    // than a metre in a frame is a teleport and moves no legs.
    const Vec3 p = transform().position();
    // With no earlier position there is no movement to measure, so the first frame counts as
    // standing still.
    Vec3 d = hasLast_ ? p - lastPosition_ : Vec3(0);
    // Height is left out: a lift or a fall does not make the legs walk.
    d.y = 0;
    lastPosition_ = p;
    hasLast_ = true;
    float dist = glm::length(d);
    if (dist > kMaxStep) dist = 0;
    const float raw = dt > 0 ? dist / dt : 0;
    // Smooths by the same amount per second at any frame rate; about 63 percent of the gap closes
    // in 0.1 s. With dt = 0 the factor is 0 and the speed is kept.
    speed_ += (raw - speed_) * (1 - std::exp(-dt * 10));
    // The smoothing alone would creep toward zero without getting there, so a body at rest is set
    // to exactly 0.
    if (raw < 0.02f && speed_ < 0.05f) speed_ = 0;

    const Pose was = pose_;
    const bool wasLocomotion = was == Pose::Idle || was == Pose::Move;
    // Copied before the next call, which clears and refills the name.
    std::string wasState = state_;
    pose_ = poseFromState(state_, stateTime_);
    const bool locomotion = pose_ == Pose::Idle || pose_ == Pose::Move;
    // A fade starts when the pose changes, or when an action moves on to another state of the same
    // kind, such as a second attack. Idle and Move pass into each other without one, because the
    // gait value below already blends them.
    if (!(locomotion && wasLocomotion) && (pose_ != was || (state_ != wasState && !locomotion))) {
        from_ = current_;  // cross-fade from wherever the body is
        fade_ = 0;
    }
    gait_ += ((speed_ > 0.1f ? 1.0f : 0.0f) - gait_) * (1 - std::exp(-dt * 8));
    // The stride moves on during an attack or a hit too, so a body struck while walking keeps
    // stepping.
    if (locomotion || pose_ == Pose::Attack || pose_ == Pose::Hit) {
        const float R = legLen_;
        const float stride = std::min(R * ((build == BodyBuild::Wolf ? 1.2f : 1.0f) + (build == BodyBuild::Wolf ? 0.6f : 0.5f) * speed_), 2.8f * R);
        // The phase follows ground covered, not time. At 2 m/s and 60 frames a second, a human
        // moves 0.033 m of a 1.9 m stride, about 0.018 of a cycle. The lower limit guards the
        // division for a very small body.
        phase_ += dist / std::max(stride, 0.05f);  // distance over stride: no foot slides
        phase_ -= std::floor(phase_);
    }
    // Reaches 1 after 0.2 s of game time and stands still while the game is paused.
    fade_ = std::min(1.0f, fade_ + (dt > 0 ? dt / kFade : 0));
    const Joints want = target(dt);
    // What is shown is stored, not what was wanted, so a fade interrupted halfway starts the next
    // from the body's visible position.
    current_ = fade_ >= 1 ? want : from_.blend(want, smooth01(fade_));
    apply(current_);
}

}  // namespace nl
