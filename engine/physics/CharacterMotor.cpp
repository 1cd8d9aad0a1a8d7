/*
 * Moves an upright capsule by sweeping it through the world and sliding what is left of the motion
 * along the surfaces it hits. Move and SimpleMove both lead to MoveInternal, which first pushes
 * the capsule out of overlaps, then cuts the displacement into pieces and runs each one as up,
 * sideways and down passes built on SweepAndMove. Those passes change m_position directly, while
 * the kinematic body catches up through SyncBody, so the sweeps have to leave that body out. The
 * grounded state found by one piece decides whether the next may climb a step.
 */
#include "engine/physics/CharacterMotor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsDetail.h"

namespace dr {

namespace {

// Motion still left after this many surfaces in one slide is dropped.
constexpr int kSlideIterations = 4;
constexpr int kDepenetrationIterations = 4;
// With a radius of 0.5, pieces stay within the radius up to a move of 8 units; beyond that they
// grow longer instead of more numerous.
constexpr int kMaxSegments = 16;
// In scene units. Shorter motion counts as none, which also keeps near-zero vectors out of the
// slide math.
constexpr float kMinMove = 1e-5f;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
void Warn(const std::string& message) { Log::Warning("CharacterMotor: " + message); }

// The controller's capsule as a Bullet convex shape, built on the stack for one move.
struct CapsuleShape {
    // Bullet wants the distance between the cap centres, not the total height: height 2 and radius
    // 0.5 give 1. At height <= 2 * radius nothing is left between the caps and the sphere is used
    // instead.
    CapsuleShape(float radius, float height)
        : sphere(radius), capsule(radius, std::max(0.f, height - 2.f * radius)),
          isSphere(height <= 2.f * radius) {}
    // The reference points into this object, so the CapsuleShape must outlive the sweep that uses
    // it.
    const btConvexShape& Get() const {
        return isSphere ? static_cast<const btConvexShape&>(sphere) : capsule;
    }
    btSphereShape sphere;
    btCapsuleShape capsule;
    bool isSphere;
};

// The deepest penetration of the controller's own body into anything it collides with.
struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* m_self = nullptr;
    uint32_t m_mask = ~0u;
    btScalar m_deepest = btScalar(-1e-4); // ignore touching within this
    btVector3 m_push{0, 0, 0};
    bool m_found = false;
    float m_pushMassLimit = 0.f;

    // Replaces Bullet's two-way group and mask test: only the motor's mask against the other
    // body's group counts. Bodies light enough to be shoved, the motor's own body and bodies
    // without contact response must not push the capsule.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & m_mask) == 0) return false;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (physics_detail::IsShoved(object, m_pushMassLimit)) return false;
        return object != m_self &&
               !(object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet reports overlap as a negative distance, so deeper means smaller: after -0.01, a
        // point at -0.03 replaces it.
        btScalar depth = point.getDistance();
        if (depth < m_deepest) {
            m_deepest = depth;
            // The normal is on the second object, pointing at the first.
            m_push = w0->getCollisionObject() == m_self ? point.m_normalWorldOnB
                                                        : -point.m_normalWorldOnB;
            m_found = true;
        }
        return 0;
    }
};

} // namespace

CharacterMotor::CharacterMotor(PhysicsWorld& world, const Vec3& position,
                                         const MotorSettings& settings)
    : m_world(world), m_settings(settings), m_position(position) {
    if (!Finite(position)) {
        Warn("start position is not finite, using the origin");
        m_position = Vec3(0.f);
    }
    MotorSettings defaults;
    // The negated comparison also catches NaN, for which every ordered comparison is false;
    // infinity passes it and needs the Finite test.
    if (!(m_settings.radius > 0) || !Finite(m_settings.radius)) {
        Warn("radius must be finite and > 0, using " + std::to_string(defaults.radius));
        m_settings.radius = defaults.radius;
    }
    if (!(m_settings.height > 0) || !Finite(m_settings.height)) {
        Warn("height must be finite and > 0, using " + std::to_string(defaults.height));
        m_settings.height = defaults.height;
    }
    if (!Finite(m_settings.centre)) m_settings.centre = Vec3(0.f);
    // Checked after the radius, which is its upper bound. The fallback stays inside a small
    // capsule: radius 0.02 gives min(0.02, 0.01) = 0.01.
    if (!(m_settings.skinWidth >= 0) || m_settings.skinWidth > m_settings.radius)
        m_settings.skinWidth = std::min(defaults.skinWidth, m_settings.radius * 0.5f);
    if (!(m_settings.stepOffset >= 0) || !Finite(m_settings.stepOffset))
        m_settings.stepOffset = defaults.stepOffset;
    if (!(m_settings.slopeLimit >= 0 && m_settings.slopeLimit <= 90))
        m_settings.slopeLimit = defaults.slopeLimit;
    if (m_settings.layer > 31) {
        Warn("layer " + std::to_string(m_settings.layer) + " is outside 0..31, using 0");
        m_settings.layer = 0;
    }

    // Built from the corrected settings, so the body and the sweeps start with the same capsule.
    BodyDesc desc;
    desc.kind = BodyKind::Kinematic;
    desc.collider = Collider::Capsule(m_settings.radius, m_settings.height, m_settings.centre);
    desc.position = m_position;
    desc.layer = m_settings.layer;
    desc.mask = m_settings.mask;
    desc.user = m_settings.user;
    m_body = m_world.CreateBody(desc);
}

CharacterMotor::~CharacterMotor() { m_world.DestroyBody(m_body); }

// Uses at least the radius as half height, to agree with the sphere case of CapsuleShape: height
// 0.6 with radius 0.5 puts the bottom 0.5 below the centre, not 0.3.
Vec3 CharacterMotor::Bottom() const {
    float halfHeight = std::max(m_settings.height, 2.f * m_settings.radius) * 0.5f;
    return CapsuleCentre() - Vec3(0.f, halfHeight, 0.f);
}

// For a unit normal, y is the cosine of the slope angle. A limit of 45 degrees needs y of about
// 0.7071, and the small tolerance lets a slope exactly at the limit pass despite rounding.
bool CharacterMotor::IsWalkable(const Vec3& normal) const {
    return normal.y >= std::cos(glm::radians(m_settings.slopeLimit)) - 1e-4f;
}

// The identity rotation keeps the body upright like the swept capsule.
void CharacterMotor::SyncBody() { m_world.SetTransform(m_body, m_position, kIdentity); }

// The sweeps read m_settings directly, but the body holds its own collider, so a shape change has
// to be sent to it here.
void CharacterMotor::UpdateCollider() {
    m_world.SetCollider(m_body,
                        Collider::Capsule(m_settings.radius, m_settings.height, m_settings.centre));
    SyncBody();
}

// Grounded state and vertical speed carry over, so a capsule teleported in mid-fall goes on
// falling at the same speed.
void CharacterMotor::SetPosition(const Vec3& position) {
    if (!Finite(position)) {
        Warn("SetPosition ignored: not finite");
        return;
    }
    m_position = position;
    SyncBody();
}

// The capsule grows and shrinks around its centre. With radius 0.5, going from height 2 to 1 lifts
// the bottom by 0.5 unless the centre is lowered as well.
void CharacterMotor::SetHeight(float height) {
    if (!(height > 0) || !Finite(height)) {
        Warn("SetHeight ignored: needs a finite height > 0");
        return;
    }
    if (height == m_settings.height) return;
    m_settings.height = height;
    UpdateCollider();
}

void CharacterMotor::SetRadius(float radius) {
    if (!(radius > 0) || !Finite(radius)) {
        Warn("SetRadius ignored: needs a finite radius > 0");
        return;
    }
    if (radius == m_settings.radius) return;
    m_settings.radius = radius;
    // Keeps the skin within 0..radius: a skin of 0.1 becomes 0.05 when the radius drops to 0.05.
    m_settings.skinWidth = std::min(m_settings.skinWidth, radius);
    UpdateCollider();
}

void CharacterMotor::SetCentre(const Vec3& centre) {
    if (!Finite(centre)) {
        Warn("SetCentre ignored: not finite");
        return;
    }
    if (centre == m_settings.centre) return;
    m_settings.centre = centre;
    UpdateCollider();
}

// Only the sweeps use the skin, so the body needs no update. Infinity is refused because it
// exceeds the radius.
void CharacterMotor::SetSkinWidth(float skinWidth) {
    if (!(skinWidth >= 0) || skinWidth > m_settings.radius) {
        Warn("SetSkinWidth ignored: needs 0 <= skin width <= radius");
        return;
    }
    m_settings.skinWidth = skinWidth;
}

void CharacterMotor::SetStepOffset(float stepOffset) {
    if (!(stepOffset >= 0) || !Finite(stepOffset)) {
        Warn("SetStepOffset ignored: needs a finite value >= 0");
        return;
    }
    m_settings.stepOffset = stepOffset;
}

void CharacterMotor::SetSlopeLimit(float degrees) {
    if (!(degrees >= 0 && degrees <= 90)) {
        Warn("SetSlopeLimit ignored: needs 0..90 degrees");
        return;
    }
    m_settings.slopeLimit = degrees;
}

void CharacterMotor::SetLayer(uint32_t layer) {
    if (layer > 31) {
        Warn("SetLayer ignored: layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    m_settings.layer = layer;
    m_world.SetLayer(m_body, layer);
}

// The sweeps use the mask in m_settings and the body has one in the world; both must change
// together.
void CharacterMotor::SetMask(uint32_t mask) {
    m_settings.mask = mask;
    m_world.SetMask(m_body, mask);
}

void CharacterMotor::SetEnabled(bool enabled) {
    m_enabled = enabled;
    m_world.SetEnabled(m_body, enabled);
}

uint32_t CharacterMotor::SimpleMove(const Vec3& velocity, float dt) {
    if (!Finite(dt) || dt < 0 || !Finite(velocity)) {
        Warn("SimpleMove ignored: needs a finite velocity and a finite dt >= 0");
        return kCollidedNone;
    }
    if (dt == 0 || !m_enabled) return kCollidedNone;
    // Move may have landed the capsule since the last call, so old fall speed is cleared first.
    // Gravity is then added even on the ground, which presses the capsule down a little each
    // frame.
    if (m_grounded) m_verticalSpeed = 0;
    // Speed changes before the position does: from rest, gravity -10 and dt 0.1 give a speed of -1
    // and a fall of 0.1 in this call.
    m_verticalSpeed += m_world.Gravity().y * dt;
    Vec3 start = m_position;
    uint32_t flags = MoveInternal(Vec3(velocity.x * dt, m_verticalSpeed * dt, velocity.z * dt));
    if (m_grounded) m_verticalSpeed = 0;
    // The raised step pass can also report kCollidedAbove, so only an upward speed is cancelled,
    // not a fall.
    if ((flags & kCollidedAbove) && m_verticalSpeed > 0) m_verticalSpeed = 0;
    // Measured from positions, so it includes any push out of an overlap; dt is above zero here
    // because zero returned earlier.
    m_velocity = (m_position - start) / dt;
    return flags;
}

// Leaves the vertical speed alone, but the grounded state it sets makes the next SimpleMove start
// its fall from zero.
uint32_t CharacterMotor::Move(const Vec3& displacement, float dt) {
    if (!Finite(displacement)) {
        Warn("Move ignored: displacement is not finite");
        return kCollidedNone;
    }
    if (!m_enabled) return kCollidedNone;
    Vec3 start = m_position;
    uint32_t flags = MoveInternal(displacement);
    if (dt > 0 && Finite(dt)) m_velocity = (m_position - start) / dt;
    return flags;
}

// The returned flags gather the contacts of all pieces, while m_grounded reflects the last piece
// only. A move that touches a floor and then runs off its edge can report kCollidedBelow and still
// end airborne.
uint32_t CharacterMotor::MoveInternal(const Vec3& displacement) {
    if (!m_world.IsValid(m_body)) {
        Warn("move ignored: the controller's body is gone");
        return kCollidedNone;
    }
    // Comes first so that the sweeps start clear of surfaces, as far as the push-out manages.
    Depenetrate();
    // Sweeps are continuous, so pieces are not needed to stop tunnelling; they keep the slide
    // and step logic local on long moves (a fast fall next to a ledge, a big frame time).
    float length = glm::length(displacement);
    // A move of 1.2 with radius 0.5 gives ceil(2.4) = 3 pieces of 0.4. A zero move still gets one
    // piece, so the ground probe runs and the grounded state stays current.
    int segments = std::clamp(int(std::ceil(length / m_settings.radius)), 1, kMaxSegments);
    uint32_t flags = kCollidedNone;
    Vec3 piece = displacement / float(segments);
    for (int i = 0; i < segments; ++i) {
        uint32_t segmentFlags = kCollidedNone;
        MoveSegment(piece, segmentFlags);
        m_grounded = (segmentFlags & kCollidedBelow) != 0;
        flags |= segmentFlags;
    }
    m_flags = flags;
    SyncBody();
    return flags;
}

// Steps are tried only from the ground, so an airborne capsule cannot use the step offset to get
// onto a ledge.
void CharacterMotor::MoveSegment(const Vec3& displacement, uint32_t& flags) {
    Vec3 horizontal(displacement.x, 0.f, displacement.z);
    bool movesSideways = glm::length(horizontal) > kMinMove;
    if (m_grounded && movesSideways && m_settings.stepOffset > 0) {
        // Try stepping: the landing must be no higher than the step offset above the feet, or a
        // rounded bottom would ride up any edge a little at a time.
        Vec3 start = m_position;
        float foot = Bottom().y;
        uint32_t stepFlags = kCollidedNone;
        float landing = RunPasses(displacement, m_settings.stepOffset, stepFlags);
        // With the feet at 0 and an offset of 0.3, a landing at 0.25 is kept and one at 0.35 is
        // undone. A down pass that touched nothing returns -infinity and passes, so walking off a
        // ledge keeps the raised result.
        if (landing <= foot + m_settings.stepOffset + 1e-3f) {
            if (!(stepFlags & (kCollidedSides | kCollidedAbove))) {
                flags |= stepFlags;
                return;
            }
            // Blocked while raised: under a low ceiling (a crawl space) the raised capsule
            // catches the lintel where the level one passes. Keep whichever got further.
            Vec3 stepped = m_position;
            // Both attempts must start from the same place, and each has its own flags so the
            // loser's contacts are not reported.
            m_position = start;
            uint32_t flatFlags = kCollidedNone;
            RunPasses(displacement, 0.f, flatFlags);
            auto gain = [&](const Vec3& p) { return glm::length(Vec3(p.x - start.x, 0.f, p.z - start.z)); };
            // Only horizontal progress counts, and the stepped result wins a near tie.
            if (gain(m_position) > gain(stepped) + kMinMove) {
                flags |= flatFlags;
            } else {
                m_position = stepped;
                flags |= stepFlags;
            }
            return;
        }
        // The landing was too high: drop the raised attempt with its flags and move level instead.
        m_position = start;
    }
    RunPasses(displacement, 0.f, flags);
}

float CharacterMotor::RunPasses(const Vec3& displacement, float stepUp, uint32_t& flags) {
    // Step up first, move sideways, then come down as far as we went up plus any fall: the
    // capsule clears anything lower than the step and lands on top of it.
    Vec3 horizontal(displacement.x, 0.f, displacement.z);
    // A requested rise is joined to the step, so one sweep covers both.
    float up = stepUp + std::max(displacement.y, 0.f);
    float climbed = 0.f;
    if (up > kMinMove) {
        Vec3 normal;
        float moved = 0;
        if (SweepAndMove(kUp * up, 0.f, normal, moved)) flags |= kCollidedAbove;
        climbed = moved;
    }
    // Only the step is taken back afterwards, not the requested rise. With a step of 0.3 and a
    // rise of 0.5 under a ceiling that stops the climb at 0.6, the down pass returns 0.3 and a
    // rise of 0.3 remains.
    float stepClimbed = std::min(climbed, stepUp);

    if (glm::length(horizontal) > kMinMove) SlideMove(horizontal, true, flags);

    float down = stepClimbed + std::max(-displacement.y, 0.f);
    Vec3 normal, point;
    float moved = 0;
    // Always probe a little below, so standing still on a floor still counts as grounded.
    if (!SweepAndMove(-kUp * down, m_settings.skinWidth, normal, moved, &point))
        return -std::numeric_limits<float>::infinity();
    // The contact normal alone would reject a step's corner, so the surface under the point gets a
    // second say.
    if (IsWalkable(normal) || IsWalkable(SurfaceNormalBelow(point, normal))) {
        flags |= kCollidedBelow;
    } else {
        // Counts as a side contact, so the capsule is not grounded on a steep slope and SimpleMove
        // keeps building up fall speed.
        flags |= kCollidedSides;
        // Too steep to stand on: slide down along it with what is left of the fall.
        Vec3 rest = -kUp * std::max(down - moved, 0.f);
        // Removes the part pointing into the slope. With normal (0.8, 0.6, 0), a rest of (0, -1,
        // 0) becomes (0.48, -0.64, 0), which runs down along the surface.
        rest -= normal * glm::dot(rest, normal);
        if (glm::length(rest) > kMinMove) SlideMove(rest, false, flags);
    }
    return point.y;
}

bool CharacterMotor::SweepAndMove(const Vec3& delta, float probeExtra, Vec3& normal,
                                       float& moved, Vec3* point) {
    moved = 0;
    float length = glm::length(delta);
    Vec3 dir = length > 0 ? delta / length : Vec3(0.f);
    if (length <= 0) {
        if (probeExtra <= 0) return false;
        dir = -kUp;
    }
    const float skin = m_settings.skinWidth;
    float sweepLength = length + skin + probeExtra;
    PhysicsWorld::Impl& im = m_world.GetImpl();
    // The body stays where the last SyncBody put it while m_position moves on, so without this
    // exclusion the capsule could hit itself.
    const PhysicsWorld::Impl::Body* self = im.Get(m_body);
    CapsuleShape shape(m_settings.radius, m_settings.height);
    Vec3 from = CapsuleCentre();
    SweepResult hit;
    if (!im.Sweep(shape.Get(), ToBt(from), ToBt(from + dir * sweepLength), m_settings.mask, false,
                  self ? self->object.get() : nullptr, hit, nullptr, m_settings.pushMassLimit)) {
        m_position += dir * length;
        moved = length;
        return false;
    }
    normal = hit.normal;
    if (point) *point = hit.point;
    float hitDistance = hit.fraction * sweepLength;
    // Stop so the gap along the surface normal is the skin width (a glancing hit needs a longer
    // back-off along the path than a head-on one; capped so a grazing touch still moves).
    float facing = std::max(-glm::dot(dir, normal), 0.1f);
    // With skin 0.02, a head-on hit backs off 0.02, a facing of 0.5 backs off 0.04, and the floor
    // of 0.1 limits it to 0.2. The clamp keeps a capsule already inside the skin from moving
    // backwards and a hit beyond the delta from carrying it too far.
    moved = std::clamp(hitDistance - skin / facing, 0.f, length);
    m_position += dir * moved;
    return true;
}

Vec3 CharacterMotor::SurfaceNormalBelow(const Vec3& point, const Vec3& contactNormal) const {
    // Resting on an edge or a step's corner, the contact normal leans over; the surface under the
    // touching point tells whether it is something to stand on. Probe a hair towards the axis.
    Vec3 towardAxis = CapsuleCentre() - point;
    towardAxis.y = 0.f;
    towardAxis = SafeNormalize(towardAxis) * 1e-3f;
    QueryOptions options;
    // The ray starts right at the capsule's underside and must not hit its own body.
    options.ignore = m_body;
    // With skin 0.02 the ray runs from 0.03 above the contact point to 0.03 below it.
    const float above = m_settings.skinWidth + 0.01f;
    auto hit = m_world.Raycast(point + towardAxis + kUp * above, -kUp, above * 2.f,
                               m_settings.mask, options);
    return hit ? hit->normal : contactNormal;
}

// Each round sweeps the remaining motion, records what kind of surface was hit and removes the
// part pointing into it. With horizontalOnly, surfaces too steep to walk on act as vertical walls;
// walkable ones keep their real normal, so the motion tilts and follows the slope.
void CharacterMotor::SlideMove(const Vec3& delta, bool horizontalOnly, uint32_t& flags) {
    Vec3 remaining = delta;
    Vec3 original = SafeNormalize(delta);
    Vec3 previousPlane(0.f);
    // Mirrors the walkable limit: at 45 degrees a normal with y below about -0.707 is a ceiling,
    // and what lies between ceiling and floor is a side.
    const float ceilingCos = std::cos(glm::radians(m_settings.slopeLimit));
    for (int i = 0; i < kSlideIterations; ++i) {
        float length = glm::length(remaining);
        if (length < kMinMove) break;
        Vec3 normal;
        float moved = 0;
        if (!SweepAndMove(remaining, 0.f, normal, moved)) break;
        bool walkable = IsWalkable(normal);
        if (walkable)
            flags |= kCollidedBelow;
        else if (normal.y < -ceilingCos)
            flags |= kCollidedAbove;
        else
            flags |= kCollidedSides;

        // Keeps the unused share: 0.4 moved out of (1, 0, 0) leaves (0.6, 0, 0). Against a wall
        // with normal (-0.707, 0, 0.707) the projection below turns that into about (0.3, 0, 0.3).
        remaining *= (length - moved) / length;
        Vec3 plane = normal;
        if (horizontalOnly && !walkable) {
            // A wall or steep slope blocks sideways motion only: never climb it.
            Vec3 flat(normal.x, 0.f, normal.z);
            // A flat ceiling has almost no horizontal normal to normalise, so it keeps its full
            // one.
            if (glm::length(flat) > 1e-4f) plane = glm::normalize(flat);
        }
        remaining -= plane * glm::dot(remaining, plane);
        // Sliding along the new surface would lead back into the previous one. Two vertical walls
        // meeting at a sharp angle have a vertical crease, so nothing is left of a level move and
        // the slide ends.
        if (i > 0 && glm::dot(remaining, previousPlane) < 0) {
            // In a crease between two surfaces: only the line along both is free.
            Vec3 crease = glm::cross(previousPlane, plane);
            float creaseLength = glm::length(crease);
            // Nearly parallel planes give no usable crease direction.
            if (creaseLength < 1e-4f) break;
            crease /= creaseLength;
            remaining = crease * glm::dot(remaining, crease);
        }
        // Sliding off a wall must not add downward motion; the down pass handles falling.
        if (horizontalOnly && !walkable) remaining.y = std::max(remaining.y, 0.f);
        // Never turn back against the requested direction (stops jitter in corners).
        if (glm::dot(remaining, original) <= 0) break;
        previousPlane = plane;
    }
}

// Pushes out of the deepest overlap first and tests again, since leaving one body may uncover or
// cause another overlap. Whatever remains after the last round stays until the next move.
void CharacterMotor::Depenetrate() {
    PhysicsWorld::Impl& im = m_world.GetImpl();
    PhysicsWorld::Impl::Body* self = im.Get(m_body);
    if (!self) return;
    for (int i = 0; i < kDepenetrationIterations; ++i) {
        // The contact test reads the body's transform, not m_position, so each push must reach the
        // body before the next test.
        SyncBody();
        PenetrationCallback callback;
        callback.m_self = self->object.get();
        callback.m_mask = m_settings.mask;
        callback.m_pushMassLimit = m_settings.pushMassLimit;
        im.world.contactTest(self->object.get(), callback);
        if (!callback.m_found) break;
        // An overlap of 0.05 moves the capsule 0.051, the extra bit leaving it just clear of the
        // surface.
        m_position += ToVec3(callback.m_push) * (float(-callback.m_deepest) + 1e-3f);
    }
}

} // namespace dr
