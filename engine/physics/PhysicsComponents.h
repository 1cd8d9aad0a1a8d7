#pragma once
// Physics in a scene: colliders, rigid bodies and the character controller as components, the
// scene's PhysicsSystem that steps the world and calls the components back, and scene queries.
//
// Bodies and objects:
// - A collider component makes one body in the scene's PhysicsWorld when it is enabled, takes
//   it out of the world when disabled, and destroys it when the component is destroyed.
// - With a Rigidbody on the same object (not kinematic) the body is dynamic: the simulation
//   moves it and the object follows after each step; placing the object teleports the body.
//   A kinematic Rigidbody makes a kinematic body that follows its object.
// - Without a Rigidbody the body is static, but it still follows its object whenever the object
//   moves (a door leaf, a trigger carried along). Triggers see dynamic and kinematic bodies
//   (Rigidbody, CharacterController, NavAgent), never static ones, as usual engines do: a
//   trigger volume in a room does not report the walls.
// - Object scale is ignored: sizes are the collider's fields in scene units.
// - The object's layer (Object::Layer, 0..31) is the body's physics layer; which layers collide
//   is PhysicsSystem's layer matrix (all by default).
// - A Rigidbody applies to colliders on its own object only (no compound bodies); give a dynamic
//   object a single collider.
// - Changing a collider's fields at run time (through its setters or an event list's field
//   write: size, radius, centre, isTrigger) or adding or removing the Rigidbody takes effect at
//   the next physics step.
// - Nothing is polled: a collider is brought up to date before a step only when something told
//   it of a change since the last one (its object or an ancestor moved, its object's layer, its
//   own or its Rigidbody's fields, the layer matrix, it was enabled again). A collider that
//   nothing moves costs nothing per frame.
//
// Events, in step 2 of the frame after the world has stepped (Engine.h): for a trigger pair,
// every live component of the trigger's object gets OnTriggerEnter/Stay/Leave with the other
// body's object and component, and every live component of the other object gets the same with
// the trigger as the other side. Collisions reach both sides' components through OnCollision,
// relativeVelocity being the receiver's velocity minus the other's. A callback may destroy or
// deactivate anything: a side whose object or component is gone by then is skipped, and a pair
// whose other side has been destroyed is not reported (there is nothing left to name).
// While the game is paused (a frame's scaled deltaTime is 0) the world does not step and no
// event fires.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace dr {

class CharacterMotor;
class ColliderComponent;
void RegisterEngineClasses();

// The scene's physics world. Made on first use (Scene::System<PhysicsSystem>()).
class PhysicsSystem : public SceneSystem {
public:
    explicit PhysicsSystem(Scene& scene);
    ~PhysicsSystem() override;

    // Step 2: keeps bodies with their objects, steps by the frame's scaled deltaTime (none when
    // 0), puts dynamic objects where their bodies went, then calls the components back.
    void OnPhysics() override;
    void OnClose() override;

    // Steps the world has run in this scene (frames with elapsed time). A trigger's Enter in the
    // step right after it came on names a body that was already inside when it did.
    uint64_t StepCount() const { return m_steps; }

    PhysicsWorld& World() { return m_world; }
    const PhysicsWorld& World() const { return m_world; }
    Scene& GetScene() const { return m_scene; }

    // --- for the engine's physics components (colliders, controllers, agents) ---
    // Registers a body made in World() for `owner`: events on it reach the owner's object and
    // queries name the owner as its collider. `beforeStep` runs before every step while the
    // owner is live (to follow the object), `afterStep` after it (to move the object).
    void Track(BodyId body, Component& owner, std::function<void()> beforeStep,
               std::function<void()> afterStep = {});
    // Destroys a tracked body (its owner is going away or rebuilding it).
    void Release(BodyId body);
    // Stops tracking a body its owner destroys itself. Events already due still name the owner.
    void Forget(BodyId body);
    // The owner of a body, nullptr when none or destroyed.
    Component* OwnerOf(BodyId body) const;

    // Brings a collider up to date before the next step (its own, its object's or its
    // Rigidbody's change); once per step however often it is asked.
    void QueueSync(ColliderComponent& collider);

    // Layer matrix: whether bodies on layers a and b (0..31) collide and see each other in
    // triggers. Every pair collides by default; changes apply at the next step.
    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;
    // The layers a body on `layer` interacts with.
    uint32_t LayerMask(int layer) const;
    // Puts the body on `layer` with that layer's mask, when it is not already there.
    void SyncLayer(BodyId body, int layer);

private:
    struct Entry {
        Ref<Component> owner;
        std::function<void()> beforeStep;
        std::function<void()> afterStep;
        bool released = false;
    };
    void Dispatch(const ContactEvent& event);
    void RunHooks(const std::vector<uint64_t>& keys, bool before);

    Scene& m_scene;
    PhysicsWorld m_world;
    std::unordered_map<uint64_t, Entry> m_entries;
    std::vector<uint64_t> m_order;     // tracked keys in registration order (stable stepping)
    std::vector<uint64_t> m_beforeKeys; // the tracked keys with a before-step hook, in that order
    std::vector<uint64_t> m_afterKeys;  // ... with an after-step hook
    std::vector<uint64_t> m_released;  // erased after the next step's events
    std::vector<Ref<Component>> m_toSync; // colliders told of a change since the last step
    uint32_t m_layerMasks[32];
    uint64_t m_steps = 0;
};

// What the collider components share. Not added by itself.
class ColliderComponent : public Component, public ObjectListener {
public:
    // Offset from the object's position, in its local frame (scene units).
    const Vec3& Centre() const { return m_centre; }
    void SetCentre(const Vec3& centre);
    bool IsTrigger() const { return m_isTrigger; }
    void SetTrigger(bool trigger);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The body, invalid while the component has not been enabled or its shape is unusable.
    BodyId Body() const { return m_body; }
    // Dynamic (with a non-kinematic Rigidbody), kinematic, or static.
    BodyKind Kind() const;

protected:
    // The shape as the fields describe it now; for a mesh, withMesh false leaves the triangles
    // out (used to notice field changes cheaply).
    virtual Collider Describe(bool withMesh) const = 0;
    // Makes the body again from the fields (a mesh's new triangles).
    void Rebuild();

public:
    // Something the body is made from changed (a setter, a field written by name, the
    // Rigidbody): the body is brought up to date before the next step.
    void MarkChanged();
    void OnObjectChanged() override { MarkChanged(); }

private:
    friend class PhysicsSystem;
    friend void RegisterEngineClasses();
    void Create();
    void Sync();
    void AfterStep();

    Vec3 m_centre{0.f};
    bool m_isTrigger = false;
    bool m_queued = false;    // in the physics system's list for the next step
    bool m_following = false; // listening to its object
    bool m_movingBody = false; // AfterStep is moving the object to the body
    BodyId m_body;
    Collider m_built;        // what the body was made from (no mesh triangles)
    BodyKind m_builtKind = BodyKind::Static;
    bool m_builtTrigger = false;
    bool m_builtGravity = true;
    float m_builtMass = 1.f;
    Vec3 m_lastPosition{0.f};
    Quat m_lastRotation{1.f, 0.f, 0.f, 0.f};
};

class BoxCollider : public ColliderComponent {
public:
    // Full size along the object's local axes, each > 0.
    const Vec3& Size() const { return m_size; }
    void SetSize(const Vec3& size);

protected:
    Collider Describe(bool withMesh) const override;

private:
    friend void RegisterEngineClasses();
    Vec3 m_size{1.f};
};

class SphereCollider : public ColliderComponent {
public:
    float Radius() const { return m_radius; } // > 0
    void SetRadius(float radius);

protected:
    Collider Describe(bool withMesh) const override;

private:
    friend void RegisterEngineClasses();
    float m_radius = 0.5f;
};

// Upright along the object's local Y axis.
class CapsuleCollider : public ColliderComponent {
public:
    float Radius() const { return m_radius; } // > 0
    void SetRadius(float radius);
    // Total, caps included; below 2 * radius it is a sphere.
    float Height() const { return m_height; }
    void SetHeight(float height);

protected:
    Collider Describe(bool withMesh) const override;

private:
    friend void RegisterEngineClasses();
    float m_radius = 0.5f;
    float m_height = 2.f;
};

// A static triangle soup set from code (level geometry). Never dynamic; without triangles it
// makes no body.
class MeshCollider : public ColliderComponent {
public:
    // Replaces the triangles (three indices per triangle) and rebuilds the body.
    void SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
    size_t TriangleCount() const { return m_indices.size() / 3; }

protected:
    Collider Describe(bool withMesh) const override;

private:
    std::vector<Vec3> m_vertices;
    std::vector<uint32_t> m_indices;
    uint64_t m_version = 0;
};

// Makes the colliders on its object dynamic (or kinematic). Fields are read when the body is
// made; a change (a setter, a field written by name, the Rigidbody added or destroyed) reaches
// the bodies at the next step.
class Rigidbody : public Component {
public:
    bool IsKinematic() const { return m_isKinematic; }
    void SetKinematic(bool kinematic);
    float Mass() const { return m_mass; } // kilograms, > 0
    void SetMass(float mass);
    bool UseGravity() const { return m_useGravity; }
    void SetUseGravity(bool use);

    void OnCreate() override { TellColliders(); }
    void OnDestroy() override { TellColliders(); }
    // The colliders on its object are brought up to date at the next step.
    void TellColliders();

    // The first collider's body velocity, units per second (zero without a body).
    Vec3 Velocity() const;
    void SetVelocity(const Vec3& velocity);
    // An instant change of momentum, kg * units / s.
    void AddImpulse(const Vec3& impulse);

private:
    friend void RegisterEngineClasses();
    BodyId FirstBody() const;
    bool m_isKinematic = false;
    float m_mass = 1.f;
    bool m_useGravity = true;
};

// A walking capsule for the player (and anything else that walks by code). The object's
// position is the controller's position; the capsule's centre is position + centre, upright
// whatever the object's rotation. Fields may change at any time and apply at the next move
// (the player shortens it every frame while crouching). Moves use collide-and-slide
// (engine/physics/CharacterMotor.h): walls stop it, it slides along them, climbs steps up to
// stepOffset and slopes up to slopeLimit. Placing the object moves (teleports) the controller.
class CharacterController : public Component {
public:
    float height = 2.f;        // total capsule height, scene units, > 0
    float radius = 0.5f;       // > 0
    Vec3 centre{0.f};          // capsule centre relative to the object position
    float stepOffset = 0.3f;   // tallest step walked up, >= 0
    float slopeLimit = 45.f;   // steepest walkable slope, degrees 0..90
    float skinWidth = 0.02f;   // gap kept to surfaces, 0..radius
    // Dynamic bodies lighter than this (kilograms) are shoved aside, not walked around: the
    // player knocks a tin off a shelf. Read when the controller is enabled.
    float pushMassLimit = 2.f;

    CharacterController();
    ~CharacterController() override;

    // Walks at `velocity` (units per second; y ignored) for this frame's scaled deltaTime,
    // falling under gravity. Returns IsGrounded(). Does nothing while paused or not live.
    bool SimpleMove(const Vec3& velocity);
    // Moves by `displacement` (scene units) as given, no gravity, also while paused (Velocity()
    // then keeps its last value).
    void Move(const Vec3& displacement);
    // Actual velocity of the last move, units per second (nearly zero against a wall).
    Vec3 Velocity() const;
    bool IsGrounded() const;
    // CollisionFlags (CharacterMotor.h) of the last move.
    uint32_t CollisionFlags() const;
    BodyId Body() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Prepare();
    void Finish();

    std::unique_ptr<CharacterMotor> m_motor;
    struct Applied { // field values last handed to the motor
        float height = 2.f, radius = 0.5f, skinWidth = 0.02f, stepOffset = 0.3f, slopeLimit = 45.f;
        Vec3 centre{0.f};
        int layer = -1;
    } m_applied;
    uint32_t m_flags = 0;
};

// --- scene queries (layerMask: bit n = layer n) ---

struct RaycastHit {
    Object* object = nullptr;     // the object of the body hit
    Component* collider = nullptr; // the component that owns the body (collider, controller, agent)
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;           // from the origin along the (normalised) direction
};

// The nearest body along a ray. False (hit untouched) when nothing is within maxDistance, the
// direction is zero or the scene has no physics. A ray starting inside a convex collider does
// not hit that collider.
bool Raycast(Scene& scene, const Vec3& origin, const Vec3& direction, RaycastHit& hit,
             float maxDistance, uint32_t layerMask = 0xFFFFFFFF, bool hitTriggers = false);
// The nearest body touched by a sphere swept along the direction; distance is how far its
// centre travelled. Triggers are skipped. With ignoreStartOverlaps, bodies the sphere already
// overlaps at the origin are left out whole (QueryOptions::ignoreStartOverlaps).
bool SphereCast(Scene& scene, const Vec3& origin, float radius, const Vec3& direction,
                RaycastHit& hit, float maxDistance, uint32_t layerMask = 0xFFFFFFFF,
                bool ignoreStartOverlaps = false);
// Objects with a body overlapping the sphere, each once, in no particular order; returns how
// many (out is cleared first).
size_t OverlapSphere(Scene& scene, const Vec3& centre, float radius, std::vector<Object*>& out,
                     uint32_t layerMask = 0xFFFFFFFF, bool hitTriggers = false);

} // namespace dr
