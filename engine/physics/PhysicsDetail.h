#pragma once
// Private to engine/physics: checks, query filters and Bullet callbacks the PhysicsWorld sources
// share (bodies, the sphere sweep, contact events and queries live in separate files).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace dr::physics_detail {

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
inline bool Finite(const Quat& q) {
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}

inline void Warn(const std::string& message) { Log::Warning("Physics: " + message); }

// A body passes a query when its layer is in the query mask; triggers only when asked; one body
// can be left out. The proxy's own mask does not matter to queries.
inline bool QueryAccepts(const btBroadphaseProxy* proxy, uint32_t mask, bool hitTriggers,
                  const btCollisionObject* ignore) {
    if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) return false;
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == ignore) return false;
    if (!hitTriggers && (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
        return false;
    return true;
}

// A light dynamic body a walking capsule shoves aside instead of stopping at (see
// MotorSettings::pushMassLimit); never one when the limit is 0.
inline bool IsShoved(const btCollisionObject* object, float pushMassLimit) {
    if (!(pushMassLimit > 0.f)) return false;
    const PhysicsWorld::Impl::Body* body = PhysicsWorld::Impl::FromObject(object);
    return body && body->kind == BodyKind::Dynamic && body->mass < pushMassLimit;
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
        if (m_skip && std::find(m_skip->begin(), m_skip->end(), proxy->m_clientObject) != m_skip->end()) return false;
        if (IsShoved(static_cast<const btCollisionObject*>(proxy->m_clientObject), m_pushMassLimit)) return false;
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
    const std::vector<const btCollisionObject*>* m_skip = nullptr; // left out as well (not owned)
    float m_pushMassLimit = 0.f; // and dynamic bodies lighter than this (IsShoved)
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
    // Only bodies it really reaches into: Bullet also reports points a little apart (up to the
    // contact threshold, which grows with a shape's size).
    bool m_touchingOnly = false;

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
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (m_touchingOnly && point.getDistance() > btScalar(0)) return 0;
        const btCollisionObject* other = w0->getCollisionObject() == m_self
                                             ? w1->getCollisionObject()
                                             : w0->getCollisionObject();
        if (const Body* body = PhysicsWorld::Impl::FromObject(other)) {
            if (m_out->empty() || m_out->back() != body) m_out->push_back(body);
        }
        return 0;
    }
};

inline void SortUnique(std::vector<const PhysicsWorld::Impl::Body*>& bodies) {
    std::sort(bodies.begin(), bodies.end());
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
}

inline bool KeyLess(const BodyId& a, const BodyId& b) { return a.Key() < b.Key(); }

} // namespace dr::physics_detail
