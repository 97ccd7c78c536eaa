/*
 * Rotation, easing, colour and vector helpers on top of glm, taking and giving angles in degrees
 * while glm itself works in radians. They keep no state, so they may be called in any order. euler
 * and eulerAngles must agree on one rotation order, because the second takes apart the matrix the
 * first composes. The interpolating functions share clamp01, so a factor outside 0 to 1 stops at
 * an end.
 */
#include "platform/math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nl::math {

// The product turns a vector by roll first, then pitch, then yaw; eulerAngles depends on this
// order.
Quat euler(const Vec3& d) {
    const Quat yaw = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
    const Quat pitch = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
    const Quat roll = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
    return yaw * pitch * roll;
}

// fmod keeps the sign, so -30 becomes 330. A tiny negative would land on or just under 360, and
// the last test turns that into 0.
static float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f - 1e-4f) a = 0;
    return a;
}

Vec3 eulerAngles(const Quat& q) {
    // R = Ry * Rx * Rz; glm matrices are column-major (m[col][row]).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // With this rotation order the element equals minus the sine of the pitch, hence the negated
    // asin below.
    const float m12 = m[2][1];
    float x, y, z;
    if (std::fabs(m12) < 0.99999f) {
        x = std::asin(-std::clamp(m12, -1.0f, 1.0f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // looking straight up or down: roll folds into yaw
        x = m12 < 0 ? kPi / 2 : -kPi / 2;
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

Quat lookRotation(const Vec3& direction, const Vec3& up) {
    const float len = glm::length(direction);
    // A direction of no length has no facing, so the result is the identity.
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    const Vec3 f = direction / len;
    Vec3 r = glm::cross(up, f);
    // An `up` parallel to the direction gives no right vector; world up replaces it, or -Z when
    // the direction itself is nearly vertical.
    if (glm::length(r) < 1e-6f) r = glm::cross(std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, -1), f);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign is dropped; the cap keeps rounding from pushing
    // acos out of its domain.
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Quat rotateTowards(const Quat& a, const Quat& b, float maxDegrees) {
    const float total = angle(a, b);
    if (total < 1e-4f) return b;
    return glm::slerp(a, b, std::min(1.0f, maxDegrees / total));
}

float pingPong(float t, float length) {
    // With length 3, t = 4 gives 2 and t = -1 gives 1.
    if (length <= 0) return 0;
    const float l2 = length * 2;
    float m = std::fmod(t, l2);
    if (m < 0) m += l2;
    return length - std::fabs(m - length);
}

float linearToGamma(float c) {
    if (c <= 0.0031308f) return 12.92f * std::max(c, 0.0f);
    return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

Color linearToGamma(const Color& c) { return {linearToGamma(c.r), linearToGamma(c.g), linearToGamma(c.b), c.a}; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Color lerp(const Color& a, const Color& b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDelta || len < 1e-9f) return target;
    return current + d / len * maxDelta;
}

float angleBetween(const Vec3& a, const Vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-9f || lb < 1e-9f) return 0;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * kRad2Deg;
}

float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }

float deltaAngle(float current, float target) {
    // From 350 to 10 the raw difference is -340, which becomes +20, the short way round.
    float d = std::fmod(target - current, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

std::string toString(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

}  // namespace nl::math
