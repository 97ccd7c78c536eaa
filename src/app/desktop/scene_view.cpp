#include "app/desktop/scene_view.h"

#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/player.h"
#include "platform/rendering.h"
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
    }
    return Shape::Box;
}

}  // namespace

ViewInfo gatherScene(World& world, const ViewOptions& options, FrameScene& out) {
    out.items.clear();
    out.points.clear();
    out.spots.clear();
    out.dirs.clear();
    out.debug.clear();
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
    PostProcessing* post = nullptr;
    if (Camera* cam = Camera::main(world)) post = cam->object().getComponent<PostProcessing>();
    if (!post) post = world.findObjectOfType<PostProcessing>();
    if (post) {
        if (post->effectActive("vignette")) out.vignette = 0.45f;
        if (post->effectActive("bloom")) out.emissionBoost = 1.6f;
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

    // ---- renderers ----
    for (Renderer* r : world.findObjectsOfType<Renderer>()) {
        if (!r->enabled()) continue;
        const Material& m = r->drawnMaterial();
        DrawItem it;
        it.shape = shapeOf(r->shape);
        it.model = r->transform().localToWorld();
        const Color c = m.hasProperty("_Color") ? m.color() : r->color;
        it.color = Vec4(c.r, c.g, c.b, c.a);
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
