/*
 * Draws one frame with OpenGL from a FrameScene the caller fills. init() builds programs, unit
 * meshes and surface patterns; after it draw() runs the passes in a fixed order: pick the lights,
 * render their shadow maps, sort the visible items into lists, draw opaque things, sky,
 * see-through things, glows, held items and debug lines, then copy or post-process the picture to
 * the window. The passes share frame_, which holds this frame's lights and lists, and viewProj_.
 * They share GL state too, so one that changes depth writing, blending or the depth range puts it
 * back.
 */
#include "app/desktop/renderer.h"

#include "app/desktop/gl.h"
#include "app/desktop/surfaces.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace nl::desktop {

namespace {

// The lit shaders are compiled twice: plain, and with DISSOLVE for the surfaces that burn or
// dissolve away. Only the second can discard, so the plain one keeps the early depth test and
// hidden pixels of front-to-back opaque draws are never shaded.
const char* kLitVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
// Drawn a hair nearer the eye along its own view ray (the same pixels, a nearer depth): where
// two objects share a face, the one pulled further shows, whole, instead of the two striping.
uniform vec3 uEye;
uniform float uPull;
out vec3 vWorld;
out vec3 vNormal;
// the lowest level draws no pattern and nothing dissolves in it: fewer values to interpolate
#ifndef PLAIN
out vec3 vLocal;
out vec3 vTex;
out vec3 vLocalN;
#endif
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 toEye = uEye - w.xyz;
    w.xyz += toEye * (uPull / max(length(toEye), 0.05));
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
#ifndef PLAIN
    vLocal = aPos;
    // the surface's pattern is laid in metres along the object's own axes, so it moves with it
    vTex = aPos * vec3(length(uModel[0].xyz), length(uModel[1].xyz), length(uModel[2].xyz));
    vLocalN = aNormal;
#endif
    gl_Position = uViewProj * w;
}
)";

// A lamp's light falls as (1 - (d/range)^2)^2: 0.5625 at half its range and 0 at the range itself,
// which lets setLights drop lamps out of reach without a visible seam. In the pattern texture r
// blends towards the second colour, g is a brightness where 0.5 leaves the colour as it is, and b
// and a tilt the normal, 0.5 being flat. Fog keeps exp(-(density * distance)^2) of the colour, so
// a density of 0.05 leaves about 37% at 20 m. Dissolving keeps the pixels whose noise is at most
// uProgress: at 1 the object is whole, towards 0 it vanishes.
const char* kLitFS = R"(
in vec3 vWorld;
in vec3 vNormal;
#ifndef PLAIN
in vec3 vLocal;
in vec3 vTex;
in vec3 vLocalN;
#endif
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
// the surface: its layer of the baked patterns, its second colour (w 1: as it is, 0: times the
// colour), 1 / the metres of one repeat and the relief, the object's axes in the world
uniform sampler2DArray uSurfaces;
uniform float uSurfaceLayer;
uniform vec4 uSurfaceSecond;
uniform vec2 uSurfaceScale;
uniform mat3 uAxes;
// x to the 32nd by squaring: pow() is a log and an exp per pixel on a software rasteriser
float pow32(float x) {
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    return x * x;
}

#ifdef SHADOWS
// shadows: the draw's lamps that have a cube map (range 0: none), the first spot's map. The
// lamps with a cube map are lit here, apart from the others: a sampler cannot be chosen by a
// loop's index, and a branch per lamp would cost every fetch on every pixel.
uniform vec4 uShadowLampPos[4];
uniform vec3 uShadowLampColor[4];
uniform samplerCubeShadow uShadowCube0;
uniform samplerCubeShadow uShadowCube1;
uniform samplerCubeShadow uShadowCube2;
uniform samplerCubeShadow uShadowCube3;
uniform int uSpotShadow;
uniform sampler2DShadow uSpotMap;
uniform sampler2DShadow uSpotBeamMap;  // the same map, unfiltered: the beam looks it up six times
uniform mat4 uSpotViewProj;
uniform vec2 uSpotTexel;  // x: 1 / the map's size, y: the tangent of half the cone
uniform float uBeam;

// The maps hold the distance to the light over its range and compare in the hardware's 2x2
// filter. Against acne the point looked up is moved off its surface along the normal by about
// a texel (more where the light grazes it), with a small bias that grows with the slope.
float tanOf(float nl) { return min(sqrt(max(1.0 - nl * nl, 0.0)) / max(nl, 0.05), 6.0); }
// Soft edges: filtered taps on a small disc across the direction to the light, in a fixed
// pattern (one turned by a noise of the pixel dots the edges and the line where a wall meets
// the floor). Past four taps (High), where the first four agree (fully lit or fully dark, most
// of the picture) the rest are not fetched.
const vec2 kDisc[8] = vec2[8](vec2(0.92, 0.18), vec2(-0.92, -0.18), vec2(-0.2, 0.86), vec2(0.2, -0.86),
                              vec2(0.46, 0.42), vec2(-0.46, -0.42), vec2(-0.52, 0.34), vec2(0.52, -0.34));
float cubeShadow(samplerCubeShadow map, vec3 lightPos, float range, vec3 Ng, float nl) {
    vec3 p = vWorld - lightPos;
    float texel = 2.0 * length(p) / CUBE_SIZE;
    p += Ng * texel * (1.0 + tanOf(nl) * 0.5);
    float ref = length(p) / range - texel * (0.3 + 0.3 * tanOf(nl)) / range;
    vec3 dir = normalize(p);
    vec3 t1 = normalize(cross(dir, abs(dir.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    vec3 t2 = cross(dir, t1);
    vec3 u = t1 * (texel * SHADOW_SOFT), v = t2 * (texel * SHADOW_SOFT);
    float lit = 0.0;
    for (int k = 0; k < 4; ++k) lit += texture(map, vec4(p + u * kDisc[k].x + v * kDisc[k].y, ref));
#if SHADOW_TAPS > 4
    if (lit > 0.02 && lit < 3.98) {
        for (int k = 4; k < SHADOW_TAPS; ++k) lit += texture(map, vec4(p + u * kDisc[k].x + v * kDisc[k].y, ref));
        return lit / float(SHADOW_TAPS);
    }
#endif
    return lit * 0.25;
}
void shadowLamp(samplerCubeShadow map, vec4 posRange, vec3 col, vec3 N, vec3 Ng, vec3 V, inout vec3 light, inout vec3 specular) {
    vec3 L = posRange.xyz - vWorld;
    float d = length(L);
    L /= max(d, 1e-4);
    float range = max(posRange.w, 1e-3);
    float q = d / range;
    float att = clamp(1.0 - q * q, 0.0, 1.0);
    att *= att;
    float nl = max(dot(N, L), 0.0);
    float ng = dot(Ng, L);
    // the side facing away from the light, or out of its reach, gets none: nothing to look up
    if (att * ng <= 0.0) return;
    att *= cubeShadow(map, posRange.xyz, range, Ng, ng);
    light += col * nl * att;
    specular += col * pow32(max(dot(N, normalize(L + V)), 0.0)) * att * 0.25;
}
float spotLookup(vec3 world, vec3 light, float range, float bias) {
    vec4 c = uSpotViewProj * vec4(world, 1.0);
    vec3 p = c.xyz / c.w * 0.5 + 0.5;
    if (c.w <= 0.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 1.0;
    float ref = length(world - light) / range - bias;
    vec2 u = vec2(uSpotTexel.x * SHADOW_SOFT, 0.0), v = vec2(0.0, uSpotTexel.x * SHADOW_SOFT);
    float lit = 0.0;
    for (int k = 0; k < 4; ++k) lit += texture(uSpotMap, vec3(p.xy + u * kDisc[k].x + v * kDisc[k].y, ref));
#if SHADOW_TAPS > 4
    if (lit > 0.02 && lit < 3.98) {
        for (int k = 4; k < SHADOW_TAPS; ++k) lit += texture(uSpotMap, vec3(p.xy + u * kDisc[k].x + v * kDisc[k].y, ref));
        return lit / float(SHADOW_TAPS);
    }
#endif
    return lit * 0.25;
}
float spotShadow(vec3 light, float range, vec3 Ng, float nl) {
    float texel = 2.0 * length(vWorld - light) * uSpotTexel.y * uSpotTexel.x;
    vec3 p = vWorld + Ng * texel * (1.0 + tanOf(nl) * 0.5);
    return spotLookup(p, light, range, texel * (0.3 + 0.3 * tanOf(nl)) / range);
}
// the beam in the air: one plain lookup
float beamShadow(vec3 q, vec3 light, float range) {
    vec4 c = uSpotViewProj * vec4(q, 1.0);
    vec3 p = c.xyz / c.w * 0.5 + 0.5;
    if (c.w <= 0.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 1.0;
    return texture(uSpotBeamMap, vec3(p.xy, length(q - light) / range - 0.002));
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
    return mix(mix(mix(hash(i), hash(i + vec3(1.0, 0.0, 0.0)), f.x), mix(hash(i + vec3(0.0, 1.0, 0.0)), hash(i + vec3(1.0, 1.0, 0.0)), f.x), f.y),
               mix(mix(hash(i + vec3(0.0, 0.0, 1.0)), hash(i + vec3(1.0, 0.0, 1.0)), f.x), mix(hash(i + vec3(0.0, 1.0, 1.0)), hash(i + vec3(1.0, 1.0, 1.0)), f.x), f.y), f.z);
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
    vec3 Ng = N;  // the shape's own normal, for the shadow lookups
#ifdef PLAIN
    vec3 base = uColor.rgb;  // the lowest level: the colours alone, no pattern to fetch
#else
    // the surface's pattern, projected on the object's face by its main axis
    vec3 an = abs(vLocalN);
    float wx = step(max(an.y, an.z), an.x);
    float wy = (1.0 - wx) * step(an.z, an.y);
    float wz = 1.0 - wx - wy;
    vec2 uv = (vTex.zy * wx + vTex.xz * wy + vTex.xy * wz) * uSurfaceScale.x;
    vec4 sf = texture(uSurfaces, vec3(uv, uSurfaceLayer));
    vec3 second = uSurfaceSecond.rgb * mix(uColor.rgb, vec3(1.0), uSurfaceSecond.w);
    vec3 base = mix(uColor.rgb, second, sf.r) * (sf.g * 2.0);
    vec2 slope = (sf.ba - 0.5) * (2.0 * uSurfaceScale.y);
    N = normalize(N - slope.x * (uAxes * vec3(wy + wz, 0.0, wx)) - slope.y * (uAxes * vec3(0.0, wx + wz, wy)));
#endif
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
    shadowLamp(uShadowCube0, uShadowLampPos[0], uShadowLampColor[0], N, Ng, V, light, specular);
    shadowLamp(uShadowCube1, uShadowLampPos[1], uShadowLampColor[1], N, Ng, V, light, specular);
#if SHADOW_CUBES > 2
    shadowLamp(uShadowCube2, uShadowLampPos[2], uShadowLampColor[2], N, Ng, V, light, specular);
    shadowLamp(uShadowCube3, uShadowLampPos[3], uShadowLampColor[3], N, Ng, V, light, specular);
#endif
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
        float ng = dot(Ng, L);
        if (i == 0 && uSpotShadow != 0) att = att * cone * ng > 0.0 ? att * spotShadow(uSpotPos[0].xyz, uSpotPos[0].w, Ng, ng) : 0.0;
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
            // a soft edge: the beam thins out towards the cone's rim rather than ending at it
            float inCone = smoothstep(uSpotDir[0].w, mix(uSpotDir[0].w, 1.0, 0.7), cq);
            float fall = clamp(1.0 - dq / uSpotPos[0].w, 0.0, 1.0);
            float lit = uSpotShadow != 0 ? beamShadow(q, uSpotPos[0].xyz, uSpotPos[0].w) : 1.0;
            scatter += inCone * fall * fall * lit;
        }
        color += uSpotColor[0] * scatter / 6.0 * min(dist, 12.0) * 0.03 * uBeam;
    }
#endif
    float fd = uFogDensity * dist;
    float fog = exp(-fd * fd);
    color = mix(uFogColor, color, clamp(fog, 0.0, 1.0));
    // a little dither keeps the dark gradients from banding (a gradient noise: no sin() per pixel)
    color += (fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0;
    fragColor = vec4(color, uColor.a);
}
)";

// One triangle made from the vertex number alone, with corners (-1,-1), (3,-1) and (-1,3), covers
// the whole screen without a vertex buffer or a diagonal seam. Its depth is 1, the far plane,
// which is why drawSky needs the LEQUAL test.
const char* kSkyVS = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The pixel's point on the far plane is taken back into the world and gives the view direction.
// Going up, the horizon colour has become the zenith colour where dir.y reaches 0.625; going down,
// it has become the fog colour at -0.25, so distant fogged ground meets the sky without an edge.
const char* kSkyFS = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
void main() {
    vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uEye);
    float up = dir.y;
    vec3 color = up > 0.0 ? mix(uHorizon, uZenith, clamp(up * 1.6, 0.0, 1.0))
                          : mix(uHorizon, uFogColor, clamp(-up * 4.0, 0.0, 1.0));
    color += (fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0;
    fragColor = vec4(color, 1.0);
}
)";

// The points come in world space, seven floats each: three of position and four of colour, the
// layout init() sets on lineVao_ and drawDebug fills.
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

// OpenGL ES has the float form of this call, desktop GL the double one. The range is GL state that
// outlives the draw, so a caller that narrows it must set 0 to 1 again.
void setDepthRange(float nearEnd, float farEnd) {
#ifdef __EMSCRIPTEN__
    glDepthRangef(nearEnd, farEnd);
#else
    glDepthRange(nearEnd, farEnd);
#endif
}

// A glint: a quad turned to the view round the object's centre, drawn a little towards the eye
// so the item it sits on does not cut it, added over the picture: a hot core, a soft halo and a
// faint four-pointed flare, in the emission's colour (its pulse makes it twinkle).
const char* kGlintVS = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out float vDist;
void main() {
    vec3 c = uModel[3].xyz;
    float size = max(length(uModel[0].xyz), max(length(uModel[1].xyz), length(uModel[2].xyz))) * 3.0;
    vec3 toEye = uEye - c;
    float d = length(toEye);
    c += toEye / max(d, 1e-3) * min(size * 0.5, d * 0.5);
    vUv = aPos.xz * 2.0;
    vDist = d;
    gl_Position = uViewProj * vec4(c + (uRight * aPos.x + uUp * aPos.z) * size, 1.0);
}
)";

// vUv runs from -1 to 1 over the quad. At the middle of an edge the halo is down to 0.35 *
// exp(-7), about 0.0003, and the flare is multiplied by 1 - r and so reaches 0, which keeps the
// square from showing. Fog dims the glow instead of mixing in its colour, because the result is
// added to a picture that already holds the fog.
const char* kGlintFS = R"(
in vec2 vUv;
in float vDist;
out vec4 fragColor;
uniform vec3 uGlow;
uniform float uFogDensity;
void main() {
    float r2 = dot(vUv, vUv);
    float core = exp(-r2 * 40.0);
    float halo = exp(-r2 * 7.0) * 0.35;
    float flare = (exp(-abs(vUv.x) * 60.0) + exp(-abs(vUv.y) * 60.0)) * max(1.0 - sqrt(r2), 0.0) * 0.45;
    float fd = uFogDensity * vDist;
    fragColor = vec4(uGlow * (core + halo + flare) * exp(-fd * fd), 1.0);
}
)";

// ---- post effects: full-screen passes over the resolved picture ----
// A haze: the cone's surface, bright where the eye looks through it face on and faint towards
// its rim (where the eye grazes it), fading from its tip along its length; added over the
// picture, both its near and far sides, so it reads as lit air with no edge of its own.
const char* kHazeVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out float vAlong;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vAlong = aPos.y;
    gl_Position = uViewProj * w;
}
)";

const char* kHazeFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in float vAlong;
out vec4 fragColor;
uniform vec3 uGlow;
uniform vec3 uEye;
uniform float uFogDensity;
void main() {
    vec3 N = normalize(vNormal);
    vec3 V = uEye - vWorld;
    float dist = length(V);
    float facing = abs(dot(N, V / max(dist, 1e-4)));
    float along = clamp(vAlong, 0.0, 1.0);
    float fade = (1.0 - along) * (1.0 - along) * smoothstep(0.0, 0.08, along);
    float fd = uFogDensity * dist;
    fragColor = vec4(uGlow * facing * facing * fade * exp(-fd * fd), 1.0);
}
)";

// The same triangle as the sky's, with the texture coordinate running from 0 to 1 across the
// window. Its depth means nothing here: postProcess turns the depth test off before these passes.
const char* kPostVS = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// the bright parts, a quarter of the size: four taps of the picture each
const char* kBrightFS = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uScene;
uniform vec2 uTexel;
void main() {
    vec3 c = texture(uScene, vUv + uTexel * vec2(-1.0, -1.0)).rgb + texture(uScene, vUv + uTexel * vec2(1.0, -1.0)).rgb +
             texture(uScene, vUv + uTexel * vec2(-1.0, 1.0)).rgb + texture(uScene, vUv + uTexel * vec2(1.0, 1.0)).rgb;
    c *= 0.25;
    float l = max(c.r, max(c.g, c.b));
    fragColor = vec4(c * smoothstep(0.45, 0.9, l), 1.0);
}
)";

// one direction of a 9-tap gaussian
const char* kBlurFS = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uImage;
uniform vec2 uStep;
void main() {
    vec3 c = texture(uImage, vUv).rgb * 0.2270;
    c += (texture(uImage, vUv + uStep * 1.3846).rgb + texture(uImage, vUv - uStep * 1.3846).rgb) * 0.3162;
    c += (texture(uImage, vUv + uStep * 3.2308).rgb + texture(uImage, vUv - uStep * 3.2308).rgb) * 0.0703;
    fragColor = vec4(c, 1.0);
}
)";

// The picture onto the window with the effects that are on, each built in only when it is
// (MOTION_BLUR, FRINGE, BLOOM, VIGNETTE, GRAIN).
const char* kCompositeFS = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform mat4 uReproject;  // this frame's clip space to the last frame's, for points far away
uniform vec2 uAspect;
uniform float uVignette;
uniform float uSeed;
vec3 scene(vec2 uv) {
#ifdef FRINGE
    // a faint chromatic fringe towards the edges
    vec2 off = (uv - 0.5) * 0.004;
    return vec3(texture(uScene, uv + off).r, texture(uScene, uv).g, texture(uScene, uv - off).b);
#else
    return texture(uScene, uv).rgb;
#endif
}
void main() {
    vec2 uv = vUv;
#ifdef MOTION_BLUR
    // where this pixel's direction was on the screen a frame ago: the view's turn smears it
    vec4 was = uReproject * vec4(uv * 2.0 - 1.0, 1.0, 1.0);
    vec2 vel = (uv - (was.xy / max(was.w, 1e-4) * 0.5 + 0.5)) * 0.5;
    float len = length(vel);
    vel *= min(len, 0.035) / max(len, 1e-5);
    vec3 color = vec3(0.0);
    for (int k = 0; k < 6; ++k) color += scene(uv - vel * ((float(k) + 0.5) / 6.0 - 0.5));
    color /= 6.0;
#else
    vec3 color = scene(uv);
#endif
#ifdef BLOOM
    color += texture(uBloom, uv).rgb * 0.9;
#endif
#ifdef VIGNETTE
    float r = length((uv - 0.5) * uAspect) * 1.2;
    color *= 1.0 - uVignette * smoothstep(0.35, 1.0, r);
#endif
#ifdef GRAIN
    // film grain: a fresh noise every frame, stronger in the darks
    vec2 g = gl_FragCoord.xy + vec2(uSeed * 37.0, uSeed * 91.0);
    float n = fract(52.9829189 * fract(dot(g, vec2(0.06711056, 0.00583715)))) - 0.5;
    color += n * 0.05 * (1.0 - 0.6 * clamp(dot(color, vec3(0.333)), 0.0, 1.0));
#endif
    fragColor = vec4(color, 1.0);
}
)";

// Shadow maps store the distance to the light over its range as their depth.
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

// The depth is the true distance and not the perspective one, so the cube faces and the spot map
// share one measure: a point 4 m from a lamp of range 10 is stored as 0.4. The lit shader forms
// the same quotient for its comparison, so the two must be changed together.
const char* kShadowFS = R"(
in vec3 vWorld;
uniform vec3 uLight;
uniform float uRange;
void main() { gl_FragDepth = clamp(length(vWorld - uLight) / uRange, 0.0, 1.0); }
)";

// Compiles the header and the source as one text. The header goes first because #version must open
// a shader, and the #define lines that choose a variant follow it there. Returns 0 on failure,
// with the driver's log in error if the caller passed one and no shader object left behind.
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

// Builds a program from two sources under the same header, so a #define reaches both stages and
// their in and out variables match. Returns 0 and fills error when either stage or the link fails.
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
    // The program keeps its attached shaders alive; deleting them now lets them go together with
    // the program, so nobody has to remember their names.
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

// Asks the driver by name at each call. Used for programs set up a few times a frame; the lit
// programs, whose uniforms change with every item, keep their locations in LitProgram. A name the
// program does not have gives -1, which glUniform ignores.
GLint loc(unsigned p, const char* name) { return glGetUniformLocation(p, name); }

// Six packed floats, 24 bytes. buildMeshes uses the size as the stride and finds the normal after
// three floats, so a new field needs a change there too.
struct Vertex {
    float p[3];
    float n[3];
};

// A mesh while it is built in memory; buildMeshes copies it into GL buffers and lets it go.
struct MeshData {
    std::vector<Vertex> v;
    std::vector<unsigned> i;
    // Appends four corners with one flat normal and two triangles sharing the diagonal from a to
    // c. The indices count from the vertices already there: the second quad of a mesh gets 4, 5, 6
    // and 4, 6, 7. The corners must go round the face in order, or the triangles would cross.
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
    // The order of the faces is +z, -z, +x, -x, +y, -y, six indices each. drawItem draws single
    // faces by their place in this list, so the order must stay that of kFaces there.
    m.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    m.quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    m.quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    m.quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    m.quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    m.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    return m;
}

// Four corners are enough even at 10 m, because light is worked out per pixel and not per vertex.
MeshData plane() {
    MeshData m;
    const float h = 5.0f;
    m.quad({-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {0, 1, 0});
    return m;
}

// a glint's quad, half a unit each way in x and z (the vertex shader turns it to the view)
MeshData glintQuad() {
    MeshData m;
    m.quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
    return m;
}

// A surface of revolution around Y: rings of (radius, y, normal radial part, normal y).
MeshData lathe(const std::vector<Vec4>& profile, int segments) {
    MeshData m;
    const int rings = static_cast<int>(profile.size());
    for (int r = 0; r < rings; ++r) {
        const Vec4& pr = profile[static_cast<size_t>(r)];
        // The first point of a ring is repeated at the full turn, so 32 segments give 33 vertices.
        // That lets the index loop use a + 1 without wrapping round at the seam.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * math::kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a), sn = std::sin(a);
            m.v.push_back({{pr.x * c, pr.y, pr.x * sn}, {pr.z * c, pr.w, pr.z * sn}});
        }
    }
    const unsigned row = static_cast<unsigned>(segments + 1);
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a lies on this ring and b straight above it on the next. With 32 segments, ring 1
            // and segment 0 give a = 33 and b = 66, and the triangles 33, 66, 34 and 34, 66, 67.
            const unsigned a = static_cast<unsigned>(r) * row + static_cast<unsigned>(s);
            const unsigned b = a + row;
            m.i.insert(m.i.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return m;
}

// With yLow equal to yHigh this is a plain sphere round that height. The capsule passes -0.5 and
// 0.5 with a radius of 0.5, so its poles lie at -1 and 1, which gives the 2 m of height that
// localExtent counts on.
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

// a haze's open cone: its tip (a little open) at the origin, radius 1 at y = 1
MeshData cone() {
    // The radius grows by about as much as the height, a slope of 45 degrees, so the normal points
    // outwards and down in equal parts of 0.7071.
    const float n = 0.70710678f;
    return lathe({{0.02f, 0, n, -n}, {1, 1, n, -n}}, 24);
}

MeshData cylinder() {
    // Each rim is in the profile twice at the same place, once with the cap's normal and once with
    // the side's. A single shared ring would blend the two and make the edge look round.
    std::vector<Vec4> prof = {{0, -1, 0, -1}, {0.5f, -1, 0, -1}, {0.5f, -1, 1, 0},
                              {0.5f, 1, 1, 0},  {0.5f, 1, 0, 1},   {0, 1, 0, 1}};
    return lathe(prof, 32);
}

}  // namespace

// The context the objects were made in must still be current. A name of 0 stands for something
// that was not made: the shadow and post targets appear at their first use, and init() may have
// stopped half way.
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
    for (unsigned p : {lit_.id, plain_.id, dissolve_.id, shadowLit_.id, shadowLitHigh_.id, skyProgram_, lineProgram_, shadowProgram_,
                       glintProgram_})
        if (p) glDeleteProgram(p);
    for (unsigned t : shadowCube_)
        if (t) glDeleteTextures(1, &t);
    for (unsigned t : {spotMap_, surfaceTex_, resolveTex_, bloomTex_[0], bloomTex_[1]})
        if (t) glDeleteTextures(1, &t);
    for (unsigned f : {resolveFbo_, bloomFbo_[0], bloomFbo_[1]})
        if (f) glDeleteFramebuffers(1, &f);
    for (unsigned p : {brightProgram_, blurProgram_})
        if (p) glDeleteProgram(p);
    // A set of effects whose program did not build is kept in the map as 0, hence the test here as
    // well.
    for (auto& [k, p] : composite_)
        if (p) glDeleteProgram(p);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (beamSampler_) glDeleteSamplers(1, &beamSampler_);
}

namespace {

/// A depth texture that compares in the lookup, through the hardware's 2x2 filter.
void comparingDepth(GLenum target) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A lookup hands in a distance and gets back 1 where it is at most the stored one (lit) and 0
    // where something nearer was stored; with linear filtering the four neighbours' answers are
    // blended. Without the compare mode a shadow sampler's result is undefined.
    glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    for (GLenum w : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) glTexParameteri(target, w, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Makes the shadow maps at the first frame that wants them, so a game without shadows does not pay
// for their memory. The framebuffer's name doubles as the mark that they exist. Their sizes are
// fixed, so nothing is remade when the window changes.
void SceneRenderer::ensureShadowTargets() {
    if (shadowFbo_) return;
    glGenFramebuffers(1, &shadowFbo_);
    // A sampler object bound to a texture unit overrides the texture's own filter. This one lets
    // the spot map be read unfiltered by the beam while the surface shadows read the same texture
    // filtered.
    glGenSamplers(1, &beamSampler_);
    glSamplerParameteri(beamSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(beamSampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(beamSampler_, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(beamSampler_, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glSamplerParameteri(beamSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(beamSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    for (unsigned& cube : shadowCube_) {
        glGenTextures(1, &cube);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        // Six square faces make the cube map complete; with one missing or of another size,
        // lookups would not work. The shader reckons the size of a texel from CUBE_SIZE in the
        // headers of init(), so a change of kCubeSize must be made there too.
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_DEPTH_COMPONENT24, kCubeSize, kCubeSize, 0,
                         GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        comparingDepth(GL_TEXTURE_CUBE_MAP);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glGenTextures(1, &spotMap_);
    glBindTexture(GL_TEXTURE_2D, spotMap_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kSpotSize, kSpotSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    comparingDepth(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // depth only: no colour is written into the maps
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    // The draw and read buffers belong to the framebuffer object, so naming none here once holds
    // for every shadow pass. Maps are attached later, one at a time, by renderShadowMaps.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Bakes every surface into one array texture, whose layer number is the Surface value that
// drawItem sends as uSurfaceLayer. One array means no texture has to be bound between two items of
// different surfaces.
void SceneRenderer::buildSurfaces() {
    // one layer a surface, baked from noise at start-up; mipmapped, so a far wall does not shimmer
    constexpr int size = 256;
    const int layers = static_cast<int>(Surface::Count);
    std::vector<uint8_t> all;
    // Four bytes a texel: 256 x 256 x 4 is 262144 bytes for a layer.
    all.reserve(static_cast<size_t>(size * size * 4 * layers));
    for (int k = 0; k < layers; ++k) {
        const std::vector<uint8_t> layer = bakeSurface(static_cast<Surface>(k), size);
        all.insert(all.end(), layer.begin(), layer.end());
    }
    glGenTextures(1, &surfaceTex_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, surfaceTex_);
    // The layers are read back to back from one block, so each baked layer must be exactly size *
    // size * 4 bytes; a shorter one would shift those after it and let the driver read past the
    // end.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, size, size, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    // minified (most of what is drawn) one texel of the nearest mipmap; magnified, filtered
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

// Links one variant of the lit shaders and looks up its uniforms. A uniform the variant lacks gets
// -1, and GL ignores writes to -1, so setFrameUniforms and drawItem can serve every variant with
// the same calls. Returns false with the reason in error when the program does not build.
bool SceneRenderer::LitProgram::build(const char* header, std::string* error) {
    id = link(kLitVS, kLitFS, error, header);
    if (!id) return false;
    viewProj = loc(id, "uViewProj");
    ambient = loc(id, "uAmbient");
    eye = loc(id, "uEye");
    fogColor = loc(id, "uFogColor");
    fogDensity = loc(id, "uFogDensity");
    model = loc(id, "uModel");
    normalMat = loc(id, "uNormalMat");
    color = loc(id, "uColor");
    emission = loc(id, "uEmission");
    progress = loc(id, "uProgress");
    pull = loc(id, "uPull");
    surfaces = loc(id, "uSurfaces");
    surfaceLayer = loc(id, "uSurfaceLayer");
    surfaceSecond = loc(id, "uSurfaceSecond");
    surfaceScale = loc(id, "uSurfaceScale");
    axes = loc(id, "uAxes");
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
    spotBeamMap = loc(id, "uSpotBeamMap");
    spotViewProj = loc(id, "uSpotViewProj");
    spotTexel = loc(id, "uSpotTexel");
    beam = loc(id, "uBeam");
    // The lamp array exists just in the SHADOWS variants, so its location tells them apart.
    // setLights relies on this: without it, lamps that have a cube map stay in the ordinary list
    // and still give light.
    shadows = shadowLampPos >= 0;
    return true;
}

// Must be called once with a current context and succeed before draw(). It stops at the first
// thing that fails and leaves the message in error; what was made until then is left to the
// destructor.
bool SceneRenderer::init(std::string* error) {
    if (!lit_.build(NL_GLSL_HEADER, error)) return false;
    // the lowest level draws as fast as before the surfaces: colours only
    if (!plain_.build(NL_GLSL_HEADER "#define PLAIN 1\n", error)) return false;
    if (!dissolve_.build(NL_GLSL_HEADER "#define DISSOLVE 1\n", error)) return false;
    // with the shadow maps and the beam: llvmpipe pays for every branch, so only when they are
    // on; two lamps' maps and edges softened a little (Medium), four and softer (High)
    if (!shadowLit_.build(NL_GLSL_HEADER "#define SHADOWS 1\n#define SHADOW_CUBES 2\n#define SHADOW_TAPS 4\n"
                          "#define SHADOW_SOFT 1.5\n#define CUBE_SIZE 256.0\n",
                          error))
        return false;
    if (!shadowLitHigh_.build(NL_GLSL_HEADER "#define SHADOWS 1\n#define SHADOW_CUBES 4\n#define SHADOW_TAPS 8\n"
                              "#define SHADOW_SOFT 2.6\n#define CUBE_SIZE 256.0\n",
                              error))
        return false;
    skyProgram_ = link(kSkyVS, kSkyFS, error);
    if (!skyProgram_) return false;
    lineProgram_ = link(kLineVS, kLineFS, error);
    if (!lineProgram_) return false;
    glintProgram_ = link(kGlintVS, kGlintFS, error);
    if (!glintProgram_) return false;
    hazeProgram_ = link(kHazeVS, kHazeFS, error);
    if (!hazeProgram_) return false;
    shadowProgram_ = link(kShadowVS, kShadowFS, error);
    if (!shadowProgram_) return false;
    brightProgram_ = link(kPostVS, kBrightFS, error);
    if (!brightProgram_) return false;
    blurProgram_ = link(kPostVS, kBlurFS, error);
    if (!blurProgram_) return false;
    // The composite without effects is built now, so that a driver that cannot take the post
    // shaders is found at start-up. The other combinations are built when a frame first asks for
    // them.
    if (!compositeProgram(0)) {
        if (error) *error = "the post-effects program does not build";
        return false;
    }
    buildMeshes();
    buildSurfaces();
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    // The vertex array remembers the buffer and the layout of both attributes: 28 bytes a point,
    // the colour starting at byte 12. drawDebug then has to refill the buffer and nothing more.
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

// Uploads one mesh for each Shape. The list must stand in the order of the enum's values, because
// the draws pick a mesh by casting the shape to an index.
void SceneRenderer::buildMeshes() {
    MeshData data[static_cast<int>(Shape::Count)] = {box(), sphere(0.5f, 0, 0, 20), sphere(0.5f, -0.5f, 0.5f, 20),
                                                      cylinder(), plane(), glintQuad(), cone()};
    for (int k = 0; k < static_cast<int>(Shape::Count); ++k) {
        Mesh& m = meshes_[k];
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data[k].v.size() * sizeof(Vertex)), data[k].v.data(),
                     GL_STATIC_DRAW);
        // The index buffer's binding is stored in the vertex array that is bound, so this must
        // come after glBindVertexArray; drawing an item then needs the vertex array alone.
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

// The conjugate is the inverse rotation as long as the quaternion has length 1. With the eye at
// (0, 0, -5) and no rotation, the world's origin comes out at z = 5, straight ahead.
Mat4 SceneRenderer::viewMatrix(const Vec3& eye, const Quat& rotation) {
    // Left-handed, +Z forward: the view is the inverse of the camera's pose.
    return glm::mat4_cast(glm::conjugate(rotation)) * glm::translate(Mat4(1.0f), -eye);
}

// fovDegrees is the vertical angle; the horizontal one follows from aspect. The depth runs from -1
// to 1 in clip space, which is what the plane extraction in cullView assumes.
Mat4 SceneRenderer::projection(float fovDegrees, float aspect, float nearClip, float farClip) {
    return glm::perspectiveLH_NO(glm::radians(fovDegrees), aspect, nearClip, farClip);
}

// Makes or resizes the offscreen picture with its depth. It returns at once while size and samples
// are as before, since remaking the storage each frame would be costly. The names are made once
// and new storage is given to them.
void SceneRenderer::ensureTarget(int width, int height, int samples) {
    if (fbo_ && fboW_ == width && fboH_ == height && fboSamples_ == samples) return;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colorRb_);
        glGenRenderbuffers(1, &depthRb_);
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A count above the driver's limit is an error in GL, hence the clamp.
    const int n = std::clamp(samples, 0, static_cast<int>(maxSamples));  // 0: one sample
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
    // The count asked for is kept, not the clamped one: if the limit were 4 and 8 were asked for,
    // keeping 4 would fail the test at the top in every frame and remake the storage each time.
    fboSamples_ = samples;
}

// Runs after the opaque items and before the see-through ones. Those write no depth, so a sky
// drawn later would paint over them wherever nothing solid lies behind.
void SceneRenderer::drawSky(const FrameScene& s, int width, int height) {
    glUseProgram(skyProgram_);
    const Mat4 inv = glm::inverse(viewProj_);
    glUniformMatrix4fv(loc(skyProgram_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(loc(skyProgram_, "uEye"), 1, glm::value_ptr(s.eye));
    glUniform3fv(loc(skyProgram_, "uZenith"), 1, glm::value_ptr(s.skyZenith));
    glUniform3fv(loc(skyProgram_, "uHorizon"), 1, glm::value_ptr(s.skyHorizon));
    glUniform3fv(loc(skyProgram_, "uFogColor"), 1, glm::value_ptr(s.fogColor));
    // at the far plane, after the opaque draws: only the pixels nothing covers are shaded
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1, the value the buffer was cleared to. With LESS it would fail
    // against the empty pixels, which are the ones it has to fill.
    glDepthFunc(GL_LEQUAL);
    // The core profile demands a bound vertex array even for a draw that reads no attributes;
    // emptyVao_ is there for that.
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::drawDebug(const FrameScene& s) {
    if (s.debug.empty()) return;
    std::vector<float> buf;
    // Two ends of seven floats make 14 a segment. The buffer is filled anew at each call, so
    // nothing of the last frame's lines stays.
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
    // The box must hold the whole mesh that buildMeshes makes for the shape. If it were too small,
    // cullView would drop things still partly in view and setLights would leave out lamps that
    // reach them.
    switch (shape) {
    case Shape::Box: return Vec3(0.5f);
    case Shape::Sphere: return Vec3(0.5f);
    case Shape::Capsule:
    case Shape::Cylinder: return Vec3(0.5f, 1.0f, 0.5f);
    case Shape::Plane: return Vec3(5.0f, 0.0f, 5.0f);
    case Shape::Glint: return Vec3(1.5f);  // its glow reaches past the object's own size
    case Shape::Haze: return Vec3(1.0f);   // round its tip: the cone lies within
    case Shape::Count: break;
    }
    return Vec3(1.0f);
}

/// An item's world box: half extents round the model's origin.
Vec3 worldExtent(const DrawItem& it) {
    // Sums how far each of the object's axes reaches along the world's. A 4 x 3 x 0.2 m box gives
    // (2, 1.5, 0.1); turned 45 degrees about Y, x and z both become 0.7071 * (2 + 0.1), about
    // 1.48. The result holds a turned object with room to spare, so tests on it err towards
    // keeping things.
    const glm::mat3 m(it.model);
    const Vec3 e = localExtent(it.shape);
    return glm::abs(m[0]) * e.x + glm::abs(m[1]) * e.y + glm::abs(m[2]) * e.z;
}

// The distance from a point to the nearest point of a box, 0 when it lies inside. Along one axis,
// a point 3 m from the centre of a box with half extent 1 is 2 m away. Shadow casting, the lights
// of a draw and the sorting by nearness all rest on it.
float boxDistance(const Vec3& p, const Vec3& center, const Vec3& extent) {
    const Vec3 d = glm::max(glm::abs(p - center) - extent, Vec3(0.0f));
    return glm::length(d);
}

/// How far an item that shares a face with another is drawn towards the eye (metres): rooms
/// built of boxes share faces (a cell's wall standing in the corridor's, one lintel in another),
/// which would stripe where their depths round differently. The larger box is drawn nearer, by a
/// step of 1.5 mm for each doubling of its volume (four steps at most), so a long wall shows
/// whole on both its sides over the short pieces standing in it, and two of the same size are
/// told apart by their look: one of the two always shows, the same from every view. Too little
/// to move anything else.
float sharedFacePull(const DrawItem& it, const Vec3& extent) {
    const float volume = std::max(8.0f * extent.x * extent.y * extent.z, 1e-6f);
    // A wall of 4 x 3 x 0.2 m has 2.4 cubic metres: log2 is 1.26, the floor 1, so 3 steps or 4.5
    // mm. A lintel of 1 x 0.3 x 0.2 m has 0.06: the floor is -5 and the clamp gives 0 steps. From
    // 4 cubic metres up it is 4 steps.
    const float steps = std::clamp(std::floor(std::log2(volume)) + 2.0f, 0.0f, 4.0f);
    const auto bits = [](float c) { return static_cast<unsigned>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    const unsigned look = bits(it.color.r) + bits(it.color.g) * 3u + bits(it.color.b) * 7u + it.surface * 11u;
    // The look adds half a step, 0.75 mm, when its number is odd, which stays less than one step
    // of size. The most this can return is therefore 6.75 mm.
    return 0.0015f * (steps + 0.5f * static_cast<float>(look & 1u));
}

/// Whether two boxes overlap and have a face of the same side in the same plane with an area
/// of more than a centimetre each way in common (a wall in a wall), where their depths fight.
bool sharesFace(const Vec3& ca, const Vec3& ea, const Vec3& cb, const Vec3& eb) {
    constexpr float kSame = 1e-4f, kArea = 0.01f;
    // lo and hi bound the part the two boxes have in common. Where they do not meet along an axis,
    // hi - lo is negative there.
    const Vec3 lo = glm::max(ca - ea, cb - eb), hi = glm::min(ca + ea, cb + eb);
    const Vec3 overlap = hi - lo;
    for (int k = 0; k < 3; ++k) {
        // Boxes that merely touch have an overlap of 0 on one axis and are turned away here: their
        // touching faces look in opposite directions and do not cover the same pixels from one
        // side.
        if (overlap[k] <= kSame) return false;
    }
    for (int k = 0; k < 3; ++k) {
        // The low side is compared with the low side and the high with the high. Walls spanning 0
        // to 0.2 and 0.05 to 0.2 across their thickness share the high face at 0.2; the other two
        // axes must then overlap by more than a centimetre for it to count.
        const bool sameFace = std::abs((ca[k] - ea[k]) - (cb[k] - eb[k])) < kSame || std::abs((ca[k] + ea[k]) - (cb[k] + eb[k])) < kSame;
        if (sameFace && overlap[(k + 1) % 3] > kArea && overlap[(k + 2) % 3] > kArea) return true;
    }
    return false;
}

/// How far before the cut of the frame's lamps one fades out, in metres of its rank.
constexpr float kLampFade = 1.5f;

}  // namespace

void SceneRenderer::shadowPass(const FrameScene& s, const Mat4& viewProj, const Vec3& light, float range,
                               RenderStats& stats) {
    // The caller must have attached the map, set its viewport, bound shadowProgram_ and left depth
    // writing on; a clear with depth writing off would do nothing and keep the last map.
    glClear(GL_DEPTH_BUFFER_BIT);  // cleared to 1: nothing nearer than the range
    glUniformMatrix4fv(loc(shadowProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(loc(shadowProgram_, "uLight"), 1, glm::value_ptr(light));
    glUniform1f(loc(shadowProgram_, "uRange"), range);
    const GLint model = loc(shadowProgram_, "uModel");
    for (const DrawItem& it : s.items) {
        // See-through things and glows do not block light, so they are left out. Items are tested
        // against the light and not the view: one behind the camera can still throw its shadow
        // into the picture. The held items are in another list and cast none.
        if (!it.castShadows || it.color.a < 0.999f || it.shape == Shape::Glint || it.shape == Shape::Haze) continue;
        const float d = boxDistance(light, Vec3(it.model[3]), worldExtent(it));
        // out of reach, or round the light itself (its bulb, its shade): it casts nothing
        if (d >= range || d <= 0) continue;
        const Mesh& mesh = meshes_[static_cast<int>(it.shape)];
        glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(it.model));
        glBindVertexArray(mesh.vao);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
        stats.shadowDraws++;
    }
}

// ---- 1: the lights of the frame: the lamps nearest the view, the nearest spots ----
// The lamps are ranked by how near their reach comes to the eye. Past the 16 the shader takes
// the rest are dropped, and those just inside the cut fade out as they near it, so a lamp never
// goes out at once as the view moves.
void SceneRenderer::chooseLights(const FrameScene& s) {
    Frame& f = frame_;
    std::vector<std::pair<float, const PointLight*>> ranked;
    ranked.reserve(s.points.size());
    // The rank is the distance to the eye less the range. A lamp 8 m away with a range of 10 ranks
    // at -2, before one 3 m away with a range of 2 at 1, since the light of the first reaches the
    // eye.
    for (const PointLight& l : s.points) ranked.push_back({glm::distance(l.position, s.eye) - l.range, &l});
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    f.points.clear();
    // The pointers in ranked look into s.points, so that vector must not change until the chosen
    // lamps have been copied below.
    const size_t n = std::min(ranked.size(), static_cast<size_t>(kMaxPoints));
    for (size_t k = 0; k < n; ++k) {
        PointLight l = *ranked[k].second;
        // The first lamp left out sets the cut. If it ranks at 6.0, a kept lamp at 5.25 shines at
        // half strength, (6.0 - 5.25) / 1.5, and one at 4.5 or less at full strength. With no lamp
        // left out nothing is dimmed.
        if (ranked.size() > n) l.color *= std::clamp((ranked[n].first - ranked[k].first) / kLampFade, 0.0f, 1.0f);
        f.points.push_back(l);
    }
    f.spots = std::min(static_cast<int>(s.spots.size()), kMaxSpots);
    for (int i = 0; i < f.spots; ++i) {
        const SpotLight& l = s.spots[static_cast<size_t>(i)];
        f.spotPos[i] = Vec4(l.position, std::max(l.range, 0.01f));
        // w holds the cosine of half the cone's angle, so the shader can compare it with a dot
        // product: 60 degrees gives cos(30), about 0.866. The clamp stops an angle of 0 from
        // making a cone without width. The range above is kept over 0 because the shader divides
        // by it.
        f.spotDir[i] = Vec4(glm::normalize(l.direction), std::cos(glm::radians(std::clamp(l.angle, 1.0f, 179.0f) * 0.5f)));
        f.spotColor[i] = l.color;
    }
    f.dirs = std::min(static_cast<int>(s.dirs.size()), kMaxDirs);
    for (int i = 0; i < f.dirs; ++i) {
        f.dirDir[i] = s.dirs[static_cast<size_t>(i)].direction;
        f.dirColor[i] = s.dirs[static_cast<size_t>(i)].color;
    }
}

// ---- 2: shadow maps: the flashlight's spot and the nearest lamps, before the view is drawn ----
void SceneRenderer::renderShadowMaps(const FrameScene& s, RenderStats& stats) {
    Frame& f = frame_;
    // shadowed[c] is the place in f.points of the lamp drawn into cube c, -1 for none. It must be
    // reset even when shadows are off, or setLights would look for last frame's lamps. It is an
    // index, so chooseLights has to run first.
    std::fill(std::begin(f.shadowed), std::end(f.shadowed), -1);
    f.spotShadowed = false;
    f.spotViewProj = Mat4(1.0f);
    if (s.shadowLights <= 0) return;
    const auto t0 = std::chrono::steady_clock::now();
    ensureShadowTargets();
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glUseProgram(shadowProgram_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    int cubes = 0;
    // At most shadowLights cubes are drawn. That agrees with shadedProgram, whose cheaper variant
    // reads two cube maps and serves up to two lights; lamps past them stay in the ordinary list
    // and are lit without shadows.
    const int wanted = std::min(kShadowCubes, s.shadowLights);
    for (int i = 0; i < static_cast<int>(f.points.size()) && cubes < wanted; ++i) {
        const PointLight& l = f.points[static_cast<size_t>(i)];
        // The near plane of the projection is 0.05, and a range no greater than that would leave
        // no depth between near and far. The points are ranked, so the cubes go to the first lamps
        // in that order that ask for shadows.
        if (!l.shadows || l.range <= 0.05f) continue;
        glViewport(0, 0, kCubeSize, kCubeSize);
        // the faces as the cube map is looked up: +x -x +y -y +z -z
        static const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        // These up vectors are the ones the cube map's face layout demands. With another, a face
        // would be turned or mirrored against the direction the shader looks up.
        static const Vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
        // Six views of 90 degrees with square faces meet at their edges and cover every direction
        // from the lamp once. The far plane is the range, beyond which the lamp gives no light.
        const Mat4 proj = glm::perspectiveRH_NO(glm::radians(90.0f), 1.0f, 0.05f, l.range);
        for (int face = 0; face < 6; ++face) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                                   shadowCube_[cubes], 0);
            shadowPass(s, proj * glm::lookAtRH(l.position, l.position + dirs[face], ups[face]), l.position, l.range,
                       stats);
        }
        f.shadowed[cubes++] = i;
    }
    if (f.spots > 0) {
        const SpotLight& l = s.spots[0];
        const Vec3 dir = glm::normalize(l.direction);
        // lookAt needs an up that is not parallel to the direction. When the spot points nearly
        // straight up or down (beyond about 72 degrees), X takes the place of Y.
        const Vec3 up = std::abs(dir.y) > 0.95f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        // The clamp to 5 and 170 degrees must match the one in setFrameUniforms, which derives the
        // size of a shadow texel from the same angle.
        f.spotViewProj = glm::perspectiveRH_NO(glm::radians(std::clamp(l.angle, 5.0f, 170.0f)), 1.0f, 0.05f,
                                               std::max(l.range, 0.1f)) *
                         glm::lookAtRH(l.position, l.position + dir, up);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, spotMap_, 0);
        glViewport(0, 0, kSpotSize, kSpotSize);
        shadowPass(s, f.spotViewProj, l.position, std::max(l.range, 0.1f), stats);
        f.spotShadowed = true;
    }
    // The last map is taken off the framebuffer before the view samples it, so no texture is
    // attached and read at once.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    // GL calls return before the work is done. Waiting here makes shadowMs the real cost of the
    // maps; without it, the figure is the time spent issuing the calls.
    if (s.measureShadows) glFinish();
    stats.shadowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // The units are shared out as follows: 0 for passing use, then one for each cube, the spot map
    // at 1 + kShadowCubes, the surfaces at 2 + kShadowCubes and the unfiltered spot map at 3 +
    // kShadowCubes. setFrameUniforms names the same numbers, so both must change together.
    for (int k = 0; k < kShadowCubes; ++k) {
        glActiveTexture(GL_TEXTURE1 + k);
        glBindTexture(GL_TEXTURE_CUBE_MAP, shadowCube_[k]);
    }
    glActiveTexture(GL_TEXTURE1 + kShadowCubes);
    glBindTexture(GL_TEXTURE_2D, spotMap_);
    glActiveTexture(GL_TEXTURE3 + kShadowCubes);  // the beam's: through a sampler that does not filter
    glBindTexture(GL_TEXTURE_2D, spotMap_);
    glBindSampler(3 + kShadowCubes, beamSampler_);
    glActiveTexture(GL_TEXTURE0);
}

// ---- 3: what is in view: world boxes tested against the six planes of the frustum ----
void SceneRenderer::cullView(const FrameScene& s, RenderStats& stats) {
    Frame& f = frame_;
    Vec4 planes[6];
    // glm stores columns, so the matrix is transposed to get at its rows. A point is inside when
    // -w <= x <= w in clip space, and the same for y and z; row 3 plus or minus row k writes each
    // of those as a plane whose positive side is in view.
    const Mat4 t = glm::transpose(viewProj_);
    for (int k = 0; k < 3; ++k) {
        planes[2 * k] = t[3] + t[k];
        planes[2 * k + 1] = t[3] - t[k];
    }
    f.opaque.clear();
    f.burning.clear();
    f.blended.clear();
    f.glints.clear();
    f.hazes.clear();
    f.opaque.reserve(s.items.size());
    for (const DrawItem& it : s.items) {
        const Vec3 extent = worldExtent(it);
        const Vec3 center(it.model[3]);
        bool outside = false;
        for (const Vec4& pl : planes) {
            const Vec3 n(pl);
            // The box's corner farthest along the plane's normal is tested: if even that one lies
            // behind, the whole box does. The planes are not of unit length, which does no harm as
            // just the sign is used. A box near a corner of the view may be kept though unseen, at
            // the cost of a draw.
            if (glm::dot(n, center) + glm::dot(glm::abs(n), extent) + pl.w < 0) {
                outside = true;
                break;
            }
        }
        if (outside) {
            stats.culled++;
            continue;
        }
        // Prepared points at the item in s.items instead of copying it, so the scene must stay
        // untouched until draw() returns. The lists are cleared but keep their memory from frame
        // to frame.
        const Prepared pr{&it, center, extent, boxDistance(s.eye, center, extent)};
        // The order of the tests decides. Glows go first whatever their alpha, and something
        // see-through that also dissolves lands in blended, which is drawn with the dissolving
        // program too. A progress below 0 means the item does not dissolve.
        if (it.shape == Shape::Glint) f.glints.push_back(pr);
        else if (it.shape == Shape::Haze) f.hazes.push_back(pr);
        else if (it.color.a < 0.999f) f.blended.push_back(pr);
        else if (it.progress >= 0) f.burning.push_back(pr);
        else f.opaque.push_back(pr);
    }
    // boxes in line with the world's axes that share a face with another (rooms built wall to
    // wall) are drawn apart by a hair; nothing else moves
    const auto aligned = [](const DrawItem& it) {
        if (it.shape != Shape::Box) return false;
        for (int c = 0; c < 3; ++c) {
            const Vec3 a(it.model[c]);
            const float len = glm::length(a);
            // An axis of the model lies along a world axis when one component holds nearly its
            // whole length. Turns by 90 degrees pass. For other angles the world box is larger
            // than the object and its sides are not the object's faces, so comparing them would
            // mean nothing.
            if (len < 1e-5f || std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z)}) < len * 0.99999f) return false;
        }
        return true;
    };
    for (size_t i = 0; i < f.opaque.size(); ++i) {
        Prepared& a = f.opaque[i];
        if (!aligned(*a.item)) continue;
        for (size_t j = i + 1; j < f.opaque.size(); ++j) {
            Prepared& b = f.opaque[j];
            if (!sharesFace(a.center, a.extent, b.center, b.extent) || !aligned(*b.item)) continue;
            // The pull depends on the item alone and not on its partner, so a box with several
            // neighbours gets the same value from each pair, whatever the order of the list.
            a.pull = sharedFacePull(*a.item, a.extent);
            b.pull = sharedFacePull(*b.item, b.extent);
        }
    }
}

// Picks the cheapest program that does what the frame asks: up to two shadowed lights take the
// lighter variant, more take the heavier one. Without shadows, a texture limit of 2 or more means
// colours alone. The result refers to a member, and drawItem compares its address with plain_.
const SceneRenderer::LitProgram& SceneRenderer::shadedProgram(const FrameScene& s) const {
    if (s.shadowLights <= 0) return s.textureLimit >= 2 ? plain_ : lit_;
    return s.shadowLights > 2 ? shadowLitHigh_ : shadowLit_;
}

// Sets what stays the same for all items of one program. Uniforms belong to the program and not to
// the context, so this is called again after each change of program, before the first drawItem
// with it.
void SceneRenderer::setFrameUniforms(const LitProgram& p, const FrameScene& s) {
    const Frame& f = frame_;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniform3fv(p.ambient, 1, glm::value_ptr(s.ambient));
    glUniform3fv(p.eye, 1, glm::value_ptr(s.eye));
    glUniform3fv(p.fogColor, 1, glm::value_ptr(s.fogColor));
    glUniform1f(p.fogDensity, s.fogDensity);
    // The samplers must be given their units even where shadows are off: two samplers of different
    // kinds left on unit 0 make a draw fail.
    glUniform1i(p.surfaces, 2 + kShadowCubes);
    for (int k = 0; k < kShadowCubes; ++k) glUniform1i(p.shadowCube[k], 1 + k);
    glUniform1i(p.spotMap, 1 + kShadowCubes);
    glUniform1i(p.spotBeamMap, 3 + kShadowCubes);
    glUniform1i(p.spotShadow, f.spotShadowed ? 1 : 0);
    glUniformMatrix4fv(p.spotViewProj, 1, GL_FALSE, glm::value_ptr(f.spotViewProj));
    if (f.spots > 0) {
        // The tangent gives the width of the map at a distance: at 60 degrees and 5 m it covers 2
        // * 5 * 0.577, about 5.8 m, and that over kSpotSize is one texel. The shader moves its
        // lookups by this much.
        const float halfCone = glm::radians(std::clamp(s.spots[0].angle, 5.0f, 170.0f) * 0.5f);
        glUniform2f(p.spotTexel, 1.0f / static_cast<float>(kSpotSize), std::tan(halfCone));
    }
    glUniform1f(p.beam, s.beam ? 1.0f : 0.0f);
    glUniform1i(p.dirCount, f.dirs);
    if (f.dirs) {
        glUniform3fv(p.dirDir, f.dirs, glm::value_ptr(f.dirDir[0]));
        glUniform3fv(p.dirColor, f.dirs, glm::value_ptr(f.dirColor[0]));
    }
}

// Each draw gets only the lamps and spots whose range reaches its box: the light falls to
// nothing at its range, so the others would add nothing but cost every pixel.
void SceneRenderer::setLights(const LitProgram& p, const Vec3& center, const Vec3& extent, const Vec4* face) {
    const Frame& f = frame_;
    // a light behind the face lights none of it (the diffuse term is nothing there)
    auto behind = [&](const Vec3& at) { return face && glm::dot(Vec3(*face), at) + face->w <= 0; };
    Vec4 pos[kMaxPoints];
    Vec3 col[kMaxPoints];
    int np = 0;
    // Slots without a lamp in reach stay black, with a range of 1 and a place 10 km down. The
    // shader finds the attenuation 0 there and returns before it touches the cube map.
    Vec4 shPos[kShadowCubes] = {Vec4(0, -1e4f, 0, 1), Vec4(0, -1e4f, 0, 1), Vec4(0, -1e4f, 0, 1), Vec4(0, -1e4f, 0, 1)};
    Vec3 shCol[kShadowCubes] = {Vec3(0), Vec3(0), Vec3(0), Vec3(0)};
    for (size_t k = 0; k < f.points.size(); ++k) {
        const PointLight& l = f.points[k];
        const float range = std::max(l.range, 0.01f);
        // A lamp with a range of 5 m that is 6 m from the nearest point of the box is left out.
        // The floor of 0.01 keeps the shader's division by the range sound.
        if (boxDistance(l.position, center, extent) >= range || behind(l.position)) continue;
        int slot = -1;
        // Programs without shadow maps skip the search, so every lamp in reach ends up in the
        // plain list below. That is how dissolving and see-through things get light from the
        // shadowed lamps as well.
        if (p.shadows)
            for (int c = 0; c < kShadowCubes; ++c)
                if (static_cast<int>(k) == f.shadowed[c]) slot = c;
        if (slot >= 0) {  // lit through its cube map instead
            shPos[slot] = Vec4(l.position, range);
            shCol[slot] = l.color;
            // Going on to the next lamp matters: in both lists it would light the item twice, once
            // of the two without its shadow.
            continue;
        }
        pos[np] = Vec4(l.position, range);
        col[np] = l.color;
        ++np;
    }
    if (p.shadows) {
        glUniform4fv(p.shadowLampPos, kShadowCubes, glm::value_ptr(shPos[0]));
        glUniform3fv(p.shadowLampColor, kShadowCubes, glm::value_ptr(shCol[0]));
    }
    // The count is sent even when it is 0; otherwise the program would go on using the lamps of
    // the item before.
    glUniform1i(p.pointCount, np);
    if (np) {
        glUniform4fv(p.pointPos, np, glm::value_ptr(pos[0]));
        glUniform3fv(p.pointColor, np, glm::value_ptr(col[0]));
    }
    Vec4 sp[kMaxSpots], sd[kMaxSpots];
    Vec3 sc[kMaxSpots];
    int nsp = 0;
    for (int i = 0; i < f.spots; ++i) {
        if (boxDistance(Vec3(f.spotPos[i]), center, extent) >= f.spotPos[i].w || behind(Vec3(f.spotPos[i]))) continue;
        sp[nsp] = f.spotPos[i];
        sd[nsp] = f.spotDir[i];
        sc[nsp] = f.spotColor[i];
        ++nsp;
    }
    glUniform1i(p.spotCount, nsp);
    if (nsp) {
        glUniform4fv(p.spotPos, nsp, glm::value_ptr(sp[0]));
        glUniform4fv(p.spotDir, nsp, glm::value_ptr(sd[0]));
        glUniform3fv(p.spotColor, nsp, glm::value_ptr(sc[0]));
    }
}

// Sends one item's matrices, colours and surface, then its lights, and draws it. The program must
// be in use with its frame uniforms set. The caller chooses the order of the items and the GL
// state; nothing of that is changed here.
void SceneRenderer::drawItem(const LitProgram& p, const Prepared& pr, const FrameScene& s, RenderStats& stats) {
    const DrawItem& it = *pr.item;
    const Mesh& m = meshes_[static_cast<int>(it.shape)];
    const glm::mat3 basis(it.model);
    // Normals need the inverse transpose: under a scale that differs by axis, such as a 4 x 3 x
    // 0.2 wall, the plain matrix would tilt slanted normals off their surface. The shader brings
    // them back to length 1.
    const glm::mat3 nm = glm::transpose(glm::inverse(basis));
    glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(it.model));
    glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4fv(p.color, 1, glm::value_ptr(it.color));
    const Vec3 e = it.emission * s.emissionBoost;
    glUniform3fv(p.emission, 1, glm::value_ptr(e));
    glUniform1f(p.progress, it.progress);
    glUniform1f(p.pull, pr.pull);
    // the surface: its layer, its second colour, its repeat and relief, the axes it is laid along
    const Surface surface = it.surface < static_cast<int>(Surface::Count) ? static_cast<Surface>(it.surface) : Surface::None;
    // A surface number outside the known ones has been turned into None above, so it cannot point
    // past the table or the layers of the texture.
    const SurfaceLook& look = surfaceLook(surface);
    glUniform1f(p.surfaceLayer, static_cast<float>(surface));
    glUniform4f(p.surfaceSecond, look.second.r, look.second.g, look.second.b, look.absolute);
    // The shader multiplies metres by this, so a repeat of 2 m is sent as 0.5; the floor of 0.01
    // avoids a division by 0.
    glUniform2f(p.surfaceScale, 1.0f / std::max(look.scale, 0.01f), look.relief);
    glm::mat3 axes;
    for (int k = 0; k < 3; ++k) {
        const float len = glm::length(basis[k]);
        // These are the object's axes without its scale. The shader uses them to carry the
        // pattern's slopes into the world; a flattened axis gives a zero vector instead of a
        // division by 0.
        axes[k] = len > 1e-6f ? basis[k] / len : Vec3(0.0f);
    }
    glUniformMatrix3fv(p.axes, 1, GL_FALSE, glm::value_ptr(axes));
    glBindVertexArray(m.vao);
    // A large box at the lowest level (a floor, a ceiling, a long wall): only its faces turned
    // to the eye, each with the lights in front of it within reach. A floor under a whole
    // storey would otherwise take every lamp of the storey above and the cellar below into
    // every one of its pixels, where they add nothing.
    constexpr float kLargeBox = 1.0f;  // half extent, metres
    // A distance of 0 means the eye is inside the box, where the faces seen are those turned away
    // from it, so the box is then drawn whole. The address test limits this path to the plain
    // program.
    const bool byFace = &p == &plain_ && it.shape == Shape::Box && pr.distance > 0 &&
                        std::max({pr.extent.x, pr.extent.y, pr.extent.z}) >= kLargeBox;
    if (!byFace) {
        setLights(p, pr.center, pr.extent, nullptr);
        glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
        stats.drawCalls++;
        stats.triangles += m.indexCount / 3;
        return;
    }
    // the unit box's faces in the order its mesh holds them, six indices each
    static const Vec3 kFaces[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int k = 0; k < 6; ++k) {
        const Vec3 centre = Vec3(it.model * Vec4(kFaces[k] * 0.5f, 1.0f));
        // The plane of this face: its centre and its normal in the world. If the eye lies on the
        // plane or behind it, the face cannot be seen from outside and is skipped.
        const Vec3 n = glm::normalize(nm * kFaces[k]);
        if (glm::dot(s.eye - centre, n) <= 0) continue;  // turned away: never seen from outside the box
        // The face's half extents in the unit box, 0 along its own normal: the +z face gives (0.5,
        // 0.5, 0). Lamps are then measured to the face and not to the whole box.
        const Vec3 e = Vec3(0.5f) - glm::abs(kFaces[k]) * 0.5f;
        const Vec3 extent = glm::abs(basis[0]) * e.x + glm::abs(basis[1]) * e.y + glm::abs(basis[2]) * e.z;
        const Vec4 plane(n, -glm::dot(n, centre));
        setLights(p, centre, extent, &plane);
        // The last argument is an offset in bytes into the index buffer: face 2 starts at 2 * 6 *
        // 4 = 48.
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, reinterpret_cast<const void*>(static_cast<uintptr_t>(k) * 6 * sizeof(unsigned)));
        stats.drawCalls++;
        stats.triangles += 2;
    }
}

// ---- 4: opaque, nearest first: what they hide fails the depth test before it is shaded ----
void SceneRenderer::drawOpaque(const FrameScene& s, RenderStats& stats) {
    Frame& f = frame_;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    auto nearFirst = [](const Prepared& a, const Prepared& b) { return a.distance < b.distance; };
    // The sort is stable, so items at the same distance keep the scene's order from one frame to
    // the next.
    std::stable_sort(f.opaque.begin(), f.opaque.end(), nearFirst);
    std::stable_sort(f.burning.begin(), f.burning.end(), nearFirst);
    if (!f.opaque.empty()) {
        const LitProgram& prog = shadedProgram(s);
        setFrameUniforms(prog, s);
        for (const Prepared& pr : f.opaque) drawItem(prog, pr, s, stats);
    }
    if (!f.burning.empty()) {
        // Dissolving things have a program of their own, without shadow maps, and follow the plain
        // ones. They write depth like any opaque item, so they can be in a separate list without
        // showing through.
        setFrameUniforms(dissolve_, s);
        for (const Prepared& pr : f.burning) drawItem(dissolve_, pr, s, stats);
    }
}

// ---- 6: the see-through ones back to front ----
void SceneRenderer::drawBlended(const FrameScene& s, RenderStats& stats) {
    Frame& f = frame_;
    if (f.blended.empty()) return;
    // Blending depends on what is already in the picture, so the farthest must come first. The
    // centres are compared here, where the opaque list goes by the nearest point of the box.
    std::stable_sort(f.blended.begin(), f.blended.end(), [&](const Prepared& a, const Prepared& b) {
        return glm::distance(a.center, s.eye) > glm::distance(b.center, s.eye);
    });
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // See-through things are tested against the opaque depth but leave none, so one pane does not
    // cut away another behind or across it.
    glDepthMask(GL_FALSE);
    setFrameUniforms(dissolve_, s);
    for (const Prepared& pr : f.blended) drawItem(dissolve_, pr, s, stats);
    // This must be put back: the next frame's clear of the depth buffer obeys the mask and would
    // do nothing while it is off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// ---- 6a: hazes, added over the picture as the glints are ----
void SceneRenderer::drawHazes(const FrameScene& s, RenderStats& stats) {
    const Frame& f = frame_;
    if (f.hazes.empty()) return;
    glUseProgram(hazeProgram_);
    glUniformMatrix4fv(loc(hazeProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniform3fv(loc(hazeProgram_, "uEye"), 1, glm::value_ptr(s.eye));
    glUniform1f(loc(hazeProgram_, "uFogDensity"), s.fogDensity);
    const GLint model = loc(hazeProgram_, "uModel"), normalMat = loc(hazeProgram_, "uNormalMat"),
                glow = loc(hazeProgram_, "uGlow");
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Colours are summed, and a sum does not depend on its order, so hazes need no sorting. For
    // the same reason the near and far sides of one cone can be drawn in a single call.
    glBlendFunc(GL_ONE, GL_ONE);
    const Mesh& mesh = meshes_[static_cast<int>(Shape::Haze)];
    glBindVertexArray(mesh.vao);
    for (const Prepared& pr : f.hazes) {
        const DrawItem& it = *pr.item;
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
        // The glow is the colour weighted by its alpha plus the boosted emission. Alpha can act
        // just here, since the blend function does not look at it; an alpha of 0 leaves the
        // emission alone.
        const Vec3 e = Vec3(it.color) * it.color.a + it.emission * s.emissionBoost;
        glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(it.model));
        glUniformMatrix3fv(normalMat, 1, GL_FALSE, glm::value_ptr(nm));
        glUniform3fv(glow, 1, glm::value_ptr(e));
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
        stats.drawCalls++;
        stats.triangles += mesh.indexCount / 3;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// ---- 6b: glints, added over the picture (no depth written, so they do not hide each other) ----
void SceneRenderer::drawGlints(const FrameScene& s, RenderStats& stats) {
    const Frame& f = frame_;
    if (f.glints.empty()) return;
    // The first two columns of the camera's rotation are its right and up directions in the world.
    // The vertex shader spans the quad along them, so it faces the view however the item itself is
    // turned.
    const glm::mat3 r = glm::mat3_cast(s.rotation);
    glUseProgram(glintProgram_);
    glUniformMatrix4fv(loc(glintProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniform3fv(loc(glintProgram_, "uEye"), 1, glm::value_ptr(s.eye));
    glUniform3fv(loc(glintProgram_, "uRight"), 1, glm::value_ptr(r[0]));
    glUniform3fv(loc(glintProgram_, "uUp"), 1, glm::value_ptr(r[1]));
    glUniform1f(loc(glintProgram_, "uFogDensity"), s.fogDensity);
    const GLint model = loc(glintProgram_, "uModel"), glow = loc(glintProgram_, "uGlow");
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Glints are tested against depth, so a wall in front hides them. Like the hazes they add
    // their light and need no order among themselves.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    const Mesh& mesh = meshes_[static_cast<int>(Shape::Glint)];
    glBindVertexArray(mesh.vao);
    for (const Prepared& pr : f.glints) {
        const DrawItem& it = *pr.item;
        // the emission's colour (brightened as bloom brightens emission) over a faint glow of its
        // own colour, so it never goes out between pulses
        const Vec3 e = it.emission * s.emissionBoost + Vec3(it.color) * 0.15f;
        glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(it.model));
        glUniform3fv(glow, 1, glm::value_ptr(e * it.color.a));
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
        stats.drawCalls++;
        stats.triangles += mesh.indexCount / 3;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// ---- 7: what the player holds, over everything ----
void SceneRenderer::drawHands(const FrameScene& s, RenderStats& stats) {
    if (s.hands.empty()) return;
    // in front of everything drawn: the nearest sliver of the depth range is theirs (nothing of the
    // scene lies that near the eye), so the scene's depth needs no clearing
    setDepthRange(0.0f, 0.002f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The same program as the scene's opaque items, so what is held gets the same light and
    // shadows. Its uniforms are set again because another program has been in use since.
    const LitProgram& prog = shadedProgram(s);
    setFrameUniforms(prog, s);
    for (const DrawItem& it : s.hands) {
        // The distance of 0 has no sorting to serve here; it makes drawItem draw a held box whole
        // instead of face by face. The held items are not culled either.
        const Prepared pr{&it, Vec3(it.model[3]), worldExtent(it), 0.0f};
        drawItem(prog, pr, s, stats);
    }
    // Left narrow, the range would press everything drawn afterwards into the nearest 0.2% of the
    // depth.
    setDepthRange(0.0f, 1.0f);
}

// ---- 8: the multisampled picture onto the window ----
void SceneRenderer::resolve(bool offscreen) {
    if (offscreen) {
        const int w = frame_.width, h = frame_.height;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The samples are averaged during the copy. Such a copy cannot also scale, so both
        // rectangles are of the same size. When draw() worked straight on the window there is
        // nothing to copy.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glDisable(GL_DEPTH_TEST);
}

// ---- 8 (with post effects): the picture resolved into a texture, passed over to the window ----
bool SceneRenderer::postOn(const FrameScene& s) const {
    // Decides whether the frame needs the offscreen picture even without multisampling, because
    // the effects have to read the picture as a texture.
    return s.vignette > 0 || s.bloom || s.motionBlur || s.grain || s.fringe;
}

namespace {
// One bit an effect, so any set of them is a single number and the key in composite_: bloom with a
// vignette is 4 + 8 = 12.
enum PostBits { kMotionBlur = 1, kFringe = 2, kBloom = 4, kVignette = 8, kGrain = 16 };

// Makes an empty texture that a framebuffer can draw into; the caller owns it. It has no mipmaps,
// and the default minifying filter asks for them, so without the linear filter set here lookups
// would give black. Clamping stops the blur from fetching the opposite edge.
unsigned colourTexture(int w, int h) {
    unsigned t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}
}  // namespace

unsigned SceneRenderer::compositeProgram(int effects) {
    // A failed build is found here too, as 0, so it is tried once and not in each frame.
    auto it = composite_.find(effects);
    if (it != composite_.end()) return it->second;
    std::string header = NL_GLSL_HEADER;
    if (effects & kMotionBlur) header += "#define MOTION_BLUR 1\n";
    if (effects & kFringe) header += "#define FRINGE 1\n";
    if (effects & kBloom) header += "#define BLOOM 1\n";
    if (effects & kVignette) header += "#define VIGNETTE 1\n";
    if (effects & kGrain) header += "#define GRAIN 1\n";
    std::string error;
    const unsigned p = link(kPostVS, kCompositeFS, &error, header.c_str());
    composite_[effects] = p;  // 0 when it failed: the picture is then blitted as it is
    return p;
}

// Makes the picture's texture and the two small ones for bloom, and makes them again when the
// window's size changes. The framebuffers stay and get the new textures attached. It leaves the
// window's framebuffer bound, so postProcess has to bind its own afterwards.
void SceneRenderer::ensurePostTargets(int width, int height) {
    if (resolveFbo_ && postW_ == width && postH_ == height) return;
    for (unsigned t : {resolveTex_, bloomTex_[0], bloomTex_[1]})
        if (t) glDeleteTextures(1, &t);
    if (!resolveFbo_) {
        glGenFramebuffers(1, &resolveFbo_);
        glGenFramebuffers(2, bloomFbo_);
    }
    postW_ = width, postH_ = height;
    // A quarter each way, so a sixteenth of the pixels: 1280 x 720 becomes 320 x 180. A window
    // under 4 pixels would give 0, hence the floor of 1.
    bloomW_ = std::max(1, width / 4), bloomH_ = std::max(1, height / 4);
    resolveTex_ = colourTexture(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTex_, 0);
    for (int k = 0; k < 2; ++k) {
        bloomTex_[k] = colourTexture(bloomW_, bloomH_);
        glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo_[k]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bloomTex_[k], 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::postProcess(const FrameScene& s) {
    const int w = frame_.width, h = frame_.height;
    ensurePostTargets(w, h);
    // resolve the samples into the picture's texture
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // The full-screen triangle has no vertex data; this one binding serves all the passes below.
    glBindVertexArray(emptyVao_);
    glActiveTexture(GL_TEXTURE0);
    if (s.bloom) {  // the bright parts at a quarter size, blurred one way and the other
        glViewport(0, 0, bloomW_, bloomH_);
        glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo_[0]);
        glUseProgram(brightProgram_);
        glBindTexture(GL_TEXTURE_2D, resolveTex_);
        glUniform1i(loc(brightProgram_, "uScene"), 0);
        // The step is one texel of the full picture. The middle of a small pixel lies on a corner
        // between texels, so each of the four filtered taps averages 2 x 2 of them and together
        // they take in the 4 x 4 block under it.
        glUniform2f(loc(brightProgram_, "uTexel"), 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glUseProgram(blurProgram_);
        glUniform1i(loc(blurProgram_, "uImage"), 0);
        for (int pass = 0; pass < 2; ++pass) {
            // The two small textures take turns: the first pass reads 0 and writes 1, the second
            // reads 1 and writes 0. A pass must not read the texture it draws into. The finished
            // bloom is in bloomTex_[0], which is bound further down.
            glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo_[1 - pass]);
            glBindTexture(GL_TEXTURE_2D, bloomTex_[pass]);
            // One texel across in the first pass and one down in the second. The shader's offsets
            // of 1.3846 and 3.2308 fall between texels, so the linear filter reads two at each tap
            // and five fetches do the work of nine.
            const float sx = pass == 0 ? 1.0f / static_cast<float>(bloomW_) : 0.0f;
            const float sy = pass == 0 ? 0.0f : 1.0f / static_cast<float>(bloomH_);
            glUniform2f(loc(blurProgram_, "uStep"), sx, sy);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    }
    // Motion blur waits until a frame has been drawn before this one; without it there is no
    // earlier view to compare with.
    const int effects = (s.motionBlur && hasPrev_ ? kMotionBlur : 0) | (s.fringe ? kFringe : 0) |
                        (s.bloom ? kBloom : 0) | (s.vignette > 0 ? kVignette : 0) | (s.grain ? kGrain : 0);
    const unsigned prog = compositeProgram(effects);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    // Without a program the resolved picture goes to the window as it is, so the game stays
    // visible when an effect does not build.
    if (!prog) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glUseProgram(prog);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloomTex_[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolveTex_);
    glUniform1i(loc(prog, "uScene"), 0);
    glUniform1i(loc(prog, "uBloom"), 1);
    // Read from the right: from this frame's clip space back into the world, then into the last
    // frame's clip space. A view that has not moved gives the identity and so no blur.
    // prevViewProj_ must therefore not be updated before this runs.
    const Mat4 reproject = prevViewProj_ * glm::inverse(viewProj_);
    glUniformMatrix4fv(loc(prog, "uReproject"), 1, GL_FALSE, glm::value_ptr(reproject));
    // Scales x so that the vignette is round and not stretched with the window: at 1280 x 720 it
    // is 1.78, and a corner comes out at about 1.22, past the 1.0 where the darkening is complete.
    glUniform2f(loc(prog, "uAspect"), static_cast<float>(w) / static_cast<float>(h), 1.0f);
    glUniform1f(loc(prog, "uVignette"), s.vignette);
    // The frame number shifts the grain so that it moves; the remainder keeps the seed small, and
    // the pattern comes round again after 97 frames.
    glUniform1f(loc(prog, "uSeed"), static_cast<float>(frameNo_ % 97u));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

// Draws the whole frame and returns what it counted. The window's framebuffer is bound afterwards,
// with the depth test off. The scene is read during the call and not kept.
RenderStats SceneRenderer::draw(const FrameScene& s, int width, int height) {
    RenderStats stats;
    // A window folded to nothing has a size of 0; at least one pixel keeps the aspect and the
    // targets' storage valid.
    frame_.width = width = std::max(width, 1);
    frame_.height = height = std::max(height, 1);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    viewProj_ = projection(s.fov, aspect, s.nearClip, s.farClip) * viewMatrix(s.eye, s.rotation);

    // The lights come first because the shadow maps are drawn for the lamps chosen here, and the
    // maps before the picture because the lit programs read them. The shadow pass changes
    // framebuffer and viewport, which is why both are set after it.
    chooseLights(s);
    renderShadowMaps(s, stats);

    const bool post = postOn(s);
    // Post effects without multisampling still get the offscreen target, then with 0 samples. With
    // neither, the frame is drawn straight into the window.
    if (s.samples > 0 || post) ensureTarget(width, height, std::max(s.samples, 0));
    const bool offscreen = (s.samples > 0 || post) && fbo_;
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? fbo_ : 0);
    glViewport(0, 0, width, height);
    glClearColor(s.fogColor.r, s.fogColor.g, s.fogColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // the surfaces' patterns at the quality's size: the low levels read the smaller mipmaps
    glActiveTexture(GL_TEXTURE2 + kShadowCubes);
    glBindTexture(GL_TEXTURE_2D_ARRAY, surfaceTex_);
    // The setting belongs to the texture, so the array has to be bound first, and it is touched
    // only when the limit changes. A base level of 1 starts at the 128 texel mipmap and 4 at the
    // 16 texel one.
    if (surfaceLimit_ != s.textureLimit) {
        surfaceLimit_ = s.textureLimit;
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BASE_LEVEL, std::clamp(s.textureLimit, 0, 4));
    }
    glActiveTexture(GL_TEXTURE0);

    cullView(s, stats);
    drawOpaque(s, stats);
    // ---- 5: the sky behind them, only where nothing was drawn ----
    drawSky(s, width, height);
    // From here on nothing writes depth until the held items do. The glows come after the
    // see-through things, so their light is added on top and is not dimmed by glass drawn over it.
    drawBlended(s, stats);
    drawHazes(s, stats);
    drawGlints(s, stats);
    drawHands(s, stats);
    drawDebug(s);
    glBindVertexArray(0);
    // Both paths end with the picture in the window's framebuffer. The held items and the debug
    // lines are already in it, so the effects act on them as well.
    if (post && offscreen) postProcess(s);
    else resolve(offscreen);
    // Kept after the post effects have used the old one. It is stored in frames without motion
    // blur too, so that switching the blur on compares with the frame just before.
    prevViewProj_ = viewProj_;
    hasPrev_ = true;
    ++frameNo_;
    return stats;
}

}  // namespace nl::desktop
