#pragma once
// Private to engine/render: what of a draw item a view volume (the camera's, the flashlight's)
// sees, shared by the shadow pass and the view pass.
#include <algorithm>
#include <array>
#include <vector>

#include "engine/render/Renderer.h"

namespace dr::detail {

// Planes (normal.xyz, offset.w) of the view volume; a point p is inside when dot(n, p) + w >= 0
// for all six.
inline std::array<Vec4, 6> FrustumPlanes(const Mat4& m)
{
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    std::array<Vec4, 6> p = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                             row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (Vec4& plane : p) plane /= std::max(glm::length(Vec3(plane)), 1e-12f);
    return p;
}

// The world-space box around a local box moved by `model`.
inline void WorldBox(const Mat4& model, const Vec3& bmin, const Vec3& bmax, Vec3& centre, Vec3& extent)
{
    const Vec3 localExtent = (bmax - bmin) * 0.5f;
    centre = Vec3(model * Vec4((bmin + bmax) * 0.5f, 1.0f));
    const glm::mat3 m(model);
    extent = glm::abs(m[0]) * localExtent.x + glm::abs(m[1]) * localExtent.y + glm::abs(m[2]) * localExtent.z;
}

inline bool BoxVisible(const std::array<Vec4, 6>& planes, const Mat4& model, const Vec3& bmin, const Vec3& bmax)
{
    Vec3 centre, extent;
    WorldBox(model, bmin, bmax, centre, extent);
    for (const Vec4& pl : planes) {
        const Vec3 n(pl);
        if (glm::dot(n, centre) + pl.w + glm::dot(glm::abs(n), extent) < 0.0f) return false;
    }
    return true;
}

// What of an item a view sees: the whole mesh, or runs of visible parts, each with its index
// range and bounds (model space).
struct Run {
    int first, count;
    Vec3 bmin, bmax;
};
// `merge`: neighbouring visible parts become one run.
inline void VisibleRuns(const std::array<Vec4, 6>& planes, const DrawItem& item, std::vector<Run>& out, bool merge = true)
{
    out.clear();
    if (!item.parts || item.partCount <= 0) {
        const Vec3 bmin = item.ownBounds ? item.boundsMin : item.mesh->BoundsMin();
        const Vec3 bmax = item.ownBounds ? item.boundsMax : item.mesh->BoundsMax();
        if (BoxVisible(planes, item.model, bmin, bmax)) out.push_back({0, item.mesh->IndexCount(), bmin, bmax});
        return;
    }
    for (int i = 0; i < item.partCount; ++i) {
        const DrawPart& p = item.parts[i];
        if (p.indexCount <= 0 || !BoxVisible(planes, item.model, p.boundsMin, p.boundsMax)) continue;
        if (merge && !out.empty() && out.back().first + out.back().count == p.firstIndex) {
            out.back().count += p.indexCount;
            out.back().bmin = glm::min(out.back().bmin, p.boundsMin);
            out.back().bmax = glm::max(out.back().bmax, p.boundsMax);
        } else {
            out.push_back({p.firstIndex, p.indexCount, p.boundsMin, p.boundsMax});
        }
    }
}

} // namespace dr::detail
