#pragma once
// Private to engine/physics: the Bullet side of PhysicsWorld, shared with the character
// controller. Gameplay code never includes this (it pulls in Bullet).
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace dr {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToVec3(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToQuat(const btQuaternion& q) {
    return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}

// The closest convex sweep hit, as the controller needs it.
struct SweepResult {
    float fraction = 1.f;   // 0..1 of the sweep
    Vec3 normal{0.f};       // facing the swept shape
    Vec3 point{0.f};
    const btCollisionObject* object = nullptr;
};

struct PhysicsWorld::Impl {
    struct Body {
        BodyId id;
        BodyKind kind = BodyKind::Static;
        bool trigger = false;
        bool enabled = true;
        bool inWorld = false;
        uint32_t layer = 0;
        uint32_t mask = ~0u;
        void* user = nullptr;
        float mass = 0.f;
        Collider collider;
        // Mesh data Bullet reads in place (it keeps pointers into these).
        std::vector<btScalar> meshVertices;
        std::vector<int> meshIndices;
        std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> object; // a btRigidBody for Kinematic/Dynamic
        btRigidBody* rigid = nullptr;
        btVector3 preStepVelocity{0, 0, 0};
        std::vector<BodyId> inside; // trigger occupants at the end of the last Step, by Key
        uint32_t shapeRevision = 0; // bumped by every BuildShape
        // What decides a trigger's overlaps, as it was: for a trigger when it was last tested,
        // for a body that can enter triggers at the last UpdateTriggers (QuietTriggers).
        struct Memo {
            bool valid = false;
            bool inWorld = false;
            uint32_t layer = 0, mask = 0, shapeRevision = 0;
            const btCollisionShape* shape = nullptr;
            btTransform transform;
            btVector3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
            bool Same(const Body& b) const {
                return valid && inWorld == b.inWorld && layer == b.layer && mask == b.mask &&
                       shapeRevision == b.shapeRevision && shape == b.shape.get() &&
                       transform == b.object->getWorldTransform();
            }
            void Take(const Body& b) {
                valid = true;
                inWorld = b.inWorld;
                layer = b.layer;
                mask = b.mask;
                shapeRevision = b.shapeRevision;
                shape = b.shape.get();
                transform = b.object->getWorldTransform();
                b.shape->getAabb(transform, boxMin, boxMax);
            }
        } memo;
    };
    struct Slot {
        std::unique_ptr<Body> body;
        uint32_t generation = 0;
    };

    Impl();
    ~Impl();

    Body* Get(BodyId id);
    const Body* Get(BodyId id) const;
    // Get, logging `what` when the id names no body.
    Body* Find(BodyId id, const char* what);
    const Body* Find(BodyId id, const char* what) const;
    static Body* FromObject(const btCollisionObject* object) {
        return static_cast<Body*>(object->getUserPointer());
    }

    void AddToWorld(Body& body);
    void RemoveFromWorld(Body& body);
    // The Bullet transform of an object placed at position/rotation with this collider offset.
    static btTransform MakeTransform(const Vec3& position, const Quat& rotation, const Vec3& centre);
    // Builds body.shape (and mesh data) from body.collider, replacing them: the caller keeps the
    // old ones alive while the object still points at them. False (with a reason) when unusable.
    static bool BuildShape(Body& body, std::string& why);
    static bool CheckCollider(const Collider& collider, BodyKind kind, std::string& why);

    // Closest sweep of a convex shape, filtered like the public queries; `ignore` may be null.
    // Hits on surfaces the shape moves away from are skipped; so are the objects in `skip` and
    // dynamic bodies lighter than pushMassLimit (> 0).
    bool Sweep(const btConvexShape& shape, const btVector3& from, const btVector3& to,
               uint32_t mask, bool hitTriggers, const btCollisionObject* ignore,
               SweepResult& out, const std::vector<const btCollisionObject*>* skip = nullptr,
               float pushMassLimit = 0.f) const;

    void PreTick();
    void PostTick();
    void UpdateTriggers();
    // The boxes, padded, where something that can enter a trigger moved, appeared or went since
    // the last UpdateTriggers (before and after a move). A trigger that itself stayed as it was
    // and that none of them reaches finds what it found the last time, so it is not tested
    // again: a level's triggers cost nothing while nobody walks near them.
    void CollectMovedBoxes();
    void DropContactPairs(uint32_t slotIndex);
    ContactEvent MakeTriggerEvent(ContactEventType type, const Body& trigger, BodyId other,
                                  void* otherUser) const;

    // Bullet's broadphase pairing rule with layers kept as group bits: a pair needs each body's
    // layer in the other's mask, and at least one body that moves under the solver. Static and
    // kinematic bodies never push each other and report no collisions to each other (PostTick),
    // so pairing them (door leaves in the level mesh, the switch beside a leaf) is only cost.
    // Triggers are never paired (mask 0); their overlaps are tested after Step.
    struct PairFilter final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
            auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
            return !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
        }
    };

    PairFilter pairFilter; // before the world: it outlives every use
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> triggerSlots;
    size_t bodyCount = 0;
    float fixedStep = 1.f / 60.f;
    int maxSubSteps = 4;

    std::vector<ContactEvent> events;
    std::vector<ContactEvent> pending; // Leave events from destruction, handed out next Step
    // Pairs of slot indices (low << 32 | high) touching at the end of the last substep.
    std::vector<uint64_t> touching;
    std::vector<std::pair<uint64_t, btPersistentManifold*>> touchingNow;
    std::vector<BodyId> overlapScratch;
    struct Box {
        btVector3 min, max;
    };
    std::vector<Box> movedBoxes, goneBoxes;
    mutable std::vector<const Body*> queryScratch;
};

} // namespace dr
