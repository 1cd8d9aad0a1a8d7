// Raycasts, shape casts and overlap queries.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/PhysicsDetail.h"

namespace dr {

using namespace physics_detail;

namespace {

bool CheckCast(const char* what, const Vec3& origin, const Vec3& direction, float maxDistance,
               Vec3& unitDir) {
    float len = glm::length(direction);
    if (!Finite(origin) || !Finite(direction) || !Finite(maxDistance) || !(len > 1e-12f) ||
        maxDistance < 0) {
        Warn(std::string(what) +
             ": needs a finite origin, a non-zero direction and a finite maxDistance >= 0");
        return false;
    }
    unitDir = direction / len;
    return true;
}

const btCollisionObject* IgnoredObject(const PhysicsWorld::Impl& im, BodyId id) {
    const PhysicsWorld::Impl::Body* body = im.Get(id);
    return body ? body->object.get() : nullptr;
}

Hit MakeHit(const btCollisionObject* object, const btVector3& point, const btVector3& normal,
            float distance) {
    Hit hit;
    if (const auto* body = PhysicsWorld::Impl::FromObject(object)) {
        hit.body = body->id;
        hit.user = body->user;
    }
    hit.point = ToVec3(point);
    hit.normal = ToVec3(normal);
    hit.distance = distance;
    return hit;
}

size_t RunOverlap(const PhysicsWorld::Impl& im, btCollisionObject& probe, uint32_t mask,
                  const QueryOptions& options, std::vector<BodyId>& out, bool touchingOnly = false);

// Rays are cast in pieces this long (scene units), overlapping by a little (see Raycast).
constexpr float kRayPiece = 10.f;
constexpr float kRayPieceOverlap = 1e-3f;
constexpr float kRayPiecesUpTo = 320.f;

// A cast longer than this many radii first shortens itself with a ray (see CastShape).
constexpr float kRayBoundRadii = 8.f;
// How far past the ray's hit the shape still sweeps, for rounding (scene units).
constexpr float kRayBoundSlack = 0.01f;

std::optional<Hit> CastShape(const PhysicsWorld::Impl& im, const btConvexShape& shape,
                             float radius, const Vec3& origin, const Vec3& dir, float maxDistance,
                             uint32_t mask, const QueryOptions& options) {
    const btCollisionObject* ignore = IgnoredObject(im, options.ignore);
    btVector3 from = ToBt(origin);
    float length = maxDistance;
    std::vector<const btCollisionObject*> startOverlaps;
    if (options.ignoreStartOverlaps) {
        btCollisionObject probe;
        probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), from));
        QueryOptions overlapOptions;
        overlapOptions.hitTriggers = options.hitTriggers;
        overlapOptions.ignore = options.ignore;
        std::vector<BodyId> bodies;
        RunOverlap(im, probe, mask, overlapOptions, bodies, true);
        for (BodyId id : bodies)
            if (const btCollisionObject* o = IgnoredObject(im, id)) startOverlaps.push_back(o);
    }
    // The ray from the centre may stop on a body the shape starts in, which the sweep leaves out.
    if (maxDistance > kRayBoundRadii * radius && startOverlaps.empty()) {
        // Bullet tests every candidate along the whole sweep, however early the first hit. The
        // shape contains its centre, so it touches something no later than a ray from the centre
        // (with the same filter) does: sweeping only that far gives the same hit, cheaper.
        btVector3 to = ToBt(origin + dir * maxDistance);
        RayCallback ray(from, to, mask, options.hitTriggers, ignore);
        im.world.rayTest(from, to, ray);
        if (ray.hasHit())
            length = std::min(maxDistance,
                              float(ray.m_closestHitFraction) * maxDistance + kRayBoundSlack);
    }
    SweepResult result;
    if (!im.Sweep(shape, from, ToBt(origin + dir * length), mask, options.hitTriggers, ignore,
                  result, startOverlaps.empty() ? nullptr : &startOverlaps))
        return std::nullopt;
    return MakeHit(result.object, ToBt(result.point), ToBt(result.normal),
                   result.fraction * length);
}

} // namespace

std::optional<Hit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction,
                                         float maxDistance, uint32_t mask,
                                         const QueryOptions& options) const {
    Vec3 dir;
    if (!CheckCast("Raycast", origin, direction, maxDistance, dir)) return std::nullopt;
    // Bullet walks a mesh's whole tree along the whole ray, however near the first hit: a long
    // ray across a building costs as much as its length. Cast in pieces, nearest first, and stop
    // at the first piece that hits: its hit is the nearest of the whole ray. Pieces overlap a
    // little so a hit on a seam is not lost.
    const btCollisionObject* ignore = IgnoredObject(*m_impl, options.ignore);
    for (float start = 0.f;;) {
        // Past a few hundred units (beyond any level) the rest goes in one piece.
        const float end = start >= kRayPiecesUpTo ? maxDistance : std::min(maxDistance, start + kRayPiece);
        btVector3 from = ToBt(origin + dir * start);
        btVector3 to = ToBt(origin + dir * end);
        RayCallback callback(from, to, mask, options.hitTriggers, ignore);
        m_impl->world.rayTest(from, to, callback);
        if (callback.hasHit())
            return MakeHit(callback.m_collisionObject, callback.m_hitPointWorld, callback.m_hitNormalWorld,
                           start + float(callback.m_closestHitFraction) * (end - start));
        if (end >= maxDistance) return std::nullopt;
        start = end - kRayPieceOverlap;
    }
}

std::optional<Hit> PhysicsWorld::SphereCast(const Vec3& origin, float radius,
                                            const Vec3& direction, float maxDistance,
                                            uint32_t mask, const QueryOptions& options) const {
    Vec3 dir;
    if (!CheckCast("SphereCast", origin, direction, maxDistance, dir)) return std::nullopt;
    if (!(radius > 0) || !Finite(radius)) {
        Warn("SphereCast: radius must be finite and > 0");
        return std::nullopt;
    }
    btSphereShape sphere(radius);
    return CastShape(*m_impl, sphere, radius, origin, dir, maxDistance, mask, options);
}

std::optional<Hit> PhysicsWorld::CapsuleCast(const Vec3& origin, float radius, float height,
                                             const Vec3& direction, float maxDistance,
                                             uint32_t mask, const QueryOptions& options) const {
    Vec3 dir;
    if (!CheckCast("CapsuleCast", origin, direction, maxDistance, dir)) return std::nullopt;
    if (!(radius > 0) || !Finite(radius) || !(height > 0) || !Finite(height)) {
        Warn("CapsuleCast: radius and height must be finite and > 0");
        return std::nullopt;
    }
    btCapsuleShape capsule(radius, std::max(0.f, height - 2.f * radius));
    return CastShape(*m_impl, capsule, radius, origin, dir, maxDistance, mask, options);
}

namespace {

// Whether a sphere reaches into a triangle of a mesh (centre and triangles in the mesh's own
// frame): the nearest point of some triangle within the radius. Bullet's own sphere-triangle test
// answers the same (and skips degenerate triangles as this does), but it makes a contact point
// for every triangle it touches where one yes is enough.
struct SphereReachesTriangle final : btTriangleCallback {
    btVector3 centre;
    btScalar radius2 = 0;
    bool reached = false;

    void processTriangle(btVector3* t, int, int) override {
        if (reached) return;
        const btVector3 ab = t[1] - t[0], ac = t[2] - t[0];
        if (ab.cross(ac).length2() < SIMD_EPSILON * SIMD_EPSILON) return;
        reached = (Closest(t[0], t[1], t[2], ab, ac) - centre).length2() <= radius2;
    }
    // The point of triangle abc nearest the centre (by its regions: vertices, edges, face).
    btVector3 Closest(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& ab,
                      const btVector3& ac) const {
        const btVector3 ap = centre - a;
        const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
        if (d1 <= 0 && d2 <= 0) return a;
        const btVector3 bp = centre - b;
        const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
        if (d3 >= 0 && d4 <= d3) return b;
        const btScalar vc = d1 * d4 - d3 * d2;
        if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
        const btVector3 cp = centre - c;
        const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
        if (d6 >= 0 && d5 <= d6) return c;
        const btScalar vb = d5 * d2 - d1 * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
        const btScalar va = d3 * d6 - d5 * d4;
        if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        const btScalar denom = 1 / (va + vb + vc);
        return a + ab * (vb * denom) + ac * (vc * denom);
    }
};

// The candidates of an overlap query: what the broadphase finds in the probe's bounds and the
// filter accepts.
struct OverlapCandidates final : btBroadphaseAabbCallback {
    const btCollisionObject* self = nullptr;
    const OverlapCallback* filter = nullptr;
    std::vector<btCollisionObject*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object != self && filter->needsCollision(const_cast<btBroadphaseProxy*>(proxy))) found.push_back(object);
        return true;
    }
};

size_t RunOverlap(const PhysicsWorld::Impl& im, btCollisionObject& probe, uint32_t mask,
                  const QueryOptions& options, std::vector<BodyId>& out, bool touchingOnly) {
    std::vector<const PhysicsWorld::Impl::Body*>& found = im.queryScratch;
    found.clear();
    OverlapCallback callback;
    callback.m_self = &probe;
    callback.m_out = &found;
    callback.m_mask = mask;
    callback.m_hitTriggers = options.hitTriggers;
    callback.m_ignore = IgnoredObject(im, options.ignore);
    callback.m_touchingOnly = touchingOnly;
    auto& world = const_cast<btDiscreteDynamicsWorld&>(im.world);
    const btCollisionShape* shape = probe.getCollisionShape();
    if (touchingOnly && shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        // Whether a sphere reaches into a body, asked of each body its bounds meet: a level's
        // mesh is answered by the first triangle reached, every other shape as contactTest would.
        const btScalar radius = static_cast<const btSphereShape*>(shape)->getRadius();
        btVector3 lo, hi;
        shape->getAabb(probe.getWorldTransform(), lo, hi);
        OverlapCandidates candidates;
        candidates.self = &probe;
        candidates.filter = &callback;
        world.getBroadphase()->aabbTest(lo, hi, candidates);
        for (btCollisionObject* object : candidates.found) {
            const btCollisionShape* other = object->getCollisionShape();
            if (other->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && other->getLocalScaling() == btVector3(1, 1, 1)) {
                SphereReachesTriangle test;
                test.centre = object->getWorldTransform().invXform(probe.getWorldTransform().getOrigin());
                test.radius2 = radius * radius;
                const btVector3 r(radius, radius, radius);
                static_cast<const btConcaveShape*>(other)->processAllTriangles(&test, test.centre - r, test.centre + r);
                if (test.reached)
                    if (const auto* body = PhysicsWorld::Impl::FromObject(object)) found.push_back(body);
            } else {
                world.contactPairTest(&probe, object, callback);
            }
        }
    } else {
        world.contactTest(&probe, callback);
    }
    SortUnique(found);
    for (const auto* body : found) out.push_back(body->id);
    return out.size();
}

} // namespace

size_t PhysicsWorld::OverlapSphere(const Vec3& centre, float radius, std::vector<BodyId>& out,
                                   uint32_t mask, const QueryOptions& options) const {
    out.clear();
    if (!Finite(centre) || !(radius > 0) || !Finite(radius)) {
        Warn("OverlapSphere: needs a finite centre and a finite radius > 0");
        return 0;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    return RunOverlap(*m_impl, probe, mask, options, out);
}

size_t PhysicsWorld::OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                                    std::vector<BodyId>& out, uint32_t mask,
                                    const QueryOptions& options) const {
    out.clear();
    if (!Finite(point0) || !Finite(point1) || !(radius > 0) || !Finite(radius)) {
        Warn("OverlapCapsule: needs finite end points and a finite radius > 0");
        return 0;
    }
    Vec3 axis = point1 - point0;
    float length = glm::length(axis);
    // Bullet's capsule runs along Y: turn Y onto the axis.
    Quat rotation(1.f, 0.f, 0.f, 0.f);
    if (length > 1e-6f) rotation = Quat(kUp, axis / length);
    btCapsuleShape capsule(radius, length);
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    probe.setWorldTransform(btTransform(ToBt(rotation), ToBt((point0 + point1) * 0.5f)));
    return RunOverlap(*m_impl, probe, mask, options, out);
}

} // namespace dr
