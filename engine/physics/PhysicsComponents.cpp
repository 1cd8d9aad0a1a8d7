/*
 * Ties scene components to the physics world: colliders and character controllers own bodies, and
 * PhysicsSystem maps each body key back to its component. OnPhysics applies queued collider
 * changes, runs the before hooks, steps the world, runs the after hooks and then hands out contact
 * events. Released bodies keep their entry until a later step has delivered their last events.
 * CharacterController copies its public fields into a CharacterMotor before moving and writes the
 * resulting position back to its object. The query functions at the end use the same map to turn
 * bodies into objects.
 */
#include "engine/physics/PhysicsComponents.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineServices.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/physics/CharacterMotor.h"

namespace dr {

namespace {

constexpr float kTeleportTolerance = 1e-4f; // scene units: an object moved by someone else

// A layer outside 0..31 falls back to 0, because layers are used as bit positions in 32-bit masks.
uint32_t ClampLayer(int layer) { return layer >= 0 && layer <= 31 ? uint32_t(layer) : 0u; }

// Calls fn on every live component of `receiver` while `receiver` and the other side last.
// The list is taken first: a callback may add or destroy components.
template <class Fn>
void SendToObject(Component& receiver, const Ref<Component>& other, Fn&& fn) {
    // Taken from the receiver before any callback runs, as the receiver itself may be destroyed by
    // one.
    Ref<Object> object(&receiver.GetObject());
    std::vector<Ref<Component>> list;
    list.reserve(object->Components().size());
    for (auto& c : object->Components()) list.emplace_back(c.get());
    for (auto& ref : list) {
        // Tested before each call: an earlier callback may have destroyed either side.
        if (!object || !other) return;
        Component* c = ref.Get();
        // Skips components that an earlier callback destroyed or switched off.
        if (c && c->IsLive()) fn(*c);
    }
}

// Leaves mesh vertices and indices out, so new triangles do not count as a change here;
// MeshCollider::SetMesh rebuilds the body instead.
bool SameShape(const Collider& a, const Collider& b) {
    return a.shape == b.shape && a.halfExtents == b.halfExtents && a.radius == b.radius &&
           a.height == b.height && a.centre == b.centre;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PhysicsSystem

PhysicsSystem::PhysicsSystem(Scene& scene) : m_scene(scene) {
    // Every layer collides with every other until SetLayerCollision says otherwise.
    std::fill(std::begin(m_layerMasks), std::end(m_layerMasks), ~0u);
}

PhysicsSystem::~PhysicsSystem() = default;

// Registers the owner of a body and its optional hooks. Bodies with a hook are also put in a
// separate key list, so a step does not have to visit those without one.
void PhysicsSystem::Track(BodyId body, Component& owner, std::function<void()> beforeStep,
                          std::function<void()> afterStep) {
    if (!body.Valid()) return;
    Entry& e = m_entries[body.Key()];
    e.owner.Reset(&owner);
    if (beforeStep) m_beforeKeys.push_back(body.Key());
    if (afterStep) m_afterKeys.push_back(body.Key());
    e.beforeStep = std::move(beforeStep);
    e.afterStep = std::move(afterStep);
    e.released = false;
    m_order.push_back(body.Key());
}

// The flag keeps a collider in the queue once however many of its fields change; OnPhysics clears
// it just before the sync.
void PhysicsSystem::QueueSync(ColliderComponent& collider) {
    if (collider.m_queued) return;
    collider.m_queued = true;
    m_toSync.emplace_back(&collider);
}

// The entry outlives the body here, so events about the body can still find their owner.
void PhysicsSystem::Release(BodyId body) {
    Forget(body);
    m_world.DestroyBody(body);
}

// Only marks the entry. The hooks go at once, but the owner stays for the body's last events, and
// OnPhysics erases the entry after a later step. A second call for the same body does nothing.
void PhysicsSystem::Forget(BodyId body) {
    auto it = m_entries.find(body.Key());
    if (it == m_entries.end() || it->second.released) return;
    it->second.released = true;
    it->second.beforeStep = nullptr;
    it->second.afterStep = nullptr;
    m_released.push_back(body.Key());
}

// Also answers for released bodies whose entry is still kept. Null means the body is not tracked
// or its owner is gone.
Component* PhysicsSystem::OwnerOf(BodyId body) const {
    auto it = m_entries.find(body.Key());
    return it == m_entries.end() ? nullptr : it->second.owner.Get();
}

void PhysicsSystem::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Warning("PhysicsSystem: SetLayerCollision ignored, layers must be 0..31 (got " +
                     std::to_string(a) + ", " + std::to_string(b) + ")");
        return;
    }
    // Every collider takes its layer's new mask at the next step.
    for (uint64_t key : m_order) {
        auto it = m_entries.find(key);
        if (it == m_entries.end() || it->second.released) continue;
        // Queued before the masks change below, which is fine because the sync reads them at the
        // next OnPhysics.
        if (auto* c = dynamic_cast<ColliderComponent*>(it->second.owner.Get())) QueueSync(*c);
    }
    // Both directions are kept equal: for layers 2 and 5, bit 5 changes in the mask of layer 2 and
    // bit 2 in the mask of layer 5.
    if (collide) {
        m_layerMasks[a] |= 1u << b;
        m_layerMasks[b] |= 1u << a;
    } else {
        m_layerMasks[a] &= ~(1u << b);
        m_layerMasks[b] &= ~(1u << a);
    }
}

bool PhysicsSystem::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (m_layerMasks[a] >> b) & 1u;
}

// Clamps as body creation does, so an object on a bad layer gets layer 0 together with layer 0's
// mask.
uint32_t PhysicsSystem::LayerMask(int layer) const { return m_layerMasks[ClampLayer(layer)]; }

// Covers both an object that changed layer and a layer whose mask was changed, and writes only the
// values that differ.
void PhysicsSystem::SyncLayer(BodyId body, int layer) {
    uint32_t l = ClampLayer(layer);
    if (m_world.Layer(body) != l) m_world.SetLayer(body, l);
    if (m_world.Mask(body) != m_layerMasks[l]) m_world.SetMask(body, m_layerMasks[l]);
}

void PhysicsSystem::RunHooks(const std::vector<uint64_t>& list, bool before) {
    // Hooks may track or release bodies: walk a copy of the keys.
    std::vector<uint64_t> keys = list;
    for (uint64_t key : keys) {
        auto it = m_entries.find(key);
        // An earlier hook in this same round may have released the body or removed its entry.
        if (it == m_entries.end() || it->second.released) continue;
        auto& fn = before ? it->second.beforeStep : it->second.afterStep;
        if (!fn) continue;
        Component* owner = it->second.owner.Get();
        if (owner && owner->IsLive()) {
            auto hook = fn; // the hook may rebuild (and so erase) its entry
            hook();
        }
    }
}

// The order matters: bodies take over component changes before the step, objects follow their
// bodies right after it, and only then do the event callbacks run, so they see up-to-date
// positions.
void PhysicsSystem::OnPhysics() {
    float dt = m_scene.Services().GetTime().deltaTime;
    // Colliders told of a change; a sync may queue again (a rebuild), which waits for the next step.
    if (!m_toSync.empty()) {
        std::vector<Ref<Component>> due;
        // Swapping leaves an empty queue for anything marked while this batch is being worked
        // through.
        due.swap(m_toSync);
        for (auto& ref : due)
            if (auto* c = static_cast<ColliderComponent*>(ref.Get())) {
                // Cleared before Sync, so a change made during it can queue the collider again.
                c->m_queued = false;
                c->Sync();
            }
    }
    // Runs before the dt test, so with a paused clock changed fields and moved objects still reach
    // the world, though nothing is simulated.
    if (!m_beforeKeys.empty()) RunHooks(m_beforeKeys, true);
    if (!(dt > 0)) return;

    std::vector<uint64_t> releasedBefore;
    // Takes only the bodies released up to this point. Those released by the after hooks or event
    // callbacks below land in the fresh list and wait for the next step, which may still report
    // events about them.
    releasedBefore.swap(m_released);
    m_world.Step(dt);
    ++m_steps;

    if (!m_afterKeys.empty()) RunHooks(m_afterKeys, false);

    // Loops over a copy, because callbacks may create or destroy bodies in the world.
    std::vector<ContactEvent> events = m_world.Events();
    for (const ContactEvent& e : events) Dispatch(e);

    // Bodies released before this step have had their last events: forget them.
    for (uint64_t key : releasedBefore) {
        auto it = m_entries.find(key);
        // A key that was tracked again since its release is no longer marked and stays.
        if (it != m_entries.end() && it->second.released) m_entries.erase(it);
    }
    if (!releasedBefore.empty()) {
        // The key lists are cleaned in one go, by dropping keys without an entry, and only in
        // steps where something was due for removal.
        auto gone = [this](uint64_t k) { return !m_entries.count(k); };
        std::erase_if(m_order, gone);
        std::erase_if(m_beforeKeys, gone);
        std::erase_if(m_afterKeys, gone);
    }
}

// Needs both owners alive; an event with one side gone is dropped. The references are tested again
// before each side is told, since the first side's callbacks may destroy the second.
void PhysicsSystem::Dispatch(const ContactEvent& e) {
    Ref<Component> a(OwnerOf(e.a));
    Ref<Component> b(OwnerOf(e.b));
    if (!a || !b) return;

    auto sendTrigger = [](const Ref<Component>& receiver, const Ref<Component>& other,
                          ContactEventType type) {
        if (!receiver || !other) return;
        SendToObject(*receiver, other, [&](Component& c) {
            Contact contact{&other->GetObject(), other.Get()};
            switch (type) {
            case ContactEventType::TriggerEnter: c.OnTriggerEnter(contact); break;
            case ContactEventType::TriggerStay: c.OnTriggerStay(contact); break;
            // Collisions have been dealt with above, so what is left here is the end of an
            // overlap.
            default: c.OnTriggerLeave(contact); break;
            }
        });
    };

    if (e.type == ContactEventType::Collision) {
        // Only the first contact point is passed on, or the origin when the event has none.
        Vec3 point = e.pointCount > 0 ? e.points[0].point : Vec3(0.f);
        auto sendCollision = [&](const Ref<Component>& receiver, const Ref<Component>& other,
                                 const Vec3& relative) {
            if (!receiver || !other) return;
            SendToObject(*receiver, other, [&](Component& c) {
                c.OnCollision(Collision{&other->GetObject(), other.Get(), relative, point});
            });
        };
        sendCollision(a, b, e.relativeVelocity);
        // Each side gets the velocity as seen from itself: (0, -3, 0) for a is (0, 3, 0) for b.
        sendCollision(b, a, -e.relativeVelocity);
        return;
    }
    // The trigger's side first, then the body that entered, stayed or left.
    sendTrigger(a, b, e.type);
    sendTrigger(b, a, e.type);
}

void PhysicsSystem::OnClose() {
    // Components release their bodies in OnDestroy, which follows; nothing may fire after this.
    m_released.clear();
    m_toSync.clear();
}

// ---------------------------------------------------------------------------------------------
// Colliders

BodyKind ColliderComponent::Kind() const {
    // A collider without a Rigidbody is static. With one it is dynamic, unless the Rigidbody is
    // kinematic or the shape is a mesh, which is never made dynamic here. Describe(false) finds
    // the shape without copying the mesh arrays.
    const Rigidbody* rb = GetComponent<Rigidbody>();
    if (!rb) return BodyKind::Static;
    if (rb->IsKinematic() || Describe(false).shape == ColliderShape::Mesh) return BodyKind::Kinematic;
    return BodyKind::Dynamic;
}

void ColliderComponent::SetCentre(const Vec3& centre) {
    m_centre = centre;
    MarkChanged();
}

void ColliderComponent::SetTrigger(bool trigger) {
    m_isTrigger = trigger;
    MarkChanged();
}

// Does nothing while AfterStep is moving the object, since that motion came from the body itself.
// Without a body there is nothing to update either; Create reads the current fields when it makes
// one.
void ColliderComponent::MarkChanged() {
    if (m_queued || m_movingBody || !m_body.Valid()) return;
    if (auto* sys = GetScene().FindSystem<PhysicsSystem>()) sys->QueueSync(*this);
}

// Makes the body from the current fields, the object's transform and the Rigidbody if there is
// one, and records what it used. Called from OnEnable and Rebuild when there is no body.
void ColliderComponent::Create() {
    PhysicsSystem& sys = GetScene().System<PhysicsSystem>();
    Object& o = GetObject();
    BodyDesc desc;
    desc.kind = Kind();
    desc.collider = Describe(true);
    desc.position = o.Position();
    desc.rotation = o.Rotation();
    const Rigidbody* rb = GetComponent<Rigidbody>();
    if (rb) desc.mass = rb->Mass();
    desc.layer = ClampLayer(o.Layer());
    desc.mask = sys.LayerMask(o.Layer());
    desc.trigger = m_isTrigger;
    desc.user = this;

    // These m_built values are what Sync compares against to find out what changed. The mesh
    // arrays are left out of the copy.
    m_built = Describe(false);
    m_builtKind = desc.kind;
    m_builtTrigger = m_isTrigger;
    m_builtMass = desc.mass;
    m_builtGravity = rb ? rb->UseGravity() : true;
    m_lastPosition = desc.position;
    m_lastRotation = desc.rotation;
    // A mesh without triangles gets no body for now; SetMesh calls Rebuild, which tries again.
    if (desc.collider.shape == ColliderShape::Mesh && desc.collider.indices.empty()) return;

    m_body = sys.World().CreateBody(desc);
    if (!m_body.Valid()) {
        Log::Error(std::string(ClassName()) + " on '" + o.Path() +
                   "': no body made (see the Physics message above)");
        return;
    }
    // A new body is expected to have gravity on, so only the other case needs a call.
    if (desc.kind == BodyKind::Dynamic && !m_builtGravity) sys.World().SetUseGravity(m_body, false);
    // Only a dynamic body has work after each step (its object follows it); every other change
    // reaches the body through MarkChanged.
    if (desc.kind == BodyKind::Dynamic) sys.Track(m_body, *this, {}, [this] { AfterStep(); });
    else sys.Track(m_body, *this, {});
    // Rebuild comes through here again, so the flag keeps the collider from being added as a
    // listener twice.
    if (!m_following) {
        o.AddListener(this);
        m_following = true;
    }
}

// For changes the world cannot apply to an existing body. When the collider is not live the body
// is only released, and OnEnable makes a new one because m_body is empty.
void ColliderComponent::Rebuild() {
    if (m_body.Valid())
        if (auto* sys = GetScene().FindSystem<PhysicsSystem>()) sys->Release(m_body);
    m_body = {};
    if (IsLive()) Create();
}

// A body that was switched off by OnDisable is used again; a new one is made only if there is
// none.
void ColliderComponent::OnEnable() {
    if (!m_body.Valid()) {
        Create();
        return;
    }
    PhysicsWorld& w = GetScene().System<PhysicsSystem>().World();
    m_lastPosition = GetObject().Position();
    m_lastRotation = GetObject().Rotation();
    // Sync skips colliders that are not live, so the object may have moved meanwhile. The body is
    // placed before it is enabled, so it does not come back at its old spot.
    w.SetTransform(m_body, m_lastPosition, m_lastRotation);
    w.SetEnabled(m_body, true);
    // Fields or the Rigidbody may have changed while it was off.
    MarkChanged();
}

// Keeps the body and its entry, so enabling again needs no new one.
void ColliderComponent::OnDisable() {
    if (!m_body.Valid()) return;
    if (auto* sys = GetScene().FindSystem<PhysicsSystem>()) sys->World().SetEnabled(m_body, false);
}

void ColliderComponent::OnDestroy() {
    if (m_following) {
        GetObject().RemoveListener(this);
        m_following = false;
    }
    if (!m_body.Valid()) return;
    // Looks the system up without requiring it, as it may be gone by the time the component is
    // destroyed.
    if (auto* sys = GetScene().FindSystem<PhysicsSystem>()) sys->Release(m_body);
    m_body = {};
}

// Brings the body in line with the component. A change of kind, trigger state or mass needs a new
// body; gravity, shape, layer and transform are changed on the existing one.
void ColliderComponent::Sync() {
    // Not live: OnEnable brings it up to date when it is live again.
    if (!IsLive() || !m_body.Valid()) return;
    PhysicsSystem& sys = GetScene().System<PhysicsSystem>();
    PhysicsWorld& w = sys.World();
    const Rigidbody* rb = GetComponent<Rigidbody>();
    BodyKind kind = Kind();
    // Mass matters for dynamic bodies only. Reading rb without a null test is valid there, because
    // Kind returns Dynamic only when a Rigidbody exists.
    if (kind != m_builtKind || m_isTrigger != m_builtTrigger ||
        (kind == BodyKind::Dynamic && rb->Mass() != m_builtMass)) {
        // Create reads every field afresh, so nothing below is left to do after a rebuild.
        Rebuild();
        return;
    }
    if (kind == BodyKind::Dynamic && rb->UseGravity() != m_builtGravity) {
        w.SetUseGravity(m_body, rb->UseGravity());
        m_builtGravity = rb->UseGravity();
    }
    // Described without mesh data for the comparison; the arrays are copied only when a mesh
    // really has to be sent.
    Collider now = Describe(false);
    if (!SameShape(now, m_built)) {
        // A refused shape is logged once and the old one kept (m_built still moves on).
        w.SetCollider(m_body, now.shape == ColliderShape::Mesh ? Describe(true) : now);
        m_built = now;
    }
    sys.SyncLayer(m_body, GetObject().Layer());
    Vec3 p = GetObject().Position();
    Quat q = GetObject().Rotation();
    // AfterStep stores the pose it gave the object, so a difference here means something else
    // moved it. Without that, each sync of a moving dynamic body would place it anew.
    if (p != m_lastPosition || q != m_lastRotation) {
        w.SetTransform(m_body, p, q);
        m_lastPosition = p;
        m_lastRotation = q;
    }
}

// Copies the pose of a dynamic body to its object after each step.
void ColliderComponent::AfterStep() {
    if (m_builtKind != BodyKind::Dynamic) return;
    PhysicsWorld& w = GetScene().System<PhysicsSystem>().World();
    // The object follows the body: that is no change for the body to hear of (colliders on
    // children still hear that their parent moved).
    m_movingBody = true;
    GetObject().SetPositionAndRotation(w.Position(m_body), w.Rotation(m_body));
    m_movingBody = false;
    // Read back from the object rather than the body, so the exact comparison in Sync sees no
    // change even if the object rounds what it was given.
    m_lastPosition = GetObject().Position();
    m_lastRotation = GetObject().Rotation();
}

void BoxCollider::SetSize(const Vec3& size) {
    m_size = size;
    MarkChanged();
}

void SphereCollider::SetRadius(float radius) {
    m_radius = radius;
    MarkChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    m_radius = radius;
    MarkChanged();
}

void CapsuleCollider::SetHeight(float height) {
    m_height = height;
    MarkChanged();
}

// The size is a full edge length while the shape takes half of it: size (2, 1, 4) becomes half
// extents (1, 0.5, 2).
Collider BoxCollider::Describe(bool) const { return Collider::Box(m_size * 0.5f, Centre()); }
Collider SphereCollider::Describe(bool) const { return Collider::Sphere(m_radius, Centre()); }
Collider CapsuleCollider::Describe(bool) const { return Collider::Capsule(m_radius, m_height, Centre()); }

// Callers that only need the kind of shape or a comparison pass false and avoid copying the
// arrays; Create passes true to get the triangles.
Collider MeshCollider::Describe(bool withMesh) const {
    Collider c;
    c.shape = ColliderShape::Mesh;
    c.centre = Centre();
    if (withMesh) {
        c.vertices = m_vertices;
        c.indices = m_indices;
    }
    return c;
}

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
    m_vertices = std::move(vertices);
    m_indices = std::move(indices);
    ++m_version;
    // Rebuilds at once rather than queueing, because SameShape ignores the triangles and Sync
    // would find nothing to do.
    Rebuild();
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::TellColliders() {
    // Reaches the colliders on this object only. They read the new Rigidbody values in their Sync
    // at the next OnPhysics, so several setters in one frame cost one update.
    for (auto& c : GetObject().Components())
        if (auto* collider = dynamic_cast<ColliderComponent*>(c.get())) collider->MarkChanged();
}

void Rigidbody::SetKinematic(bool kinematic) {
    m_isKinematic = kinematic;
    TellColliders();
}

void Rigidbody::SetMass(float mass) {
    m_mass = mass;
    TellColliders();
}

void Rigidbody::SetUseGravity(bool use) {
    m_useGravity = use;
    TellColliders();
}

// Each collider on an object makes its own body; the velocity and impulse calls below act on the
// one belonging to the collider found first. The id is invalid when there is no collider or it has
// no body.
BodyId Rigidbody::FirstBody() const {
    const ColliderComponent* c = GetComponent<ColliderComponent>();
    return c ? c->Body() : BodyId{};
}

// Zero when there is no body or no physics system, so a caller cannot tell that from a body at
// rest.
Vec3 Rigidbody::Velocity() const {
    BodyId id = FirstBody();
    auto* sys = GetScene().FindSystem<PhysicsSystem>();
    return id.Valid() && sys ? sys->World().Velocity(id) : Vec3(0.f);
}

// Without a body the value is dropped, not kept for one made later.
void Rigidbody::SetVelocity(const Vec3& v) {
    BodyId id = FirstBody();
    if (auto* sys = GetScene().FindSystem<PhysicsSystem>(); sys && id.Valid()) sys->World().SetVelocity(id, v);
}

void Rigidbody::AddImpulse(const Vec3& impulse) {
    BodyId id = FirstBody();
    if (auto* sys = GetScene().FindSystem<PhysicsSystem>(); sys && id.Valid()) sys->World().AddImpulse(id, impulse);
}

// ---------------------------------------------------------------------------------------------
// CharacterController

CharacterController::CharacterController() = default;
CharacterController::~CharacterController() = default;

// The motor is made once and kept while the component is disabled. On later calls it is switched
// on and put where the object is now, as the object may have been moved in between.
void CharacterController::OnEnable() {
    PhysicsSystem& sys = GetScene().System<PhysicsSystem>();
    if (m_motor) {
        m_motor->SetEnabled(true);
        m_motor->SetPosition(GetObject().Position());
        return;
    }
    MotorSettings s;
    s.height = height;
    s.radius = radius;
    s.centre = centre;
    s.skinWidth = skinWidth;
    s.stepOffset = stepOffset;
    s.slopeLimit = slopeLimit;
    s.layer = ClampLayer(GetObject().Layer());
    s.mask = sys.LayerMask(GetObject().Layer());
    s.user = this;
    s.pushMassLimit = pushMassLimit;
    m_motor = std::make_unique<CharacterMotor>(sys.World(), GetObject().Position(), s);
    // Holds the raw fields, not the values the motor settled on. A bad field that the motor
    // replaced with its default is therefore not sent and reported again until it changes. The
    // values must stay in the order of the struct's members.
    m_applied = {height, radius, skinWidth, stepOffset, slopeLimit, centre, GetObject().Layer()};
    // The hook lets the motor follow its object and fields even in frames without a move. No after
    // hook is needed, since Finish writes the position as part of each move.
    sys.Track(m_motor->Body(), *this, [this] { Prepare(); });
}

void CharacterController::OnDisable() {
    if (m_motor) m_motor->SetEnabled(false);
}

void CharacterController::OnDestroy() {
    if (!m_motor) return;
    // Forget and not Release, because the motor's destructor destroys the body. It has to come
    // before the reset, which takes the body id with it.
    if (auto* sys = GetScene().FindSystem<PhysicsSystem>()) sys->Forget(m_motor->Body());
    m_motor.reset(); // destroys its body
}

// Passes changed fields, layer and position to the motor. It runs before each physics step and
// again before each move, so a field set just before a move already counts in it. It needs
// m_motor, which exists from the first OnEnable until OnDestroy.
void CharacterController::Prepare() {
    CharacterMotor& m = *m_motor;
    // Each setter logs and keeps the old value for a bad one; only call it on a change, so a
    // bad field is reported once, not every frame.
    if (height != m_applied.height) m.SetHeight(m_applied.height = height);
    if (radius != m_applied.radius) m.SetRadius(m_applied.radius = radius);
    if (centre != m_applied.centre) m.SetCentre(m_applied.centre = centre);
    if (skinWidth != m_applied.skinWidth) m.SetSkinWidth(m_applied.skinWidth = skinWidth);
    if (stepOffset != m_applied.stepOffset) m.SetStepOffset(m_applied.stepOffset = stepOffset);
    if (slopeLimit != m_applied.slopeLimit) m.SetSlopeLimit(m_applied.slopeLimit = slopeLimit);
    int layer = GetObject().Layer();
    if (layer != m_applied.layer) {
        PhysicsSystem& sys = GetScene().System<PhysicsSystem>();
        // The mask belongs to the layer, so both are sent together.
        m.SetLayer(ClampLayer(layer));
        m.SetMask(sys.LayerMask(layer));
        m_applied.layer = layer;
    }
    Vec3 p = GetObject().Position();
    // Rounding between the motor's position and the object's must not look like a teleport: a
    // difference of 0.00005 is ignored, one of 0.001 moves the motor.
    if (glm::length(p - m.Position()) > kTeleportTolerance) m.SetPosition(p);
}

void CharacterController::Finish() { GetObject().SetPosition(m_motor->Position()); }

// Returns whether the capsule stands on ground after the move. With a paused clock nothing moves
// and the last known state is returned.
bool CharacterController::SimpleMove(const Vec3& v) {
    if (!m_motor || !IsLive()) return false;
    float dt = GetTime().deltaTime;
    if (!(dt > 0)) return m_motor->IsGrounded();
    Prepare();
    m_flags = m_motor->SimpleMove(v, dt);
    Finish();
    return m_motor->IsGrounded();
}

// Unlike SimpleMove it does not stop at a dt of zero: the displacement is applied as given, and
// the motor then keeps its previous velocity.
void CharacterController::Move(const Vec3& displacement) {
    if (!m_motor || !IsLive()) return;
    Prepare();
    m_flags = m_motor->Move(displacement, GetTime().deltaTime);
    Finish();
}

Vec3 CharacterController::Velocity() const { return m_motor ? m_motor->Velocity() : Vec3(0.f); }
bool CharacterController::IsGrounded() const { return m_motor && m_motor->IsGrounded(); }
uint32_t CharacterController::CollisionFlags() const { return m_flags; }
BodyId CharacterController::Body() const { return m_motor ? m_motor->Body() : BodyId{}; }

// ---------------------------------------------------------------------------------------------
// Queries

namespace {

// Leaves hit untouched when nothing was struck. A body without a living owner still counts as a
// hit, with null collider and object, so callers must test those before using them.
bool FillHit(const PhysicsSystem& sys, const std::optional<Hit>& h, RaycastHit& hit) {
    if (!h) return false;
    Component* owner = sys.OwnerOf(h->body);
    hit.collider = owner;
    hit.object = owner ? &owner->GetObject() : nullptr;
    hit.point = h->point;
    hit.normal = h->normal;
    hit.distance = h->distance;
    return true;
}

} // namespace

bool Raycast(Scene& scene, const Vec3& origin, const Vec3& direction, RaycastHit& hit,
             float maxDistance, uint32_t layerMask, bool hitTriggers) {
    const PhysicsSystem* sys = scene.FindSystem<PhysicsSystem>();
    // A scene without a physics system has nothing to hit, so the query reports a miss.
    if (!sys) return false;
    QueryOptions options;
    options.hitTriggers = hitTriggers;
    return FillHit(*sys, sys->World().Raycast(origin, direction, maxDistance, layerMask, options), hit);
}

bool SphereCast(Scene& scene, const Vec3& origin, float radius, const Vec3& direction,
                RaycastHit& hit, float maxDistance, uint32_t layerMask, bool ignoreStartOverlaps) {
    const PhysicsSystem* sys = scene.FindSystem<PhysicsSystem>();
    if (!sys) return false;
    QueryOptions options;
    options.ignoreStartOverlaps = ignoreStartOverlaps;
    return FillHit(*sys, sys->World().SphereCast(origin, radius, direction, maxDistance, layerMask, options), hit);
}

size_t OverlapSphere(Scene& scene, const Vec3& centre, float radius, std::vector<Object*>& out,
                     uint32_t layerMask, bool hitTriggers) {
    // Cleared first, so the caller never sees old results, even when there is no physics system.
    out.clear();
    const PhysicsSystem* sys = scene.FindSystem<PhysicsSystem>();
    if (!sys) return 0;
    std::vector<BodyId> bodies;
    QueryOptions options;
    options.hitTriggers = hitTriggers;
    sys->World().OverlapSphere(centre, radius, bodies, layerMask, options);
    for (BodyId id : bodies) {
        Component* owner = sys->OwnerOf(id);
        if (!owner) continue;
        Object* o = &owner->GetObject();
        // An object with several colliders has several bodies but is listed once: three bodies on
        // two objects give a count of 2. The linear search suits short result lists.
        if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    }
    return out.size();
}

} // namespace dr
