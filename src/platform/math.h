#pragma once
// The game's math conventions, written down once.
//
//   Axes: +Y up, +Z forward, +X right (left-handed, as the levels are authored).
//   Euler angles are in degrees: x = pitch about X, y = yaw about Y, z = roll about Z.
//   They apply roll first, then pitch, then yaw: q = yaw * pitch * roll, so a child's
//   forward is first rolled, then tipped, then turned.
//   A rotation turns +Z (forward) into the object's facing.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace nl {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline Vec3 forward() { return {0, 0, 1}; }
inline Vec3 up() { return {0, 1, 0}; }
inline Vec3 right() { return {1, 0, 0}; }

/// Rotation from Euler angles in degrees (see the order above).
Quat euler(const Vec3& degrees);
inline Quat euler(float pitch, float yaw, float roll) { return euler(Vec3{pitch, yaw, roll}); }
/// Euler angles in degrees, each in [0, 360), of a rotation; the inverse of euler().
Vec3 eulerAngles(const Quat& q);

/// Spherical interpolation; t is clamped to 0..1.
Quat slerp(const Quat& a, const Quat& b, float t);
/// The rotation whose forward is `direction` and whose up is as close to `up` as it can be.
/// A zero direction gives the identity.
Quat lookRotation(const Vec3& direction, const Vec3& up = {0, 1, 0});
/// Rotation of `maxDegrees` at most from a towards b.
Quat rotateTowards(const Quat& a, const Quat& b, float maxDegrees);
/// Angle in degrees between two rotations.
float angle(const Quat& a, const Quat& b);

/// Goes 0 -> length -> 0 as t grows; length > 0.
float pingPong(float t, float length);
/// sRGB transfer of a linear channel value.
float linearToGamma(float linear);
Color linearToGamma(const Color& linear);
/// a + (b - a) * t with t clamped to 0..1.
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Color lerp(const Color& a, const Color& b, float t);
/// Moves current towards target by at most maxDelta, never past it.
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
/// Angle in degrees between two vectors, 0..180; 0 when either is zero.
float angleBetween(const Vec3& a, const Vec3& b);
float clamp01(float v);
float distance(const Vec3& a, const Vec3& b);
/// Smallest signed difference between two angles in degrees, -180..180.
float deltaAngle(float current, float target);

std::string toString(const Vec3& v);

}  // namespace math
}  // namespace nl
