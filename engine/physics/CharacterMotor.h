#pragma once
// The movement core behind the scene's CharacterController component (PhysicsComponents.h),
// usable on a bare PhysicsWorld too.
//
// A walking capsule moved by collide-and-slide over convex sweeps (not a rigid body): it stops
// at walls, slides along them, climbs steps up to the step offset and slopes up to the slope
// limit, and stands on floors. It never passes through colliders, however fast it moves: every
// movement is a continuous sweep, and long moves are cut into pieces no longer than the radius.
//
// The capsule is upright (world Y) whatever the object's rotation; its centre is at
// position + centre. It also lives in the world as a kinematic body (layer settable), so
// triggers see it, ray casts can hit it and it pushes dynamic bodies; its own sweeps leave it
// out. It collides with every non-trigger body whose layer is in its mask.
//
// Units: scene units, seconds, degrees.
#include <cstdint>

#include "engine/math/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace dr {

// Which sides the capsule touched during the last move.
enum CollisionFlags : uint32_t {
    kCollidedNone = 0,
    kCollidedSides = 1u << 0,
    kCollidedAbove = 1u << 1,
    kCollidedBelow = 1u << 2,
};

struct MotorSettings {
    float height = 2.f;        // total capsule height including caps, > 0 (below 2 * radius: a sphere)
    float radius = 0.5f;       // > 0
    Vec3 centre{0.f};          // capsule centre relative to the object position
    float skinWidth = 0.02f;   // gap kept to surfaces, 0..radius
    float stepOffset = 0.3f;   // tallest step climbed without jumping, >= 0
    float slopeLimit = 45.f;   // steepest walkable slope, degrees 0..90
    uint32_t layer = 0;        // the controller's own layer, 0..31
    uint32_t mask = ~0u;       // layers it collides with
    void* user = nullptr;      // handed back in hits on its body and in trigger events
    // Dynamic bodies lighter than this (kilograms) do not stop the capsule: it walks into them
    // and its body shoves them aside (a tin, a bottle). 0: every body stops it.
    float pushMassLimit = 0.f;
};

class CharacterMotor {
public:
    // Creates the controller's body in `world`, which must outlive the controller.
    CharacterMotor(PhysicsWorld& world, const Vec3& position,
                        const MotorSettings& settings = {});
    ~CharacterMotor();
    CharacterMotor(const CharacterMotor&) = delete;
    CharacterMotor& operator=(const CharacterMotor&) = delete;

    // Moves by `velocity` * dt horizontally (velocity.y is ignored) and falls under the world's
    // gravity, accumulating vertical speed while airborne and resetting it when grounded.
    // dt == 0 does nothing (a paused game); a negative or non-finite dt is logged and ignored.
    uint32_t SimpleMove(const Vec3& velocity, float dt);
    // Moves by `displacement` as given, no gravity. With dt > 0, Velocity() becomes the achieved
    // displacement / dt; otherwise it is left as it was.
    uint32_t Move(const Vec3& displacement, float dt = 0.f);

    // The velocity actually achieved by the last move (units per second, 3D): running into a
    // wall gives nearly zero.
    Vec3 Velocity() const { return m_velocity; }
    bool IsGrounded() const { return m_grounded; }
    // CollisionFlags of the last move.
    uint32_t LastFlags() const { return m_flags; }
    // Vertical speed SimpleMove carries between frames (negative when falling).
    float VerticalSpeed() const { return m_verticalSpeed; }

    Vec3 Position() const { return m_position; }
    // Teleports (no sweep); the next move pushes the capsule out of anything it overlaps.
    void SetPosition(const Vec3& position);

    // Shape changes apply at once; a taller capsule that now overlaps something is pushed out
    // on the next move. Bad values are logged and ignored.
    void SetHeight(float height);
    float Height() const { return m_settings.height; }
    void SetRadius(float radius);
    float Radius() const { return m_settings.radius; }
    void SetCentre(const Vec3& centre);
    Vec3 Centre() const { return m_settings.centre; }
    void SetSkinWidth(float skinWidth);
    float SkinWidth() const { return m_settings.skinWidth; }
    void SetStepOffset(float stepOffset);
    float StepOffset() const { return m_settings.stepOffset; }
    void SetSlopeLimit(float degrees);
    float SlopeLimit() const { return m_settings.slopeLimit; }
    void SetLayer(uint32_t layer);
    void SetMask(uint32_t mask);
    uint32_t Mask() const { return m_settings.mask; }

    // A disabled controller does not move and its body is out of the world.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }

    // The controller's kinematic body (for ignoring it in queries, or matching trigger events).
    BodyId Body() const { return m_body; }
    // World-space centre of the capsule and the lowest point of it.
    Vec3 CapsuleCentre() const { return m_position + m_settings.centre; }
    Vec3 Bottom() const;

private:
    uint32_t MoveInternal(const Vec3& displacement);
    void MoveSegment(const Vec3& displacement, uint32_t& flags);
    // Up (step + rise), sideways, down (step + fall) passes; returns the height of the point it
    // landed on, or -infinity when the down pass touched nothing.
    float RunPasses(const Vec3& displacement, float stepUp, uint32_t& flags);
    void Depenetrate();
    // Sweeps the capsule from the current position along delta and moves it up to the hit
    // (keeping the skin); returns true and the hit normal when it struck something.
    bool SweepAndMove(const Vec3& delta, float probeExtra, Vec3& normal, float& moved,
                      Vec3* point = nullptr);
    // The normal of the surface right under a contact point (the contact normal if none).
    Vec3 SurfaceNormalBelow(const Vec3& point, const Vec3& contactNormal) const;
    void SlideMove(const Vec3& delta, bool horizontalOnly, uint32_t& flags);
    void SyncBody();
    void UpdateCollider();
    bool IsWalkable(const Vec3& normal) const;

    PhysicsWorld& m_world;
    BodyId m_body;
    MotorSettings m_settings;
    Vec3 m_position{0.f};
    Vec3 m_velocity{0.f};
    float m_verticalSpeed = 0.f;
    bool m_grounded = false;
    bool m_enabled = true;
    uint32_t m_flags = kCollidedNone;
};

} // namespace dr
