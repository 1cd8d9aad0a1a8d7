// The navigation mesh on real Recast/Detour: building, doors, queries, the cache, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "NavFixture.h"
#include "engine/core/Log.h"
#include "tests/support/TempAssets.h"

namespace dr {
namespace {

using namespace navtest;
using test::TempFolder;

// X where a path first crosses z = 10 (the dividing wall); NaN when it never does.
float CrossingX(const std::vector<Vec3>& path) {
    // Looks at one leg at a time, so a path with fewer than two points has no crossing.
    for (size_t i = 1; i < path.size(); ++i) {
        const Vec3& a = path[i - 1];
        const Vec3& b = path[i];
        // The product is zero or negative when the ends lie on different sides of the wall's
        // middle or touch it. A leg running along z = 10 is left out, as it would divide by zero.
        // From (2, 8) to (3, 12) the result is 2 + 1 * 2 / 4 = 2.5.
        if ((a.z - 10.f) * (b.z - 10.f) <= 0.f && a.z != b.z) return a.x + (b.x - a.x) * (10.f - a.z) / (b.z - a.z);
    }
    // EXPECT_NEAR fails on NaN, so a missing path can never pass for one through the expected
    // doorway.
    return std::numeric_limits<float>::quiet_NaN();
}

class NavMeshTest : public ::testing::Test {
protected:
    // Each test starts with both doorways present and both doors open, whatever the test before it
    // did to its own mesh.
    void SetUp() override {
        Log::ClearHistory();
        ASSERT_TRUE(m_mesh.Build(TwoRooms()));
    }
    NavMesh m_mesh;
};

TEST_F(NavMeshTest, EachDoorGetsItsOwnPolygons) {
    EXPECT_TRUE(m_mesh.IsValid());
    // No cache path was given to Build, so this mesh has been computed and not read from a file.
    EXPECT_FALSE(m_mesh.LoadedFromCache());
    EXPECT_GT(m_mesh.DoorPolygonCount(kWestDoor), 0);
    EXPECT_GT(m_mesh.DoorPolygonCount(kEastDoor), 0);
    // Strictly more, because the rooms need polygons besides those of the doors.
    EXPECT_GT(m_mesh.PolygonCount(), m_mesh.DoorPolygonCount(kWestDoor) + m_mesh.DoorPolygonCount(kEastDoor));
    EXPECT_TRUE(m_mesh.IsDoorOpen(kWestDoor));
    EXPECT_FALSE(m_mesh.HasDoor(99));
    // The bounds are those of the input, 0 to 10 by 0 to 20, and not the smaller walkable area
    // left after keeping the agent's radius from the edges.
    EXPECT_FLOAT_EQ(m_mesh.BoundsMin().x, 0.f);
    EXPECT_FLOAT_EQ(m_mesh.BoundsMax().z, 20.f);
}

TEST_F(NavMeshTest, FindNearestSnapsOntoPassableFloor) {
    auto above = m_mesh.FindNearest({5.f, 1.f, 5.f});
    ASSERT_TRUE(above);
    EXPECT_NEAR(above->x, 5.f, 1e-3f);
    // Recast stores heights in steps of its cell height, so the floor at 0 comes back slightly
    // off; x and z are kept almost exactly.
    EXPECT_NEAR(above->y, 0.f, 0.15f);
    EXPECT_NEAR(above->z, 5.f, 1e-3f);

    // The middle of the solid wall between the doorways, where there is no walkable floor, so the
    // answer has to move sideways.
    auto inWall = m_mesh.FindNearest({5.f, 0.f, 10.f});
    ASSERT_TRUE(inWall);
    EXPECT_GE(std::abs(inWall->z - 10.f), 0.5f); // wall half-thickness + radius, less a cell

    // Far outside the level, beyond the default search box: the result is empty instead of the
    // nearest floor at any distance.
    EXPECT_FALSE(m_mesh.FindNearest({50.f, 0.f, 50.f}));
    // A search box that is not a number counts as finding nothing, even though the point itself
    // lies on open floor.
    EXPECT_FALSE(m_mesh.FindNearest({5.f, 0.f, 5.f}, {0.1f, 0.1f, std::nanf("")}));

    // A shut door's floor is not passable: the nearest point moves off it.
    ASSERT_TRUE(m_mesh.SetDoorOpen(kWestDoor, false));
    // The small search box keeps the answer near the doorway; a point still on the shut floor
    // would fail the distance check below.
    auto inDoor = m_mesh.FindNearest({2.25f, 0.f, 10.f}, {0.3f, 1.f, 0.3f});
    ASSERT_TRUE(inDoor.has_value()) << "the rooms' edges are within 0.3 of the doorway's middle";
    EXPECT_GT(std::abs(inDoor->z - 10.f), 0.2f) << inDoor->z;
}

struct RouteCase {
    const char* name;
    bool westOpen;
    bool eastOpen;
    bool reachable;
    // Left at 0 when both doors are shut, since it is not read for an unreachable target.
    float crossingX; // where the path goes through the wall (when reachable)
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class NavMeshRouteTest : public NavMeshTest, public ::testing::WithParamInterface<RouteCase> {};

// Both ends are at x = 2, so the west doorway is the shorter way whenever it is open, and the east
// one is taken only when the west is shut.
TEST_P(NavMeshRouteTest, PathsUseOnlyOpenDoors) {
    const RouteCase& c = GetParam();
    m_mesh.SetDoorOpen(kWestDoor, c.westOpen);
    m_mesh.SetDoorOpen(kEastDoor, c.eastOpen);
    const Vec3 from{2.f, 0.f, 5.f}, to{2.f, 0.f, 15.f};
    const std::vector<Vec3> path = m_mesh.FindPath(from, to);
    // The third argument allows a path that ends short of the target. Such a path must exist in
    // every case, even with both doors shut.
    const std::vector<Vec3> partial = m_mesh.FindPath(from, to, true);
    ASSERT_FALSE(partial.empty());
    if (c.reachable) {
        ASSERT_GE(path.size(), 2u);
        // The ends are snapped to the mesh, so they match the requested points only roughly.
        EXPECT_NEAR(glm::distance(path.front(), from), 0.f, 0.2f);
        EXPECT_NEAR(glm::distance(path.back(), to), 0.f, 0.2f);
        // 0.75 is half the width of a doorway, which places the crossing inside the right one:
        // 7.75 gives x 7 to 8.5.
        EXPECT_NEAR(CrossingX(path), c.crossingX, 0.75f);
        // Allowing partial paths must not change the result when the target can be reached.
        EXPECT_EQ(partial, path);
    } else {
        EXPECT_TRUE(path.empty());
        // The partial path ends in front of the wall, in the south room.
        EXPECT_LT(partial.back().z, 10.f);
        // Checks every leg, where the last point alone would not show a path that went through the
        // wall and came back.
        EXPECT_TRUE(std::isnan(CrossingX(partial)));
    }
}

INSTANTIATE_TEST_SUITE_P(Doors, NavMeshRouteTest,
                         ::testing::Values(RouteCase{"BothOpen", true, true, true, 2.25f},
                                           RouteCase{"WestShut", false, true, true, 7.75f},
                                           RouteCase{"EastShut", true, false, true, 2.25f},
                                           RouteCase{"BothShut", false, false, false, 0.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshTest, ReopenedDoorIsPassableAgain) {
    const Vec3 from{2.f, 0.f, 5.f}, to{2.f, 0.f, 15.f};
    // A counter and not a flag: users of the mesh can compare it with the value they saw last to
    // notice that a door has changed.
    const uint64_t version = m_mesh.FlagsVersion();
    m_mesh.SetDoorOpen(kWestDoor, false);
    m_mesh.SetDoorOpen(kEastDoor, false);
    EXPECT_GT(m_mesh.FlagsVersion(), version);
    EXPECT_TRUE(m_mesh.FindPath(from, to).empty());
    // Opened one at a time, so each crossing shows which door came back: first only the east one
    // is passable, then the shorter west way wins again.
    m_mesh.SetDoorOpen(kEastDoor, true);
    EXPECT_NEAR(CrossingX(m_mesh.FindPath(from, to)), 7.75f, 0.75f);
    m_mesh.SetDoorOpen(kWestDoor, true);
    EXPECT_NEAR(CrossingX(m_mesh.FindPath(from, to)), 2.25f, 0.75f);
    EXPECT_TRUE(m_mesh.IsDoorOpen(kWestDoor));
}

TEST_F(NavMeshTest, UnknownDoorIsRefusedWithAMessage) {
    EXPECT_FALSE(m_mesh.SetDoorOpen(99, false));
    EXPECT_TRUE(Log::Contains("no door 99"));
    // A door the mesh does not know counts as not open, and asking for it is no error.
    EXPECT_FALSE(m_mesh.IsDoorOpen(99));
}

struct RayCase {
    const char* name;
    Vec3 from, to;
    // The case says shut while SetDoorOpen takes open, hence the negation in the test.
    bool shutWest;
    bool hit;
};
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

class NavMeshRayTest : public NavMeshTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(NavMeshRayTest, StopsAtWallsAndShutDoors) {
    const RayCase& c = GetParam();
    m_mesh.SetDoorOpen(kWestDoor, !c.shutWest);
    // The ray runs along the floor of the mesh from one point towards the other, so it is stopped
    // by the edge of the passable floor and not by wall triangles.
    const NavRaycastHit hit = m_mesh.Raycast(c.from, c.to);
    EXPECT_EQ(hit.hit, c.hit);
    if (c.hit) {
        // t is the fraction of the way covered before the hit. The rays that hit here go from z 5
        // to z 15 and must stop between 8.5 and 10, in front of the wall.
        EXPECT_LT(hit.t, 1.f);
        EXPECT_LT(hit.point.z, 10.f);
        EXPECT_GT(hit.point.z, 8.5f);
        EXPECT_LT(hit.normal.z, -0.5f); // the edge faces back toward the south room
    } else {
        // Without a hit t is 1 and the point is the end of the ray, so callers can use the point
        // in both cases.
        EXPECT_FLOAT_EQ(hit.t, 1.f);
        EXPECT_NEAR(hit.point.z, c.to.z, 1e-3f);
    }
}

// The same line is tried with the west door open and shut, so only the door can make the
// difference. The ray inside the room runs with the door shut, to show that a door elsewhere does
// not block it.
INSTANTIATE_TEST_SUITE_P(Rays, NavMeshRayTest,
                         ::testing::Values(RayCase{"ThroughOpenDoor", {2.25f, 0.f, 5.f}, {2.25f, 0.f, 15.f}, false, false},
                                           RayCase{"ThroughShutDoor", {2.25f, 0.f, 5.f}, {2.25f, 0.f, 15.f}, true, true},
                                           RayCase{"ThroughWall", {5.f, 0.f, 5.f}, {5.f, 0.f, 15.f}, false, true},
                                           RayCase{"InsideRoom", {1.f, 0.f, 2.f}, {8.f, 0.f, 7.f}, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshTest, DoorOffTheFloorIsOnlyAWarning) {
    NavMeshInput in = TwoRooms();
    in.doors.push_back(NavDoorArea::Box(7, {50.f, 0.f, 50.f}, 1.f, 1.f));
    ASSERT_TRUE(m_mesh.Build(in));
    EXPECT_TRUE(Log::Contains("door 7 covers no walkable floor"));
    // The door is still registered, only without polygons. Opening or shutting it therefore
    // succeeds and has no effect on any path.
    EXPECT_EQ(m_mesh.DoorPolygonCount(7), 0);
    EXPECT_TRUE(m_mesh.SetDoorOpen(7, false));
}

TEST_F(NavMeshTest, RotatedDoorFootprintMarksTheDoorway) {
    // The same doorway described by a box turned 90 degrees (width and depth swapped).
    NavMeshInput in = TwoRooms(false);
    // A width of 1 and a depth of 1.5 turned by 90 degrees cover 1.5 along x and 1 along z, the
    // same floor as the usual west door.
    in.doors[0] = NavDoorArea::Box(kWestDoor, {2.25f, 0.f, 10.f}, 1.f, 1.5f, 90.f);
    ASSERT_TRUE(m_mesh.Build(in));
    EXPECT_GT(m_mesh.DoorPolygonCount(kWestDoor), 0);
    m_mesh.SetDoorOpen(kWestDoor, false);
    // There is no east doorway in this level, so an empty path means that the turned footprint
    // closes the only way.
    EXPECT_TRUE(m_mesh.FindPath({2.f, 0.f, 5.f}, {2.f, 0.f, 15.f}).empty());
}

TEST(NavMeshDoors, MoreDoorsThanAreaNumbersStayApart) {
    // 70 doorways in one long wall: more doors than Recast has area numbers, so some share one.
    constexpr int kDoors = 70;
    // Centres of the doorways, 2.5 apart: the first is at 1.75 and opens from x 1 to 2.5, the next
    // is at 4.25.
    auto doorX = [](int k) { return 1.75f + 2.5f * static_cast<float>(k); };
    NavMeshInput in;
    const float length = 2.5f * kDoors + 2.f;
    in.AddFloor(0.f, 0.f, length, 20.f, 0.f);
    in.AddBox({0.f, 0.f, 9.8f}, {1.f, kWallHeight, 10.2f});
    for (int k = 0; k < kDoors; ++k) {
        // The piece of wall to the right of doorway k, 1 wide. For k = 0 it goes from 2.5 to 3.5,
        // where doorway 1 begins.
        in.AddBox({doorX(k) + 0.75f, 0.f, 9.8f}, {std::min(doorX(k) + 1.75f, length), kWallHeight, 10.2f});
        in.doors.push_back(NavDoorArea::Box(100 + k, {doorX(k), 0.f, 10.f}, 1.5f, 1.f));
    }
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(in));
    // Door ids start at 100, so door k of the loop is asked for as 100 + k.
    for (int k = 0; k < kDoors; ++k) EXPECT_GT(mesh.DoorPolygonCount(100 + k), 0) << "door " << 100 + k;

    // Doors 2 and 64 share an area number; shutting 64 leaves 2 open.
    mesh.SetDoorOpen(164, false);
    const float x64 = doorX(64), x2 = doorX(2);
    // The way now leads through a neighbouring doorway, 2.5 to either side, hence the absolute
    // value.
    EXPECT_NEAR(std::abs(CrossingX(mesh.FindPath({x64, 0.f, 5.f}, {x64, 0.f, 15.f})) - x64), 2.5f, 0.5f);
    // Goes straight through its own doorway, which it could not if shutting worked on the shared
    // area number instead of the single door's polygons.
    EXPECT_NEAR(CrossingX(mesh.FindPath({x2, 0.f, 5.f}, {x2, 0.f, 15.f})), x2, 0.3f);
}

// ---- bad input ----

struct BadInputCase {
    const char* name;
    // Changes a valid input or the default configuration in place, so the refusal can be put down
    // to that one change.
    std::function<void(NavMeshInput&, NavBuildConfig&)> spoil;
    // Only part of the logged line, enough to tell this refusal from the others.
    const char* message;
};
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class NavMeshBadInputTest : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(NavMeshBadInputTest, IsRefusedWithAMessageAndKeepsThePreviousMesh) {
    const BadInputCase& c = GetParam();
    NavMesh mesh;
    // A good mesh is built first, so there is something a failed Build could wrongly destroy.
    ASSERT_TRUE(mesh.Build(TwoRooms()));
    const int polys = mesh.PolygonCount();
    Log::ClearHistory();

    NavMeshInput in = TwoRooms();
    NavBuildConfig config;
    c.spoil(in, config);
    EXPECT_FALSE(mesh.Build(in, config));
    EXPECT_TRUE(Log::Contains(c.message)) << "log has: " << (Log::History().empty() ? "" : Log::History().back());
    EXPECT_TRUE(Log::Contains("NavMesh:"));
    EXPECT_TRUE(mesh.IsValid());
    // A refused Build must leave the object as it was; callers can go on using the old mesh after
    // an error.
    EXPECT_EQ(mesh.PolygonCount(), polys);

    NavMesh fresh;
    // The same input on an object that was never built. Queries on it must answer with nothing
    // found, and the door from the refused input must not be known either.
    EXPECT_FALSE(fresh.Build(in, config));
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_TRUE(fresh.FindPath({2.f, 0.f, 5.f}, {2.f, 0.f, 15.f}).empty());
    EXPECT_FALSE(fresh.FindNearest({2.f, 0.f, 5.f}));
    EXPECT_FALSE(fresh.SetDoorOpen(kWestDoor, false));
}

const BadInputCase kBadInputs[] = {
    {"Empty", [](NavMeshInput& in, NavBuildConfig&) { in = {}; }, "no triangles"},
    {"IndexCountNotTriangles", [](NavMeshInput& in, NavBuildConfig&) { in.indices.pop_back(); }, "not a multiple of 3"},
    {"IndexOutOfRange", [](NavMeshInput& in, NavBuildConfig&) { in.indices[4] = 1000; }, "index 4 (1000) is out of range"},
    {"NonFiniteVertex", [](NavMeshInput& in, NavBuildConfig&) { in.vertices[2].y = std::nanf(""); }, "vertex 2 is not finite"},
    {"AllPointsTogether",
     [](NavMeshInput& in, NavBuildConfig&) {
         // Every triangle collapses to a point. The indices are still in range and the numbers
         // finite, so the earlier checks do not catch it.
         for (Vec3& v : in.vertices) v = Vec3(1.f, 2.f, 3.f);
         in.doors.clear();
     },
     "degenerate"},
    {"FloorFacingDown",
     [](NavMeshInput& in, NavBuildConfig&) {
         in = {};
         in.AddFloor(0.f, 0.f, 10.f, 10.f, 0.f);
         // Swapping the second and third corner of both triangles turns their winding round, and
         // with it the side that faces up.
         std::swap(in.indices[1], in.indices[2]);
         std::swap(in.indices[4], in.indices[5]);
     },
     "no triangle of the input is walkable"},
    {"FloorTooSmallForAgent",
     [](NavMeshInput& in, NavBuildConfig&) {
         in = {};
         // The agent's radius is taken off from every side, which leaves nothing of a floor half a
         // metre wide.
         in.AddFloor(0.f, 0.f, 0.5f, 0.5f, 0.f);
     },
     "no walkable area is left"},
    {"ZeroCellSize", [](NavMeshInput&, NavBuildConfig& c) { c.cellSize = 0.f; }, "cell size"},
    {"SlopeOver90", [](NavMeshInput&, NavBuildConfig& c) { c.agentMaxSlope = 120.f; }, "0..90"},
    {"HugeLevel", [](NavMeshInput& in, NavBuildConfig&) { in.AddFloor(0.f, 0.f, 2000.f, 10.f, 0.f); }, "use a larger cell size"},
    {"DoorWithTwoPoints", [](NavMeshInput& in, NavBuildConfig&) { in.doors[0].footprint.resize(2); }, "door 1: footprint needs at least 3 points"},
    {"DoorIdTwice", [](NavMeshInput& in, NavBuildConfig&) { in.doors[1].id = in.doors[0].id; }, "door 1: id used twice"},
    {"DoorHeightsSwapped", [](NavMeshInput& in, NavBuildConfig&) { std::swap(in.doors[0].minY, in.doors[0].maxY); }, "minY <= maxY"},
    {"NegativeDoorId", [](NavMeshInput& in, NavBuildConfig&) { in.doors[0].id = -3; }, "door -3: id must be >= 0"},
    {"NonFiniteObstacle", [](NavMeshInput& in, NavBuildConfig&) { in.obstacles.push_back({Vec3(1.f), Vec3(std::nanf(""))}); },
     "obstacle 0 needs finite corners"},
    {"InsideOutObstacle", [](NavMeshInput& in, NavBuildConfig&) { in.obstacles.push_back({Vec3(2.f), Vec3(1.f)}); },
     "obstacle 0 needs finite corners with min <= max"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NavMeshBadInputTest, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- doors the agent does not fit ----

// A door over no floor is misplaced and says so; one over floor that a wider agent's map closes
// (the autoplayer's map of a narrow door) is a fact of that map: no polygons, no warning.
TEST(NavMeshDoorFloor, OnlyADoorOverNoFloorWarns) {
    const struct {
        const char* name;
        float agentRadius;
        Vec3 westDoorCentre;
        bool warns;
    } rows[] = {
        {"Fits", 0.35f, {2.25f, 0.f, 10.f}, false},
        {"NarrowerThanTheAgent", 0.8f, {2.25f, 0.f, 10.f}, false},
        {"OverNoFloor", 0.35f, {30.f, 0.f, 10.f}, true},
        {"BelowTheFloor", 0.35f, {2.25f, -3.f, 10.f}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Log::ClearHistory();
        NavMeshInput in = TwoRooms();
        in.doors[0] = NavDoorArea::Box(kWestDoor, r.westDoorCentre, 1.5f, 1.f);
        NavBuildConfig config;
        config.agentRadius = r.agentRadius;
        NavMesh mesh;
        ASSERT_TRUE(mesh.Build(in, config));
        // The row's name is the key here: only the row called Fits may have door polygons, so
        // renaming it breaks the check.
        EXPECT_EQ(mesh.DoorPolygonCount(kWestDoor) > 0, std::string(r.name) == "Fits");
        EXPECT_EQ(Log::Contains("door 1 covers no walkable floor"), r.warns) << testing::PrintToString(Log::History());
    }
}

// ---- obstacles ----

// A hall with a crate every 2 units, 20 x 20 of them: a watershed region enclosing all 400 as
// holes would make one contour of thousands of corners (minutes in Recast); the mesh comes out
// as holeless strips instead, and every way across it goes round the crates.
TEST(NavMeshObstacles, AHallFullOfCratesIsCutOutAndWalkedRound) {
    // The crates go in as obstacle boxes and not as triangles, which is a separate way of cutting
    // holes into the floor.
    NavMeshInput in;
    in.AddFloor(0.f, 0.f, 42.f, 42.f, 0.f);
    std::vector<NavObstacleBox> crates;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const Vec3 c(2.f + 2.f * float(i), 0.f, 2.f + 2.f * float(j));
            // Each crate is 0.6 by 0.4 on the ground and reaches from y -0.25 to 0.4, so it passes
            // through the floor. Between neighbours 1.4 m stay free along x and 1.6 m along z.
            in.obstacles.push_back({c - Vec3(0.3f, 0.25f, 0.2f), c + Vec3(0.3f, 0.4f, 0.2f)});
        }
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(in));
    // Height is ignored and the edge itself does not count as inside, so a path touching a crate's
    // outline is not an error.
    auto insideACrate = [&](const Vec3& p) {
        for (const NavObstacleBox& b : in.obstacles)
            if (p.x > b.min.x && p.x < b.max.x && p.z > b.min.z && p.z < b.max.z) return true;
        return false;
    };
    // A point on a crate finds the floor beside it, at least an agent's radius from its edge.
    const std::optional<Vec3> beside = mesh.FindNearest({2.f, 0.f, 2.f});
    ASSERT_TRUE(beside);
    EXPECT_FALSE(insideACrate(*beside));
    // Subtracting the half sizes gives how far the point lies outside the crate on each axis, and
    // the larger one counts. A point at x 2.65, for example, is 0.35 clear.
    EXPECT_GE(std::max(std::abs(beside->x - 2.f) - 0.3f, std::abs(beside->z - 2.f) - 0.2f), 0.3f);
    // Diagonally across the hall: the straight line runs through crates, the path does not.
    const std::vector<Vec3> path = mesh.FindPath({1.f, 0.f, 1.f}, {41.f, 0.f, 41.f});
    ASSERT_GE(path.size(), 2u);
    EXPECT_LT(glm::distance(path.back(), Vec3(41.f, 0.f, 41.f)), 0.5f) << "the far corner is reached";
    for (size_t i = 1; i < path.size(); ++i)
        for (int k = 0; k <= 50; ++k) {
            // Samples 51 points on each leg, both ends included, because two corners can be clear
            // of crates while the line between them is not.
            const Vec3 p = glm::mix(path[i - 1], path[i], float(k) / 50.f);
            ASSERT_FALSE(insideACrate(p)) << "leg " << i << " crosses a crate at (" << p.x << ", " << p.z << ")";
        }
    // The second input is the same but for its obstacles. With equal hashes a cache file made
    // without crates would be loaded for the hall with them.
    EXPECT_NE(NavMesh::InputHash(in, {}), NavMesh::InputHash(NavMeshInput{in.vertices, in.indices, {}, {}}, {}))
        << "obstacles are part of the cache key";
}

// ---- cache ----

class NavMeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override { Log::ClearHistory(); }

    // Opened as binary and read through istreambuf_iterator, which keeps whitespace and line ends
    // as they are.
    std::vector<char> ReadFile() const {
        std::ifstream f(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // Truncates first, so a shorter content leaves no tail of the old file. The stream closes on
    // return, which puts the bytes on disk before the next Build reads them.
    void WriteFile(const std::vector<char>& bytes) const {
        std::ofstream f(m_path, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Must stay above m_path: members are initialised in the order of declaration, and m_path is
    // made from this folder.
    TempFolder m_folder{"darkroom-nav-cache"};
    std::string m_path = (m_folder / "cache/level.navcache").string(); // its folder is made by the build
};

TEST_F(NavMeshCacheTest, SecondBuildLoadsTheSameMeshFromTheFile) {
    const NavMeshInput in = TwoRooms();
    NavMesh built;
    ASSERT_TRUE(built.Build(in, {}, m_path));
    EXPECT_FALSE(built.LoadedFromCache());
    ASSERT_TRUE(std::filesystem::exists(m_path));

    NavMesh loaded;
    // A second object with the same input, configuration and path, so the file is the only thing
    // the two have in common.
    ASSERT_TRUE(loaded.Build(in, {}, m_path));
    EXPECT_TRUE(loaded.LoadedFromCache());
    EXPECT_EQ(loaded.PolygonCount(), built.PolygonCount());
    EXPECT_EQ(loaded.DoorPolygonCount(kWestDoor), built.DoorPolygonCount(kWestDoor));
    EXPECT_EQ(loaded.DoorPolygonCount(kEastDoor), built.DoorPolygonCount(kEastDoor));
    const Vec3 from{2.f, 0.f, 5.f}, to{2.f, 0.f, 15.f};
    // Compared point by point without a tolerance, as the file must bring back the identical mesh
    // and not merely a similar one.
    EXPECT_EQ(loaded.FindPath(from, to), built.FindPath(from, to));
    // Doors work on a loaded mesh too.
    loaded.SetDoorOpen(kWestDoor, false);
    // Shutting both doors must leave no way, so the link between door ids and polygons has to
    // survive saving and loading.
    loaded.SetDoorOpen(kEastDoor, false);
    EXPECT_TRUE(loaded.FindPath(from, to).empty());
}

TEST_F(NavMeshCacheTest, ChangedInputOrConfigRebuildsAndRewrites) {
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(TwoRooms(), {}, m_path));

    NavMeshInput movedDoor = TwoRooms();
    // The smallest kind of change, one door's upper limit, which must already be enough to reject
    // the file.
    movedDoor.doors[0].maxY += 0.25f;
    EXPECT_NE(NavMesh::InputHash(movedDoor, {}), NavMesh::InputHash(TwoRooms(), {}));
    ASSERT_TRUE(mesh.Build(movedDoor, {}, m_path));
    EXPECT_FALSE(mesh.LoadedFromCache());
    EXPECT_TRUE(Log::Contains("was built from other input"));

    NavBuildConfig wider;
    wider.agentRadius = 0.5f;
    ASSERT_TRUE(mesh.Build(movedDoor, wider, m_path));
    EXPECT_FALSE(mesh.LoadedFromCache());
    // The same call again now loads, which proves that the rebuild replaced the outdated file.
    // LoadedFromCache tells about the latest Build on this object.
    ASSERT_TRUE(mesh.Build(movedDoor, wider, m_path));
    EXPECT_TRUE(mesh.LoadedFromCache());
}

TEST_F(NavMeshCacheTest, UnwritablePathIsOnlyAWarning) {
    NavMesh mesh;
    // Folders cannot be created under /proc on Linux, so writing fails. The mesh itself has been
    // built and Build still succeeds.
    EXPECT_TRUE(mesh.Build(TwoRooms(), {}, "/proc/darkroom-no-such-dir/level.navcache"));
    EXPECT_TRUE(mesh.IsValid());
    EXPECT_TRUE(Log::Contains("could not write the cache"));
}

struct CorruptCase {
    const char* name;
    std::function<void(std::vector<char>&)> spoil;
    const char* message;
};
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class NavMeshCorruptCacheTest : public NavMeshCacheTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(NavMeshCorruptCacheTest, IsRebuiltWithAWarning) {
    const NavMeshInput in = TwoRooms();
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(in, {}, m_path));
    // Noted before the file is spoilt, to check that the rebuilt mesh is the same as the one first
    // made.
    const int polys = mesh.PolygonCount();
    std::vector<char> bytes = ReadFile();
    GetParam().spoil(bytes);
    // Overwrites the file in place, so the next Build finds a file at the right path with the
    // wrong content.
    WriteFile(bytes);

    NavMesh again;
    ASSERT_TRUE(again.Build(in, {}, m_path));
    EXPECT_FALSE(again.LoadedFromCache());
    EXPECT_TRUE(Log::Contains(GetParam().message));
    EXPECT_EQ(again.PolygonCount(), polys);
    // The rebuild wrote a good file again.
    NavMesh third;
    // Loading from the file now shows that the damage is repaired once and does not cost a rebuild
    // at every start.
    ASSERT_TRUE(third.Build(in, {}, m_path));
    EXPECT_TRUE(third.LoadedFromCache());
}

// The flipped byte keeps the length, so only a check of the content can find it, while the
// truncated file loses its last 7 bytes. Forty letters and an empty file are both turned away as
// not being a cache at all.
INSTANTIATE_TEST_SUITE_P(Cases, NavMeshCorruptCacheTest,
                         ::testing::Values(CorruptCase{"FlippedByte", [](std::vector<char>& b) { b[b.size() / 2] ^= 0x5a; }, "damaged"},
                                           CorruptCase{"Truncated", [](std::vector<char>& b) { b.erase(b.end() - 7, b.end()); }, "truncated"},
                                           CorruptCase{"NotACache", [](std::vector<char>& b) { b.assign(40, 'x'); }, "not a navigation cache"},
                                           CorruptCase{"Empty", [](std::vector<char>& b) { b.clear(); }, "not a navigation cache"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dr
