#pragma once
// The scene renderer: shaded primitives lit by a dark ambient, point lamps, spot lights (the
// flashlight) and directional lights, with distance fog, a sky gradient, emission, a dissolve
// threshold and a vignette. It knows nothing of the world: FrameScene is filled from it by
// scene_view.cpp.
#include "platform/math.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nl::desktop {

/// Glint: a glow turned to the view (a quad), added over the picture; it casts no shadow.
/// Haze: a soft cone of light in the air, its tip at the origin, opening along +y to a radius
/// of 1 at y = 1 (the model scales it), added over the picture, fading towards its far end and
/// its edges; it casts no shadow.
enum class Shape : uint8_t { Box, Sphere, Capsule, Cylinder, Plane, Glint, Haze, Count };

struct DrawItem {
    Shape shape = Shape::Box;
    Mat4 model{1.0f};
    Vec4 color{1};       ///< base colour, alpha < 1 blends
    Vec3 emission{0};    ///< "_EmissionColor"
    float progress = -1; ///< "_Progress": fragments whose noise is above it are cut away; < 0 none
    bool castShadows = true;
    uint8_t surface = 0;  ///< the pattern it is made of: a value of nl::Surface, 0 plain
};

struct PointLight {
    Vec3 position{0};
    Vec3 color{1};  ///< times intensity
    float range = 10;
    bool shadows = true;  ///< may get a shadow map (the eye's own fill does not)
};

struct SpotLight {
    Vec3 position{0};
    Vec3 direction{0, 0, 1};
    Vec3 color{1};
    float range = 20;
    float angle = 30;  ///< full cone, degrees
};

struct DirLight {
    Vec3 direction{0, -1, 0};
    Vec3 color{1};
};

struct DebugSegment {
    Vec3 a, b;
    Vec4 color;
};

struct FrameScene {
    // the view
    Vec3 eye{0, 1.6f, 0};
    Quat rotation{1, 0, 0, 0};
    float fov = 60, nearClip = 0.1f, farClip = 500;
    // the look
    Vec3 ambient{0.06f, 0.06f, 0.08f};
    Vec3 skyZenith{0.02f, 0.03f, 0.08f};
    Vec3 skyHorizon{0.05f, 0.06f, 0.12f};
    Vec3 fogColor{0.03f, 0.035f, 0.06f};
    float fogDensity = 0.05f;
    // post effects, each a pass (or part of one) only while it is on
    float vignette = 0;       ///< 0 none, 1 strong
    bool bloom = false;       ///< the bright parts glow
    bool motionBlur = false;  ///< the picture smeared along the view's turn since the last frame
    bool grain = false;       ///< film grain
    bool fringe = false;      ///< a faint chromatic fringe towards the edges
    float emissionBoost = 1;  ///< bloom stand-in
    int samples = 0;          ///< anti-aliasing samples (0, 2, 4, 8)
    int textureLimit = 0;     ///< the surfaces' patterns at 1/2^limit of their size (the quality's); 2 or more: none
    /// Lights with a shadow map: the nearest spot (the flashlight) and the nearest lamps up to
    /// this many in all; 0 none (the quality level's shadow setting). Up to 2 their edges are
    /// softened a little, above it more.
    int shadowLights = 0;
    bool beam = true;            ///< the flashlight's beam scattered in the air
    bool measureShadows = false; ///< --stats: finish the shadow passes apart to time them
    std::vector<DrawItem> items;
    /// What the player holds (the flashlight, the gun): drawn last, over the scene, so a wall
    /// the player stands against does not cut through his hands; they cast no shadow.
    std::vector<DrawItem> hands;
    std::vector<PointLight> points;
    std::vector<SpotLight> spots;
    std::vector<DirLight> dirs;
    std::vector<DebugSegment> debug;
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int culled = 0;  ///< renderers outside the view, not drawn
    int shadowDraws = 0;    ///< draws into shadow maps
    double shadowMs = 0;    ///< CPU time spent issuing the shadow passes (the GPU's part is in the frame's)
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Compiles the shaders and builds the meshes; false with `error` filled when it cannot.
    bool init(std::string* error);
    /// Draws into the default framebuffer of `width` x `height` pixels.
    RenderStats draw(const FrameScene& scene, int width, int height);
    /// The view-projection the last draw used (markers project with it).
    const Mat4& viewProjection() const { return viewProj_; }

    static Mat4 viewMatrix(const Vec3& eye, const Quat& rotation);
    static Mat4 projection(float fovDegrees, float aspect, float nearClip, float farClip);

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    /// A lit program and the places of its uniforms, looked up once.
    struct LitProgram {
        unsigned id = 0;
        bool shadows = false;
        int viewProj = -1, ambient = -1, eye = -1, fogColor = -1, fogDensity = -1, viewport = -1, vignette = -1;
        int model = -1, normalMat = -1, color = -1, emission = -1, progress = -1, pull = -1;
        int surfaces = -1, surfaceLayer = -1, surfaceSecond = -1, surfaceScale = -1, axes = -1;
        int pointCount = -1, pointPos = -1, pointColor = -1;
        int spotCount = -1, spotPos = -1, spotDir = -1, spotColor = -1;
        int dirCount = -1, dirDir = -1, dirColor = -1;
        int shadowCube[4] = {-1, -1, -1, -1}, shadowLampPos = -1, shadowLampColor = -1;
        int spotShadow = -1, spotMap = -1, spotBeamMap = -1, spotViewProj = -1, spotTexel = -1, beam = -1;
        bool build(const char* header, std::string* error);
    };
    /// A renderer in view: its world box, its distance from the eye (0 inside the box) and how
    /// far it is drawn towards the eye, in metres, so that of two boxes sharing a face one shows
    /// whole (the larger: a corridor's long wall over a cell's short pieces standing in it).
    struct Prepared {
        const DrawItem* item;
        Vec3 center, extent;
        float distance;
        float pull = 0;
    };
    static constexpr int kMaxPoints = 16, kMaxSpots = 4, kMaxDirs = 2;
    static constexpr int kShadowCubes = 4, kCubeSize = 256, kSpotSize = 512;
    /// What one draw works out before it draws: the frame's lights, which have shadow maps,
    /// what is in view.
    struct Frame {
        int width = 1, height = 1;
        std::vector<PointLight> points;  ///< the lamps nearest the view, faded out near the cut
        int spots = 0, dirs = 0;
        Vec4 spotPos[kMaxSpots], spotDir[kMaxSpots];
        Vec3 spotColor[kMaxSpots];
        Vec3 dirDir[kMaxDirs], dirColor[kMaxDirs];
        int shadowed[kShadowCubes] = {-1, -1, -1, -1};  ///< indices into `points` with a cube map
        bool spotShadowed = false;
        Mat4 spotViewProj{1.0f};
        std::vector<Prepared> opaque, burning, blended, glints, hazes;
    };
    void buildMeshes();
    void buildSurfaces();
    void ensureTarget(int width, int height, int samples);
    void drawSky(const FrameScene& s, int width, int height);
    void drawDebug(const FrameScene& s);
    // the steps of draw(), in order
    void chooseLights(const FrameScene& s);
    void renderShadowMaps(const FrameScene& s, RenderStats& stats);
    void cullView(const FrameScene& s, RenderStats& stats);
    void drawOpaque(const FrameScene& s, RenderStats& stats);
    void drawBlended(const FrameScene& s, RenderStats& stats);
    void drawGlints(const FrameScene& s, RenderStats& stats);
    void drawHazes(const FrameScene& s, RenderStats& stats);
    void drawHands(const FrameScene& s, RenderStats& stats);
    void resolve(bool offscreen);
    bool postOn(const FrameScene& s) const;
    void postProcess(const FrameScene& s);
    void ensurePostTargets(int width, int height);
    unsigned compositeProgram(int effects);
    const LitProgram& shadedProgram(const FrameScene& s) const;
    void setFrameUniforms(const LitProgram& p, const FrameScene& s);
    void drawItem(const LitProgram& p, const Prepared& pr, const FrameScene& s, RenderStats& stats);
    /// Sets the lamps and spots that reach the box (center, extent) and, given a face's plane
    /// (its normal, and w the plane's offset), lie in front of it.
    void setLights(const LitProgram& p, const Vec3& center, const Vec3& extent, const Vec4* face);
    /// Renders the distance from `light` of every item within `range` into the bound target.
    void shadowPass(const FrameScene& s, const Mat4& viewProj, const Vec3& light, float range, RenderStats& stats);
    void ensureShadowTargets();

    LitProgram lit_, plain_, dissolve_, shadowLit_, shadowLitHigh_;
    // shadow maps: four lamps' cube maps and one spot's, each the distance to the light over its
    // range as a depth compared in the lookup
    unsigned shadowProgram_ = 0, shadowFbo_ = 0, beamSampler_ = 0;
    unsigned shadowCube_[kShadowCubes] = {0, 0, 0, 0}, spotMap_ = 0;
    unsigned surfaceTex_ = 0;
    int surfaceLimit_ = -1;
    unsigned skyProgram_ = 0, lineProgram_ = 0, glintProgram_ = 0, hazeProgram_ = 0;
    Mesh meshes_[static_cast<int>(Shape::Count)];
    unsigned emptyVao_ = 0, lineVao_ = 0, lineVbo_ = 0;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    int fboW_ = 0, fboH_ = 0, fboSamples_ = -1;
    Mat4 viewProj_{1.0f}, prevViewProj_{1.0f};
    bool hasPrev_ = false;
    Frame frame_;
    // post effects: the picture resolved into a texture, the bloom at a quarter of its size
    unsigned resolveFbo_ = 0, resolveTex_ = 0, bloomFbo_[2] = {0, 0}, bloomTex_[2] = {0, 0};
    int postW_ = 0, postH_ = 0, bloomW_ = 1, bloomH_ = 1;
    unsigned brightProgram_ = 0, blurProgram_ = 0;
    std::map<int, unsigned> composite_;  ///< by the effects built in
    unsigned frameNo_ = 0;
};

}  // namespace nl::desktop
