#pragma once
// Private to engine/render: the flashlight's cone as the shadow pass and the view pass use it,
// worked out from the light and the shape of the view it lights.
#include <algorithm>
#include <cmath>

#include "engine/render/Lighting.h"

namespace dr::detail {

struct SpotCone {
    bool on = false; // lit at all: enabled, some range, intensity and direction
    Vec3 direction{0.0f}; // unit
    float inner = 0.0f, outer = 0.0f; // degrees from the axis: full strength inside, gone outside
    float spillAngle = 0.0f;          // degrees from the axis where the spill has faded out
};

// The angle (degrees from the axis) where the flashlight's spill fades out in a view of this
// aspect and vertical field of view: at least `width` times the cone's outer angle, and `toEdge`
// of the way to the view's side edges, so a wide screen is not lit in its middle only; beyond the
// cone, and at most 85 degrees (a cone wider than that keeps its spill just outside it).
inline float SpillAngle(float outer, float fovDegrees, float aspect, float width, float toEdge)
{
    const float halfWidth = glm::degrees(std::atan(std::tan(glm::radians(fovDegrees) * 0.5f) * aspect));
    const float lo = std::min(outer + 1.0f, 89.5f);
    return std::clamp(std::max(outer * width, halfWidth * toEdge), lo, std::max(85.0f, lo));
}

inline SpotCone ConeOf(const SpotLight& spot, float fovDegrees, float aspect)
{
    SpotCone c;
    c.direction = SafeNormalize(spot.direction);
    c.on = spot.enabled && spot.range > 0.0f && spot.intensity > 0.0f && glm::length(c.direction) > 0.0f;
    c.outer = std::clamp(spot.outerAngle, 0.1f, 89.0f);
    c.inner = std::clamp(spot.innerAngle, 0.0f, c.outer - 0.05f);
    c.spillAngle = SpillAngle(c.outer, fovDegrees, aspect, std::max(spot.spillWidth, 1.0f),
                              std::clamp(spot.spillToViewEdge, 0.0f, 1.0f));
    return c;
}

} // namespace dr::detail
