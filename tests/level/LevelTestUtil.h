#pragma once
// Helpers shared by the level plan tests: loading the shipped plan, parsing inline text, and
// ray casts against the generated triangles.
#include "engine/level/LevelPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace dr::test {

inline std::string Level1Path() { return std::string(DR_ASSETS_DIR) + "/levels/level1.plan"; }

inline LevelPlan ParseOrFail(const std::string& text, const std::string& name = "inline.plan") {
    LevelPlan plan;
    std::string error;
    EXPECT_TRUE(ParseLevelPlan(text, name, plan, error)) << error;
    return plan;
}

struct RayHit {
    float distance = std::numeric_limits<float>::infinity();
    Vec3 normal{0.f};
};

// Möller–Trumbore, edges included (rays along cell centre lines may cross a quad's diagonal).
inline std::optional<float> RayTriangle(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (std::abs(det) < 1e-9f) return std::nullopt;
    const float inv = 1.f / det;
    const Vec3 s = o - a;
    const float u = glm::dot(s, p) * inv;
    if (u < -1e-5f || u > 1.f + 1e-5f) return std::nullopt;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) * inv;
    if (v < -1e-5f || u + v > 1.f + 1e-5f) return std::nullopt;
    const float t = glm::dot(e2, q) * inv;
    if (t <= 1e-5f) return std::nullopt;
    return t;
}

// Nearest triangle of the mesh hit by the ray; distance is infinite when none is.
inline RayHit CastRay(const LevelMesh& mesh, const Vec3& origin, const Vec3& dir) {
    RayHit best;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const Vec3& a = mesh.positions[mesh.indices[i]];
        const Vec3& b = mesh.positions[mesh.indices[i + 1]];
        const Vec3& c = mesh.positions[mesh.indices[i + 2]];
        if (auto t = RayTriangle(origin, dir, a, b, c); t && *t < best.distance) {
            best.distance = *t;
            best.normal = mesh.normals[mesh.indices[i]];
        }
    }
    return best;
}

} // namespace dr::test
