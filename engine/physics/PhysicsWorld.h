#pragma once
// The physics world: rigid bodies, triggers, layer-filtered queries and contact events, over
// Bullet. Nothing here knows about scene objects: each body carries an opaque `user` pointer
// (the scene stores its collider component there) and its own transform.
//
// Units are scene units (metres), seconds and degrees; Y is up. A body's transform is its
// object's position and rotation; the collider's `centre` is an offset in the body's local
// frame, so the Bullet shape sits at position + rotation * centre.
//
// Layers and masks: every body is on one layer 0..31 and has a mask of the layers it interacts
// with. Two bodies collide (or a trigger sees a body) only when each one's mask holds the
// other's layer. Queries take their own mask and test only the body's layer against it (the
// body's own mask does not hide it from queries).
//
// Stepping: Step(dt) advances the simulation in fixed internal substeps (1/60 s by default, at
// most 4 per call; time beyond that is dropped, so a long hitch slows the world instead of
// spiralling). Dynamic bodies show the state of the last substep (no interpolation).
//
// Events (drain them with Events() after each Step; the next Step clears them):
//   TriggerEnter  first Step at whose end a body overlaps a trigger;
//   TriggerStay   every later Step while it still overlaps (not in the Enter Step itself);
//   TriggerLeave  the first Step after the overlap ends, the body or the trigger is disabled,
//                 or either is destroyed (see DestroyBody).
//   Collision     first substep in which two non-trigger bodies touch, at least one of them
//                 dynamic. Reported once per touching spell; they must separate to report again.
// Order within one Step: Leaves caused by destruction since the last Step, then Collisions in
// substep order, then each trigger's events (trigger creation order, bodies by handle).
// Triggers see dynamic and kinematic bodies (so character controllers too) but never static
// bodies, and never other triggers. Trigger overlaps are evaluated at the end of every Step,
// even one too short to run a substep, so a kinematic body moved by SetTransform is seen at once.
//
// Thread use: one thread (the main loop). No call allocates per query; Step allocates only when
// the number of contacts grows past what it has seen before.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math/Math.h"

namespace dr {

// A handle to a body. Stays unique for the world's life: a destroyed body's handle never names
// a later body. The default value names no body.
struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0 = no body
    bool Valid() const { return generation != 0; }
    uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
    bool operator==(const BodyId&) const = default;
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

// A collider's shape. Build one with the static helpers.
struct Collider {
    ColliderShape shape = ColliderShape::Box;
    Vec3 halfExtents{0.5f};  // Box: half size along each local axis, each > 0
    float radius = 0.5f;     // Sphere, Capsule: > 0
    float height = 2.f;      // Capsule: total height including both caps, along local Y, > 0;
                             // a height below 2 * radius makes it a sphere of that radius
    Vec3 centre{0.f};        // offset from the body's position, in the body's local frame
    // Mesh: a static triangle soup for level geometry (three indices per triangle). Mesh
    // colliders are only for Static and Kinematic bodies.
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;

    static Collider Box(const Vec3& halfExtents, const Vec3& centre = Vec3(0.f));
    static Collider Sphere(float radius, const Vec3& centre = Vec3(0.f));
    static Collider Capsule(float radius, float height, const Vec3& centre = Vec3(0.f));
    static Collider Mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices,
                         const Vec3& centre = Vec3(0.f));
};

enum class BodyKind {
    Static,    // never moves by itself (level geometry); SetTransform still places it
    Kinematic, // moved only by SetTransform; pushes dynamic bodies, seen by triggers
    Dynamic,   // moved by the simulation: gravity, contacts, velocity, impulses
};

struct BodyDesc {
    BodyKind kind = BodyKind::Static;
    Collider collider;
    Vec3 position{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    float mass = 1.f;          // Dynamic only, kilograms, > 0
    float friction = 0.5f;     // 0..1 typical
    float restitution = 0.f;   // bounciness 0..1
    uint32_t layer = 0;        // 0..31
    uint32_t mask = ~0u;       // layers this body interacts with
    bool trigger = false;      // no contact response; reports overlaps as trigger events
    bool enabled = true;
    void* user = nullptr;      // not touched by the world; handed back in hits and events
};

// Options shared by every query.
struct QueryOptions {
    bool hitTriggers = false; // triggers are skipped unless this is set
    BodyId ignore{};          // one body to leave out (e.g. the caster's own collider)
    // Sweeps only: bodies the shape already overlaps where it starts are left out whole, so
    // nothing it starts inside (a ceiling within its radius, a wall beside it) blocks it and the
    // hit is the first body it newly touches.
    bool ignoreStartOverlaps = false;
};

struct Hit {
    BodyId body;
    void* user = nullptr;
    Vec3 point{0.f};   // world-space contact point
    Vec3 normal{0.f};  // surface normal at the point, facing the query
    float distance = 0.f; // along the direction: the ray length, or how far a sphere's centre travelled
};

enum class ContactEventType { TriggerEnter, TriggerStay, TriggerLeave, Collision };

struct ContactPoint {
    Vec3 point{0.f};      // world space, on body b's surface
    Vec3 normal{0.f};     // on body b, pointing towards body a
    float separation = 0.f; // <= 0: penetration depth as a negative distance
};

struct ContactEvent {
    ContactEventType type = ContactEventType::Collision;
    // Trigger events: a is the trigger, b the body entering, staying or leaving.
    // Collision: the two bodies, in no particular order.
    BodyId a, b;
    void* userA = nullptr;
    void* userB = nullptr;
    // Collision only: a's velocity minus b's just before the contact, world units per second.
    Vec3 relativeVelocity{0.f};
    uint32_t pointCount = 0;
    std::array<ContactPoint, 4> points{};
    // Leave only: true when that side was destroyed; its handle is no longer valid, and its
    // user pointer is the one it had (the caller decides whether it still means anything).
    bool aDestroyed = false;
    bool bDestroyed = false;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- bodies ---
    // Creates a body; returns an invalid id (and logs why) for an unusable description:
    // non-positive sizes or mass, a bad mesh, a Dynamic mesh body, non-finite numbers.
    // A layer above 31 is logged and put on layer 0.
    BodyId CreateBody(const BodyDesc& desc);
    // Removes the body now. Triggers it was inside report Leave (bDestroyed) on the next Step;
    // a destroyed trigger reports Leave (aDestroyed) for each body inside it. Unknown ids are
    // ignored.
    void DestroyBody(BodyId id);
    bool IsValid(BodyId id) const;
    size_t BodyCount() const;
    // Pairs of bodies the broadphase keeps for contact tests after the last Step (each costs a
    // narrow-phase test per substep); for profiling and tests.
    size_t PairCount() const;

    // Places the body (any kind). Dynamic bodies keep their velocity; call SetVelocity to stop.
    void SetTransform(BodyId id, const Vec3& position, const Quat& rotation);
    void SetPosition(BodyId id, const Vec3& position);
    Vec3 Position(BodyId id) const;
    Quat Rotation(BodyId id) const;

    // Linear velocity, units per second. Dynamic bodies only for Set; Kinematic bodies report the
    // velocity implied by their last move over the last Step.
    void SetVelocity(BodyId id, const Vec3& velocity);
    Vec3 Velocity(BodyId id) const;
    void SetAngularVelocity(BodyId id, const Vec3& radiansPerSecond);
    Vec3 AngularVelocity(BodyId id) const;
    // Adds an instant change of momentum (kg * units / s) at the centre of mass. Dynamic only.
    void AddImpulse(BodyId id, const Vec3& impulse);
    // Whether the world's gravity pulls this body (default true). Dynamic only; a body that
    // does not use gravity keeps that through SetGravity and SetEnabled.
    void SetUseGravity(BodyId id, bool useGravity);
    bool UsesGravity(BodyId id) const;

    // Replaces the shape (e.g. a capsule that changes height). Same rules as CreateBody; a bad
    // collider is logged and the old one kept.
    void SetCollider(BodyId id, const Collider& collider);
    const Collider* GetCollider(BodyId id) const;

    // Disabled bodies are out of the world: no collisions, no queries, and triggers report Leave.
    void SetEnabled(BodyId id, bool enabled);
    bool IsEnabled(BodyId id) const;
    void SetLayer(BodyId id, uint32_t layer);
    uint32_t Layer(BodyId id) const;
    void SetMask(BodyId id, uint32_t mask);
    uint32_t Mask(BodyId id) const;
    void SetUser(BodyId id, void* user);
    void* User(BodyId id) const;
    BodyKind Kind(BodyId id) const;
    bool IsTrigger(BodyId id) const;

    // --- simulation ---
    void SetGravity(const Vec3& gravity);
    Vec3 Gravity() const;
    // Internal substep length in seconds (> 0, default 1/60) and the most substeps per Step (>= 1).
    void SetFixedTimeStep(float seconds);
    void SetMaxSubSteps(int count);
    // Advances by dt seconds (>= 0; a negative or non-finite dt is logged and treated as 0), then
    // fills Events().
    void Step(float dt);
    const std::vector<ContactEvent>& Events() const;

    // --- queries ---
    // Nearest hit along a ray. direction need not be normalised (zero is refused);
    // maxDistance >= 0. A ray starting inside a convex collider does not hit that collider.
    std::optional<Hit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                               uint32_t mask = ~0u, const QueryOptions& options = {}) const;
    // Nearest hit of a sphere swept from origin along direction. Hit::distance is how far the
    // centre travelled before touching, so the touching centre is origin + dir * distance.
    // A sphere that starts overlapping something it moves into hits at distance 0; surfaces it
    // is already touching and moves away from are not reported. Against triangle meshes the
    // sphere sweep is exact (Bullet's general cast may stop up to a millimetre short).
    std::optional<Hit> SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                  float maxDistance, uint32_t mask = ~0u,
                                  const QueryOptions& options = {}) const;
    // Same for an upright (Y-axis) capsule of the given total height centred on origin.
    std::optional<Hit> CapsuleCast(const Vec3& origin, float radius, float height,
                                   const Vec3& direction, float maxDistance, uint32_t mask = ~0u,
                                   const QueryOptions& options = {}) const;
    // Bodies overlapping a sphere / a capsule between two sphere centres (any orientation).
    // `out` is cleared and filled with each body once, in no particular order; returns its size.
    size_t OverlapSphere(const Vec3& centre, float radius, std::vector<BodyId>& out,
                         uint32_t mask = ~0u, const QueryOptions& options = {}) const;
    size_t OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                          std::vector<BodyId>& out, uint32_t mask = ~0u,
                          const QueryOptions& options = {}) const;

    struct Impl;
    // For the engine's own physics code (the character controller); not for gameplay.
    Impl& GetImpl() { return *m_impl; }
    const Impl& GetImpl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace dr

template <>
struct std::hash<dr::BodyId> {
    size_t operator()(const dr::BodyId& id) const noexcept { return std::hash<uint64_t>{}(id.Key()); }
};
