#include "engine/scene/LightFlicker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshRenderer.h"

namespace dr {

namespace {

// A well-mixed 0..1 value for a (seed, slot) pair.
float Hash01(uint32_t seed, int64_t slot) {
    uint64_t x = (uint64_t(seed) << 32) ^ uint64_t(slot) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return float(x >> 40) / float(1 << 24);
}

} // namespace

void LightFlicker::OnStart() {
    m_light = GetComponent<Light>();
    if (m_light) m_baseIntensity = m_light->intensity;
    m_fixtures.clear();
    std::function<void(Object&)> collect = [&](Object& o) {
        for (MeshRenderer* r : o.GetComponents<MeshRenderer>()) m_fixtures.push_back({r, r->color});
        for (const auto& child : o.Children()) collect(*child);
    };
    collect(GetObject());
}

float LightFlicker::Level(double t) const {
    const double slots = t * std::max(rate, 0.01f);
    const auto slot = int64_t(std::floor(slots));
    const float phase = float(slots - double(slot));
    const uint32_t s = uint32_t(seed);
    // Some slots are out altogether; in the others a short dip of random strength at a random point.
    if (Hash01(s ^ 0x5bd1e995u, slot) < std::clamp(dropout, 0.f, 1.f)) return 0.f;
    const float at = Hash01(s, slot), strength = Hash01(s + 7u, slot);
    const float width = 0.18f;
    const float near = std::max(0.f, 1.f - std::abs(phase - at) / width);
    const float dip = std::clamp(depth, 0.f, 1.f) * strength * near * near;
    // A faint hum on top, so a steady lamp does not look painted on.
    const float hum = 0.04f * std::sin(float(t) * 37.f + float(seed));
    return std::clamp(1.f - dip - hum, 0.f, 1.f);
}

void LightFlicker::OnFrame() {
    const float level = Level(GetTime().time);
    if (m_light) m_light->intensity = m_baseIntensity * level;
    // The glowing fixture dims with its light, never quite to black (the tube keeps a glow).
    const float glow = 0.25f + 0.75f * level;
    for (const Fixture& f : m_fixtures)
        if (MeshRenderer* r = f.renderer.Get()) r->color = Color(Vec3(f.color) * glow, f.color.w);
}

void LightFlicker::OnDisable() {
    if (m_light) m_light->intensity = m_baseIntensity;
    for (const Fixture& f : m_fixtures)
        if (MeshRenderer* r = f.renderer.Get()) r->color = f.color;
}

} // namespace dr
