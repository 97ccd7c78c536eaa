#include "app/desktop/renderer.h"

#include "app/desktop/gl.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace nl::desktop {

namespace {

constexpr int kMaxPoints = 16, kMaxSpots = 4, kMaxDirs = 2;

// The lit shaders are compiled twice: plain, and with DISSOLVE for the surfaces that burn or
// dissolve away. Only the second can discard, so the plain one keeps the early depth test and
// hidden pixels of front-to-back opaque draws are never shaded.
const char* kLitVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vLocal = aPos;
    gl_Position = uViewProj * w;
}
)";

const char* kLitFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
out vec4 fragColor;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uProgress;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform int uPointCount;
uniform vec4 uPointPos[16];
uniform vec3 uPointColor[16];
uniform int uSpotCount;
uniform vec4 uSpotPos[4];
uniform vec4 uSpotDir[4];
uniform vec3 uSpotColor[4];
uniform int uDirCount;
uniform vec3 uDirDir[2];
uniform vec3 uDirColor[2];
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec2 uViewport;
uniform float uVignette;
// x to the 32nd by squaring: pow() is a log and an exp per pixel on a software rasteriser
float pow32(float x) {
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    return x * x;
}

#ifdef SHADOWS
// shadows: the draw's lamp indices that have a cube map (-1 none), the first spot's map
// the lamps with a cube map are lit here, apart from the others: a sampler cannot be chosen by
// a loop's index, and a branch per lamp would cost every fetch on every pixel
uniform vec4 uShadowLampPos[4];
uniform vec3 uShadowLampColor[4];
uniform samplerCube uShadowCube0;
uniform samplerCube uShadowCube1;
uniform samplerCube uShadowCube2;
uniform samplerCube uShadowCube3;
uniform int uSpotShadow;
uniform sampler2D uSpotMap;
uniform mat4 uSpotViewProj;
uniform float uBeam;

// 1 lit, 0 in the shadow: the stored distance (over the range) nearer the light than this point
float cubeShadow(samplerCube map, vec3 fromLight, float range, float slope) {
    float stored = texture(map, fromLight).r;
    float here = length(fromLight) / range;
    return here - (0.015 + 0.03 * slope) > stored ? 0.0 : 1.0;
}
void shadowLamp(samplerCube map, vec4 posRange, vec3 col, vec3 N, vec3 V, inout vec3 light, inout vec3 specular) {
    vec3 L = posRange.xyz - vWorld;
    float d = length(L);
    L /= max(d, 1e-4);
    float q = d / max(posRange.w, 1e-3);
    float att = clamp(1.0 - q * q, 0.0, 1.0);
    att *= att;
    float nl = max(dot(N, L), 0.0);
    att *= cubeShadow(map, -L * d, max(posRange.w, 1e-3), 1.0 - nl);
    light += col * nl * att;
    specular += col * pow32(max(dot(N, normalize(L + V)), 0.0)) * att * 0.25;
}
float spotShadow(vec3 world, vec3 light, float range, float slope) {
    vec4 c = uSpotViewProj * vec4(world, 1.0);
    vec3 p = c.xyz / c.w * 0.5 + 0.5;
    if (c.w <= 0.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 1.0;
    float stored = texture(uSpotMap, p.xy).r;
    return length(world - light) / range - (0.01 + 0.02 * slope) > stored ? 0.0 : 1.0;
}

#endif

#ifdef DISSOLVE
float hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash(i), hash(i + vec3(1, 0, 0)), f.x), mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x), mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}
#endif

void main() {
    vec3 emission = uEmission;
#ifdef DISSOLVE
    if (uProgress >= 0.0) {
        float n = 0.65 * noise(vLocal * 6.0) + 0.35 * noise(vLocal * 17.0);
        if (n > uProgress) discard;
        // a glowing rim where the material is burning away
        float rim = 1.0 - smoothstep(0.0, 0.06, uProgress - n);
        emission += vec3(1.0, 0.45, 0.1) * rim * 2.0;
    }
#endif
    vec3 N = normalize(vNormal);
    vec3 V = normalize(uEye - vWorld);
    if (dot(N, V) < 0.0) N = -N;  // planes and open shapes light from both sides
    vec3 base = uColor.rgb;
    vec3 light = uAmbient;
    vec3 specular = vec3(0.0);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 L = uPointPos[i].xyz - vWorld;
        float d = length(L);
        L /= max(d, 1e-4);
        float q = d / uPointPos[i].w;
        float att = clamp(1.0 - q * q, 0.0, 1.0);
        att *= att;
        float nl = max(dot(N, L), 0.0);
        light += uPointColor[i] * nl * att;
        specular += uPointColor[i] * pow32(max(dot(N, normalize(L + V)), 0.0)) * att * 0.25;
    }
#ifdef SHADOWS
    shadowLamp(uShadowCube0, uShadowLampPos[0], uShadowLampColor[0], N, V, light, specular);
    shadowLamp(uShadowCube1, uShadowLampPos[1], uShadowLampColor[1], N, V, light, specular);
    shadowLamp(uShadowCube2, uShadowLampPos[2], uShadowLampColor[2], N, V, light, specular);
    shadowLamp(uShadowCube3, uShadowLampPos[3], uShadowLampColor[3], N, V, light, specular);
#endif
    for (int i = 0; i < uSpotCount; ++i) {
        vec3 L = uSpotPos[i].xyz - vWorld;
        float d = length(L);
        L /= max(d, 1e-4);
        float q = d / uSpotPos[i].w;
        float att = clamp(1.0 - q * q, 0.0, 1.0);
        att *= att;
        float cosA = dot(-L, normalize(uSpotDir[i].xyz));
        // a hot core inside a soft edge: the beam's disc reads on a wall
        float cone = smoothstep(uSpotDir[i].w, mix(uSpotDir[i].w, 1.0, 0.2), cosA);
        cone *= 0.75 + 0.6 * smoothstep(mix(uSpotDir[i].w, 1.0, 0.55), 1.0, cosA);
        float nl = max(dot(N, L), 0.0);
#ifdef SHADOWS
        if (i == 0 && uSpotShadow != 0) att *= spotShadow(vWorld, uSpotPos[0].xyz, uSpotPos[0].w, 1.0 - nl);
#endif
        light += uSpotColor[i] * nl * att * cone;
        specular += uSpotColor[i] * pow32(max(dot(N, normalize(L + V)), 0.0)) * att * cone * 0.3;
    }
    for (int i = 0; i < uDirCount; ++i) {
        vec3 L = normalize(-uDirDir[i]);
        light += uDirColor[i] * max(dot(N, L), 0.0);
    }
    vec3 color = base * light + specular + emission;
    float dist = length(uEye - vWorld);
    // The flashlight's beam in the air: light scattered towards the eye, gathered at a few
    // points along the view ray that lie in the cone (stopped by the spot's shadow map).
#ifdef SHADOWS
    if (uBeam > 0.0 && uSpotCount > 0) {
        vec3 ray = vWorld - uEye;
        float scatter = 0.0;
        for (int k = 0; k < 6; ++k) {
            vec3 q = uEye + ray * ((float(k) + 0.5) / 6.0);
            vec3 Lq = q - uSpotPos[0].xyz;
            float dq = length(Lq);
            float cq = dot(Lq / max(dq, 1e-4), normalize(uSpotDir[0].xyz));
            float inCone = smoothstep(uSpotDir[0].w, mix(uSpotDir[0].w, 1.0, 0.3), cq);
            float fall = clamp(1.0 - dq / uSpotPos[0].w, 0.0, 1.0);
            float lit = uSpotShadow != 0 ? spotShadow(q, uSpotPos[0].xyz, uSpotPos[0].w, 0.0) : 1.0;
            scatter += inCone * fall * fall * lit;
        }
        color += uSpotColor[0] * scatter / 6.0 * min(dist, 12.0) * 0.035 * uBeam;
    }
#endif
    float fd = uFogDensity * dist;
    float fog = exp(-fd * fd);
    color = mix(uFogColor, color, clamp(fog, 0.0, 1.0));
    vec2 uv = gl_FragCoord.xy / uViewport;
    float r = length((uv - 0.5) * vec2(uViewport.x / uViewport.y, 1.0)) * 1.2;
    color *= 1.0 - uVignette * smoothstep(0.35, 1.0, r);
    // a little dither keeps the dark gradients from banding (a gradient noise: no sin() per pixel)
    color += (fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0;
    fragColor = vec4(color, uColor.a);
}
)";

const char* kSkyVS = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFS = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform vec2 uViewport;
uniform float uVignette;
void main() {
    vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uEye);
    float up = dir.y;
    vec3 color = up > 0.0 ? mix(uHorizon, uZenith, clamp(up * 1.6, 0.0, 1.0))
                          : mix(uHorizon, uFogColor, clamp(-up * 4.0, 0.0, 1.0));
    vec2 uv = gl_FragCoord.xy / uViewport;
    float r = length((uv - 0.5) * vec2(uViewport.x / uViewport.y, 1.0)) * 1.2;
    color *= 1.0 - uVignette * smoothstep(0.35, 1.0, r);
    color += (fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0;
    fragColor = vec4(color, 1.0);
}
)";

const char* kLineVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kLineFS = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Shadow maps store the distance to the light over its range.
const char* kShadowVS = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vWorld;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    gl_Position = uViewProj * w;
}
)";

const char* kShadowFS = R"(
in vec3 vWorld;
out vec4 fragColor;
uniform vec3 uLight;
uniform float uRange;
void main() { fragColor = vec4(length(vWorld - uLight) / uRange, 0.0, 0.0, 1.0); }
)";

unsigned compile(GLenum kind, const char* src, std::string* error, const char* header = NL_GLSL_HEADER) {
    GLuint s = glCreateShader(kind);
    const char* parts[] = {header, src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned link(const char* vs, const char* fs, std::string* error, const char* header = NL_GLSL_HEADER) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error, header);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error, header);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("program: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GLint loc(unsigned p, const char* name) { return glGetUniformLocation(p, name); }

struct Vertex {
    float p[3];
    float n[3];
};

struct MeshData {
    std::vector<Vertex> v;
    std::vector<unsigned> i;
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        const unsigned base = static_cast<unsigned>(v.size());
        for (Vec3 p : {a, b, c, d}) v.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
        i.insert(i.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
};

// Unit shapes, as levels size them with the object's scale: a 1 m box, a sphere of 1 m
// diameter, capsule and cylinder 2 m tall and 1 m across, a 10 m square plane facing up.
MeshData box() {
    MeshData m;
    const float h = 0.5f;
    m.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    m.quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    m.quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    m.quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    m.quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    m.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    return m;
}

MeshData plane() {
    MeshData m;
    const float h = 5.0f;
    m.quad({-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
    return m;
}

// A surface of revolution around Y: rings of (radius, y, normal radial part, normal y).
MeshData lathe(const std::vector<Vec4>& profile, int segments) {
    MeshData m;
    const int rings = static_cast<int>(profile.size());
    for (int r = 0; r < rings; ++r) {
        const Vec4& pr = profile[static_cast<size_t>(r)];
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * math::kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a), sn = std::sin(a);
            m.v.push_back({{pr.x * c, pr.y, pr.x * sn}, {pr.z * c, pr.w, pr.z * sn}});
        }
    }
    const unsigned row = static_cast<unsigned>(segments + 1);
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const unsigned a = static_cast<unsigned>(r) * row + static_cast<unsigned>(s);
            const unsigned b = a + row;
            m.i.insert(m.i.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return m;
}

MeshData sphere(float radius, float yLow, float yHigh, int stacks) {
    // Half spheres are placed at yLow (bottom) and yHigh (top) for the capsule.
    std::vector<Vec4> prof;
    for (int k = 0; k <= stacks; ++k) {
        const float t = math::kPi * static_cast<float>(k) / static_cast<float>(stacks);  // 0 bottom .. pi top
        const float ny = -std::cos(t), nr = std::sin(t);
        const float cy = ny < 0 ? yLow : yHigh;
        prof.push_back({radius * nr, cy + radius * ny, nr, ny});
        if (k == stacks / 2 && yHigh != yLow) prof.push_back({radius * nr, yHigh + radius * ny, nr, ny});
    }
    return lathe(prof, 32);
}

MeshData cylinder() {
    std::vector<Vec4> prof = {{0, -1, 0, -1}, {0.5f, -1, 0, -1}, {0.5f, -1, 1, 0},
                              {0.5f, 1, 1, 0},  {0.5f, 1, 0, 1},   {0, 1, 0, 1}};
    return lathe(prof, 32);
}

}  // namespace

SceneRenderer::~SceneRenderer() {
    for (Mesh& m : meshes_) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (lineVao_) glDeleteVertexArrays(1, &lineVao_);
    if (lineVbo_) glDeleteBuffers(1, &lineVbo_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    for (unsigned p : {lit_.id, dissolve_.id, shadowLit_.id, skyProgram_, lineProgram_, shadowProgram_})
        if (p) glDeleteProgram(p);
    for (unsigned t : shadowCube_)
        if (t) glDeleteTextures(1, &t);
    if (spotMap_) glDeleteTextures(1, &spotMap_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    for (unsigned r : {shadowDepth_, spotDepth_})
        if (r) glDeleteRenderbuffers(1, &r);
}

void SceneRenderer::ensureShadowTargets() {
    if (shadowFbo_) return;
    glGenFramebuffers(1, &shadowFbo_);
    glGenRenderbuffers(1, &shadowDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, shadowDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kCubeSize, kCubeSize);
    glGenRenderbuffers(1, &spotDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, spotDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSpotSize, kSpotSize);
    for (unsigned& cube : shadowCube_) {
        glGenTextures(1, &cube);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_R32F, kCubeSize, kCubeSize, 0, GL_RED, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        for (GLenum w : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            glTexParameteri(GL_TEXTURE_CUBE_MAP, w, GL_CLAMP_TO_EDGE);
    }
    glGenTextures(1, &spotMap_);
    glBindTexture(GL_TEXTURE_2D, spotMap_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, kSpotSize, kSpotSize, 0, GL_RED, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool SceneRenderer::LitProgram::build(const char* header, std::string* error) {
    id = link(kLitVS, kLitFS, error, header);
    if (!id) return false;
    viewProj = loc(id, "uViewProj");
    ambient = loc(id, "uAmbient");
    eye = loc(id, "uEye");
    fogColor = loc(id, "uFogColor");
    fogDensity = loc(id, "uFogDensity");
    viewport = loc(id, "uViewport");
    vignette = loc(id, "uVignette");
    model = loc(id, "uModel");
    normalMat = loc(id, "uNormalMat");
    color = loc(id, "uColor");
    emission = loc(id, "uEmission");
    progress = loc(id, "uProgress");
    pointCount = loc(id, "uPointCount");
    pointPos = loc(id, "uPointPos");
    pointColor = loc(id, "uPointColor");
    spotCount = loc(id, "uSpotCount");
    spotPos = loc(id, "uSpotPos");
    spotDir = loc(id, "uSpotDir");
    spotColor = loc(id, "uSpotColor");
    dirCount = loc(id, "uDirCount");
    dirDir = loc(id, "uDirDir");
    dirColor = loc(id, "uDirColor");
    for (int k = 0; k < 4; ++k) shadowCube[k] = loc(id, ("uShadowCube" + std::to_string(k)).c_str());
    shadowLampPos = loc(id, "uShadowLampPos");
    shadowLampColor = loc(id, "uShadowLampColor");
    spotShadow = loc(id, "uSpotShadow");
    spotMap = loc(id, "uSpotMap");
    spotViewProj = loc(id, "uSpotViewProj");
    beam = loc(id, "uBeam");
    return true;
}

bool SceneRenderer::init(std::string* error) {
    if (!lit_.build(NL_GLSL_HEADER, error)) return false;
    if (!dissolve_.build(NL_GLSL_HEADER "#define DISSOLVE 1\n", error)) return false;
    // with the shadow maps and the beam: llvmpipe pays for every branch, so only when they are on
    if (!shadowLit_.build(NL_GLSL_HEADER "#define SHADOWS 1\n", error)) return false;
    skyProgram_ = link(kSkyVS, kSkyFS, error);
    if (!skyProgram_) return false;
    lineProgram_ = link(kLineVS, kLineFS, error);
    if (!lineProgram_) return false;
    shadowProgram_ = link(kShadowVS, kShadowFS, error);
    if (!shadowProgram_) return false;
    buildMeshes();
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::buildMeshes() {
    MeshData data[static_cast<int>(Shape::Count)] = {box(), sphere(0.5f, 0, 0, 20), sphere(0.5f, -0.5f, 0.5f, 20),
                                                      cylinder(), plane()};
    for (int k = 0; k < static_cast<int>(Shape::Count); ++k) {
        Mesh& m = meshes_[k];
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data[k].v.size() * sizeof(Vertex)), data[k].v.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data[k].i.size() * sizeof(unsigned)),
                     data[k].i.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
        m.indexCount = static_cast<int>(data[k].i.size());
    }
    glBindVertexArray(0);
}

Mat4 SceneRenderer::viewMatrix(const Vec3& eye, const Quat& rotation) {
    // Left-handed, +Z forward: the view is the inverse of the camera's pose.
    return glm::mat4_cast(glm::conjugate(rotation)) * glm::translate(Mat4(1.0f), -eye);
}

Mat4 SceneRenderer::projection(float fovDegrees, float aspect, float nearClip, float farClip) {
    return glm::perspectiveLH_NO(glm::radians(fovDegrees), aspect, nearClip, farClip);
}

void SceneRenderer::ensureTarget(int width, int height, int samples) {
    if (samples <= 0) return;
    if (fbo_ && fboW_ == width && fboH_ == height && fboSamples_ == samples) return;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colorRb_);
        glGenRenderbuffers(1, &depthRb_);
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int n = std::min(samples, static_cast<int>(maxSamples));
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
#ifdef __EMSCRIPTEN__
    // WebGL blits only between like formats, and its canvas has no alpha
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGB8, width, height);
#else
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, width, height);
#endif
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fboW_ = width;
    fboH_ = height;
    fboSamples_ = samples;
}

void SceneRenderer::drawSky(const FrameScene& s, int width, int height) {
    glUseProgram(skyProgram_);
    const Mat4 inv = glm::inverse(viewProj_);
    glUniformMatrix4fv(loc(skyProgram_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(loc(skyProgram_, "uEye"), 1, glm::value_ptr(s.eye));
    glUniform3fv(loc(skyProgram_, "uZenith"), 1, glm::value_ptr(s.skyZenith));
    glUniform3fv(loc(skyProgram_, "uHorizon"), 1, glm::value_ptr(s.skyHorizon));
    glUniform3fv(loc(skyProgram_, "uFogColor"), 1, glm::value_ptr(s.fogColor));
    glUniform2f(loc(skyProgram_, "uViewport"), static_cast<float>(width), static_cast<float>(height));
    glUniform1f(loc(skyProgram_, "uVignette"), s.vignette);
    // at the far plane, after the opaque draws: only the pixels nothing covers are shaded
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::drawDebug(const FrameScene& s) {
    if (s.debug.empty()) return;
    std::vector<float> buf;
    buf.reserve(s.debug.size() * 14);
    for (const DebugSegment& d : s.debug)
        for (const Vec3& p : {d.a, d.b}) buf.insert(buf.end(), {p.x, p.y, p.z, d.color.r, d.color.g, d.color.b, d.color.a});
    glUseProgram(lineProgram_);
    glUniformMatrix4fv(loc(lineProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buf.size() * sizeof(float)), buf.data(), GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);  // debug shapes show through walls
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(s.debug.size() * 2));
}

namespace {

/// Half extents of the unit shapes, round their origin.
Vec3 localExtent(Shape shape) {
    switch (shape) {
    case Shape::Box: return Vec3(0.5f);
    case Shape::Sphere: return Vec3(0.5f);
    case Shape::Capsule:
    case Shape::Cylinder: return Vec3(0.5f, 1.0f, 0.5f);
    case Shape::Plane: return Vec3(5.0f, 0.0f, 5.0f);
    case Shape::Count: break;
    }
    return Vec3(1.0f);
}

/// An item's world box (centre and half extents) and what it costs to draw.
struct Prepared {
    const DrawItem* item;
    Vec3 center, extent;
    float distance;  ///< from the eye to the box, 0 inside it
};

float boxDistance(const Vec3& p, const Vec3& center, const Vec3& extent) {
    const Vec3 d = glm::max(glm::abs(p - center) - extent, Vec3(0.0f));
    return glm::length(d);
}

}  // namespace

void SceneRenderer::shadowPass(const FrameScene& s, const Mat4& viewProj, const Vec3& light, float range,
                               RenderStats& stats) {
    glClearColor(1, 1, 1, 1);  // nothing nearer than the range
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUniformMatrix4fv(loc(shadowProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(loc(shadowProgram_, "uLight"), 1, glm::value_ptr(light));
    glUniform1f(loc(shadowProgram_, "uRange"), range);
    const GLint model = loc(shadowProgram_, "uModel");
    for (const DrawItem& it : s.items) {
        if (!it.castShadows || it.color.a < 0.999f) continue;
        const glm::mat3 m(it.model);
        const Vec3 e = localExtent(it.shape);
        const Vec3 extent = glm::abs(m[0]) * e.x + glm::abs(m[1]) * e.y + glm::abs(m[2]) * e.z;
        const float d = boxDistance(light, Vec3(it.model[3]), extent);
        // out of reach, or round the light itself (its bulb, its shade): it casts nothing
        if (d >= range || d <= 0) continue;
        const Mesh& mesh = meshes_[static_cast<int>(it.shape)];
        glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(it.model));
        glBindVertexArray(mesh.vao);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
        stats.shadowDraws++;
    }
}

RenderStats SceneRenderer::draw(const FrameScene& s, int width, int height) {
    RenderStats stats;
    width = std::max(width, 1);
    height = std::max(height, 1);
    ensureTarget(width, height, s.samples);
    const bool offscreen = s.samples > 0 && fbo_;
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? fbo_ : 0);
    glViewport(0, 0, width, height);
    glClearColor(s.fogColor.r, s.fogColor.g, s.fogColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    viewProj_ = projection(s.fov, aspect, s.nearClip, s.farClip) * viewMatrix(s.eye, s.rotation);

    // ---- the lights of the frame: the lamps nearest the view, the nearest spots ----
    std::vector<const PointLight*> points;
    points.reserve(s.points.size());
    for (const PointLight& l : s.points) points.push_back(&l);
    std::sort(points.begin(), points.end(), [&](const PointLight* a, const PointLight* b) {
        return glm::distance(a->position, s.eye) - a->range < glm::distance(b->position, s.eye) - b->range;
    });
    points.resize(std::min(points.size(), static_cast<size_t>(kMaxPoints)));
    const int ns = std::min(static_cast<int>(s.spots.size()), kMaxSpots);
    Vec4 spotPos[kMaxSpots], spotDir[kMaxSpots];
    Vec3 spotColor[kMaxSpots];
    for (int i = 0; i < ns; ++i) {
        const SpotLight& l = s.spots[static_cast<size_t>(i)];
        spotPos[i] = Vec4(l.position, std::max(l.range, 0.01f));
        spotDir[i] = Vec4(glm::normalize(l.direction), std::cos(glm::radians(std::clamp(l.angle, 1.0f, 179.0f) * 0.5f)));
        spotColor[i] = l.color;
    }
    const int nd = std::min(static_cast<int>(s.dirs.size()), kMaxDirs);
    Vec3 dirDir[kMaxDirs], dirColor[kMaxDirs];
    for (int i = 0; i < nd; ++i) {
        dirDir[i] = s.dirs[static_cast<size_t>(i)].direction;
        dirColor[i] = s.dirs[static_cast<size_t>(i)].color;
    }

    // ---- shadow maps: the flashlight's spot and the nearest lamps, before the view is drawn ----
    int shadowed[kShadowCubes] = {-1, -1, -1, -1};  // indices into `points`
    bool spotShadowed = false;
    Mat4 spotViewProj(1.0f);
    if (s.shadowLights > 0) {
        const auto t0 = std::chrono::steady_clock::now();
        ensureShadowTargets();
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glUseProgram(shadowProgram_);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
        int cubes = 0;
        for (int i = 0; i < static_cast<int>(points.size()) && cubes < std::min(kShadowCubes, s.shadowLights); ++i) {
            const PointLight& l = *points[static_cast<size_t>(i)];
            if (!l.shadows || l.range <= 0.05f) continue;
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, shadowDepth_);
            glViewport(0, 0, kCubeSize, kCubeSize);
            // the faces as the cube map is looked up: +x -x +y -y +z -z
            static const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            static const Vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
            const Mat4 proj = glm::perspectiveRH_NO(glm::radians(90.0f), 1.0f, 0.05f, l.range);
            for (int f = 0; f < 6; ++f) {
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f,
                                       shadowCube_[cubes], 0);
                shadowPass(s, proj * glm::lookAtRH(l.position, l.position + dirs[f], ups[f]), l.position, l.range, stats);
            }
            shadowed[cubes++] = i;
        }
        if (ns > 0) {
            const SpotLight& l = s.spots[0];
            const Vec3 dir = glm::normalize(l.direction);
            const Vec3 up = std::abs(dir.y) > 0.95f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
            spotViewProj = glm::perspectiveRH_NO(glm::radians(std::clamp(l.angle, 5.0f, 170.0f)), 1.0f, 0.05f,
                                                 std::max(l.range, 0.1f)) *
                           glm::lookAtRH(l.position, l.position + dir, up);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, spotDepth_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, spotMap_, 0);
            glViewport(0, 0, kSpotSize, kSpotSize);
            shadowPass(s, spotViewProj, l.position, std::max(l.range, 0.1f), stats);
            spotShadowed = true;
        }
        if (s.measureShadows) glFinish();
        stats.shadowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? fbo_ : 0);
        glViewport(0, 0, width, height);
        for (int k = 0; k < kShadowCubes; ++k) {
            glActiveTexture(GL_TEXTURE1 + k);
            glBindTexture(GL_TEXTURE_CUBE_MAP, shadowCube_[k]);
        }
        glActiveTexture(GL_TEXTURE1 + kShadowCubes);
        glBindTexture(GL_TEXTURE_2D, spotMap_);
        glActiveTexture(GL_TEXTURE0);
    }

    // ---- what is in view: world boxes tested against the six planes of the frustum ----
    Vec4 planes[6];
    {
        const Mat4 t = glm::transpose(viewProj_);
        for (int k = 0; k < 3; ++k) {
            planes[2 * k] = t[3] + t[k];
            planes[2 * k + 1] = t[3] - t[k];
        }
    }
    std::vector<Prepared> opaque, burning, blended;
    opaque.reserve(s.items.size());
    for (const DrawItem& it : s.items) {
        const glm::mat3 m(it.model);
        const Vec3 e = localExtent(it.shape);
        const Vec3 extent = glm::abs(m[0]) * e.x + glm::abs(m[1]) * e.y + glm::abs(m[2]) * e.z;
        const Vec3 center(it.model[3]);
        bool outside = false;
        for (const Vec4& pl : planes) {
            const Vec3 n(pl);
            if (glm::dot(n, center) + glm::dot(glm::abs(n), extent) + pl.w < 0) {
                outside = true;
                break;
            }
        }
        if (outside) {
            stats.culled++;
            continue;
        }
        const Prepared pr{&it, center, extent, boxDistance(s.eye, center, extent)};
        if (it.color.a < 0.999f) blended.push_back(pr);
        else if (it.progress >= 0) burning.push_back(pr);
        else opaque.push_back(pr);
    }

    auto setFrame = [&](const LitProgram& p) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
        glUniform3fv(p.ambient, 1, glm::value_ptr(s.ambient));
        glUniform3fv(p.eye, 1, glm::value_ptr(s.eye));
        glUniform3fv(p.fogColor, 1, glm::value_ptr(s.fogColor));
        glUniform1f(p.fogDensity, s.fogDensity);
        glUniform2f(p.viewport, static_cast<float>(width), static_cast<float>(height));
        glUniform1f(p.vignette, s.vignette);
        for (int k = 0; k < kShadowCubes; ++k) glUniform1i(p.shadowCube[k], 1 + k);
        glUniform1i(p.spotMap, 1 + kShadowCubes);
        glUniform1i(p.spotShadow, spotShadowed ? 1 : 0);
        glUniformMatrix4fv(p.spotViewProj, 1, GL_FALSE, glm::value_ptr(spotViewProj));
        glUniform1f(p.beam, s.beam ? 1.0f : 0.0f);
        glUniform1i(p.dirCount, nd);
        if (nd) {
            glUniform3fv(p.dirDir, nd, glm::value_ptr(dirDir[0]));
            glUniform3fv(p.dirColor, nd, glm::value_ptr(dirColor[0]));
        }
    };
    // Each draw gets only the lamps and spots whose range reaches its box: the light falls to
    // nothing at its range, so the others would add nothing but cost every pixel.
    auto drawItem = [&](const LitProgram& p, const Prepared& pr) {
        const DrawItem& it = *pr.item;
        Vec4 pos[kMaxPoints];
        Vec3 col[kMaxPoints];
        int np = 0;
        Vec4 shPos[kShadowCubes] = {Vec4(0, -1e4f, 0, 1), Vec4(0, -1e4f, 0, 1), Vec4(0, -1e4f, 0, 1), Vec4(0, -1e4f, 0, 1)};
        Vec3 shCol[kShadowCubes] = {Vec3(0), Vec3(0), Vec3(0), Vec3(0)};
        for (size_t k = 0; k < points.size(); ++k) {
            const PointLight* l = points[k];
            const float range = std::max(l->range, 0.01f);
            if (boxDistance(l->position, pr.center, pr.extent) >= range) continue;
            int slot = -1;
            if (&p == &shadowLit_)
                for (int c = 0; c < kShadowCubes; ++c)
                    if (static_cast<int>(k) == shadowed[c]) slot = c;
            if (slot >= 0) {  // lit through its cube map instead
                shPos[slot] = Vec4(l->position, range);
                shCol[slot] = l->color;
                continue;
            }
            pos[np] = Vec4(l->position, range);
            col[np] = l->color;
            ++np;
        }
        if (&p == &shadowLit_) {
            glUniform4fv(p.shadowLampPos, kShadowCubes, glm::value_ptr(shPos[0]));
            glUniform3fv(p.shadowLampColor, kShadowCubes, glm::value_ptr(shCol[0]));
        }
        glUniform1i(p.pointCount, np);
        if (np) {
            glUniform4fv(p.pointPos, np, glm::value_ptr(pos[0]));
            glUniform3fv(p.pointColor, np, glm::value_ptr(col[0]));
        }
        Vec4 sp[kMaxSpots], sd[kMaxSpots];
        Vec3 sc[kMaxSpots];
        int nsp = 0;
        for (int i = 0; i < ns; ++i) {
            if (boxDistance(Vec3(spotPos[i]), pr.center, pr.extent) >= spotPos[i].w) continue;
            sp[nsp] = spotPos[i];
            sd[nsp] = spotDir[i];
            sc[nsp] = spotColor[i];
            ++nsp;
        }
        glUniform1i(p.spotCount, nsp);
        if (nsp) {
            glUniform4fv(p.spotPos, nsp, glm::value_ptr(sp[0]));
            glUniform4fv(p.spotDir, nsp, glm::value_ptr(sd[0]));
            glUniform3fv(p.spotColor, nsp, glm::value_ptr(sc[0]));
        }
        const Mesh& m = meshes_[static_cast<int>(it.shape)];
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
        glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(it.model));
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
        glUniform4fv(p.color, 1, glm::value_ptr(it.color));
        const Vec3 e = it.emission * s.emissionBoost;
        glUniform3fv(p.emission, 1, glm::value_ptr(e));
        glUniform1f(p.progress, it.progress);
        glBindVertexArray(m.vao);
        glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
        stats.drawCalls++;
        stats.triangles += m.indexCount / 3;
    };

    // ---- opaque, nearest first: what they hide fails the depth test before it is shaded ----
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    auto nearFirst = [](const Prepared& a, const Prepared& b) { return a.distance < b.distance; };
    std::stable_sort(opaque.begin(), opaque.end(), nearFirst);
    std::stable_sort(burning.begin(), burning.end(), nearFirst);
    if (!opaque.empty()) {
        const LitProgram& prog = s.shadowLights > 0 ? shadowLit_ : lit_;
        setFrame(prog);
        for (const Prepared& pr : opaque) drawItem(prog, pr);
    }
    if (!burning.empty()) {
        setFrame(dissolve_);
        for (const Prepared& pr : burning) drawItem(dissolve_, pr);
    }
    // ---- the sky behind them, only where nothing was drawn ----
    drawSky(s, width, height);

    // ---- the see-through ones back to front ----
    if (!blended.empty()) {
        std::stable_sort(blended.begin(), blended.end(), [&](const Prepared& a, const Prepared& b) {
            return glm::distance(a.center, s.eye) > glm::distance(b.center, s.eye);
        });
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        setFrame(dissolve_);
        for (const Prepared& pr : blended) drawItem(dissolve_, pr);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    drawDebug(s);
    glBindVertexArray(0);

    if (offscreen) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glDisable(GL_DEPTH_TEST);
    return stats;
}

}  // namespace nl::desktop
