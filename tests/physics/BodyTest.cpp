// Body creation, refusal of bad descriptions, collider offsets and shape changes, motion.
#include <cmath>

#include "PhysicsTestUtil.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// One refused description per row. The message is only a fragment that the log must contain, so
// rewording the rest of a log line doesn't break the row.
struct BadDesc {
    const char* name;
    BodyDesc desc;
    const char* message;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const BadDesc& c, std::ostream* os) { *os << c.name; }

// The mass defaults to 1 so that a dynamic row fails for its own fault; only the massless row
// passes 0.
BodyDesc With(BodyKind kind, Collider collider, float mass = 1.f) {
    BodyDesc d;
    d.kind = kind;
    d.collider = std::move(collider);
    d.mass = mass;
    return d;
}

class RefusedBody : public ::testing::TestWithParam<BadDesc> {};

TEST_P(RefusedBody, GivesAnInvalidIdAndSaysWhy) {
    // The log history outlives a single test, so without this a message left by an earlier row
    // could satisfy the checks below.
    Log::ClearHistory();
    PhysicsWorld world;
    BodyId id = world.CreateBody(GetParam().desc);
    EXPECT_FALSE(id.Valid());
    EXPECT_EQ(world.BodyCount(), 0u);
    EXPECT_TRUE(Log::Contains("CreateBody refused")) << GetParam().name;
    EXPECT_TRUE(Log::Contains(GetParam().message)) << GetParam().name;
}

// Separate from With, which has no parameter for a position.
BodyDesc NanPosition() {
    BodyDesc d;
    d.position = Vec3(NAN, 0, 0);
    return d;
}

// Each row breaks one rule and keeps the rest valid. Four indices leave one over after the first
// triangle; index 3 fails because three vertices allow only 0 to 2; the dynamic mesh is a
// well-formed triangle, so only its kind is at fault.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RefusedBody,
    ::testing::Values(
        BadDesc{"flat box", With(BodyKind::Static, Collider::Box({1, 0, 1})), "box half extents"},
        BadDesc{"negative sphere", With(BodyKind::Static, Collider::Sphere(-1)), "sphere radius"},
        BadDesc{"capsule of no height", With(BodyKind::Static, Collider::Capsule(0.5f, 0)), "capsule"},
        BadDesc{"mesh with a partial triangle",
                With(BodyKind::Static, Collider::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 0})),
                "three per triangle"},
        BadDesc{"mesh index out of range",
                With(BodyKind::Static, Collider::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3})),
                "index 3 is past the 3 vertices"},
        BadDesc{"dynamic mesh",
                With(BodyKind::Dynamic, Collider::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2})),
                "cannot be dynamic"},
        BadDesc{"massless dynamic", With(BodyKind::Dynamic, Collider::Sphere(1), 0.f), "mass"},
        BadDesc{"nan position", NanPosition(), "not finite"}),
    RowName());

TEST(Body, ColliderCentreOffsetsTheShapeButNotThePosition) {
    PhysicsWorld world;
    BodyDesc desc;
    desc.collider = Collider::Box(Vec3(0.5f), Vec3(0, 0, 2)); // 2 ahead along local +Z
    desc.position = Vec3(1, 0, 0);
    desc.rotation = AngleAxis(90, kUp); // local +Z becomes world +X
    BodyId id = world.CreateBody(desc);
    EXPECT_NEAR(glm::length(world.Position(id) - Vec3(1, 0, 0)), 0.f, 1e-5f);
    // The box sits at x = 3: a ray down at x = 3 hits its top, at x = 1 nothing.
    EXPECT_TRUE(world.Raycast(Vec3(3, 5, 0), -kUp, 10));
    // The turned box spans x = 2.5 to 3.5, so nothing lies under the body's own position.
    EXPECT_FALSE(world.Raycast(Vec3(1, 5, 0), -kUp, 10));

    // A new collider keeps the body where it is.
    world.SetCollider(id, Collider::Sphere(0.5f));
    EXPECT_NEAR(glm::length(world.Position(id) - Vec3(1, 0, 0)), 0.f, 1e-5f);
    // The new sphere has no centre offset, so it sits at x = 1 with its top at y = 0.5: a ray from
    // y = 5 travels 4.5.
    EXPECT_NEAR(world.Raycast(Vec3(1, 5, 0), -kUp, 10)->distance, 4.5f, 1e-3f);
    EXPECT_EQ(world.GetCollider(id)->shape, ColliderShape::Sphere);

    // A bad collider is refused and the old one kept.
    Log::ClearHistory();
    world.SetCollider(id, Collider::Sphere(0));
    EXPECT_TRUE(Log::Contains("SetCollider ignored"));
    EXPECT_TRUE(world.Raycast(Vec3(1, 5, 0), -kUp, 10));
}

TEST(Body, MeshColliderCanBeReplacedByAnotherMesh) {
    PhysicsWorld world;
    BodyDesc desc;
    desc.collider = Collider::Mesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}, {0, 1, 2});
    BodyId id = world.CreateBody(desc);
    EXPECT_NEAR(world.Raycast(Vec3(0, 5, 0), -kUp, 10)->distance, 5.f, 1e-3f);
    // Same triangle raised by 1. A leftover of the old mesh alone would still give a distance of
    // 5.
    world.SetCollider(id, Collider::Mesh({{-1, 1, -1}, {1, 1, -1}, {0, 1, 1}}, {0, 1, 2}));
    EXPECT_NEAR(world.Raycast(Vec3(0, 5, 0), -kUp, 10)->distance, 4.f, 1e-3f);
}

TEST(Body, DynamicBodyFallsUnderGravityAndTakesVelocity) {
    PhysicsWorld world;
    BodyId ball = AddSphere(world, Vec3(0, 10, 0), 0.5f, BodyKind::Dynamic);
    for (int i = 0; i < 60; ++i) world.Step(1.f / 60.f);
    // One second of free fall: about 4.9 down, 9.81 per second.
    EXPECT_NEAR(world.Position(ball).y, 10.f - 4.9f, 0.1f);
    EXPECT_NEAR(world.Velocity(ball).y, -9.81f, 0.05f);

    // With gravity off and the fall speed overwritten, only the sideways motion is left: 2 per
    // second for 30 steps of 1/60 gives 1.
    world.SetGravity(Vec3(0));
    world.SetVelocity(ball, Vec3(2, 0, 0));
    Vec3 before = world.Position(ball);
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60.f);
    EXPECT_NEAR(world.Position(ball).x - before.x, 1.f, 0.02f);

    world.AddImpulse(ball, Vec3(0, 0, 4)); // mass 1: +4 per second along Z
    // Read without another Step: the impulse changes the velocity at once.
    EXPECT_NEAR(world.Velocity(ball).z, 4.f, 1e-4f);
}

TEST(Body, StepClampsLongFramesToTheSubstepLimit) {
    PhysicsWorld world;
    world.SetGravity(Vec3(0));
    BodyId ball = AddSphere(world, Vec3(0), 0.5f, BodyKind::Dynamic);
    world.SetVelocity(ball, Vec3(1, 0, 0));
    world.Step(1.f); // at most 4 substeps of 1/60
    EXPECT_NEAR(world.Position(ball).x, 4.f / 60.f, 1e-4f);
    world.SetMaxSubSteps(120);
    world.Step(1.f);
    // The time cut from the first long frame is dropped, not saved up: carrying it over would add
    // almost another 1 to x. The tolerance is just above one substep of travel, 1/60.
    EXPECT_NEAR(world.Position(ball).x, 4.f / 60.f + 1.f, 0.02f); // give or take a substep
}

TEST(Body, StaleIdsAndBadValuesAreReportedNotFatal) {
    // One clearing serves the whole test, since every check below looks for a different message.
    Log::ClearHistory();
    PhysicsWorld world;
    BodyId id = AddBox(world, {});
    world.DestroyBody(id);
    world.DestroyBody(id); // twice: ignored
    world.SetPosition(id, Vec3(1));
    EXPECT_TRUE(Log::Contains("SetPosition: no such body"));
    // A stale id reads as the zero vector, not as the position just passed in.
    EXPECT_EQ(world.Position(id), Vec3(0));
    EXPECT_EQ(world.User(BodyId{}), nullptr);

    BodyId box = AddBox(world, {});
    world.SetVelocity(box, Vec3(1));
    EXPECT_TRUE(Log::Contains("only dynamic bodies"));
    world.SetTransform(box, Vec3(INFINITY), kIdentity);
    EXPECT_TRUE(Log::Contains("SetTransform ignored"));
    // The refused transform leaves the box where it was.
    EXPECT_EQ(world.Position(box), Vec3(0));
    world.Step(-1.f);
    EXPECT_TRUE(Log::Contains("treated as 0"));

    BodyDesc high;
    // Unlike the descriptions refused above, a layer out of range still yields a body: it is
    // logged and falls back to layer 0.
    high.layer = 40;
    BodyId onZero = world.CreateBody(high);
    EXPECT_TRUE(onZero.Valid());
    EXPECT_EQ(world.Layer(onZero), 0u);
    EXPECT_TRUE(Log::Contains("outside 0..31"));
}

} // namespace
} // namespace dr::test
