// Our sphere and capsule casts take shortcuts Bullet's convexSweepTest does not (an exact
// sphere-triangle sweep, a ray bound on long casts, a plane cull): they must find the same hits.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <random>

#include "PhysicsTestUtil.h"

namespace dr::test {
namespace {

// Boxes as a triangle soup, tilted a little so faces, edges and corners all get hit.
struct Soup {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;

    void AddBox(const Vec3& centre, const Vec3& half, const Quat& rotation) {
        uint32_t base = uint32_t(vertices.size());
        for (int i = 0; i < 8; ++i)
            vertices.push_back(centre + rotation * Vec3((i & 1) ? half.x : -half.x,
                                                        (i & 2) ? half.y : -half.y,
                                                        (i & 4) ? half.z : -half.z));
        const uint32_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (const auto& f : faces)
            for (uint32_t t : {f[0], f[1], f[2], f[0], f[2], f[3]}) indices.push_back(base + t);
    }
};

float SegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
    Vec3 ab = b - a;
    float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
    return glm::length(p - (a + ab * t));
}

// Distance from p to the soup, by brute force: the plane distance where the foot of the
// perpendicular falls inside a triangle, else the nearest edge.
float SoupDistance(const Soup& soup, const Vec3& p) {
    float best = 1e9f;
    for (size_t i = 0; i < soup.indices.size(); i += 3) {
        Vec3 a = soup.vertices[soup.indices[i]], b = soup.vertices[soup.indices[i + 1]],
             c = soup.vertices[soup.indices[i + 2]];
        Vec3 n = glm::normalize(glm::cross(b - a, c - a));
        Vec3 foot = p - n * glm::dot(p - a, n);
        bool inside = glm::dot(glm::cross(b - a, foot - a), n) >= 0 &&
                      glm::dot(glm::cross(c - b, foot - b), n) >= 0 &&
                      glm::dot(glm::cross(a - c, foot - c), n) >= 0;
        float d = inside ? std::fabs(glm::dot(p - a, n))
                         : std::min({SegmentDistance(p, a, b), SegmentDistance(p, b, c),
                                     SegmentDistance(p, c, a)});
        best = std::min(best, d);
    }
    return best;
}

struct Reference {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject object;

    explicit Reference(const Soup& soup) {
        for (const Vec3& v : soup.vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
        indices.assign(soup.indices.begin(), soup.indices.end());
        mesh = std::make_unique<btTriangleIndexVertexArray>(
            int(indices.size() / 3), indices.data(), int(3 * sizeof(int)),
            int(soup.vertices.size()), vertices.data(), int(3 * sizeof(btScalar)));
        shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        object.setCollisionShape(shape.get());
        world.addCollisionObject(&object);
    }
    ~Reference() { world.removeCollisionObject(&object); }

    // Distance the centre travels, or -1 for a miss.
    float Sweep(const btConvexShape& cast, const Vec3& origin, const Vec3& dir, float length) {
        btVector3 from(origin.x, origin.y, origin.z);
        Vec3 end = origin + dir * length;
        btVector3 to(end.x, end.y, end.z);
        btCollisionWorld::ClosestConvexResultCallback callback(from, to);
        world.convexSweepTest(&cast, btTransform(btQuaternion::getIdentity(), from),
                              btTransform(btQuaternion::getIdentity(), to), callback);
        return callback.hasHit() ? float(callback.m_closestHitFraction) * length : -1.f;
    }
};

class SweepAgreement : public ::testing::TestWithParam<bool> {}; // false: sphere, true: capsule

TEST_P(SweepAgreement, RandomCastsFindWhatBulletFinds) {
    const bool capsule = GetParam();
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    Soup soup;
    for (int i = 0; i < 40; ++i)
        soup.AddBox(Vec3(unit(rng) * 15, unit(rng) * 2, unit(rng) * 15),
                    Vec3(0.2f + std::fabs(unit(rng)) * 2, 0.2f + std::fabs(unit(rng)) * 2,
                         0.2f + std::fabs(unit(rng)) * 2),
                    AngleAxis(unit(rng) * 40, Vec3(unit(rng), 1, unit(rng))));
    PhysicsWorld world;
    BodyDesc desc;
    desc.collider = Collider::Mesh(soup.vertices, soup.indices);
    ASSERT_TRUE(world.CreateBody(desc).Valid());
    Reference reference(soup);

    int hits = 0, grazes = 0;
    const int casts = 600;
    for (int i = 0; i < casts; ++i) {
        Vec3 origin(unit(rng) * 18, unit(rng) * 3, unit(rng) * 18);
        Vec3 dir = SafeNormalize(Vec3(unit(rng), unit(rng) * 0.3f, unit(rng)));
        if (dir == Vec3(0)) continue;
        float radius = 0.1f + std::fabs(unit(rng)) * 0.5f;
        float length = i % 2 ? 30.f : 3.f; // long casts take the ray bound, short ones not
        float height = radius * 2 + 1.f;
        std::optional<Hit> ours;
        float theirs;
        if (capsule) {
            ours = world.CapsuleCast(origin, radius, height, dir, length);
            theirs = reference.Sweep(btCapsuleShape(radius, height - 2 * radius), origin, dir, length);
        } else {
            ours = world.SphereCast(origin, radius, dir, length);
            theirs = reference.Sweep(btSphereShape(radius), origin, dir, length);
        }
        // Starting inside something is where the two legitimately differ (Bullet may report a
        // hit at 0 for a surface being left); leave those out.
        std::vector<BodyId> inside;
        if (capsule ? world.OverlapCapsule(origin - Vec3(0, height / 2 - radius, 0),
                                           origin + Vec3(0, height / 2 - radius, 0), radius, inside)
                    : world.OverlapSphere(origin, radius, inside))
            continue;
        if (ours.has_value() != (theirs >= 0)) {
            // Only a graze may tip one way or the other: a slightly larger shape must hit.
            std::optional<Hit> bigger =
                capsule ? world.CapsuleCast(origin, radius + 0.01f, height + 0.02f, dir, length)
                        : world.SphereCast(origin, radius + 0.01f, dir, length);
            EXPECT_TRUE(bigger.has_value()) << "cast " << i;
            ++grazes;
            continue;
        }
        if (!ours) continue;
        ++hits;
        if (capsule) {
            // Bullet's own cast underneath: the same answer.
            EXPECT_NEAR(ours->distance, theirs, 5e-3f) << "cast " << i;
        } else {
            // Exact: touching at the reported distance. Bullet's iterative cast stops up to a
            // millimetre short of the surface, which on a grazing path is several along it.
            EXPECT_NEAR(SoupDistance(soup, origin + dir * ours->distance), radius, 1e-3f)
                << "cast " << i;
            EXPECT_NEAR(ours->distance, theirs, 0.02f) << "cast " << i;
        }
    }
    EXPECT_GT(hits, casts / 5) << "the level should be hit often";
    EXPECT_LE(grazes, casts / 100);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SweepAgreement, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Capsule" : "Sphere"; });

} // namespace
} // namespace dr::test
