/*
 * Each shape builder fills a BodyDesc and passes it to the caller's PhysicsWorld, returning the
 * BodyId from CreateBody unchecked, so callers test Valid() themselves.
 */
#pragma once
// Small builders for physics test worlds.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace dr::test {

// The defaults describe a static, solid unit cube at the origin; half holds half extents, not full
// sizes.
struct BoxSpec {
    Vec3 centre{0.f};
    Vec3 half{0.5f};
    BodyKind kind = BodyKind::Static;
    uint32_t layer = 0;
    bool trigger = false;
    void* user = nullptr;
    uint32_t mask = ~0u;
};

inline BodyId AddBox(PhysicsWorld& world, const BoxSpec& spec) {
    BodyDesc desc;
    desc.kind = spec.kind;
    desc.collider = Collider::Box(spec.half);
    desc.position = spec.centre;
    desc.layer = spec.layer;
    desc.mask = spec.mask;
    desc.trigger = spec.trigger;
    desc.user = spec.user;
    return world.CreateBody(desc);
}

inline BodyId AddSphere(PhysicsWorld& world, const Vec3& centre, float radius, BodyKind kind,
                        uint32_t layer = 0, void* user = nullptr) {
    BodyDesc desc;
    desc.kind = kind;
    desc.collider = Collider::Sphere(radius);
    desc.position = centre;
    desc.layer = layer;
    desc.user = user;
    return world.CreateBody(desc);
}

// A floor slab whose top face is at y = top.
inline BodyId AddFloor(PhysicsWorld& world, float top = 0.f, float halfSize = 50.f) {
    // The slab is 1 thick, so its centre sits 0.5 below the top: top = 0 gives y = -0.5.
    return AddBox(world, {Vec3(0.f, top - 0.5f, 0.f), Vec3(halfSize, 0.5f, halfSize)});
}

// The result is only a label to compare; it points at no object and must not be dereferenced.
inline void* Tag(uintptr_t value) { return reinterpret_cast<void*>(value); }

} // namespace dr::test
