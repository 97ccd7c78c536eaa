#pragma once
// Rendering settings and what the desktop front end draws: quality levels, the camera's
// post-processing, materials, renderers, lights and cameras. Front-end-neutral: these hold
// state, the front end reads it.
//
// Quality levels come from content/quality.json:
//   {"default": 2, "levels": [{"name": "Low", "textureLimit": 2, "antiAliasing": 0,
//     "anisotropic": "Disable", "bonesPerVertex": 1, "shadowCascades": 0, "vSyncCount": 0}]}
// Materials are shared by name (asset kind "material"; any name is a material, made on first
// use); a renderer's own copy is made when the game asks for material().
#include "platform/binding.h"
#include "platform/world.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

enum class AnisotropicMode { Disable, Enable, ForceEnable };

struct QualityLevel {
    std::string name;
    int textureLimit = 0;  ///< 0 full size, 1 half, 2 quarter, 3 eighth
    int antiAliasing = 0;  ///< samples: 0, 2, 4, 8
    AnisotropicMode anisotropic = AnisotropicMode::Disable;
    int bonesPerVertex = 4;  ///< 1, 2, 4
    int shadowCascades = 0;  ///< 0, 2, 4
    int vSyncCount = 0;      ///< 0, 1, 2
    friend bool operator==(const QualityLevel&, const QualityLevel&) = default;
};

/// Named float and colour properties ("_Progress", "_EmissionColor", "_Color").
class Material {
public:
    explicit Material(std::string name = "") : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    float getFloat(std::string_view prop, float fallback = 0) const;
    Color getColor(std::string_view prop, Color fallback = {1, 1, 1, 1}) const;
    void setFloat(std::string_view prop, float v);
    void setColor(std::string_view prop, const Color& c);
    bool hasProperty(std::string_view prop) const;
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    /// The base colour, "_Color".
    Color color() const { return getColor("_Color"); }

private:
    std::string name_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
};

/// The switches of a post-processing profile. Profiles are shared by name (asset kind
/// "postprofile", made on first use, starting from content/quality.json's "profiles"), so a
/// switch set in one scene holds in the next, as a profile asset's does.
struct PostProfile {
    bool bloom = true;
    bool antiAliasing = true;
    bool vignette = true;
    bool ambientOcclusion = true;
    bool screenSpaceReflection = true;
    bool motionBlur = true;
    /// Effect by name: "bloom", "antiAliasing", "vignette", "ambientOcclusion",
    /// "screenSpaceReflection", "motionBlur"; false (and nothing changes) for any other name.
    bool setEffect(std::string_view effect, bool on);
    bool effect(std::string_view effect) const;
    bool* find(std::string_view effect);
    static const std::vector<std::string>& effectNames();
    friend bool operator==(const PostProfile&, const PostProfile&) = default;
};

/// Quality, shared materials, the sky material. Registers asset kind "material".
class Rendering : public Service {
public:
    explicit Rendering(World& w);

    // ---- quality ----
    /// Reads the levels from a file (content/quality.json when empty); throws
    /// std::runtime_error naming the file and the problem.
    void loadQuality(const std::string& file = "");
    /// The same from the text of a file (`file` names it in messages: "file:line:column: ...").
    void loadQualityText(std::string_view json, const std::string& file);
    const std::vector<QualityLevel>& qualityLevels();
    std::vector<std::string> qualityNames();
    int qualityLevel() const { return current_; }
    /// Applies a level by index (clamped to the levels there are); its parts become the current
    /// settings.
    void setQualityLevel(int index);
    /// The parts in force now (a level's, then whatever was set one by one).
    const QualityLevel& current() const { return settings_; }
    void setTextureLimit(int v) { settings_.textureLimit = v; }
    void setAntiAliasing(int samples) { settings_.antiAliasing = samples; }
    void setAnisotropic(AnisotropicMode m) { settings_.anisotropic = m; }
    void setBonesPerVertex(int v) { settings_.bonesPerVertex = v; }
    void setShadowCascades(int v) { settings_.shadowCascades = v; }
    void setVSyncCount(int v) { settings_.vSyncCount = v; }

    // ---- materials ----
    /// The shared material of this name, made on first use.
    Material& material(std::string_view name);
    const std::map<std::string, std::unique_ptr<Material>, std::less<>>& materials() const { return materials_; }
    /// The scene's sky material (see sky.h).
    Material& skyMaterial();
    /// The shared post-processing profile of this name, made on first use.
    PostProfile& profile(std::string_view name);

    /// Set by a front end that draws this world every frame (the desktop game); what only
    /// shows on screen (character bodies' poses) is skipped while nothing draws.
    void setDrawing(bool on) { drawing_ = on; }
    bool drawing() const { return drawing_; }
    /// A front end timing its frames (--stats) sets this: the time spent posing what only shows
    /// on screen is summed apart, so that its logic time counts what the headless runner runs.
    bool measurePosing = false;
    void addPosingTime(double ms) { posingMs_ += ms; }
    /// The posing time summed since the last call.
    double takePosingTime() {
        const double ms = posingMs_;
        posingMs_ = 0;
        return ms;
    }

private:
    void ensureQuality();
    bool drawing_ = false;
    double posingMs_ = 0;
    World& world_;
    std::vector<QualityLevel> levels_;
    bool qualityRead_ = false;
    int current_ = 0;
    QualityLevel settings_;
    std::map<std::string, std::unique_ptr<Material>, std::less<>> materials_;
    std::map<std::string, PostProfile, std::less<>> profiles_, profileDefaults_;
};

/// On the camera: the post-processing behaviour (its `enabled` flag turns all effects off) and
/// the profile it draws with: {"type": "PostProcessing", "profile": "Default"}.
class PostProcessing : public Component {
    NL_BINDING(PostProcessing)
public:
    std::string profileName = "Default";  ///< asset "postprofile", bound as "profile"
    PostProfile& profile();
    /// Switches an effect by name; an unknown name is a fault line naming it (false).
    bool setEffect(std::string_view effect, bool on);
    bool effect(std::string_view effect) { return profile().effect(effect); }
    /// Whether an effect is drawn now: the component enabled on an active object and the switch on.
    bool effectActive(std::string_view effect);
};

/// Glint: a soft glow of the renderer's colour and emission, turned to the view and drawn over
/// what it sits on (a spark on an item); no collider, no shadow, no body.
enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Plane, Glint };

/// What a renderer's shape is made of, drawn by the front end as a pattern over its colour
/// (docs/desktop.md, "Surfaces"); None is the plain colour.
enum class Surface {
    None, Plaster, Wallpaper, WoodFloor, WoodPanel, Concrete, Tiles, Brick, Metal, RustedMetal, Grass, Dirt,
    Fabric, Count
};
/// The names as levels write them ("WoodFloor"), in the enum's order.
const std::vector<std::string>& surfaceNames();

/// A drawn shape: {"type": "Renderer", "shape": "Box", "material": "web", "color": [1, 1, 1, 1],
/// "surface": "Brick"}. `color` is the initial "_Color" of the renderer's own copy; `surface`
/// the pattern it is drawn with (bound as "surface": "material" names the shared material).
class Renderer : public Component {
    NL_BINDING(Renderer)
public:
    PrimitiveShape shape = PrimitiveShape::Box;
    std::string materialName;  ///< asset "material", bound as "material"; "" the default
    Color color{1, 1, 1, 1};
    bool castShadows = true;
    Surface surface = Surface::None;

    /// The renderer's own material, copied from the shared one on first use; the game writes
    /// its properties without touching other renderers.
    Material& material();
    /// The shared material named by `materialName`.
    Material& sharedMaterial();
    /// Switches to another shared material and drops the own copy.
    void setMaterial(std::string_view name);
    void setMaterialByName(std::string name) { setMaterial(name); }  ///< bound as "SetMaterial"
    /// What the front end draws with: the own copy, else the shared one.
    const Material& drawnMaterial();

private:
    std::unique_ptr<Material> own_;
};

/// A shape made by the engine (a level's or a game class's own debug shape): a new root object
/// with a Renderer of that shape in the engine's look for made shapes (see kPrimitiveColor: a
/// see-through tint that casts no shadow, so it shows where it is without hiding what is
/// behind it) and the collider of that shape (a box, sphere or capsule; none for the others).
SceneObject* createPrimitive(World& w, PrimitiveShape shape, std::string name = "");
/// The engine's tint for shapes it makes: reddish and mostly see-through.
inline constexpr Color kPrimitiveColor{1.0f, 0.3f, 0.2f, 0.18f};

enum class LightType { Point, Spot, Directional };

class Light : public Component {
    NL_BINDING(Light)
public:
    LightType type = LightType::Point;
    Color color{1, 1, 1, 1};
    float range = 10;      ///< metres
    float intensity = 1;
    float spotAngle = 30;  ///< degrees
};

class Camera : public Component {
    NL_BINDING(Camera)
public:
    bool active = true;
    float fieldOfView = 60;  ///< degrees, vertical
    float nearClip = 0.1f, farClip = 500;
    int depth = 0;  ///< of several active cameras, the highest draws
    /// The camera the front end draws from: the active, enabled one of highest depth; on
    /// ties the one tagged "MainCamera", then the first in scene order. Null when none.
    static Camera* main(World& w);
    /// The main camera, or MissingReference "no main camera" for a step that needs it.
    static Camera& needMain(World& w);

    /// Projection with the screen's size (Screen service): screen pixels have the origin at the
    /// top left, y down. `screen.z` is the depth in metres in front of the camera.
    Vec3 screenToWorldPoint(const Vec3& screen);
    /// z: depth in front of the camera (negative behind it).
    Vec3 worldToScreenPoint(const Vec3& world);
    struct Ray {
        Vec3 origin;
        Vec3 direction;  ///< unit length
    };
    Ray screenPointToRay(Vec2 screen);
};

}  // namespace nl
