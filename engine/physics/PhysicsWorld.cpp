#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace dr {

namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const Quat& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }

Quat NormalizedOrIdentity(const Quat& q) {
    float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(len2 > 1e-12f) || !Finite(q)) return Quat(1.f, 0.f, 0.f, 0.f);
    return q / std::sqrt(len2);
}

void Warn(const std::string& message) { Log::Warning("Physics: " + message); }

// Broadphase group of a layer. Bullet keeps filters as int; the bit pattern is what counts.
int GroupBits(uint32_t layer) { return static_cast<int>(1u << layer); }

// A body passes a query when its layer is in the query mask; triggers only when asked; one body
// can be left out. The proxy's own mask does not matter to queries.
bool QueryAccepts(const btBroadphaseProxy* proxy, uint32_t mask, bool hitTriggers,
                  const btCollisionObject* ignore) {
    if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) return false;
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == ignore) return false;
    if (!hitTriggers && (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
        return false;
    return true;
}

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool hitTriggers,
                const btCollisionObject* ignore)
        : ClosestRayResultCallback(from, to), m_mask(mask), m_hitTriggers(hitTriggers),
          m_ignore(ignore) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(proxy, m_mask, m_hitTriggers, m_ignore);
    }
    uint32_t m_mask;
    bool m_hitTriggers;
    const btCollisionObject* m_ignore;
};

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool hitTriggers,
                  const btCollisionObject* ignore)
        : ClosestConvexResultCallback(from, to), m_dir(to - from), m_mask(mask),
          m_hitTriggers(hitTriggers), m_ignore(ignore) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(proxy, m_mask, m_hitTriggers, m_ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
        btVector3 normal = normalInWorldSpace
                               ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                     result.m_hitNormalLocal;
        // Touching a surface while moving away from it is no hit (starting in contact).
        if (normal.dot(m_dir) >= 0) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    btVector3 m_dir;
    uint32_t m_mask;
    bool m_hitTriggers;
    const btCollisionObject* m_ignore;
};

// Collects the bodies a (temporary or trigger) object overlaps. In trigger mode the pair rule of
// the world applies (each mask holds the other's layer) and static bodies and triggers are left
// out; in query mode the query's mask and options apply.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    using Body = PhysicsWorld::Impl::Body;
    const btCollisionObject* m_self = nullptr;
    std::vector<const Body*>* m_out = nullptr;
    bool m_triggerMode = false;
    uint32_t m_layerBits = 0; // trigger mode: the trigger's layer bit
    uint32_t m_mask = ~0u;
    bool m_hitTriggers = false;
    const btCollisionObject* m_ignore = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Body* body = PhysicsWorld::Impl::FromObject(object);
        if (!body) return false;
        if (m_triggerMode) {
            if (body->trigger || body->kind == BodyKind::Static) return false;
            return (m_mask & (1u << body->layer)) && (body->mask & m_layerBits);
        }
        return QueryAccepts(proxy, m_mask, m_hitTriggers, m_ignore);
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const btCollisionObject* other = w0->getCollisionObject() == m_self
                                             ? w1->getCollisionObject()
                                             : w0->getCollisionObject();
        if (const Body* body = PhysicsWorld::Impl::FromObject(other)) {
            if (m_out->empty() || m_out->back() != body) m_out->push_back(body);
        }
        return 0;
    }
};

void SortUnique(std::vector<const PhysicsWorld::Impl::Body*>& bodies) {
    std::sort(bodies.begin(), bodies.end());
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
}

void PreTickThunk(btDynamicsWorld* world, btScalar) {
    static_cast<PhysicsWorld::Impl*>(world->getWorldUserInfo())->PreTick();
}
void PostTickThunk(btDynamicsWorld* world, btScalar) {
    static_cast<PhysicsWorld::Impl*>(world->getWorldUserInfo())->PostTick();
}

bool KeyLess(const BodyId& a, const BodyId& b) { return a.Key() < b.Key(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Collider

Collider Collider::Box(const Vec3& halfExtents, const Vec3& centre) {
    Collider c;
    c.shape = ColliderShape::Box;
    c.halfExtents = halfExtents;
    c.centre = centre;
    return c;
}

Collider Collider::Sphere(float radius, const Vec3& centre) {
    Collider c;
    c.shape = ColliderShape::Sphere;
    c.radius = radius;
    c.centre = centre;
    return c;
}

Collider Collider::Capsule(float radius, float height, const Vec3& centre) {
    Collider c;
    c.shape = ColliderShape::Capsule;
    c.radius = radius;
    c.height = height;
    c.centre = centre;
    return c;
}

Collider Collider::Mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices,
                        const Vec3& centre) {
    Collider c;
    c.shape = ColliderShape::Mesh;
    c.vertices = std::move(vertices);
    c.indices = std::move(indices);
    c.centre = centre;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Impl

PhysicsWorld::Impl::Impl() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setInternalTickCallback(&PreTickThunk, this, true);
    world.setInternalTickCallback(&PostTickThunk, this, false);
}

PhysicsWorld::Impl::~Impl() {
    // Bullet's world touches its objects when it goes, so take them out first.
    for (Slot& slot : slots)
        if (slot.body) RemoveFromWorld(*slot.body);
}

PhysicsWorld::Impl::Body* PhysicsWorld::Impl::Get(BodyId id) {
    if (!id.Valid() || id.index >= slots.size()) return nullptr;
    Slot& slot = slots[id.index];
    return (slot.body && slot.generation == id.generation) ? slot.body.get() : nullptr;
}

const PhysicsWorld::Impl::Body* PhysicsWorld::Impl::Get(BodyId id) const {
    return const_cast<Impl*>(this)->Get(id);
}

PhysicsWorld::Impl::Body* PhysicsWorld::Impl::Find(BodyId id, const char* what) {
    Body* body = Get(id);
    if (!body)
        Warn(std::string(what) + ": no such body (index " + std::to_string(id.index) +
             ", generation " + std::to_string(id.generation) + ")");
    return body;
}

const PhysicsWorld::Impl::Body* PhysicsWorld::Impl::Find(BodyId id, const char* what) const {
    return const_cast<Impl*>(this)->Find(id, what);
}

btTransform PhysicsWorld::Impl::MakeTransform(const Vec3& position, const Quat& rotation,
                                              const Vec3& centre) {
    return btTransform(ToBt(rotation), ToBt(position + rotation * centre));
}

void PhysicsWorld::Impl::AddToWorld(Body& body) {
    if (body.inWorld) return;
    int group = GroupBits(body.layer);
    // Triggers take no part in Bullet's own pairing; their overlaps are tested at the end of Step.
    int mask = body.trigger ? 0 : static_cast<int>(body.mask);
    if (body.rigid) {
        world.addRigidBody(body.rigid, group, mask);
        if (body.kind == BodyKind::Dynamic) body.rigid->activate(true);
    } else {
        world.addCollisionObject(body.object.get(), group, mask);
    }
    body.inWorld = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(Body& body) {
    if (!body.inWorld) return;
    if (body.rigid)
        world.removeRigidBody(body.rigid);
    else
        world.removeCollisionObject(body.object.get());
    body.inWorld = false;
    DropContactPairs(body.id.index);
}

bool PhysicsWorld::Impl::CheckCollider(const Collider& c, BodyKind kind, std::string& why) {
    if (!Finite(c.centre)) {
        why = "collider centre is not finite";
        return false;
    }
    switch (c.shape) {
    case ColliderShape::Box:
        if (!(c.halfExtents.x > 0 && c.halfExtents.y > 0 && c.halfExtents.z > 0) ||
            !Finite(c.halfExtents)) {
            why = "box half extents must be finite and > 0";
            return false;
        }
        return true;
    case ColliderShape::Sphere:
        if (!(c.radius > 0) || !Finite(c.radius)) {
            why = "sphere radius must be finite and > 0";
            return false;
        }
        return true;
    case ColliderShape::Capsule:
        if (!(c.radius > 0) || !Finite(c.radius) || !(c.height > 0) || !Finite(c.height)) {
            why = "capsule radius and height must be finite and > 0";
            return false;
        }
        return true;
    case ColliderShape::Mesh: {
        if (kind == BodyKind::Dynamic) {
            why = "a triangle mesh collider cannot be dynamic (use Static or Kinematic)";
            return false;
        }
        if (c.indices.empty() || c.indices.size() % 3 != 0) {
            why = "mesh needs a non-empty index list of three per triangle (got " +
                  std::to_string(c.indices.size()) + ")";
            return false;
        }
        for (uint32_t i : c.indices)
            if (i >= c.vertices.size()) {
                why = "mesh index " + std::to_string(i) + " is past the " +
                      std::to_string(c.vertices.size()) + " vertices";
                return false;
            }
        for (const Vec3& v : c.vertices)
            if (!Finite(v)) {
                why = "mesh has a non-finite vertex";
                return false;
            }
        return true;
    }
    }
    why = "unknown collider shape";
    return false;
}

bool PhysicsWorld::Impl::BuildShape(Body& body, std::string& why) {
    if (!CheckCollider(body.collider, body.kind, why)) return false;
    const Collider& c = body.collider;
    std::unique_ptr<btCollisionShape> shape;
    switch (c.shape) {
    case ColliderShape::Box:
        shape = std::make_unique<btBoxShape>(ToBt(c.halfExtents));
        break;
    case ColliderShape::Sphere:
        shape = std::make_unique<btSphereShape>(c.radius);
        break;
    case ColliderShape::Capsule:
        if (c.height <= 2.f * c.radius)
            shape = std::make_unique<btSphereShape>(c.radius);
        else
            shape = std::make_unique<btCapsuleShape>(c.radius, c.height - 2.f * c.radius);
        break;
    case ColliderShape::Mesh: {
        // Bullet reads these arrays in place for the life of the shape.
        body.meshVertices.clear();
        body.meshVertices.reserve(c.vertices.size() * 3);
        for (const Vec3& v : c.vertices) {
            body.meshVertices.push_back(v.x);
            body.meshVertices.push_back(v.y);
            body.meshVertices.push_back(v.z);
        }
        body.meshIndices.assign(c.indices.begin(), c.indices.end());
        body.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
            int(body.meshIndices.size() / 3), body.meshIndices.data(), int(3 * sizeof(int)),
            int(c.vertices.size()), body.meshVertices.data(), int(3 * sizeof(btScalar)));
        shape = std::make_unique<btBvhTriangleMeshShape>(body.meshInterface.get(), true);
        break;
    }
    }
    body.shape = std::move(shape);
    return true;
}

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
                               const btCollisionObject* ignore, SweepResult& out) const {
    SweepCallback callback(from, to, mask, hitTriggers, ignore);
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

void PhysicsWorld::Impl::PreTick() {
    // Velocities before the solver reacts, so a collision reports the speed of the impact.
    auto& bodies = world.getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i)
        if (Body* body = FromObject(bodies[i])) body->preStepVelocity = bodies[i]->getLinearVelocity();
}

void PhysicsWorld::Impl::PostTick() {
    touchingNow.clear();
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const Body* a = FromObject(manifold->getBody0());
        const Body* b = FromObject(manifold->getBody1());
        if (!a || !b || a->trigger || b->trigger) continue;
        if (a->kind != BodyKind::Dynamic && b->kind != BodyKind::Dynamic) continue;
        bool touches = false;
        for (int p = 0; p < manifold->getNumContacts() && !touches; ++p)
            touches = manifold->getContactPoint(p).getDistance() <= btScalar(0.001);
        if (!touches) continue;
        uint64_t lo = std::min(a->id.index, b->id.index), hi = std::max(a->id.index, b->id.index);
        touchingNow.emplace_back((lo << 32) | hi, manifold);
    }
    std::sort(touchingNow.begin(), touchingNow.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < touchingNow.size(); ++i) {
        if (i > 0 && touchingNow[i].first == touchingNow[i - 1].first) continue;
        if (std::binary_search(touching.begin(), touching.end(), touchingNow[i].first)) continue;
        const btPersistentManifold* manifold = touchingNow[i].second;
        const Body* a = FromObject(manifold->getBody0());
        const Body* b = FromObject(manifold->getBody1());
        ContactEvent event;
        event.type = ContactEventType::Collision;
        event.a = a->id;
        event.b = b->id;
        event.userA = a->user;
        event.userB = b->user;
        btVector3 va = a->rigid ? a->preStepVelocity : btVector3(0, 0, 0);
        btVector3 vb = b->rigid ? b->preStepVelocity : btVector3(0, 0, 0);
        event.relativeVelocity = ToVec3(va - vb);
        int points = std::min(manifold->getNumContacts(), int(event.points.size()));
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& mp = manifold->getContactPoint(p);
            event.points[p] = {ToVec3(mp.getPositionWorldOnB()), ToVec3(mp.m_normalWorldOnB),
                               float(mp.getDistance())};
        }
        event.pointCount = uint32_t(points);
        events.push_back(event);
    }
    touching.clear();
    for (size_t i = 0; i < touchingNow.size(); ++i)
        if (i == 0 || touchingNow[i].first != touchingNow[i - 1].first)
            touching.push_back(touchingNow[i].first);
}

void PhysicsWorld::Impl::DropContactPairs(uint32_t slotIndex) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [slotIndex](uint64_t key) {
                                      return uint32_t(key >> 32) == slotIndex ||
                                             uint32_t(key) == slotIndex;
                                  }),
                   touching.end());
}

ContactEvent PhysicsWorld::Impl::MakeTriggerEvent(ContactEventType type, const Body& trigger,
                                                  BodyId other, void* otherUser) const {
    ContactEvent event;
    event.type = type;
    event.a = trigger.id;
    event.b = other;
    event.userA = trigger.user;
    event.userB = otherUser;
    return event;
}

void PhysicsWorld::Impl::UpdateTriggers() {
    std::vector<const Body*>& found = queryScratch;
    for (uint32_t slotIndex : triggerSlots) {
        Body& trigger = *slots[slotIndex].body;
        found.clear();
        if (trigger.inWorld) {
            OverlapCallback callback;
            callback.m_self = trigger.object.get();
            callback.m_out = &found;
            callback.m_triggerMode = true;
            callback.m_layerBits = 1u << trigger.layer;
            callback.m_mask = trigger.mask;
            world.contactTest(trigger.object.get(), callback);
            SortUnique(found);
        }
        overlapScratch.clear();
        for (const Body* body : found) overlapScratch.push_back(body->id);
        std::sort(overlapScratch.begin(), overlapScratch.end(), KeyLess);

        // Merge the sorted lists: in both = Stay, only now = Enter, only before = Leave.
        const std::vector<BodyId>& before = trigger.inside;
        size_t i = 0, j = 0;
        while (i < before.size() || j < overlapScratch.size()) {
            if (j == overlapScratch.size() ||
                (i < before.size() && KeyLess(before[i], overlapScratch[j]))) {
                const Body* gone = Get(before[i]);
                events.push_back(MakeTriggerEvent(ContactEventType::TriggerLeave, trigger,
                                                  before[i], gone ? gone->user : nullptr));
                ++i;
            } else if (i == before.size() || KeyLess(overlapScratch[j], before[i])) {
                events.push_back(MakeTriggerEvent(ContactEventType::TriggerEnter, trigger,
                                                  overlapScratch[j],
                                                  Get(overlapScratch[j])->user));
                ++j;
            } else {
                events.push_back(MakeTriggerEvent(ContactEventType::TriggerStay, trigger,
                                                  overlapScratch[j],
                                                  Get(overlapScratch[j])->user));
                ++i;
                ++j;
            }
        }
        trigger.inside.swap(overlapScratch);
    }
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    Impl& im = *m_impl;
    std::string why;
    if (!Finite(desc.position) || !Finite(desc.rotation)) {
        Warn("CreateBody refused: position or rotation is not finite");
        return {};
    }
    if (desc.kind == BodyKind::Dynamic && (!(desc.mass > 0) || !Finite(desc.mass))) {
        Warn("CreateBody refused: a dynamic body needs a finite mass > 0 (got " +
             std::to_string(desc.mass) + ")");
        return {};
    }
    auto body = std::make_unique<Impl::Body>();
    body->kind = desc.kind;
    body->trigger = desc.trigger;
    body->enabled = desc.enabled;
    body->layer = desc.layer;
    if (desc.layer > 31) {
        Warn("CreateBody: layer " + std::to_string(desc.layer) + " is outside 0..31, using 0");
        body->layer = 0;
    }
    body->mask = desc.mask;
    body->user = desc.user;
    body->mass = desc.kind == BodyKind::Dynamic ? desc.mass : 0.f;
    body->collider = desc.collider;
    if (!Impl::BuildShape(*body, why)) {
        Warn("CreateBody refused: " + why);
        return {};
    }

    btTransform transform = Impl::MakeTransform(desc.position, NormalizedOrIdentity(desc.rotation),
                                                desc.collider.centre);
    if (desc.kind == BodyKind::Static) {
        body->object = std::make_unique<btCollisionObject>();
        body->object->setCollisionShape(body->shape.get());
        body->object->setWorldTransform(transform);
        body->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    } else {
        btVector3 inertia(0, 0, 0);
        if (desc.kind == BodyKind::Dynamic) body->shape->calculateLocalInertia(body->mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(body->mass, nullptr, body->shape.get(),
                                                      inertia);
        info.m_startWorldTransform = transform;
        auto rigid = std::make_unique<btRigidBody>(info);
        body->rigid = rigid.get();
        body->object = std::move(rigid);
        if (desc.kind == BodyKind::Kinematic) {
            body->object->setCollisionFlags(body->object->getCollisionFlags() |
                                            btCollisionObject::CF_KINEMATIC_OBJECT);
            body->object->setActivationState(DISABLE_DEACTIVATION);
        } else {
            // Fast small bodies sweep a sphere between substeps instead of tunnelling.
            btVector3 aabbMin, aabbMax;
            body->shape->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
            btVector3 size = aabbMax - aabbMin;
            btScalar smallest = std::min(size.x(), std::min(size.y(), size.z()));
            body->rigid->setCcdMotionThreshold(smallest * btScalar(0.5));
            body->rigid->setCcdSweptSphereRadius(smallest * btScalar(0.4));
        }
    }
    body->object->setFriction(desc.friction);
    body->object->setRestitution(desc.restitution);
    if (desc.trigger)
        body->object->setCollisionFlags(body->object->getCollisionFlags() |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
    body->object->setUserPointer(body.get());

    uint32_t index;
    if (!im.freeSlots.empty()) {
        index = im.freeSlots.back();
        im.freeSlots.pop_back();
    } else {
        index = uint32_t(im.slots.size());
        im.slots.emplace_back();
    }
    Impl::Slot& slot = im.slots[index];
    slot.generation += 1;
    if (slot.generation == 0) slot.generation = 1;
    body->id = {index, slot.generation};
    slot.body = std::move(body);
    Impl::Body& b = *slot.body;
    if (b.trigger) im.triggerSlots.push_back(index);
    if (b.enabled) im.AddToWorld(b);
    ++im.bodyCount;
    return b.id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    Impl& im = *m_impl;
    Impl::Body* body = im.Get(id);
    if (!body) return;
    im.RemoveFromWorld(*body);
    if (body->trigger) {
        for (BodyId inside : body->inside) {
            const Impl::Body* other = im.Get(inside);
            ContactEvent event = im.MakeTriggerEvent(ContactEventType::TriggerLeave, *body, inside,
                                                     other ? other->user : nullptr);
            event.aDestroyed = true;
            im.pending.push_back(event);
        }
        im.triggerSlots.erase(std::find(im.triggerSlots.begin(), im.triggerSlots.end(), id.index));
    } else {
        for (uint32_t t : im.triggerSlots) {
            Impl::Body& trigger = *im.slots[t].body;
            auto it = std::lower_bound(trigger.inside.begin(), trigger.inside.end(), id, KeyLess);
            if (it != trigger.inside.end() && *it == id) {
                ContactEvent event =
                    im.MakeTriggerEvent(ContactEventType::TriggerLeave, trigger, id, body->user);
                event.bDestroyed = true;
                im.pending.push_back(event);
                trigger.inside.erase(it);
            }
        }
    }
    im.slots[id.index].body.reset();
    im.freeSlots.push_back(id.index);
    --im.bodyCount;
}

bool PhysicsWorld::IsValid(BodyId id) const { return m_impl->Get(id) != nullptr; }
size_t PhysicsWorld::BodyCount() const { return m_impl->bodyCount; }

void PhysicsWorld::SetTransform(BodyId id, const Vec3& position, const Quat& rotation) {
    Impl::Body* body = m_impl->Find(id, "SetTransform");
    if (!body) return;
    if (!Finite(position) || !Finite(rotation)) {
        Warn("SetTransform ignored: position or rotation is not finite");
        return;
    }
    btTransform transform =
        Impl::MakeTransform(position, NormalizedOrIdentity(rotation), body->collider.centre);
    body->object->setWorldTransform(transform);
    if (body->kind == BodyKind::Dynamic) {
        body->object->setInterpolationWorldTransform(transform);
        body->rigid->activate(true);
    }
    if (body->inWorld) m_impl->world.updateSingleAabb(body->object.get());
}

void PhysicsWorld::SetPosition(BodyId id, const Vec3& position) {
    if (m_impl->Find(id, "SetPosition")) SetTransform(id, position, Rotation(id));
}

Vec3 PhysicsWorld::Position(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "Position");
    if (!body) return Vec3(0.f);
    const btTransform& t = body->object->getWorldTransform();
    return ToVec3(t.getOrigin()) - ToQuat(t.getRotation()) * body->collider.centre;
}

Quat PhysicsWorld::Rotation(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "Rotation");
    if (!body) return Quat(1.f, 0.f, 0.f, 0.f);
    return ToQuat(body->object->getWorldTransform().getRotation());
}

void PhysicsWorld::SetVelocity(BodyId id, const Vec3& velocity) {
    Impl::Body* body = m_impl->Find(id, "SetVelocity");
    if (!body) return;
    if (body->kind != BodyKind::Dynamic) {
        Warn("SetVelocity ignored: only dynamic bodies take a velocity");
        return;
    }
    if (!Finite(velocity)) {
        Warn("SetVelocity ignored: velocity is not finite");
        return;
    }
    body->rigid->setLinearVelocity(ToBt(velocity));
    body->rigid->activate(true);
}

Vec3 PhysicsWorld::Velocity(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "Velocity");
    return body && body->rigid ? ToVec3(body->rigid->getLinearVelocity()) : Vec3(0.f);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const Vec3& radiansPerSecond) {
    Impl::Body* body = m_impl->Find(id, "SetAngularVelocity");
    if (!body) return;
    if (body->kind != BodyKind::Dynamic || !Finite(radiansPerSecond)) {
        Warn("SetAngularVelocity ignored: needs a dynamic body and a finite value");
        return;
    }
    body->rigid->setAngularVelocity(ToBt(radiansPerSecond));
    body->rigid->activate(true);
}

Vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "AngularVelocity");
    return body && body->rigid ? ToVec3(body->rigid->getAngularVelocity()) : Vec3(0.f);
}

void PhysicsWorld::AddImpulse(BodyId id, const Vec3& impulse) {
    Impl::Body* body = m_impl->Find(id, "AddImpulse");
    if (!body) return;
    if (body->kind != BodyKind::Dynamic || !Finite(impulse)) {
        Warn("AddImpulse ignored: needs a dynamic body and a finite impulse");
        return;
    }
    body->rigid->applyCentralImpulse(ToBt(impulse));
    body->rigid->activate(true);
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    Impl::Body* body = m_impl->Find(id, "SetUseGravity");
    if (!body) return;
    if (body->kind != BodyKind::Dynamic) {
        Warn("SetUseGravity ignored: only dynamic bodies fall");
        return;
    }
    int flags = body->rigid->getFlags();
    if (useGravity) {
        body->rigid->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        body->rigid->setGravity(m_impl->world.getGravity());
    } else {
        body->rigid->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        body->rigid->setGravity(btVector3(0, 0, 0));
    }
    body->rigid->activate(true);
}

bool PhysicsWorld::UsesGravity(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "UsesGravity");
    return body && body->kind == BodyKind::Dynamic &&
           !(body->rigid->getFlags() & BT_DISABLE_WORLD_GRAVITY);
}

void PhysicsWorld::SetCollider(BodyId id, const Collider& collider) {
    Impl& im = *m_impl;
    Impl::Body* body = im.Find(id, "SetCollider");
    if (!body) return;
    std::string why;
    if (!Impl::CheckCollider(collider, body->kind, why)) {
        Warn("SetCollider ignored: " + why);
        return;
    }
    Vec3 position = Position(id);
    Quat rotation = Rotation(id);
    bool wasInWorld = body->inWorld;
    im.RemoveFromWorld(*body);
    // Keep the old shape alive until the object points at the new one.
    std::unique_ptr<btCollisionShape> oldShape = std::move(body->shape);
    std::unique_ptr<btTriangleIndexVertexArray> oldMesh = std::move(body->meshInterface);
    std::vector<btScalar> oldVertices = std::move(body->meshVertices);
    std::vector<int> oldIndices = std::move(body->meshIndices);
    body->collider = collider;
    Impl::BuildShape(*body, why);
    body->object->setCollisionShape(body->shape.get());
    if (body->kind == BodyKind::Dynamic) {
        btVector3 inertia(0, 0, 0);
        body->shape->calculateLocalInertia(body->mass, inertia);
        body->rigid->setMassProps(body->mass, inertia);
        body->rigid->updateInertiaTensor();
    }
    btTransform transform = Impl::MakeTransform(position, rotation, collider.centre);
    body->object->setWorldTransform(transform);
    body->object->setInterpolationWorldTransform(transform);
    if (wasInWorld) im.AddToWorld(*body);
}

const Collider* PhysicsWorld::GetCollider(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "GetCollider");
    return body ? &body->collider : nullptr;
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
    Impl::Body* body = m_impl->Find(id, "SetEnabled");
    if (!body || body->enabled == enabled) return;
    body->enabled = enabled;
    if (enabled)
        m_impl->AddToWorld(*body);
    else
        m_impl->RemoveFromWorld(*body);
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "IsEnabled");
    return body && body->enabled;
}

void PhysicsWorld::SetLayer(BodyId id, uint32_t layer) {
    Impl::Body* body = m_impl->Find(id, "SetLayer");
    if (!body) return;
    if (layer > 31) {
        Warn("SetLayer ignored: layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    bool wasInWorld = body->inWorld;
    m_impl->RemoveFromWorld(*body);
    body->layer = layer;
    if (wasInWorld) m_impl->AddToWorld(*body);
}

uint32_t PhysicsWorld::Layer(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "Layer");
    return body ? body->layer : 0;
}

void PhysicsWorld::SetMask(BodyId id, uint32_t mask) {
    Impl::Body* body = m_impl->Find(id, "SetMask");
    if (!body) return;
    bool wasInWorld = body->inWorld;
    m_impl->RemoveFromWorld(*body);
    body->mask = mask;
    if (wasInWorld) m_impl->AddToWorld(*body);
}

uint32_t PhysicsWorld::Mask(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "Mask");
    return body ? body->mask : 0;
}

void PhysicsWorld::SetUser(BodyId id, void* user) {
    if (Impl::Body* body = m_impl->Find(id, "SetUser")) body->user = user;
}

void* PhysicsWorld::User(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "User");
    return body ? body->user : nullptr;
}

BodyKind PhysicsWorld::Kind(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "Kind");
    return body ? body->kind : BodyKind::Static;
}

bool PhysicsWorld::IsTrigger(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "IsTrigger");
    return body && body->trigger;
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    if (!Finite(gravity)) {
        Warn("SetGravity ignored: not finite");
        return;
    }
    m_impl->world.setGravity(ToBt(gravity));
}

Vec3 PhysicsWorld::Gravity() const { return ToVec3(m_impl->world.getGravity()); }

void PhysicsWorld::SetFixedTimeStep(float seconds) {
    if (!(seconds > 0) || !Finite(seconds)) {
        Warn("SetFixedTimeStep ignored: needs a finite step > 0 seconds");
        return;
    }
    m_impl->fixedStep = seconds;
}

void PhysicsWorld::SetMaxSubSteps(int count) {
    if (count < 1) {
        Warn("SetMaxSubSteps ignored: needs at least 1");
        return;
    }
    m_impl->maxSubSteps = count;
}

void PhysicsWorld::Step(float dt) {
    Impl& im = *m_impl;
    im.events.clear();
    im.events.swap(im.pending);
    if (!(dt >= 0) || !Finite(dt)) {
        Warn("Step: dt " + std::to_string(dt) + " is negative or not finite, treated as 0");
        dt = 0;
    }
    if (dt > 0) im.world.stepSimulation(dt, im.maxSubSteps, im.fixedStep);
    im.UpdateTriggers();
}

const std::vector<ContactEvent>& PhysicsWorld::Events() const { return m_impl->events; }

// ---------------------------------------------------------------------------------------------
// Queries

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
    if (maxDistance > kRayBoundRadii * radius) {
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
                  result))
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
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * maxDistance);
    RayCallback callback(from, to, mask, options.hitTriggers, IgnoredObject(*m_impl, options.ignore));
    m_impl->world.rayTest(from, to, callback);
    if (!callback.hasHit()) return std::nullopt;
    return MakeHit(callback.m_collisionObject, callback.m_hitPointWorld,
                   callback.m_hitNormalWorld, float(callback.m_closestHitFraction) * maxDistance);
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

size_t RunOverlap(const PhysicsWorld::Impl& im, btCollisionObject& probe, uint32_t mask,
                  const QueryOptions& options, std::vector<BodyId>& out) {
    std::vector<const PhysicsWorld::Impl::Body*>& found = im.queryScratch;
    found.clear();
    OverlapCallback callback;
    callback.m_self = &probe;
    callback.m_out = &found;
    callback.m_mask = mask;
    callback.m_hitTriggers = options.hitTriggers;
    callback.m_ignore = IgnoredObject(im, options.ignore);
    const_cast<btDiscreteDynamicsWorld&>(im.world).contactTest(&probe, callback);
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
