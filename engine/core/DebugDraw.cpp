/*
 * Breaks polylines, circles and crosses into single segments passed to Line, so they all end up in
 * one list.
 */
#include "engine/core/DebugDraw.h"

#include <algorithm>
#include <cmath>

namespace dr {

void DebugDraw::Polyline(std::span<const Vec3> points, const Color& color) {
    // Starting at 1 avoids computing size() - 1, which would wrap around for an empty span.
    for (size_t i = 1; i < points.size(); ++i) Line(points[i - 1], points[i], color);
}

void DebugDraw::Circle(const Vec3& centre, float radius, const Color& color, int segments) {
    // Written as a negated comparison so that NaN is rejected too.
    if (!(radius > 0.f) || !std::isfinite(radius)) return;
    // Three segments is the fewest that enclose an area.
    segments = std::clamp(segments, 3, 256);
    Vec3 prev = centre + Vec3(radius, 0.f, 0.f);
    for (int i = 1; i <= segments; ++i) {
        const float a = 6.2831853f * float(i) / float(segments);
        const Vec3 next = centre + Vec3(std::cos(a) * radius, 0.f, std::sin(a) * radius);
        Line(prev, next, color);
        prev = next;
    }
}

void DebugDraw::Cross(const Vec3& p, float size, const Color& color) {
    const float h = size * 0.5f;
    Line(p - Vec3(h, 0.f, 0.f), p + Vec3(h, 0.f, 0.f), color);
    Line(p - Vec3(0.f, h, 0.f), p + Vec3(0.f, h, 0.f), color);
    Line(p - Vec3(0.f, 0.f, h), p + Vec3(0.f, 0.f, h), color);
}

} // namespace dr
