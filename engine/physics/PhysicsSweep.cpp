// The exact sphere sweep against triangles, and the convex sweep the character controller uses.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/PhysicsDetail.h"

namespace dr {

using namespace physics_detail;

namespace {

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                            const btVector3& c) {
    btVector3 ab = b - a, ac = c - a, ap = p - a;
    btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    btVector3 bp = p - b;
    btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    btVector3 cp = p - c;
    btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    btScalar denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Earliest t in [0, tMax] at which a sphere of radius r, centre from + path * t, touches the
// (double-sided) triangle; the normal points from the triangle to the centre. Exact, where the
// general convex cast iterates: spheres are most of our casts.
bool SweepSphereTriangle(const btVector3& from, const btVector3& path, btScalar r,
                         const btVector3* tri, btScalar tMax, btScalar& tHit, btVector3& normal,
                         btVector3& point) {
    btVector3 closest = ClosestOnTriangle(from, tri[0], tri[1], tri[2]);
    btVector3 away = from - closest;
    btScalar d2 = away.length2();
    btVector3 n = (tri[1] - tri[0]).cross(tri[2] - tri[0]);
    btScalar nLength2 = n.length2();
    if (nLength2 < btScalar(1e-20)) return false; // degenerate: no area to touch
    n /= btSqrt(nLength2);
    if (n.dot(from - tri[0]) < 0) n = -n;
    if (d2 <= r * r) { // already touching
        tHit = 0;
        normal = d2 > btScalar(1e-12) ? away / btSqrt(d2) : n;
        point = closest;
        return true;
    }
    bool found = false;
    btScalar best = tMax;
    // The face: the centre reaches the plane's offset at r, inside the triangle.
    btScalar approach = -n.dot(path);
    btScalar height = n.dot(from - tri[0]);
    if (approach > 0 && height >= r) {
        btScalar t = (height - r) / approach;
        if (t <= best) {
            btVector3 onPlane = from + path * t - n * r;
            if ((ClosestOnTriangle(onPlane, tri[0], tri[1], tri[2]) - onPlane).length2() <
                btScalar(1e-10)) {
                tHit = t;
                normal = n;
                point = onPlane;
                return true; // a face contact comes before any edge or corner one
            }
        }
    }
    btScalar vv = path.length2();
    // Edges: the centre enters the cylinder of radius r around the segment.
    for (int i = 0; i < 3; ++i) {
        const btVector3& p0 = tri[i];
        btVector3 e = tri[(i + 1) % 3] - p0;
        btVector3 m = from - p0;
        btScalar ee = e.length2(), ev = e.dot(path), em = e.dot(m);
        btScalar a = ee * vv - ev * ev;
        if (a < btScalar(1e-12)) continue; // moving along the edge: corners cover it
        btScalar b = ee * m.dot(path) - em * ev;
        btScalar c = ee * (m.length2() - r * r) - em * em;
        btScalar disc = b * b - a * c;
        if (disc < 0) continue;
        btScalar t = (-b - btSqrt(disc)) / a;
        if (t < 0 || t > best) continue;
        btScalar s = (em + ev * t) / ee;
        if (s < 0 || s > 1) continue;
        best = t;
        point = p0 + e * s;
        normal = (from + path * t - point).normalized();
        found = true;
    }
    // Corners: the centre enters the sphere of radius r around the vertex.
    for (int i = 0; i < 3; ++i) {
        btVector3 m = from - tri[i];
        btScalar b = m.dot(path);
        btScalar c = m.length2() - r * r;
        btScalar disc = b * b - vv * c;
        if (b >= 0 || disc < 0) continue;
        btScalar t = (-b - btSqrt(disc)) / vv;
        if (t < 0 || t > best) continue;
        best = t;
        point = tri[i];
        normal = (from + path * t - point).normalized();
        found = true;
    }
    if (found) tHit = best;
    return found;
}

// Sweeps against one triangle mesh the way Bullet's own convex sweep does, but first drops each
// triangle whose plane the shape's bounding sphere stays clear of over the sweep so far (walls
// running alongside the path, floors under it); only the rest get Bullet's continuous test.
struct MeshSweepCallback final : btTriangleConvexcastCallback {
    MeshSweepCallback(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                      const btTransform& meshToWorld, btScalar margin, const btVector3& fromLocal,
                      const btVector3& toLocal, btScalar reach,
                      btCollisionWorld::ConvexResultCallback& result,
                      const btCollisionObject* object)
        : btTriangleConvexcastCallback(shape, from, to, meshToWorld, margin), m_fromLocal(fromLocal),
          m_pathLocal(toLocal - fromLocal), m_reach(reach), m_result(result), m_object(object) {}

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override {
        btVector3 normal = (triangle[1] - triangle[0]).cross(triangle[2] - triangle[0]);
        btScalar length2 = normal.length2();
        if (length2 > btScalar(1e-12)) {
            normal /= btSqrt(length2);
            btScalar d0 = normal.dot(m_fromLocal - triangle[0]);
            btScalar d1 = d0 + normal.dot(m_pathLocal) * m_result.m_closestHitFraction;
            if ((d0 > m_reach && d1 > m_reach) || (d0 < -m_reach && d1 < -m_reach)) return;
        }
        if (m_sphereRadius > 0) {
            btScalar t;
            btVector3 normal, point;
            if (SweepSphereTriangle(m_fromLocal, m_pathLocal, m_sphereRadius, triangle,
                                    m_result.m_closestHitFraction, t, normal, point))
                reportHit(m_triangleToWorld.getBasis() * normal, m_triangleToWorld * point, t,
                          partId, triangleIndex);
            return;
        }
        btTriangleConvexcastCallback::processTriangle(triangle, partId, triangleIndex);
    }

    btScalar reportHit(const btVector3& normal, const btVector3& point, btScalar fraction,
                       int partId, int triangleIndex) override {
        if (fraction > m_result.m_closestHitFraction) return fraction;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = partId;
        info.m_triangleIndex = triangleIndex;
        btCollisionWorld::LocalConvexResult hit(m_object, &info, normal, point, fraction);
        m_result.addSingleResult(hit, true);
        // Bullet's triangle loop never lowers its own bound; later triangles beyond the best
        // hit so far are not worth testing.
        m_hitFraction = m_result.m_closestHitFraction;
        return m_hitFraction;
    }

    btVector3 m_fromLocal;
    btVector3 m_pathLocal;
    btScalar m_reach;
    btScalar m_sphereRadius = 0; // > 0: the cast shape is a sphere of this radius (plus margin)
    btCollisionWorld::ConvexResultCallback& m_result;
    const btCollisionObject* m_object;
};

// The broadphase walk of btCollisionWorld::convexSweepTest, with triangle meshes going through
// MeshSweepCallback and everything else through Bullet's own single-object sweep.
struct SweepBroadphaseCallback final : btBroadphaseRayCallback {
    SweepBroadphaseCallback(const btConvexShape& shape, const btTransform& from,
                            const btTransform& to, btCollisionWorld::ConvexResultCallback& result)
        : m_shape(shape), m_from(from), m_to(to), m_result(result) {
        btVector3 path = to.getOrigin() - from.getOrigin();
        btVector3 dir = path.normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(path);
        // How far the shape reaches from its centre: exact for our spheres and capsules.
        switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            m_boundingRadius = static_cast<const btSphereShape&>(shape).getRadius();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            m_boundingRadius = capsule.getRadius() + capsule.getHalfHeight();
            break;
        }
        default: {
            btVector3 centre;
            shape.getBoundingSphere(centre, m_boundingRadius);
            m_boundingRadius += centre.length();
        }
        }
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (m_result.m_closestHitFraction == btScalar(0)) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!m_result.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* target = object->getCollisionShape();
        const btTransform& objectToWorld = object->getWorldTransform();
        if (target->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            auto* mesh = static_cast<const btBvhTriangleMeshShape*>(target);
            btTransform worldToObject = objectToWorld.inverse();
            btVector3 fromLocal = worldToObject * m_from.getOrigin();
            btVector3 toLocal = worldToObject * m_to.getOrigin();
            btScalar margin = mesh->getMargin();
            MeshSweepCallback callback(&m_shape, m_from, m_to, objectToWorld, margin, fromLocal,
                                       toLocal, m_boundingRadius + margin + btScalar(1e-3),
                                       m_result, object);
            callback.m_hitFraction = m_result.m_closestHitFraction;
            if (m_shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
                callback.m_sphereRadius =
                    static_cast<const btSphereShape&>(m_shape).getRadius() + margin;
            btTransform rotation(worldToObject.getBasis() * m_to.getBasis());
            btVector3 boxMin, boxMax;
            m_shape.getAabb(rotation, boxMin, boxMax);
            const_cast<btBvhTriangleMeshShape*>(mesh)->performConvexcast(&callback, fromLocal,
                                                                         toLocal, boxMin, boxMax);
        } else {
            btCollisionWorld::objectQuerySingle(&m_shape, m_from, m_to, object, target,
                                                objectToWorld, m_result, 0);
        }
        return true;
    }

    const btConvexShape& m_shape;
    btTransform m_from, m_to;
    btCollisionWorld::ConvexResultCallback& m_result;
    btScalar m_boundingRadius = 0;
};

} // namespace

bool PhysicsWorld::Impl::Sweep(const btConvexShape& shape, const btVector3& from,
                               const btVector3& to, uint32_t mask, bool hitTriggers,
                               const btCollisionObject* ignore, SweepResult& out,
                               const std::vector<const btCollisionObject*>* skip,
                               float pushMassLimit) const {
    SweepCallback callback(from, to, mask, hitTriggers, ignore);
    callback.m_skip = skip;
    callback.m_pushMassLimit = pushMassLimit;
    btTransform start(btQuaternion::getIdentity(), from);
    btTransform end(btQuaternion::getIdentity(), to);
    // The swept shape's box (no rotation along the way), as convexSweepTest computes it.
    btVector3 aabbMin, aabbMax;
    shape.getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
    SweepBroadphaseCallback walk(shape, start, end, callback);
    const_cast<btDbvtBroadphase&>(broadphase).rayTest(from, to, walk, aabbMin, aabbMax);
    if (!callback.hasHit()) return false;
    out.fraction = float(callback.m_closestHitFraction);
    out.normal = ToVec3(callback.m_hitNormalWorld);
    out.point = ToVec3(callback.m_hitPointWorld);
    out.object = callback.m_hitCollisionObject;
    return true;
}

} // namespace dr
