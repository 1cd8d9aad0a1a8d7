// Ray casts, sphere casts and overlaps against a small level: masks, triggers, ignored bodies,
// distances, normals, and bad input.
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestUtil.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

enum Name : uintptr_t { kNone = 0, kFloor = 1, kWall, kTrigger, kMeshWall, kBall };

// Floor top at y = 0; a wall box facing -X at x = 4.5; a trigger slab 1.5..2.5 on X; a triangle
// mesh wall in the plane z = 6; a dynamic ball of radius 0.5 at x = -3.
class QueryWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Log::ClearHistory();
        m_floor = AddBox(m_world, {Vec3(0, -0.5f, 0), Vec3(20, 0.5f, 20), BodyKind::Static, 0,
                                   false, Tag(kFloor)});
        m_wall = AddBox(m_world, {Vec3(5, 2, 0), Vec3(0.5f, 2, 5), BodyKind::Static, 1, false,
                                  Tag(kWall)});
        m_trigger = AddBox(m_world, {Vec3(2, 2, 0), Vec3(0.5f, 2, 5), BodyKind::Static, 2, true,
                                     Tag(kTrigger)});
        BodyDesc mesh;
        mesh.collider = Collider::Mesh({{-10, 0, 6}, {10, 0, 6}, {10, 4, 6}, {-10, 4, 6}},
                                       {0, 1, 2, 0, 2, 3});
        mesh.layer = 3;
        mesh.user = Tag(kMeshWall);
        m_mesh = m_world.CreateBody(mesh);
        m_ball = AddSphere(m_world, Vec3(-3, 1, 0), 0.5f, BodyKind::Dynamic, 4, Tag(kBall));
        ASSERT_TRUE(m_floor.Valid() && m_wall.Valid() && m_trigger.Valid() && m_mesh.Valid() &&
                    m_ball.Valid());
    }

    BodyId ByName(Name name) const {
        switch (name) {
        case kFloor: return m_floor;
        case kWall: return m_wall;
        case kTrigger: return m_trigger;
        case kMeshWall: return m_mesh;
        case kBall: return m_ball;
        default: return {};
        }
    }

    PhysicsWorld m_world;
    BodyId m_floor, m_wall, m_trigger, m_mesh, m_ball;
};

struct CastCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    float maxDistance;
    uint32_t mask;
    bool hitTriggers;
    Name ignore;
    Name expected; // kNone = miss
    float distance;
    Vec3 normal;
};
void PrintTo(const CastCase& c, std::ostream* os) { *os << c.name; }

void ExpectHit(const std::optional<Hit>& hit, const CastCase& c, BodyId expectedBody) {
    SCOPED_TRACE(c.name);
    if (c.expected == kNone) {
        EXPECT_FALSE(hit.has_value()) << "hit user " << (hit ? uintptr_t(hit->user) : 0);
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, expectedBody);
    EXPECT_EQ(hit->user, Tag(c.expected));
    EXPECT_NEAR(hit->distance, c.distance, 2e-3f);
    EXPECT_NEAR(hit->normal.x, c.normal.x, 1e-3f);
    EXPECT_NEAR(hit->normal.y, c.normal.y, 1e-3f);
    EXPECT_NEAR(hit->normal.z, c.normal.z, 1e-3f);
}

constexpr uint32_t kAll = ~0u;
const Vec3 kEye(0, 1, 0);

class RaycastCases : public QueryWorld, public ::testing::WithParamInterface<CastCase> {};

TEST_P(RaycastCases, NearestHitHonoursMaskTriggersAndIgnore) {
    const CastCase& c = GetParam();
    QueryOptions options;
    options.hitTriggers = c.hitTriggers;
    options.ignore = ByName(c.ignore);
    auto hit = m_world.Raycast(c.origin, c.direction, c.maxDistance, c.mask, options);
    ExpectHit(hit, c, ByName(c.expected));
    if (hit) {
        // The point lies on the ray at the reported distance.
        Vec3 onRay = c.origin + glm::normalize(c.direction) * hit->distance;
        EXPECT_NEAR(glm::length(onRay - hit->point), 0.f, 2e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Level, RaycastCases,
    ::testing::Values(
        CastCase{"wall, trigger skipped", kEye, {1, 0, 0}, 10, kAll, false, kNone, kWall, 4.5f, {-1, 0, 0}},
        CastCase{"trigger when asked", kEye, {1, 0, 0}, 10, kAll, true, kNone, kTrigger, 1.5f, {-1, 0, 0}},
        CastCase{"unnormalised direction", kEye, {3, 0, 0}, 10, kAll, false, kNone, kWall, 4.5f, {-1, 0, 0}},
        CastCase{"wall layer masked out", kEye, {1, 0, 0}, 10, ~(1u << 1), false, kNone, kNone, 0, {}},
        CastCase{"trigger layer only", kEye, {1, 0, 0}, 10, 1u << 2, true, kNone, kTrigger, 1.5f, {-1, 0, 0}},
        CastCase{"too short", kEye, {1, 0, 0}, 4.4f, kAll, false, kNone, kNone, 0, {}},
        CastCase{"wall ignored", kEye, {1, 0, 0}, 10, kAll, false, kWall, kNone, 0, {}},
        CastCase{"floor below", kEye, {0, -1, 0}, 5, kAll, false, kNone, kFloor, 1.f, {0, 1, 0}},
        CastCase{"floor masked out", kEye, {0, -1, 0}, 5, 1u << 1, false, kNone, kNone, 0, {}},
        CastCase{"triangle mesh wall", kEye, {0, 0, 1}, 10, kAll, false, kNone, kMeshWall, 6.f, {0, 0, -1}},
        CastCase{"dynamic ball", kEye, {-1, 0, 0}, 10, kAll, false, kNone, kBall, 2.5f, {1, 0, 0}},
        CastCase{"dynamic ball ignored", kEye, {-1, 0, 0}, 10, kAll, false, kBall, kNone, 0, {}},
        CastCase{"diagonal onto floor", Vec3(0, 2, 0), {1, -1, 0}, 10, kAll, false, kNone, kFloor,
                 2.f * std::sqrt(2.f), {0, 1, 0}}),
    RowName());

class SphereCastCases : public QueryWorld, public ::testing::WithParamInterface<CastCase> {};

// A sphere of radius 0.25: the centre stops a radius short of each surface.
TEST_P(SphereCastCases, CentreTravelHonoursMaskTriggersAndIgnore) {
    const CastCase& c = GetParam();
    QueryOptions options;
    options.hitTriggers = c.hitTriggers;
    options.ignore = ByName(c.ignore);
    auto hit = m_world.SphereCast(c.origin, 0.25f, c.direction, c.maxDistance, c.mask, options);
    ExpectHit(hit, c, ByName(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Level, SphereCastCases,
    ::testing::Values(
        CastCase{"wall", kEye, {1, 0, 0}, 10, kAll, false, kNone, kWall, 4.25f, {-1, 0, 0}},
        CastCase{"trigger when asked", kEye, {1, 0, 0}, 10, kAll, true, kNone, kTrigger, 1.25f, {-1, 0, 0}},
        CastCase{"wall masked out", kEye, {1, 0, 0}, 10, 1u, false, kNone, kNone, 0, {}},
        CastCase{"stops short", kEye, {1, 0, 0}, 4.2f, kAll, false, kNone, kNone, 0, {}},
        CastCase{"wall ignored", kEye, {1, 0, 0}, 10, kAll, false, kWall, kNone, 0, {}},
        CastCase{"floor", kEye, {0, -1, 0}, 5, kAll, false, kNone, kFloor, 0.75f, {0, 1, 0}},
        CastCase{"triangle mesh wall", kEye, {0, 0, 1}, 10, kAll, false, kNone, kMeshWall, 5.75f, {0, 0, -1}},
        CastCase{"ball", kEye, {-1, 0, 0}, 10, kAll, false, kNone, kBall, 2.25f, {1, 0, 0}},
        CastCase{"leaving a touched floor", Vec3(0, 0.25f, 0), {0, 1, 0}, 0.5f, kAll, false, kNone,
                 kNone, 0, {}},
        CastCase{"already overlapping what it moves into", Vec3(0, 0.2f, 0), {0, -1, 0}, 1, kAll,
                 false, kNone, kFloor, 0.f, {0, 1, 0}}),
    RowName());

// An upward sweep under a low ceiling: a sphere that already reaches into the ceiling hits it at
// once, unless bodies it starts in are left out; then the small box below the ceiling is the first
// thing it newly touches (centre 1.42 up: it meets the box's corner at 1.8 across, 1.5 up).
TEST_F(QueryWorld, ASweepCanLeaveOutWhatItStartsIn) {
    BodyId ceiling = AddBox(m_world, {Vec3(0, 3.1f, 0), Vec3(10, 0.1f, 10)});
    BodyId box = AddBox(m_world, {Vec3(1.9f, 2.6f, 0), Vec3(0.1f, 0.1f, 0.1f)});
    const Vec3 origin(0, 1, 0);
    auto plain = m_world.SphereCast(origin, 2.1f, {0, 1, 0}, 3);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body, ceiling);
    EXPECT_EQ(plain->distance, 0.f);
    QueryOptions options;
    options.ignoreStartOverlaps = true;
    auto fresh = m_world.SphereCast(origin, 2.1f, {0, 1, 0}, 3, kAll, options);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->body, box);
    // (a box's edges are rounded by its collision margin: within a centimetre)
    EXPECT_NEAR(fresh->distance, 1.5f - std::sqrt(2.1f * 2.1f - 1.8f * 1.8f), 1e-2f);
    // A box it also starts in is left out too: nothing else is in the way up.
    EXPECT_FALSE(m_world.SphereCast(origin, 2.5f, {0, 1, 0}, 3, kAll, options));
    // Starting clear of everything, a long thin sweep (shortened by a ray first) meets the box.
    auto thin = m_world.SphereCast(Vec3(1.9f, 1, 0), 0.1f, {0, 1, 0}, 3, kAll, options);
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->body, box);
    EXPECT_NEAR(thin->distance, 1.4f, 2e-3f);
}

// The same against a triangle mesh (a level's walls): whether the sphere starts in the mesh
// counts its face, its edges and its corners alike. The mesh wall stands in the plane z = 6 for
// x -10..10 and y 0..4; each sweep runs 3 along +Z and sees the mesh only.
TEST_F(QueryWorld, ASweepLeavesOutAMeshItStartsInByFaceEdgeOrCorner) {
    struct Case {
        const char* name;
        Vec3 origin;
        float radius;
        float expected; // distance to the wall, -1 when it is left out
    };
    const Case cases[] = {
        {"clear of the face", Vec3(0, 2, 5), 0.9f, 0.1f},
        {"into the face", Vec3(0, 2, 5), 1.1f, -1.f},
        {"into the end edge only", Vec3(10.5f, 2, 5.5f), 0.8f, -1.f},
        {"clear of the end edge, then grazing it", Vec3(10.7f, 2, 5.5f), 0.8f, 0.5f - std::sqrt(0.8f * 0.8f - 0.7f * 0.7f)},
        {"into the corner only", Vec3(10.4f, 4.4f, 5.6f), 0.7f, -1.f},
    };
    QueryOptions options;
    options.ignoreStartOverlaps = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = m_world.SphereCast(c.origin, c.radius, {0, 0, 1}, 3, 1u << 3, options);
        if (c.expected < 0) {
            EXPECT_FALSE(hit);
        } else {
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->body, m_mesh);
            EXPECT_NEAR(hit->distance, c.expected, 2e-3f);
        }
    }
}

TEST_F(QueryWorld, CapsuleCastStopsAtItsSurface) {
    // Upright capsule, radius 0.3, total height 1.6: its bottom is 0.8 below the centre.
    auto down = m_world.CapsuleCast(Vec3(0, 2, 0), 0.3f, 1.6f, {0, -1, 0}, 5);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->body, m_floor);
    EXPECT_NEAR(down->distance, 1.2f, 2e-3f);
    auto side = m_world.CapsuleCast(Vec3(0, 2, 0), 0.3f, 1.6f, {1, 0, 0}, 10);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->body, m_wall);
    EXPECT_NEAR(side->distance, 4.2f, 2e-3f);
}

TEST_F(QueryWorld, OverlapsListEachBodyOnceAndFilter) {
    std::vector<BodyId> found;
    EXPECT_EQ(m_world.OverlapSphere(Vec3(2, 1, 0), 0.3f, found), 0u) << "trigger only, skipped";
    EXPECT_EQ(m_world.OverlapSphere(Vec3(2, 1, 0), 0.3f, found, kAll, {true, {}}), 1u);
    EXPECT_EQ(found, std::vector<BodyId>{m_trigger});

    // From the floor to the wall: touches floor (bottom sphere dips below y = 0) and wall.
    m_world.OverlapCapsule(Vec3(0, 0.2f, 0), Vec3(4.6f, 1, 0), 0.3f, found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE((found == std::vector<BodyId>{m_floor, m_wall}) ||
                (found == std::vector<BodyId>{m_wall, m_floor}));
    m_world.OverlapCapsule(Vec3(0, 0.2f, 0), Vec3(4.6f, 1, 0), 0.3f, found, 1u << 1);
    EXPECT_EQ(found, std::vector<BodyId>{m_wall});
    m_world.OverlapCapsule(Vec3(0, 0.2f, 0), Vec3(4.6f, 1, 0), 0.3f, found, kAll, {false, m_floor});
    EXPECT_EQ(found, std::vector<BodyId>{m_wall});
    EXPECT_EQ(m_world.OverlapSphere(Vec3(0, 3, 0), 0.5f, found), 0u);
}

TEST_F(QueryWorld, DisabledAndDestroyedBodiesAreNotHit) {
    m_world.SetEnabled(m_wall, false);
    EXPECT_FALSE(m_world.Raycast(kEye, {1, 0, 0}, 10));
    m_world.SetEnabled(m_wall, true);
    EXPECT_TRUE(m_world.Raycast(kEye, {1, 0, 0}, 10));
    m_world.DestroyBody(m_wall);
    EXPECT_FALSE(m_world.IsValid(m_wall));
    EXPECT_FALSE(m_world.SphereCast(kEye, 0.25f, {1, 0, 0}, 10));
    // A new body reusing the slot gets a different handle.
    BodyId again = AddBox(m_world, {Vec3(5, 2, 0), Vec3(0.5f, 2, 5)});
    EXPECT_NE(again, m_wall);
    EXPECT_EQ(m_world.Raycast(kEye, {1, 0, 0}, 10)->body, again);
}

TEST_F(QueryWorld, MovedAndRelayeredBodiesAreFoundWhereTheyAre) {
    m_world.SetPosition(m_wall, Vec3(8, 2, 0));
    EXPECT_NEAR(m_world.Raycast(kEye, {1, 0, 0}, 10)->distance, 7.5f, 2e-3f);
    m_world.SetLayer(m_wall, 7);
    EXPECT_FALSE(m_world.Raycast(kEye, {1, 0, 0}, 10, 1u << 1));
    EXPECT_TRUE(m_world.Raycast(kEye, {1, 0, 0}, 10, 1u << 7));
}

struct BadCast {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    float maxDistance;
    float radius;
};
void PrintTo(const BadCast& c, std::ostream* os) { *os << c.name; }

class BadCastInput : public QueryWorld, public ::testing::WithParamInterface<BadCast> {};

TEST_P(BadCastInput, IsRefusedWithAMessage) {
    const BadCast& c = GetParam();
    EXPECT_FALSE(m_world.Raycast(c.origin, c.direction, c.maxDistance)) << c.name;
    EXPECT_TRUE(Log::Contains("Physics: Raycast")) << c.name;
    EXPECT_FALSE(m_world.SphereCast(c.origin, c.radius, c.direction, c.maxDistance)) << c.name;
    EXPECT_TRUE(Log::Contains("Physics: SphereCast")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, BadCastInput,
    ::testing::Values(BadCast{"zero direction", kEye, {0, 0, 0}, 10, 0.2f},
                      BadCast{"negative distance", kEye, {1, 0, 0}, -1, 0.2f},
                      BadCast{"nan origin", {NAN, 0, 0}, {1, 0, 0}, 10, 0.2f},
                      BadCast{"infinite distance", kEye, {1, 0, 0}, INFINITY, 0.2f}),
    RowName());

TEST_F(QueryWorld, SphereCastRefusesABadRadius) {
    EXPECT_FALSE(m_world.SphereCast(kEye, 0.f, {1, 0, 0}, 10));
    EXPECT_TRUE(Log::Contains("SphereCast: radius"));
}

// ---- long rays ----

// Rays longer than the pieces they are cast in: the nearest hit is found wherever it lies along
// the ray, on a seam between pieces too, at its true distance; a far target behind a near one
// is not what is hit.
struct LongRayCase {
    const char* name;
    std::vector<float> spheres; // centres along +X from the origin (radius 0.5)
    float maxDistance;
    float expected;              // distance of the hit; < 0 = a miss
};
void PrintTo(const LongRayCase& c, std::ostream* os) { *os << c.name; }

class LongRayTest : public ::testing::TestWithParam<LongRayCase> {};

TEST_P(LongRayTest, HitsTheNearestBodyAtItsDistance) {
    const LongRayCase& c = GetParam();
    PhysicsWorld world;
    for (float x : c.spheres) ASSERT_TRUE(AddSphere(world, Vec3(x, 0.f, 0.f), 0.5f, BodyKind::Static).Valid());
    auto hit = world.Raycast(Vec3(0.f), kRight, c.maxDistance);
    if (c.expected < 0.f) {
        EXPECT_FALSE(hit);
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, c.expected, 1e-3f);
    EXPECT_NEAR(hit->point.x, c.expected, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Table, LongRayTest,
                         ::testing::Values(LongRayCase{"NearInTheFirstPiece", {3.f, 55.f}, 100.f, 2.5f},
                                           LongRayCase{"FarInALaterPiece", {55.f}, 100.f, 54.5f},
                                           LongRayCase{"SurfaceOnASeam", {10.5f}, 100.f, 10.f},
                                           LongRayCase{"BodyAcrossASeam", {20.f}, 100.f, 19.5f},
                                           LongRayCase{"JustOutOfReach", {55.f}, 54.4f, -1.f},
                                           LongRayCase{"BeyondAHundredPieces", {2000.f}, 5000.f, 1999.5f},
                                           LongRayCase{"NothingThere", {}, 1000.f, -1.f}),
                         RowName());

} // namespace
} // namespace dr::test
