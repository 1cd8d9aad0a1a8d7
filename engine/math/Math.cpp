/*
 * Builds, reads back, compares and blends rotations kept as unit quaternions, with a few small
 * vector and scalar helpers. Callers pass and get degrees; radians stay inside the functions.
 * RotateTowards rests on AngleBetween and Slerp, FromEuler on AngleAxis, and LookRotation on
 * SafeNormalize, so a changed cutoff in one shows in the other.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace dr {
namespace {
constexpr float kRadToDeg = 57.29577951308232f;
constexpr float kDegToRad = 0.017453292519943295f;

// fmod keeps the sign: -450 leaves -90, which becomes 270.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.f);
    if (d < 0.f) d += 360.f;
    if (d >= 360.f) d -= 360.f; // fmod of a tiny negative can round up to 360
    return d;
}
} // namespace

Quat AngleAxis(float degrees, const Vec3& axis) {
    float len = glm::length(axis);
    if (len < 1e-8f) return kIdentity;
    return glm::angleAxis(degrees * kDegToRad, axis / len);
}

Quat FromEuler(const Vec3& d) {
    return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

Vec3 ToEuler(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    Vec3 f = q * kForward;
    Vec3 r = q * kRight;
    Vec3 u = q * kUp;
    // Rounding can push f.y just past 1, where asin gives NaN. The sign flips because positive
    // pitch tips forward down: pitch 30 gives f.y = -0.5.
    float sinPitch = std::clamp(-f.y, -1.f, 1.f);
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    if (std::abs(sinPitch) > 0.99999f) {
        // Looking straight up or down: yaw and roll share one axis; keep roll 0.
        roll = 0.f;
        yaw = std::atan2(-r.z, r.x);
    } else {
        yaw = std::atan2(f.x, f.z);
        // Both terms carry the same cos(pitch) factor, so it cancels.
        roll = std::atan2(r.y, u.y);
    }
    return {Wrap360(pitch * kRadToDeg), Wrap360(yaw * kRadToDeg), Wrap360(roll * kRadToDeg)};
}

float AngleBetween(const Quat& p, const Quat& q) {
    // q and -q are the same rotation, hence the absolute value.
    float d = std::abs(glm::dot(p, q));
    if (d > 0.999999f) return 0.f;
    return 2.f * std::acos(std::min(d, 1.f)) * kRadToDeg;
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    Quat end = b;
    float cosTheta = glm::dot(a, b);
    if (cosTheta < 0.f) {
        end = -b;
        cosTheta = -cosTheta;
    }
    // This also keeps the division by s below away from zero.
    if (cosTheta > 0.9995f) return glm::normalize(glm::mix(a, end, t)); // nearly equal: lerp is exact enough
    float theta = std::acos(cosTheta);
    float s = std::sin(theta);
    return glm::normalize((std::sin((1.f - t) * theta) / s) * a + (std::sin(t * theta) / s) * end);
}

Quat RotateTowards(const Quat& q, const Quat& t, float maxDegrees) {
    float angle = AngleBetween(q, t);
    if (angle == 0.f) return t;
    return Slerp(q, t, std::min(1.f, maxDegrees / angle));
}

Quat LookRotation(const Vec3& direction, const Vec3& up) {
    Vec3 f = SafeNormalize(direction);
    if (f == Vec3(0.f)) return kIdentity;
    // The order matters: up x forward gives +X in this frame.
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f); // columns: where X, Y and Z go
    return glm::normalize(glm::quat_cast(m));
}

float DampTowards(float current, float target, float dampTime, float dt) {
    if (dampTime <= 0.f) return target;
    if (dt <= 0.f) return current;
    // At dt = dampTime, 1 - exp(-3) is about 0.95. Two half steps land where one full step does.
    float k = 1.f - std::exp(-3.f * dt / dampTime);
    return current + (target - current) * k;
}

Vec3 SafeNormalize(const Vec3& v) {
    float len = glm::length(v);
    return len > 1e-8f ? v / len : Vec3(0.f);
}

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

Mat4 Compose(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Mat4 m = glm::mat4_cast(rotation);
    // Scaling the columns applies scale before rotation.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1.f);
    return m;
}

} // namespace dr
