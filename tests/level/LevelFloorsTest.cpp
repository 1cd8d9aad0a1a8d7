// Plans with floors: several grids in one plan, each at its height, joined by stairs ('=' cells,
// a flight on the lower floor under a stairwell on the floor above). The floors' meshes, doors,
// markers and props land at their floor's height; the navigation mesh (Recast/Detour, as the
// game builds it) joins the floors over the stairs; bad floors and stairs are refused with
// file:line:column.
#include "tests/level/LevelTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavComponents.h"
#include "engine/scene/SceneManager.h"

namespace dr::test {
namespace {

// A ground floor (y 0) and a basement (y -4) below it. On the ground the player starts in the
// west room, door A leads east to the head of the stair (column 5, rows 3..5, rising north); in
// the basement the flight's foot opens south onto a corridor, door B leads west to marker b.
//            column 0123456789a
const char* const kTwoFloors =
    "name: Two floors\n"           // 1
    "cell: 2\n"                    // 2
    "floor ground: 0\n"            // 3
    "###########\n"                // 4  row 0
    "#s..#.....#\n"                // 5  row 1
    "#...A...x.#\n"                // 6  row 2
    "#...#=#####\n"                // 7  row 3
    "#####=#####\n"                // 8  row 4
    "#####=#####\n"                // 9  row 5
    "###########\n"                // 10 row 6
    "###########\n"                // 11 row 7
    "floor basement: -4 ceiling 2.8\n" // 12
    "###########\n"                // 13 row 0
    "###########\n"                // 14 row 1
    "###########\n"                // 15 row 2
    "#####=#####\n"                // 16 row 3
    "#####=#####\n"                // 17 row 4
    "#####=#####\n"                // 18 row 5
    "#.b.B.....#\n"                // 19 row 6
    "###########\n"                // 20 row 7
    "legend:\n"                    // 21
    "floor ground:\n"              // 22
    "mark s: player_start\n"       // 23
    "mark x: exit\n"               // 24
    "door A: ward_door width 1.6\n" // 25
    "room hall: 5 1 9 2\n"         // 26
    "floor basement:\n"            // 27
    "mark b: boiler height 0.5\n"  // 28
    "door B: boiler_door\n"        // 29
    "room corridor: 1 6 9 6\n"     // 30
    "trigger boiler_zone: 1 6 3 6 height 2\n"; // 31

TEST(LevelFloors, EachFloorsThingsStandAtItsHeight) {
    const LevelPlan plan = ParseOrFail(kTwoFloors, "two.plan");
    ASSERT_EQ(plan.floors.size(), 2u);
    EXPECT_EQ(plan.floors[0].name, "ground");
    EXPECT_EQ(plan.floors[1].name, "basement");
    EXPECT_FLOAT_EQ(plan.floors[1].floorY, -4.f);
    EXPECT_FLOAT_EQ(plan.floors[1].ceilingHeight, 2.8f);
    EXPECT_FLOAT_EQ(plan.floorY, 0.f) << "the plan's own fields are its first floor's";
    EXPECT_EQ(plan.CellAt(1, 5, 4), CellKind::Stair) << "the flight, on the lower floor";
    EXPECT_EQ(plan.CellAt(0, 5, 4), CellKind::Stairwell) << "the well over it, on the floor above";
    EXPECT_TRUE(plan.IsWalkable(1, 5, 4));
    EXPECT_FALSE(plan.IsWalkable(0, 5, 4));

    ASSERT_EQ(plan.stairs.size(), 1u);
    const LevelStair& st = plan.stairs[0];
    EXPECT_EQ(st.lowerFloor, 1);
    EXPECT_EQ(st.upperFloor, 0);
    EXPECT_EQ(st.stepRow, -1) << "it rises north";
    EXPECT_FLOAT_EQ(st.bottomY, -4.f);
    EXPECT_FLOAT_EQ(st.topY, 0.f);
    // Its foot at the south edge of row 5 (z = 4), its head at the north edge of row 3 (z = 10).
    EXPECT_NEAR(st.foot.z, 4.f, 1e-4f);
    EXPECT_NEAR(st.head.z, 10.f, 1e-4f);
    EXPECT_NEAR(st.HeightAt(Vec3(11.f, 0.f, 7.f)), -2.f, 1e-4f) << "half way up";

    // A door on each floor, at its floor's height.
    const DoorOpening* a = plan.FindDoor("ward_door");
    const DoorOpening* b = plan.FindDoor("boiler_door");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->floor, 0);
    EXPECT_EQ(b->floor, 1);
    EXPECT_FLOAT_EQ(a->centre.y, 0.f);
    EXPECT_FLOAT_EQ(b->centre.y, -4.f);
    EXPECT_FLOAT_EQ(b->boundsMax.y, -4.f + 2.2f);
    const LevelMarker* m = plan.FindMarker("boiler");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->floor, 1);
    EXPECT_FLOAT_EQ(m->position.y, -3.5f);
    EXPECT_FLOAT_EQ(plan.FindRoom("corridor")->boundsMin.y, -4.f);
    EXPECT_FLOAT_EQ(plan.FindRoom("corridor")->boundsMax.y, -4.f + 2.8f);
    EXPECT_FLOAT_EQ(plan.FindTrigger("boiler_zone")->centre.y, -3.f);
    EXPECT_EQ(plan.FloorOf(Vec3(0.f, -3.9f, 0.f)), 1);
    EXPECT_EQ(plan.FloorOf(Vec3(0.f, 0.f, 0.f)), 0);
    EXPECT_FLOAT_EQ(plan.BoundsMin().y, -4.f);
}

TEST(LevelFloors, TheRampIsFloorAndTheWellIsOpenAbove) {
    const LevelPlan plan = ParseOrFail(kTwoFloors, "two.plan");
    // Straight down from above the well's middle (column 5, row 4: x 11, z 7): the first
    // floor triangle met is the ramp half way up, not the ground floor's slab.
    const RayHit down = CastRay(plan.floor, Vec3(11.f, 2.5f, 7.f), Vec3(0.f, -1.f, 0.f));
    EXPECT_NEAR(2.5f - down.distance, -2.f, 1e-3f);
    EXPECT_GT(down.normal.y, 0.5f);
    EXPECT_LT(down.normal.y, 0.99f) << "a slope, facing up";
    // No ceiling of the basement over the flight: looking up from the ramp, the ceiling met is the
    // ground floor's, over the well.
    const RayHit up = CastRay(plan.ceiling, Vec3(11.f, -1.9f, 7.f), Vec3(0.f, 1.f, 0.f));
    EXPECT_NEAR(-1.9f + up.distance, 3.f, 1e-3f);
    // The well is walled on both floors: from the ramp looking east, a wall one unit away.
    const RayHit east = CastRay(plan.walls, Vec3(11.f, -1.f, 7.f), Vec3(1.f, 0.f, 0.f));
    EXPECT_NEAR(east.distance, 1.f, 1e-3f);
    const RayHit eastAbove = CastRay(plan.walls, Vec3(11.f, 1.f, 7.f), Vec3(1.f, 0.f, 0.f));
    EXPECT_NEAR(eastAbove.distance, 1.f, 1e-3f);
}

// Builds the plan in a scene as the game does (LevelGeometry: collider, Recast/Detour mesh).
struct Built {
    Engine engine{EngineConfig{}};
    LevelGeometry* level = nullptr;
    explicit Built(const std::string& text) {
        auto plan = std::make_shared<LevelPlan>();
        std::string error;
        EXPECT_TRUE(ParseLevelPlan(text, "levels/two.plan", *plan, error)) << error;
        engine.Scenes().RegisterBuilder("Level", [&, plan](Scene& s, std::string&) {
            level = s.CreateObject("Level")->AddComponent<LevelGeometry>();
            level->plan.plan = plan;
            return true;
        });
        EXPECT_TRUE(engine.Scenes().OpenNow("Level"));
    }
    NavSystem& Nav() { return engine.ActiveScene()->System<NavSystem>(); }
};

TEST(LevelFloors, ThePathFromTheTopFloorToTheBasementGoesDownTheStairs) {
    Built b(kTwoFloors);
    ASSERT_TRUE(b.Nav().IsBuilt());
    const LevelPlan& plan = b.level->Plan();
    const Vec3 start = plan.FindMarker("player_start")->position;
    const Vec3 goal = plan.FindMarker("boiler")->position - Vec3(0.f, 0.5f, 0.f);
    const std::vector<Vec3> path = b.Nav().Mesh().FindPath(start, goal);
    ASSERT_GE(path.size(), 2u);
    EXPECT_NEAR(path.front().y, 0.f, 0.3f);
    EXPECT_NEAR(glm::length(path.back() - goal), 0.f, 0.3f) << "it reaches the basement, not a partial path";
    // It goes over the stair's cells (x in [10, 12]) and down its height.
    bool onStair = false;
    float lowest = 1.f;
    for (const Vec3& p : path) {
        lowest = std::min(lowest, p.y);
        if (p.x > 9.6f && p.x < 12.4f && p.z > 3.6f && p.z < 10.4f) onStair = true;
    }
    EXPECT_TRUE(onStair) << testing::PrintToString(path.size());
    EXPECT_NEAR(lowest, -4.f, 0.3f);
    // Half way up the flight the mesh is there at the ramp's height.
    const auto mid = b.Nav().Mesh().FindNearest(Vec3(11.f, -2.f, 7.f));
    ASSERT_TRUE(mid.has_value());
    EXPECT_NEAR(mid->y, -2.f, 0.3f);
}

TEST(LevelFloors, EachFloorsDoorShutsItsOwnWay) {
    Built b(kTwoFloors);
    ASSERT_TRUE(b.Nav().IsBuilt());
    NavMesh& mesh = b.Nav().Mesh();
    const LevelPlan& plan = b.level->Plan();
    // Plan order: the ground's door A first, then the basement's door B.
    ASSERT_EQ(plan.doors.size(), 2u);
    EXPECT_GT(mesh.DoorPolygonCount(0), 0);
    EXPECT_GT(mesh.DoorPolygonCount(1), 0);
    const Vec3 start = plan.FindMarker("player_start")->position;
    const Vec3 goal = plan.FindMarker("boiler")->position - Vec3(0.f, 0.5f, 0.f);
    const Vec3 exit = plan.FindMarker("exit")->position;
    for (int door : {0, 1}) {
        mesh.SetDoorOpen(door, false);
        const std::vector<Vec3> shut = mesh.FindPath(start, goal, true);
        EXPECT_TRUE(shut.empty() || glm::length(shut.back() - goal) > 1.f) << "door " << door << " shut: no way to the basement";
        mesh.SetDoorOpen(door, true);
    }
    // Door B (basement) shut leaves the ground floor's way to the exit open.
    mesh.SetDoorOpen(1, false);
    const std::vector<Vec3> toExit = mesh.FindPath(start, exit);
    ASSERT_FALSE(toExit.empty());
    EXPECT_NEAR(glm::length(toExit.back() - exit), 0.f, 0.3f);
}

// Bad floors and stairs: each refused with the place and the fault.
struct BadFloors {
    const char* name;
    std::string text;
    const char* where; // ":<line>:<column>: " or ":<line>: "
    const char* what;
};
void PrintTo(const BadFloors& c, std::ostream* os) { *os << c.name; }

// kTwoFloors with a line (1-based) replaced, or two.
std::string WithLine(int number, const std::string& replacement, int number2 = 0, const std::string& replacement2 = {}) {
    std::string text = kTwoFloors, out;
    int line = 1;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string current = text.substr(pos, end - pos);
        out += (line == number ? replacement : line == number2 ? replacement2 : current) + "\n";
        pos = end + 1;
        ++line;
    }
    return out;
}

class LevelFloorErrors : public ::testing::TestWithParam<BadFloors> {};

TEST_P(LevelFloorErrors, AreRefusedWithFileLineAndColumn) {
    const BadFloors& c = GetParam();
    LevelPlan plan;
    plan.name = "untouched";
    std::string error;
    EXPECT_FALSE(ParseLevelPlan(c.text, "bad.plan", plan, error));
    EXPECT_NE(error.find(std::string("bad.plan") + c.where), std::string::npos) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
    EXPECT_EQ(plan.name, "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    Plans, LevelFloorErrors,
    ::testing::Values(
        // The ground's stairwell walled over: the basement's flight has nowhere to go.
        BadFloors{"StairLeadingNowhereNoWellAbove", WithLine(8, "###########"), ":16:6: ",
                  "leads nowhere: floor 'ground' above has no stairwell ('=') over it at line 8 column 6"},
        // The same flight with the floor above gone: drawn on the top floor.
        BadFloors{"StairOnTheTopFloor",
                  "floor upper: 0\n######\n#s.=.#\n######\nfloor under: -5\n######\n#....#\n######\nlegend:\nfloor upper:\nmark s: player_start\n",
                  ":3:4: ", "the stair on floor 'upper' (cells 3 1 3 1) leads nowhere: there is no floor above floor 'upper'"},
        BadFloors{"StairWithNoWayOnAtItsHead", WithLine(6, "#...A####x#"), ":16:6: ",
                  "leads nowhere: floor 'ground' has no walkable cell at its head (the north end"},
        BadFloors{"StairWithNoFoot", WithLine(19, "#.b.B######"), ":16:6: ",
                  "leads nowhere: no walkable cell of floor 'basement' is at its foot"},
        BadFloors{"StairOpenOnTwoSides", WithLine(17, "#####=....#"), ":16:6: ",
                  "is open to its floor on the east and the south"},
        BadFloors{"StairwellOpenAtItsSide", WithLine(8, "#####=...##"), ":8:7: ",
                  "the stairwell on floor 'ground' is open to the west of this cell"},
        BadFloors{"StairTooSteep", WithLine(12, "floor basement: -9"), ":16:6: ",
                  "rises 9 over 6 units (56 degrees); a stair is at most 40 degrees steep"},
        BadFloors{"StairNotARectangle", WithLine(17, "####==#####"), ":16:6: ", "are not one rectangle"},
        BadFloors{"FloorsOfDifferentSizes", WithLine(20, "###########\n###########"), ":12: ",
                  "floor 'basement' is 11 columns by 9 rows, but floor 'ground' (line 3) is 11 by 8"},
        BadFloors{"FloorsOfDifferentWidths", WithLine(13, "############"), ":12: ", "is 12 columns by 8 rows"},
        BadFloors{"FloorInsideTheOneBelow", WithLine(12, "floor basement: -2"), ":3: ",
                  "floor 'ground' at 0 is inside floor 'basement' (line 12), whose ceiling is at 1"},
        BadFloors{"MarkOutsideItsFloor", WithLine(28, "mark b: boiler height 0.5\nmark x: exit", 24, "; (moved)"), ":6:9: ",
                  "marker 'x' is in floor 'ground''s grid, but the legend defines it for floor 'basement' (line 29)"},
        BadFloors{"MarkOfAFloorNotInItsGrid", WithLine(28, "mark b: boiler height 0.5\nmark q: spare"), ":29: ",
                  "marker 'q' (spare) is not in the grid of its floor 'basement'"},
        // Keys are the floor's own: the ground's 'A' may be defined again for the basement, whose grid has none.
        BadFloors{"DoorOutsideItsFloor", WithLine(29, "door B: boiler_door\ndoor A: other_door"), ":30: ",
                  "door 'A' (other_door) is not in the grid of its floor 'basement'"},
        BadFloors{"RoomOutsideItsFloorsWalkableCells", WithLine(30, "room corridor: 1 1 9 2"), ":30:16: ",
                  "room 'corridor' holds no walkable cell"},
        BadFloors{"LegendWithoutAFloor", WithLine(22, "; (no floor line)"), ":23:1: ",
                  "in a plan with floors the legend names the floor first: 'floor <name>:' (floors: ground, basement)"},
        BadFloors{"LegendNamesNoSuchFloor", WithLine(27, "floor attic:"), ":27:7: ",
                  "there is no floor 'attic' (floors: ground, basement)"},
        BadFloors{"FloorDefinedTwice", WithLine(12, "floor ground: -4"), ":12:7: ", "floor 'ground' is already defined on line 3"},
        BadFloors{"FloorWithoutItsHeight", WithLine(12, "floor basement:"), ":12:16: ", "floor 'basement' needs its height"},
        BadFloors{"FloorHeightNotANumber", WithLine(12, "floor basement: deep"), ":12:17: ", "must be a number, not 'deep'"},
        BadFloors{"FloorCeilingOutOfRange", WithLine(12, "floor basement: -4 ceiling 0.5"), ":12:28: ",
                  "floor 'basement': ceiling must be in [1, 100]"},
        BadFloors{"FloorUnknownOption", WithLine(12, "floor basement: -4 colour red"), ":12:20: ", "unknown floor option 'colour'"},
        BadFloors{"FloorWithoutRows", WithLine(13, "floor cellar: -20\n###########"), ":12: ", "floor 'basement' has no grid rows"},
        BadFloors{"GridSectionWithFloors", WithLine(12, "grid:"), ":12:1: ", "a plan with floors gives each floor's grid"},
        BadFloors{"FloorSettingWithFloors", "floor: 1\n" + std::string(kTwoFloors), ":1:1: ",
                  "a plan with floors gives each floor its height on its 'floor <name>: <height>' line"},
        BadFloors{"StairInAPlanWithoutFloors", "grid:\n#####\n#s=.#\n#####\nlegend:\nmark s: player_start\n", ":3:3: ",
                  "a stair ('=') leads nowhere in a plan without floors"},
        BadFloors{"PropOnAStair", WithLine(30, "prop crate: Box 5 4"), ":30:17: ", "prop 'crate': cell 5 4 (line 17 column 6) is a stair"},
        BadFloors{"OpenBasementNamesItsFloor", WithLine(19, "..b.B.....#"), ":19:1: ",
                  "no wall to the west on floor 'basement'"}),
    [](const ::testing::TestParamInfo<BadFloors>& info) { return std::string(info.param.name); });

TEST(LevelFloors, APlanWithoutFloorsIsOneFloor) {
    const LevelPlan plan = ParseOrFail("grid:\n#####\n#s..#\n#####\nlegend:\nmark s: player_start\n");
    ASSERT_EQ(plan.floors.size(), 1u);
    EXPECT_EQ(plan.floors[0].name, "");
    EXPECT_EQ(plan.floors[0].cells, plan.cells);
    EXPECT_TRUE(plan.stairs.empty());
    EXPECT_EQ(plan.FindMarker("player_start")->floor, 0);
}

} // namespace
} // namespace dr::test
