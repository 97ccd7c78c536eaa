#include "app/desktop/scene_view.h"

#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/player.h"
#include "platform/rendering.h"
#include "platform/shooter.h"
#include "platform/sky.h"

#include <algorithm>

namespace nl::desktop {

namespace {

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

Shape shapeOf(PrimitiveShape s) {
    switch (s) {
    case PrimitiveShape::Box: return Shape::Box;
    case PrimitiveShape::Sphere: return Shape::Sphere;
    case PrimitiveShape::Capsule: return Shape::Capsule;
    case PrimitiveShape::Cylinder: return Shape::Cylinder;
    case PrimitiveShape::Plane: return Shape::Plane;
    case PrimitiveShape::Glint: return Shape::Glint;
    }
    return Shape::Box;
}

/// A box the engine made and left without a collider is an armed enemy's sight volume: where
/// he looks, along the box's depth from its near end. It is shown as a soft cone of pale light
/// in the air from there (a haze, as of the torch a guard carries), not as a box, and only up
/// to the first solid thing it runs into, so it never shows on the player's side of a wall the
/// enemy looks at. False for every other renderer.
bool sightHaze(World& world, Renderer& r, const Color& c, DrawItem& it) {
    if (r.shape != PrimitiveShape::Box || c.r != kPrimitiveColor.r || c.g != kPrimitiveColor.g ||
        c.b != kPrimitiveColor.b || c.a != kPrimitiveColor.a)
        return false;
    for (Collider* col : r.object().getComponents<Collider>())
        if (col->enabled()) return false;
    const Vec3 depth(it.model[2]), height(it.model[1]);
    const float len = glm::length(depth);
    if (len < 1e-4f) return false;
    const Vec3 dir = depth / len;
    const Vec3 start = Vec3(it.model[3]) - depth * 0.5f;
    RaycastHit hit;
    const float d = Physics::of(world).raycast(start, dir, hit, len) ? std::max(hit.distance, 0.01f) : len;
    // the cone along the look, a little wider than the sight itself, opening to a metre at most
    Vec3 up = height - dir * glm::dot(height, dir);
    up = glm::length(up) > 1e-4f ? glm::normalize(up) : (std::abs(dir.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0));
    const Vec3 side = glm::normalize(glm::cross(up, dir));
    const float radius = std::clamp(0.12f * d, 0.15f, 1.0f);
    it.shape = Shape::Haze;
    it.model = Mat4(Vec4(side * radius, 0), Vec4(dir * d, 0), Vec4(up * radius, 0), Vec4(start, 1));
    it.color = Vec4(1.0f, 0.88f, 0.7f, 0.12f);
    it.castShadows = false;
    return true;
}

bool under(const Transform* t, const SceneObject* root) {
    for (; t; t = t->parent())
        if (&t->object() == root) return true;
    return false;
}

/// What the player holds, in front of the view: the flashlight (in the left hand once he has a
/// gun), the gun in the right with its kick and muzzle flash for a moment after a shot, lowered
/// while it reloads.
void gatherHands(World& world, FrameScene& out, const SceneObject*& hiddenGun) {
    hiddenGun = nullptr;
    FirstPersonController* fp = world.findObjectOfType<FirstPersonController>();
    if (!fp || !fp->isActiveAndEnabled()) return;
    auto* weapons = fp->getComponent<WeaponsManager>();
    auto* torch = fp->getComponent<Flashlight>();
    PlayerGun* gun = world.findObjectOfType<PlayerGun>();
    const bool hasGun = weapons && weapons->hasGun;
    const bool hasTorch = torch && torch->hasFlashlight;
    if (!hasGun && !hasTorch) return;
    if (hasGun && weapons->currentGun) hiddenGun = weapons->currentGun.get();
    const Mat4 view = glm::translate(Mat4(1.0f), out.eye) * glm::mat4_cast(out.rotation);
    const float t = static_cast<float>(world.unscaledTime());
    const Vec3 sway(std::sin(t * 1.3f) * 0.004f, std::sin(t * 2.1f) * 0.003f, 0.0f);
    auto part = [&](const Mat4& frame, Shape shape, const Vec3& at, const Vec3& size, const Vec4& colour, Surface surface,
                    const Vec3& emission = Vec3(0)) {
        DrawItem it;
        it.shape = shape;
        it.model = frame * glm::translate(Mat4(1.0f), at) * glm::scale(Mat4(1.0f), size);
        it.color = colour;
        it.emission = emission;
        it.castShadows = false;
        it.surface = static_cast<uint8_t>(surface);
        out.hands.push_back(it);
    };
    if (hasTorch) {
        const float side = hasGun ? -1.0f : 1.0f;
        const Mat4 frame = view * glm::translate(Mat4(1.0f), Vec3(0.2f * side, -0.2f, 0.52f) + sway) *
                           glm::mat4_cast(math::euler(92, 0, 0));  // lying along the view
        const Vec4 body(0.16f, 0.16f, 0.17f, 1);
        part(frame, Shape::Cylinder, Vec3(0, 0, 0), Vec3(0.032f, 0.08f, 0.032f), body, Surface::Metal);
        part(frame, Shape::Cylinder, Vec3(0, 0.09f, 0), Vec3(0.046f, 0.02f, 0.046f), body, Surface::Metal);
        const bool on = torch->isOn;
        part(frame, Shape::Cylinder, Vec3(0, 0.111f, 0), Vec3(0.038f, 0.002f, 0.038f), Vec4(0.9f, 0.88f, 0.8f, 1),
             Surface::None, on ? Vec3(1.6f, 1.5f, 1.2f) : Vec3(0));
    }
    if (hasGun) {
        const double now = world.time();
        const float since = gun && gun->lastShot() >= 0 ? static_cast<float>(now - gun->lastShot()) : 1e3f;
        const float kick = since >= 0 ? std::exp(-since * 14.0f) : 0.0f;
        const bool reloading = gun && gun->reloading();
        Vec3 at = Vec3(0.19f, -0.18f, 0.56f) + sway;
        at.z -= 0.05f * kick;
        at.y += 0.012f * kick - (reloading ? 0.07f : 0.0f);
        const Mat4 frame = view * glm::translate(Mat4(1.0f), at) *
                           glm::mat4_cast(math::euler(-14.0f * kick + (reloading ? 25.0f : 0.0f), -3.0f, reloading ? 35.0f : 0.0f));
        const Vec4 steel(0.17f, 0.17f, 0.19f, 1), grip(0.2f, 0.13f, 0.08f, 1);
        part(frame, Shape::Box, Vec3(0, 0.02f, 0.03f), Vec3(0.032f, 0.04f, 0.19f), steel, Surface::Metal);
        part(frame, Shape::Box, Vec3(0, -0.005f, 0.04f), Vec3(0.028f, 0.02f, 0.15f), steel, Surface::Metal);
        part(frame * glm::mat4_cast(math::euler(-16, 0, 0)), Shape::Box, Vec3(0, -0.055f, -0.045f),
             Vec3(0.03f, 0.095f, 0.045f), grip, Surface::WoodPanel);
        if (since >= 0 && since < 0.06f) {  // the muzzle flash, and its light on the walls
            part(frame, Shape::Sphere, Vec3(0, 0.02f, 0.16f), Vec3(0.045f, 0.045f, 0.08f), Vec4(1, 0.7f, 0.3f, 1),
                 Surface::None, Vec3(1.6f, 0.9f, 0.3f));
            out.points.push_back({Vec3(frame * Vec4(0, 0.02f, 0.2f, 1)), Vec3(2.4f, 1.6f, 0.8f), 6.0f, false});
        }
    }
}

}  // namespace

ViewInfo gatherScene(World& world, const ViewOptions& options, FrameScene& out) {
    out.items.clear();
    out.points.clear();
    out.spots.clear();
    out.dirs.clear();
    out.debug.clear();
    out.hands.clear();
    ViewInfo info;

    // ---- the view: the camera the game has made active (view, hiding spot, cutscene) ----
    if (Camera* cam = Camera::main(world)) {
        const Transform& t = cam->transform();
        out.eye = t.position();
        out.rotation = t.rotation();
        out.fov = cam->fieldOfView;
        out.nearClip = std::max(cam->nearClip, 0.01f);
        out.farClip = std::max(cam->farClip, out.nearClip + 1);
        info.hasCamera = true;
    } else if (FirstPersonController* fp = world.findObjectOfType<FirstPersonController>()) {
        const Transform& p = fp->transform();  // no camera: the player's eyes
        out.eye = p.position() + Vec3(0, 1.6f, 0);
        out.rotation = p.rotation();
    }
    info.eye = out.eye;
    info.rotation = out.rotation;
    info.fov = out.fov;

    // ---- quality and post-processing ----
    Rendering& rendering = world.service<Rendering>();
    const QualityLevel& q = rendering.current();
    out.samples = q.antiAliasing;
    out.textureLimit = q.textureLimit;
    // The quality level's shadow setting: none at the lowest; the flashlight's spot and the
    // nearest lamps from the next one up: as many lamps as the setting says (the renderer has
    // maps for four).
    out.shadowLights = q.shadowCascades;
    info.vSync = q.vSyncCount;
    out.fogDensity = static_cast<float>(world.sceneSetting("render.fogDensity", 0.045));
    if (q.textureLimit >= 2) {  // the low levels: a shorter view hidden in thicker fog
        out.fogDensity *= 1.4f;
        out.farClip = std::min(out.farClip, 80.0f);
    }
    const float ambient = static_cast<float>(world.sceneSetting("render.ambient", 0.16));
    out.ambient = Vec3(ambient, ambient, ambient * 1.2f);
    out.vignette = 0;
    out.emissionBoost = 1;
    out.bloom = out.motionBlur = out.grain = out.fringe = false;
    PostProcessing* post = nullptr;
    if (Camera* cam = Camera::main(world)) post = cam->object().getComponent<PostProcessing>();
    if (!post) post = world.findObjectOfType<PostProcessing>();
    if (post) {
        if (post->effectActive("vignette")) out.vignette = 0.45f;
        if (post->effectActive("bloom")) out.emissionBoost = 1.6f, out.bloom = true;
        if (post->effectActive("motionBlur")) out.motionBlur = true;
        // the genre's film: grain and a faint fringe at the highest level, while the camera's
        // post-processing is on
        if (post->isActiveAndEnabled() && q.shadowCascades >= 4) out.grain = out.fringe = true;
        if (post->effectActive("antiAliasing")) out.samples = std::max(out.samples, 2);
        if (post->effectActive("ambientOcclusion")) out.ambient *= 0.8f;
    }

    // ---- the sky: night at thickness 0, day from 1 ----
    const Vec3 sky = rgb(world.service<Sky>().skyColor());
    out.skyZenith = sky;
    out.skyHorizon = glm::mix(sky, Vec3(0.35f, 0.35f, 0.4f), 0.25f);
    out.fogColor = glm::mix(Vec3(0.01f, 0.012f, 0.02f), sky, 0.35f);
    const float day = std::clamp(world.service<Sky>().atmosphereThickness(), 0.0f, 1.0f);
    if (day > 0) out.dirs.push_back({glm::normalize(Vec3(0.3f, -1, 0.4f)), Vec3(0.9f, 0.85f, 0.75f) * day});
    out.ambient += Vec3(0.25f) * day;

    // ---- what the player holds, drawn by the front end over the view; the level's own gun
    // object under the player is left out then ----
    const SceneObject* hiddenGun = nullptr;
    gatherHands(world, out, hiddenGun);

    // ---- renderers ----
    for (Renderer* r : world.findObjectsOfType<Renderer>()) {
        if (!r->enabled()) continue;
        if (hiddenGun && under(&r->transform(), hiddenGun)) continue;
        const Material& m = r->drawnMaterial();
        DrawItem it;
        it.shape = shapeOf(r->shape);
        it.model = r->transform().localToWorld();
        const Color c = m.hasProperty("_Color") ? m.color() : r->color;
        it.color = Vec4(c.r, c.g, c.b, c.a);
        if (sightHaze(world, *r, c, it)) {
            out.items.push_back(it);
            continue;
        }
        if (m.hasProperty("_EmissionColor")) it.emission = rgb(m.getColor("_EmissionColor"));
        // The game's dissolving materials (the web, the ghost girl) are whole at 0.8 and gone
        // at 0; the shader cuts by a noise threshold that keeps everything at 1.
        if (m.hasProperty("_Progress")) it.progress = std::clamp(m.getFloat("_Progress") / 0.8f, 0.0f, 1.0f);
        it.castShadows = r->castShadows;
        it.surface = static_cast<uint8_t>(r->surface);
        if (it.color.a <= 0.001f) continue;
        out.items.push_back(it);
    }

    // ---- lights: lamps, the flashlight from the view, the moon ----
    for (Light* l : world.findObjectsOfType<Light>()) {
        if (!l->enabled() || l->intensity <= 0) continue;
        const Vec3 color = rgb(l->color) * l->intensity;
        const Transform& t = l->transform();
        switch (l->type) {
        case LightType::Point: out.points.push_back({t.position(), color, l->range}); break;
        case LightType::Spot: out.spots.push_back({t.position(), t.forward(), color, l->range, l->spotAngle}); break;
        case LightType::Directional: out.dirs.push_back({t.forward(), color}); break;
        }
    }
    // The eye's own adaptation: a faint warm fill round the view, so a lampless room is dark
    // but can be walked.
    out.points.push_back({out.eye, Vec3(0.30f, 0.28f, 0.25f), 7.0f, false});
    // the flashlight in the hand lights first
    std::sort(out.spots.begin(), out.spots.end(), [&](const SpotLight& a, const SpotLight& b) {
        return glm::distance(a.position, out.eye) < glm::distance(b.position, out.eye);
    });

    // ---- F3 ----
    if (options.debug) {
        DebugDraw dd;
        Physics::of(world).debugDraw(dd, Physics::kDrawColliders | Physics::kDrawCasts);
        Navigation::of(world).debugDraw(dd);
        out.debug.reserve(dd.lines.size());
        for (const DebugLine& l : dd.lines) out.debug.push_back({l.from, l.to, Vec4(l.color.r, l.color.g, l.color.b, l.color.a)});
    }
    return info;
}

}  // namespace nl::desktop
