#pragma once
// Vectors, rotations and the rotation helpers the gameplay uses.
//
// Frame: Y is up, +Z is forward, +X is right (left-handed). Rotations are unit quaternions with
// the standard formulas: a positive turn about +Y takes +Z toward +X, about +X takes +Z toward -Y,
// about +Z takes +Y toward -X. Euler angles are degrees (x pitch, y yaw, z roll), composed as
// yaw * pitch * roll (roll applied first); reading them back gives each in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace dr {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4; // linear RGBA, each 0..1

inline constexpr Vec3 kForward{0.f, 0.f, 1.f};
inline constexpr Vec3 kRight{1.f, 0.f, 0.f};
inline constexpr Vec3 kUp{0.f, 1.f, 0.f};
inline const Quat kIdentity{1.f, 0.f, 0.f, 0.f};

// Rotation of `degrees` about `axis` (need not be normalised; a zero axis gives identity).
Quat AngleAxis(float degrees, const Vec3& axis);
// Euler degrees (pitch, yaw, roll) to a rotation: yaw * pitch * roll.
Quat FromEuler(const Vec3& degrees);
// The Euler degrees of a rotation, each in [0, 360).
Vec3 ToEuler(const Quat& q);
// Angle between two rotations in degrees: 2*acos(min(|p.q|, 1)), 0 when |p.q| > 0.999999.
float AngleBetween(const Quat& p, const Quat& q);
// Spherical interpolation along the shorter arc, t clamped to 0..1.
Quat Slerp(const Quat& a, const Quat& b, float t);
// From q towards t by at most maxDegrees: t when the angle is 0, else Slerp(q, t, min(1, m/angle)).
Quat RotateTowards(const Quat& q, const Quat& t, float maxDegrees);
// Looks along `direction` with `up` as near the rotation's up as it can; identity for a zero
// direction, and a direction parallel to up picks a stable right axis.
Quat LookRotation(const Vec3& direction, const Vec3& up = kUp);
// Moves `current` toward `target` so it gets most of the way (95%) in about `dampTime` seconds
// and never overshoots. dampTime <= 0 jumps to the target. The same curve everywhere.
float DampTowards(float current, float target, float dampTime, float dt);
// Normalised vector, or zero for a (near) zero vector.
Vec3 SafeNormalize(const Vec3& v);
float Clamp01(float v);
// Translation * rotation * scale, in our frame.
Mat4 Compose(const Vec3& position, const Quat& rotation, const Vec3& scale);
// Corner i (0..7) of the box from mn to mx: bit 0 picks max x, bit 1 max y, bit 2 max z.
inline Vec3 BoxCorner(const Vec3& mn, const Vec3& mx, int i) {
    return {(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
}

} // namespace dr
