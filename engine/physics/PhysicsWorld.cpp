/*
 * Keeps rigid bodies, static objects and triggers in a Bullet world and hands callers
 * generation-checked ids in place of pointers. Creation validates the description, builds a Bullet
 * shape and object, and stores them in a slot. Setters look the slot up again and take the body
 * out of the world and back in where Bullet fixes a property at insertion. Step delivers events
 * queued since the last step, advances the simulation, then updates trigger overlaps from the new
 * poses. Bullet places objects at the collider's centre, so poses are converted on the way in and
 * out.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/PhysicsDetail.h"

namespace dr {

using namespace physics_detail;

namespace {

// Written as a negated comparison so that a NaN length also lands on identity. For example (w 2,
// 0, 0, 0) has squared length 4 and becomes (1, 0, 0, 0), while an all-zero quaternion becomes
// identity instead of dividing by zero.
Quat NormalizedOrIdentity(const Quat& q) {
    float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(len2 > 1e-12f) || !Finite(q)) return Quat(1.f, 0.f, 0.f, 0.f);
    return q / std::sqrt(len2);
}

// Broadphase group of a layer. Bullet keeps filters as int; the bit pattern is what counts.
int GroupBits(uint32_t layer) { return static_cast<int>(1u << layer); }

// Bullet takes a plain function pointer here, so the Impl is recovered from the world's user info.
// The world holds a single user info pointer, so both tick registrations must pass the same one.
void PreTickThunk(btDynamicsWorld* world, btScalar) {
    static_cast<PhysicsWorld::Impl*>(world->getWorldUserInfo())->PreTick();
}
void PostTickThunk(btDynamicsWorld* world, btScalar) {
    static_cast<PhysicsWorld::Impl*>(world->getWorldUserInfo())->PostTick();
}

} // namespace


// ---------------------------------------------------------------------------------------------
// Collider

Collider Collider::Box(const Vec3& halfExtents, const Vec3& centre) {
    // The factories only fill in fields and check nothing; bad sizes are caught by CheckCollider
    // when the collider reaches a body.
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

// The height runs from tip to tip, both caps included; BuildShape converts it to the cylinder
// length Bullet expects.
Collider Collider::Capsule(float radius, float height, const Vec3& centre) {
    Collider c;
    c.shape = ColliderShape::Capsule;
    c.radius = radius;
    c.height = height;
    c.centre = centre;
    return c;
}

// The arrays are taken by value and moved, so a caller that moves its own vectors in avoids
// copying the mesh.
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
    // Only bodies that can move by themselves get their bounds refreshed each step; a static
    // body's bounds change only where it is placed or reshaped (SetTransform, SetCollider), and
    // those refresh them there. Most of a level is static.
    world.setForceUpdateAllAabbs(false);
    world.getPairCache()->setOverlapFilterCallback(&pairFilter);
    // The third argument picks the moment: true runs the callback before each substep, false after
    // it. A Step that takes three substeps therefore calls each thunk three times.
    world.setInternalTickCallback(&PreTickThunk, this, true);
    world.setInternalTickCallback(&PostTickThunk, this, false);
}

PhysicsWorld::Impl::~Impl() {
    // Bullet's world touches its objects when it goes, so take them out first.
    for (Slot& slot : slots)
        if (slot.body) RemoveFromWorld(*slot.body);
}

// An id matches only while its slot holds a body of the same generation, so an id kept after
// DestroyBody gives null even when the slot has been reused. The pointer is good until that body
// is destroyed.
PhysicsWorld::Impl::Body* PhysicsWorld::Impl::Get(BodyId id) {
    if (!id.Valid() || id.index >= slots.size()) return nullptr;
    Slot& slot = slots[id.index];
    return (slot.body && slot.generation == id.generation) ? slot.body.get() : nullptr;
}

const PhysicsWorld::Impl::Body* PhysicsWorld::Impl::Get(BodyId id) const {
    return const_cast<Impl*>(this)->Get(id);
}

// Get plus a warning naming the caller, for public calls where a stale id is a mistake; callers
// still have to handle null.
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

// The Bullet origin is the collider's centre, not the body's position. With position (5, 0, 0), no
// rotation and centre (0, 1, 0) the origin is (5, 1, 0); Position subtracts the same rotated
// offset to get back.
btTransform PhysicsWorld::Impl::MakeTransform(const Vec3& position, const Quat& rotation,
                                              const Vec3& centre) {
    return btTransform(ToBt(rotation), ToBt(position + rotation * centre));
}

// Group and mask are copied into Bullet's broadphase here, so later changes to layer or mask need
// a removal and a new add. Calling it on a body already in the world does nothing.
void PhysicsWorld::Impl::AddToWorld(Body& body) {
    if (body.inWorld) return;
    int group = GroupBits(body.layer);
    // Triggers take no part in Bullet's own pairing; their overlaps are tested at the end of Step.
    int mask = body.trigger ? 0 : static_cast<int>(body.mask);
    // rigid is set for dynamic and kinematic bodies only; a static body is a plain collision
    // object and takes the other branch.
    if (body.rigid) {
        world.addRigidBody(body.rigid, group, mask);
        if (body.kind == BodyKind::Dynamic) body.rigid->activate(true);
    } else {
        world.addCollisionObject(body.object.get(), group, mask);
        // What Bullet does for a static rigid body: asleep, so the step leaves its bounds alone
        // (a dynamic body touching it still collides; only two sleepers skip each other).
        body.object->setActivationState(ISLAND_SLEEPING);
    }
    body.inWorld = true;
}

// Must run while the body, its shape and its id are still intact, since Bullet reads the object
// and the contact pairs are dropped by slot index.
void PhysicsWorld::Impl::RemoveFromWorld(Body& body) {
    if (!body.inWorld) return;
    if (body.rigid)
        world.removeRigidBody(body.rigid);
    else
        world.removeCollisionObject(body.object.get());
    body.inWorld = false;
    DropContactPairs(body.id.index);
}

// Reports the first problem through why and changes nothing else, so SetCollider can test a new
// collider before giving up the old one. Sizes are tested as not greater than zero, which rejects
// NaN along with zero and negatives.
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
        // Bullet's BVH triangle mesh shape supports only bodies that are not moved by the
        // simulation, and it has no usable inertia.
        if (kind == BodyKind::Dynamic) {
            why = "a triangle mesh collider cannot be dynamic (use Static or Kinematic)";
            return false;
        }
        if (c.indices.empty() || c.indices.size() % 3 != 0) {
            why = "mesh needs a non-empty index list of three per triangle (got " +
                  std::to_string(c.indices.size()) + ")";
            return false;
        }
        // Bullet reads vertices by these indices without checking them. With 4 vertices the
        // largest valid index is 3; an empty vertex list fails at the first index.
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

// Expects kind and collider to be filled in. On failure the body's current shape stays as it was;
// on success the shape is replaced, so an object still pointing at the old one must be kept in
// mind by the caller.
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
        // Bullet's capsule height is the distance between the cap centres. Radius 0.5 and height 2
        // give a cylinder of 1; height 1 or less leaves no cylinder, so a sphere of radius 0.5 is
        // used.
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
        // The interface stores raw pointers into the two vectors above, so they must not be
        // resized or freed while this shape is in use. A new mesh therefore needs the old vectors
        // moved aside first, as SetCollider does.
        body.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
            int(body.meshIndices.size() / 3), body.meshIndices.data(), int(3 * sizeof(int)),
            int(c.vertices.size()), body.meshVertices.data(), int(3 * sizeof(btScalar)));
        shape = std::make_unique<btBvhTriangleMeshShape>(body.meshInterface.get(), true);
        break;
    }
    }
    body.shape = std::move(shape);
    // Marks the geometry as changed, even when the new collider has the same values as the old
    // one.
    ++body.shapeRevision;
    return true;
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// Everything that can be refused is checked before a slot is taken, so a refusal returns a default
// id and leaves the world untouched. An out-of-range layer is not refused but replaced by 0.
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
    // Zero mass tells Bullet the body is not moved by forces, so a mass given for a static or
    // kinematic body is dropped.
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
        // With no motion state, Bullet starts from m_startWorldTransform and the pose lives on the
        // object itself, which is where Position and Rotation read it.
        btRigidBody::btRigidBodyConstructionInfo info(body->mass, nullptr, body->shape.get(),
                                                      inertia);
        info.m_startWorldTransform = transform;
        auto rigid = std::make_unique<btRigidBody>(info);
        body->rigid = rigid.get();
        body->object = std::move(rigid);
        if (desc.kind == BodyKind::Kinematic) {
            body->object->setCollisionFlags(body->object->getCollisionFlags() |
                                            btCollisionObject::CF_KINEMATIC_OBJECT);
            // A kinematic body must not fall asleep, or bodies resting on it could stay asleep
            // when the caller moves it.
            body->object->setActivationState(DISABLE_DEACTIVATION);
        } else {
            // Fast small bodies sweep a sphere between substeps instead of tunnelling.
            btVector3 aabbMin, aabbMax;
            body->shape->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
            btVector3 size = aabbMax - aabbMin;
            btScalar smallest = std::min(size.x(), std::min(size.y(), size.z()));
            // Continuous collision starts once a substep moves the body further than this. A
            // sphere of radius 0.5 has a box 1 wide, so the threshold is 0.5 and the swept sphere
            // has radius 0.4, small enough to fit inside the shape.
            body->rigid->setCcdMotionThreshold(smallest * btScalar(0.5));
            body->rigid->setCcdSweptSphereRadius(smallest * btScalar(0.4));
        }
    }
    body->object->setFriction(desc.friction);
    body->object->setRestitution(desc.restitution);
    if (desc.trigger)
        body->object->setCollisionFlags(body->object->getCollisionFlags() |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // The Body is on the heap and only its unique_ptr moves into the slot, so this pointer
    // survives growth of the slot vector.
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
    // Raising the generation on each use makes older ids for the slot stale: if the last body was
    // {3, 1}, the next one is {3, 2}. Zero is skipped when the counter wraps.
    slot.generation += 1;
    if (slot.generation == 0) slot.generation = 1;
    body->id = {index, slot.generation};
    slot.body = std::move(body);
    Impl::Body& b = *slot.body;
    // Listed whether enabled or not. DestroyBody dereferences the body of each listed slot, so an
    // index must leave this list before its slot is emptied.
    if (b.trigger) im.triggerSlots.push_back(index);
    if (b.enabled) im.AddToWorld(b);
    ++im.bodyCount;
    return b.id;
}

// An unknown or already destroyed id is ignored without a warning. Leave events go to pending,
// since the next Step clears the event list, and they are built while the body still exists to
// supply its user pointer.
void PhysicsWorld::DestroyBody(BodyId id) {
    Impl& im = *m_impl;
    Impl::Body* body = im.Get(id);
    if (!body) return;
    im.RemoveFromWorld(*body);
    if (body->trigger) {
        for (BodyId inside : body->inside) {
            // A body recorded inside may no longer resolve, in which case the event carries its id
            // with a null user pointer.
            const Impl::Body* other = im.Get(inside);
            ContactEvent event = im.MakeTriggerEvent(ContactEventType::TriggerLeave, *body, inside,
                                                     other ? other->user : nullptr);
            event.aDestroyed = true;
            im.pending.push_back(event);
        }
        // CreateBody put the index in this list, so the search has an entry to erase.
        im.triggerSlots.erase(std::find(im.triggerSlots.begin(), im.triggerSlots.end(), id.index));
    } else {
        for (uint32_t t : im.triggerSlots) {
            Impl::Body& trigger = *im.slots[t].body;
            // The inside list is kept sorted by KeyLess, which the binary search relies on;
            // erasing one entry keeps that order.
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
    // Triggers near where it was look again (a destroyed body leaves their overlaps).
    if (body->memo.valid && body->memo.inWorld) im.goneBoxes.push_back({body->memo.boxMin, body->memo.boxMax});
    // Frees the Body, so nothing after this line may use the pointer. The slot keeps its
    // generation for the next CreateBody to raise.
    im.slots[id.index].body.reset();
    im.freeSlots.push_back(id.index);
    --im.bodyCount;
}

bool PhysicsWorld::IsValid(BodyId id) const { return m_impl->Get(id) != nullptr; }
size_t PhysicsWorld::BodyCount() const { return m_impl->bodyCount; }
// Counts pairs whose broadphase boxes overlap, which is not the same as pairs in contact.
size_t PhysicsWorld::PairCount() const {
    return size_t(m_impl->world.getPairCache()->getNumOverlappingPairs());
}

// A teleport: nothing between the old and new pose is swept, and the velocity is kept.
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
        // Keeps Bullet's interpolation pose in line with the jump. A kinematic body keeps its old
        // one, because Bullet derives its velocity from the difference between the two poses.
        body->object->setInterpolationWorldTransform(transform);
        body->rigid->activate(true);
    }
    // The step does not refresh bounds for static or sleeping bodies, so without this queries
    // would find the body at its old place. A body outside the world gets its bounds when it is
    // added.
    if (body->inWorld) m_impl->world.updateSingleAabb(body->object.get());
}

void PhysicsWorld::SetPosition(BodyId id, const Vec3& position) {
    // Looking the id up first gives one warning for a bad id; otherwise both Rotation and
    // SetTransform would warn.
    if (m_impl->Find(id, "SetPosition")) SetTransform(id, position, Rotation(id));
}

Vec3 PhysicsWorld::Position(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "Position");
    if (!body) return Vec3(0.f);
    const btTransform& t = body->object->getWorldTransform();
    // Undoes the offset added by MakeTransform, using the body's current rotation and collider
    // centre.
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
    // Bullet does not move a sleeping body, so a new velocity would have no effect until something
    // else woke it.
    body->rigid->activate(true);
}

Vec3 PhysicsWorld::Velocity(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "Velocity");
    // Static bodies have no rigid part and report zero; a kinematic body reports the velocity
    // Bullet holds for it.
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

// Acts through the centre of mass, so it adds no spin. An impulse of 10 along x on a body of mass
// 2 adds 5 to its x velocity.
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
    // Both the flag and the body's own gravity must change: the flag stops Bullet from giving the
    // body the world's gravity when it is added again or the world's value changes, and setGravity
    // changes what acts on it now.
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

// Swaps the shape in place, keeping the id, pose and mass. The check comes first so that the
// BuildShape call further down works on a collider already known to pass.
void PhysicsWorld::SetCollider(BodyId id, const Collider& collider) {
    Impl& im = *m_impl;
    Impl::Body* body = im.Find(id, "SetCollider");
    if (!body) return;
    std::string why;
    if (!Impl::CheckCollider(collider, body->kind, why)) {
        Warn("SetCollider ignored: " + why);
        return;
    }
    // Read before the collider changes, because Position subtracts the centre of the collider the
    // body has now.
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
        // The mass stays but its distribution follows the new shape; the tensor update then
        // carries the local inertia into world space.
        body->shape->calculateLocalInertia(body->mass, inertia);
        body->rigid->setMassProps(body->mass, inertia);
        body->rigid->updateInertiaTensor();
    }
    // A new centre shifts the Bullet origin while the body's position stays. With position 0,
    // moving the centre from y 1 to y 2 moves the origin from 1 to 2.
    btTransform transform = Impl::MakeTransform(position, rotation, collider.centre);
    body->object->setWorldTransform(transform);
    // Set for kinematic bodies too, so that a shifted centre is not taken for motion and turned
    // into velocity.
    body->object->setInterpolationWorldTransform(transform);
    if (wasInWorld) im.AddToWorld(*body);
}

// Points at the body's own copy: SetCollider overwrites it in place and DestroyBody frees it.
const Collider* PhysicsWorld::GetCollider(BodyId id) const {
    const Impl::Body* body = m_impl->Find(id, "GetCollider");
    return body ? &body->collider : nullptr;
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
    Impl::Body* body = m_impl->Find(id, "SetEnabled");
    // Acting only on a real change keeps contacts and pairs alive when the same state is set
    // again.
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

// A disabled body only stores the value, and SetEnabled applies it on adding. Unlike CreateBody, a
// layer outside 0..31 leaves the old one in place.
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
    // For a trigger this is stored but Bullet still gets 0, as AddToWorld decides.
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
    // An unknown id also reads as Static, so test IsValid where the difference matters.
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

// A dt of 0 skips the simulation but still delivers pending events and updates the triggers, so
// overlaps can be refreshed while paused.
void PhysicsWorld::Step(float dt) {
    Impl& im = *m_impl;
    im.events.clear();
    // Events queued between steps come first in the new list. Since events was just cleared, the
    // swap also leaves pending empty.
    im.events.swap(im.pending);
    if (!(dt >= 0) || !Finite(dt)) {
        Warn("Step: dt " + std::to_string(dt) + " is negative or not finite, treated as 0");
        dt = 0;
    }
    // Bullet runs whole fixed steps and carries the rest over. With a fixed step of 1/60, a dt of
    // 0.04 from an empty remainder runs two and keeps about 0.0067. Steps beyond maxSubSteps are
    // dropped, so the simulation then falls behind real time.
    if (dt > 0) im.world.stepSimulation(dt, im.maxSubSteps, im.fixedStep);
    im.UpdateTriggers();
}

// The list is cleared and refilled by each Step, so copy any event that must outlive the next one.
const std::vector<ContactEvent>& PhysicsWorld::Events() const { return m_impl->events; }

} // namespace dr
