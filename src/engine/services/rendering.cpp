// Rendering settings: quality levels, materials, post-processing profiles, and the scene's
// drawn components.
#include "platform/rendering.h"

#include "engine/scene_loader.h"
#include "engine/services/asset_files.h"
#include "platform/physics.h"
#include "platform/sky.h"
#include "platform/ui.h"

#include <algorithm>
#include <filesystem>
#include <cmath>

namespace nl {

namespace {
// Reads the quality file into levels and default effect profiles, and hands out materials and
// profiles by name. The service keeps the current level as an index plus a working copy of its
// settings, and it makes a material or profile the first time its name is asked for. Renderer and
// PostProcessing store names and resolve them through the service at each use, so objects with the
// same name share one instance until a Renderer takes its own copy. Camera picks the main view and
// converts between world points and window pixels, with y running down from the top edge.
const bool kindsRegistered = [] {
    // Rendering makes materials and profiles on first use, so a well-formed name is enough here; a
    // texture must have its file.
    registerAssetKind("material", [](World&, const std::string& n) { return services::validAssetName(n); });
    registerAssetKind("postprofile", [](World&, const std::string& n) { return services::validAssetName(n); });
    // Pictures for the screen pass and images: content/textures/<name>.json describes each.
    registerAssetKind("texture", [](World& w, const std::string& n) {
        const auto path = services::assetPath(w, "textures", n);
        return path && std::filesystem::exists(*path);
    });
    return true;
}();

// The keys each kind of object in the quality file has: every key loadQualityText reads.
const services::FileReader::Keys kQualityKeys{"the quality file", {"levels", "default", "profiles"}};
// A new setting needs its key here as well as its read in loadQualityText, or a level that uses it
// is refused for an unknown key.
const services::FileReader::Keys kLevelKeys{"a quality level", {"name", "textureLimit", "antiAliasing", "bonesPerVertex",
                                                                "shadowCascades", "vSyncCount", "anisotropic"}};

// A missing key returns the fallback without holding it against the allowed list. A value outside
// the list fails at the key's own place in the file: antiAliasing 3 gives "is 3, not one of 0, 2,
// 4, 8".
int intIn(const services::FileReader& r, const services::FileReader::Fields& o, const char* key, int fallback,
          std::initializer_list<int> allowed, const std::string& at) {
    const jdom::Member* m = o.member(key);
    if (!m) return fallback;
    const int v = o.integer(key, fallback, at);
    if (std::find(allowed.begin(), allowed.end(), v) == allowed.end()) {
        std::string list;
        for (int a : allowed) list += (list.empty() ? "" : ", ") + std::to_string(a);
        r.fail(m->offset, at, key, "is " + std::to_string(v) + ", not one of " + list);
    }
    return v;
}
}  // namespace

// ---------------------------------------------------------------- materials

float Material::getFloat(std::string_view prop, float fallback) const {
    auto it = floats_.find(prop);
    return it == floats_.end() ? fallback : it->second;
}
Color Material::getColor(std::string_view prop, Color fallback) const {
    auto it = colors_.find(prop);
    return it == colors_.end() ? fallback : it->second;
}
void Material::setFloat(std::string_view prop, float v) { floats_[std::string(prop)] = v; }
void Material::setColor(std::string_view prop, const Color& c) { colors_[std::string(prop)] = c; }
bool Material::hasProperty(std::string_view prop) const { return floats_.count(prop) || colors_.count(prop); }

// ---------------------------------------------------------------- post-processing profiles

const std::vector<std::string>& PostProfile::effectNames() {
    static const std::vector<std::string> names{"bloom", "antiAliasing", "vignette", "ambientOcclusion",
                                                "screenSpaceReflection", "motionBlur"};
    return names;
}

// The one place that ties an effect's name to its switch; setEffect and effect both go through it.
// A new effect needs a branch here, an entry in effectNames and its name in the two error texts
// that list the effects.
bool* PostProfile::find(std::string_view e) {
    if (e == "bloom") return &bloom;
    if (e == "antiAliasing") return &antiAliasing;
    if (e == "vignette") return &vignette;
    if (e == "ambientOcclusion") return &ambientOcclusion;
    if (e == "screenSpaceReflection") return &screenSpaceReflection;
    if (e == "motionBlur") return &motionBlur;
    return nullptr;
}

// An unknown name changes nothing and returns false, which the file reader turns into a file error
// and PostProcessing into a fault.
bool PostProfile::setEffect(std::string_view e, bool on) {
    bool* b = find(e);
    if (!b) return false;
    *b = on;
    return true;
}

bool PostProfile::effect(std::string_view e) const {
    // The cast only lets a const profile share find; the switch is read, not written. An unknown
    // name reads as off.
    bool* b = const_cast<PostProfile*>(this)->find(e);
    return b && *b;
}

// ---------------------------------------------------------------- the service

// The quality file is read at once, so that the current level and its parts are the build's
// default before anything sets one of them.
Rendering::Rendering(World& w) : world_(w) { ensureQuality(); }

void Rendering::loadQuality(const std::string& file) {
    const std::string path = file.empty() ? world_.options().contentDir + "/quality.json" : file;
    std::string text;
    // The default file is reported by its short name, without the content directory.
    if (!readFile(path, text)) throw std::runtime_error((file.empty() ? "quality.json" : file) + ": cannot read the file");
    loadQualityText(text, file.empty() ? "quality.json" : file);
}

// Parses into local lists and replaces the service's state only at the end, so a file that fails
// halfway leaves the earlier levels and profiles in force.
void Rendering::loadQualityText(std::string_view text, const std::string& file) {
    using jdom::Value;
    const jdom::Document doc = services::parseDocument(text, file);
    const services::FileReader r(doc);
    r.expectObject(doc.root, "", "", "the quality file is an object");
    const services::FileReader::Fields j = r.fields(doc.root, kQualityKeys, "");
    const Value* list = j.list("levels", "");
    // The error points at the list when it is there but empty, and at the whole object when it is
    // missing. The code below relies on fail not returning, since it reads through list.
    if (!list || list->items.empty()) r.fail(list ? *list : j.value(), "", "levels", "needs a non-empty list of levels");
    std::vector<QualityLevel> levels;
    for (const Value& v : list->items) {
        QualityLevel q;
        // The level is pushed at the end of the loop, so the size so far is this entry's position:
        // the third one is "levels[2]".
        const std::string index = "levels[" + std::to_string(levels.size()) + "]";
        r.expectObject(v, index, "", "a level is an object");
        // An unknown key is named under the level's name when it has one ("level Low: vsync").
        const services::FileReader::Fields l =
            r.fields(v, kLevelKeys, services::FileReader::entryName(v, "level", index));
        q.name = l.text("name", "", index);
        // The name is read before the settings because their errors are reported under it, as in
        // "level Low".
        if (q.name.empty()) r.fail(v, index, "name", "a level needs a \"name\"");
        const std::string lat = "level " + q.name;
        // The fallback is the value a new QualityLevel starts with, so a level only has to list
        // what differs.
        q.textureLimit = intIn(r, l, "textureLimit", q.textureLimit, {0, 1, 2, 3}, lat);
        q.antiAliasing = intIn(r, l, "antiAliasing", q.antiAliasing, {0, 2, 4, 8}, lat);
        q.bonesPerVertex = intIn(r, l, "bonesPerVertex", q.bonesPerVertex, {1, 2, 4}, lat);
        q.shadowCascades = intIn(r, l, "shadowCascades", q.shadowCascades, {0, 2, 4}, lat);
        q.vSyncCount = intIn(r, l, "vSyncCount", q.vSyncCount, {0, 1, 2}, lat);
        if (const jdom::Member* a = l.member("anisotropic")) {
            // A value that is not a string matches no mode and ends in the same error as a
            // misspelt one.
            const std::string s = a->value.type == Value::Type::String ? a->value.s : "";
            if (s == "Disable") q.anisotropic = AnisotropicMode::Disable;
            else if (s == "Enable") q.anisotropic = AnisotropicMode::Enable;
            else if (s == "ForceEnable") q.anisotropic = AnisotropicMode::ForceEnable;
            else r.fail(a->offset, lat, "anisotropic", "is \"Disable\", \"Enable\" or \"ForceEnable\"");
        }
        levels.push_back(std::move(q));
    }
    const int def = j.integer("default", 0, "");
    // With three levels, 0 to 2 pass and 3 fails. A missing key gives 0, which names a level
    // because the list is not empty; a number that fails therefore came from the file, and its
    // member can be looked up for the offset.
    if (def < 0 || def >= static_cast<int>(levels.size())) r.fail(j.member("default")->offset, "", "default", "names no level");
    std::map<std::string, PostProfile, std::less<>> profiles;
    if (const Value* p = j.object("profiles", "")) {
        for (const jdom::Member& m : p->members) {
            const std::string at = "profile " + m.key;
            r.expectObject(m.value, at, "", "a profile is an object of effect switches");
            PostProfile prof;
            // The type is tested before setEffect runs, so only true or false reaches a switch.
            // Effects the profile leaves out keep PostProfile's own defaults.
            for (const jdom::Member& e : m.value.members)
                if (e.value.type != Value::Type::Bool || !prof.setEffect(e.key, e.value.b))
                    r.fail(e.offset, at, e.key, "is not an effect switch (true or false for one of bloom, antiAliasing, "
                                                "vignette, ambientOcclusion, screenSpaceReflection, motionBlur)");
            profiles[m.key] = prof;
        }
    }
    // Nothing below reports a file error, so levels, profiles, index and settings change together.
    levels_ = std::move(levels);
    profileDefaults_ = std::move(profiles);
    qualityRead_ = true;
    current_ = def;
    settings_ = levels_[def];
}

void Rendering::ensureQuality() {
    if (qualityRead_) return;
    // Set before the attempt, so a file that cannot be read is tried and logged once and not at
    // every later call.
    qualityRead_ = true;
    try {
        loadQuality();
    } catch (const std::exception& e) {
        world_.log(std::string("rendering: ") + e.what() + "; using one level \"Default\"");
        // One level is always left in place, because setQualityLevel clamps to the last index and
        // then reads that entry.
        levels_ = {QualityLevel{"Default"}};
        current_ = 0;
        settings_ = levels_[0];
    }
}

const std::vector<QualityLevel>& Rendering::qualityLevels() {
    ensureQuality();
    return levels_;
}

std::vector<std::string> Rendering::qualityNames() {
    std::vector<std::string> out;
    for (const QualityLevel& q : qualityLevels()) out.push_back(q.name);
    return out;
}

// An index out of range goes to the nearest level: of three, 7 picks 2 and -1 picks 0. settings_
// is copied afresh, so a part that was set apart from its level returns to the level's value.
void Rendering::setQualityLevel(int index) {
    ensureQuality();
    current_ = std::clamp(index, 0, static_cast<int>(levels_.size()) - 1);
    settings_ = levels_[current_];
    world_.log("rendering: quality level " + std::to_string(current_) + " " + settings_.name);
}

// An empty name means "Default". Each material sits behind its own pointer, so a reference stays
// good while other materials are added.
Material& Rendering::material(std::string_view name) {
    const std::string key = name.empty() ? "Default" : std::string(name);
    auto& m = materials_[key];
    if (!m) m = std::make_unique<Material>(key);
    return *m;
}

Material& Rendering::skyMaterial() { return world_.service<Sky>().material(); }

// The first request copies the file's default, or a plain PostProfile for a name the file lacks.
// Later requests return that same copy, so switches changed at run time last and the default stays
// as read. Loading the quality file again replaces the defaults but not the copies already made.
PostProfile& Rendering::profile(std::string_view name) {
    ensureQuality();
    const std::string key = name.empty() ? "Default" : std::string(name);
    auto it = profiles_.find(key);
    if (it != profiles_.end()) return it->second;
    auto d = profileDefaults_.find(key);
    return profiles_[key] = d != profileDefaults_.end() ? d->second : PostProfile{};
}

// ---------------------------------------------------------------- components

NL_REGISTER(PostProcessing, Component)
void PostProcessing::bind(Binder<PostProcessing>& b) {
    b.assetField("profile", &PostProcessing::profileName, "postprofile");
}

PostProfile& PostProcessing::profile() { return world().service<Rendering>().profile(profileName); }

// The switch belongs to the named profile, so every PostProcessing with the same profileName sees
// the change.
bool PostProcessing::setEffect(std::string_view e, bool on) {
    if (profile().setEffect(e, on)) return true;
    world().fault(this, "setEffect", "unknown effect '" + std::string(e) +
                                         "' (bloom, antiAliasing, vignette, ambientOcclusion, screenSpaceReflection, motionBlur)");
    return false;
}

bool PostProcessing::effectActive(std::string_view e) { return isActiveAndEnabled() && profile().effect(e); }

const std::vector<std::string>& surfaceNames() {
    static const std::vector<std::string> names = {"None",     "Plaster", "Wallpaper", "WoodFloor", "WoodPanel",
                                                   "Concrete", "Tiles",   "Brick",     "Metal",     "RustedMetal",
                                                   "Grass",    "Dirt",    "Fabric"};
    return names;
}

NL_REGISTER(Renderer, Component)
void Renderer::bind(Binder<Renderer>& b) {
    b.enumField("shape", &Renderer::shape, {"Box", "Sphere", "Capsule", "Cylinder", "Plane", "Glint"});
    b.assetField("material", &Renderer::materialName, "material");
    b.field("color", &Renderer::color);
    b.field("castShadows", &Renderer::castShadows);
    b.enumField("surface", &Renderer::surface, surfaceNames());
    b.method("SetMaterial", &Renderer::setMaterialByName);
}

// This is the instance all renderers with this name share; setting a property on it shows on each
// of them that has no copy of its own.
Material& Renderer::sharedMaterial() { return world().service<Rendering>().material(materialName); }

// The first call splits this renderer off with a copy of the shared material, and later changes to
// the shared one no longer reach it. Code that only reads should use drawnMaterial, which makes no
// copy.
Material& Renderer::material() {
    if (!own_) {
        own_ = std::make_unique<Material>(sharedMaterial());
        // The component's color fills in only where the shared material sets none; otherwise the
        // material's own "_Color" wins.
        if (!sharedMaterial().hasProperty("_Color")) own_->setColor("_Color", color);
    }
    return *own_;
}

// Drops the renderer's own copy and the changes made to it, so a reference obtained from
// material() must not be used after this.
void Renderer::setMaterial(std::string_view name) {
    materialName = std::string(name);
    own_.reset();
}

const Material& Renderer::drawnMaterial() { return own_ ? *own_ : sharedMaterial(); }

NL_REGISTER(Light, Component)
void Light::bind(Binder<Light>& b) {
    b.enumField("lightType", &Light::type, {"Point", "Spot", "Directional"});  // "type" names the class
    b.field("color", &Light::color);
    b.field("range", &Light::range).unit("m").range(0, 1e5f);
    b.field("intensity", &Light::intensity).range(0, 1e3f);
    b.field("spotAngle", &Light::spotAngle).unit("degrees").range(1, 179);
}

NL_REGISTER(Camera, Component)
void Camera::bind(Binder<Camera>& b) {
    b.field("active", &Camera::active);
    // Below 180 the half angle stays under 90 degrees, where its tangent is finite; above 0 the
    // tangent is not zero, and worldToScreenPoint divides by it.
    b.field("fieldOfView", &Camera::fieldOfView).unit("degrees").range(1, 179);
    b.field("nearClip", &Camera::nearClip).unit("m").range(1e-4f, 1e6f);
    b.field("farClip", &Camera::farClip).unit("m").range(1e-3f, 1e7f);
    b.field("depth", &Camera::depth);
}

// The greatest depth wins among active, enabled cameras. At equal depth a camera tagged
// "MainCamera" replaces an untagged one; otherwise the first one found stays. Returns null when no
// camera qualifies, where needMain throws.
Camera* Camera::main(World& w) {
    Camera* best = nullptr;
    for (Camera* c : w.findObjectsOfType<Camera>()) {
        if (!c->active || !c->isActiveAndEnabled()) continue;
        if (!best || c->depth > best->depth ||
            (c->depth == best->depth && c->compareTag("MainCamera") && !best->compareTag("MainCamera")))
            best = c;
    }
    return best;
}

Camera& Camera::needMain(World& w) {
    if (Camera* c = main(w)) return *c;
    throw MissingReference("no main camera");
}

namespace {
struct View {
    // Window size in pixels and the tangent of half the vertical field of view. Screen keeps both
    // sides at 1 or more, so the aspect never divides by zero.
    float w, h, tanHalf;
};
View viewOf(Camera& c) {
    Screen& s = c.world().service<Screen>();
    return {static_cast<float>(s.width()), static_cast<float>(s.height()),
            std::tan(c.fieldOfView * 0.5f * math::kDeg2Rad)};
}
}  // namespace

// screen.z is the depth along the view axis, not the distance from the camera. At 90 degrees in
// 1920x1080, pixel (1920, 540) with z 10 gives nx 1 and ny 0, so the local point is about (17.8,
// 0, 10).
Vec3 Camera::screenToWorldPoint(const Vec3& screen) {
    const View v = viewOf(*this);
    const float aspect = v.w / v.h;
    const float nx = (screen.x / v.w) * 2 - 1, ny = 1 - (screen.y / v.h) * 2;
    const Vec3 local{nx * v.tanHalf * aspect * screen.z, ny * v.tanHalf * screen.z, screen.z};
    return transform().position() + transform().rotation() * local;
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) {
    const View v = viewOf(*this);
    const float aspect = v.w / v.h;
    const Vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    // A point level with the camera has no projection; the window's centre is returned rather than
    // dividing by almost zero. Callers should test z, which is negative behind the camera.
    if (std::abs(local.z) < 1e-6f) return {v.w * 0.5f, v.h * 0.5f, local.z};
    const float nx = local.x / (local.z * v.tanHalf * aspect), ny = local.y / (local.z * v.tanHalf);
    return {(nx + 1) * 0.5f * v.w, (1 - ny) * 0.5f * v.h, local.z};
}

// Depth 1 keeps the second point away from the camera's position, so the direction can be
// normalized. The ray starts at the camera itself, not at the near plane.
Camera::Ray Camera::screenPointToRay(Vec2 screen) {
    const Vec3 p = screenToWorldPoint({screen.x, screen.y, 1});
    const Vec3 o = transform().position();
    return Ray{o, glm::normalize(p - o)};
}


SceneObject* createPrimitive(World& w, PrimitiveShape shape, std::string name) {
    // Indexed by the shape's enum value, so the order must follow PrimitiveShape.
    static const char* kNames[] = {"Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Glint"};
    SceneObject* o = w.createObject(name.empty() ? kNames[static_cast<int>(shape)] : std::move(name));
    Renderer* r = o->addComponent<Renderer>();
    r->shape = shape;
    r->color = kPrimitiveColor;
    r->castShadows = false;
    switch (shape) {
    case PrimitiveShape::Box: o->addComponent<BoxCollider>(); break;
    case PrimitiveShape::Sphere: o->addComponent<SphereCollider>(); break;
    case PrimitiveShape::Capsule: o->addComponent<CapsuleCollider>(); break;
    // Cylinder, Plane and Glint get no collider here; a caller that needs one adds it.
    default: break;
    }
    return o;
}

}  // namespace nl
