/*
 * Converts a light's designer values to the renderer's spot light, copies them between lights and
 * checks their ranges. ToSpot clamps the angles itself and passes the other look values on
 * unchanged, so CheckContent is what reports those out of range.
 */
#include "engine/scene/Light.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Object.h"

namespace dr {

// The 1 in w makes the object's position count; its rotation and scale act on the offset too.
Vec3 Light::WorldPosition() const { return Vec3(GetObject().LocalToWorld() * Vec4(offset, 1.f)); }

SpotLight Light::ToSpot() const {
    SpotLight s;
    s.position = WorldPosition();
    s.direction = GetObject().Forward();
    s.color = color;
    s.intensity = intensity;
    s.range = range;
    // The renderer wants degrees from the axis, so the full cone is halved: 60 gives 30, and a
    // beamCore of 2/3 puts the inner angle at 20. A spotAngle of 200 is clamped to 178 and gives
    // 89.
    s.outerAngle = std::clamp(spotAngle, 1.f, 178.f) * 0.5f;
    s.innerAngle = s.outerAngle * std::clamp(beamCore, 0.f, 1.f);
    s.spill = spill;
    s.spillWidth = spillWidth;
    s.spillToViewEdge = spillToViewEdge;
    s.falloff = falloff;
    s.castShadows = castShadows;
    s.shadowNormalBias = shadowNormalBias;
    s.shadowSlopeBias = shadowSlopeBias;
    s.shadowDepthBias = shadowDepthBias;
    return s;
}

// Copies field by field, so a new field must be added here too or copies keep their old value.
void Light::CopySettings(const Light& other) {
    type = other.type;
    range = other.range;
    spotAngle = other.spotAngle;
    intensity = other.intensity;
    color = other.color;
    offset = other.offset;
    beamCore = other.beamCore;
    spill = other.spill;
    spillWidth = other.spillWidth;
    spillToViewEdge = other.spillToViewEdge;
    falloff = other.falloff;
    castShadows = other.castShadows;
    shadowNormalBias = other.shadowNormalBias;
    shadowSlopeBias = other.shadowSlopeBias;
    shadowDepthBias = other.shadowDepthBias;
}

std::string Light::CheckContent(const Light& light) {
    const struct {
        const char* name;
        float value, lo, hi;
    } ranges[] = {
        {"beamCore", light.beamCore, 0.f, 1.f},
        {"spill", light.spill, 0.f, 1.f},
        {"spillWidth", light.spillWidth, 1.f, 10.f},
        {"spillToViewEdge", light.spillToViewEdge, 0.f, 1.f},
        {"falloff", light.falloff, 0.f, 100.f},
        {"shadowNormalBias", light.shadowNormalBias, 0.f, 1.f},
        {"shadowSlopeBias", light.shadowSlopeBias, 0.f, 64.f},
        {"shadowDepthBias", light.shadowDepthBias, 0.f, 64.f},
    };
    // Stops at the first bad field in table order: a spill of 1.5 gives "spill is 1.5; it must be
    // within 0..1".
    for (const auto& r : ranges)
        if (!(r.value >= r.lo && r.value <= r.hi)) { // NaN fails too
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s is %g; it must be within %g..%g", r.name, double(r.value), double(r.lo),
                          double(r.hi));
            return buf;
        }
    return "";
}

} // namespace dr
