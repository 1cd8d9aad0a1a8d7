// The shipped first level: what the gameplay expects to find in it, and that it can be played
// (every room reachable, the power trigger on the way to the unpowered door).
#include "tests/level/LevelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

namespace dr::test {
namespace {

// Loads the shipped level once for the whole suite and checks its contents against what the game
// needs. The plan, the load result and the error text are static, and the tests read the plan
// through a const reference, so they can share it in any order. Some tests compare doors, markers
// and crawl cells with the grid around them. Others rest on WalkFromStart, whose map of reached
// cells answers both whether a cell can be reached and by which path.
class Level1PlanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_plan = new LevelPlan;
        std::string error;
        // The result is stored rather than asserted here, so that SetUp can report it for each
        // test.
        s_loaded = LoadLevelPlan(Level1Path(), *s_plan, error);
        s_error = error;
    }
    static void TearDownTestSuite() {
        delete s_plan;
        s_plan = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test works on a plan that
    // failed to load.
    void SetUp() override { ASSERT_TRUE(s_loaded) << s_error; }

    const LevelPlan& Plan() const { return *s_plan; }

    // Breadth-first walk over walkable cells (doors counted as open) from player_start; each
    // reached cell keeps the cell it was reached from.
    std::map<std::pair<int, int>, std::pair<int, int>> WalkFromStart() const {
        const LevelPlan& p = Plan();
        const LevelMarker* start = p.FindMarker("player_start");
        std::map<std::pair<int, int>, std::pair<int, int>> from;
        std::deque<std::pair<int, int>> queue{{start->column, start->row}};
        // The start is entered as its own parent. That marks it as visited, and a path traced
        // backwards ends there.
        from[queue.front()] = queue.front();
        while (!queue.empty()) {
            // The pair is copied before pop_front destroys the element; a reference would dangle.
            auto [c, r] = queue.front();
            queue.pop_front();
            // Steps go to the four side neighbours only, so the walk cannot slip diagonally
            // between two walls.
            for (auto [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                std::pair next{c + dc, r + dr};
                // Cells already in the map keep their first parent. In a breadth-first walk that
                // parent lies on a shortest path, and the check also ends the loop.
                if (!p.IsWalkable(next.first, next.second) || from.count(next)) continue;
                from[next] = {c, r};
                queue.push_back(next);
            }
        }
        return from;
    }

    static LevelPlan* s_plan;
    static bool s_loaded;
    static std::string s_error;
};
LevelPlan* Level1PlanTest::s_plan = nullptr;
bool Level1PlanTest::s_loaded = false;
std::string Level1PlanTest::s_error;

TEST_F(Level1PlanTest, HasTheNamedDoorsMarkersRoomsAndSize) {
    const LevelPlan& p = Plan();
    for (const char* name : {"door_key", "door_jammed", "door_power", "door_plain"}) EXPECT_NE(p.FindDoor(name), nullptr) << name;
    for (const char* name : {"player_start", "exit", "switch_power"}) EXPECT_NE(p.FindMarker(name), nullptr) << name;
    EXPECT_NE(p.FindTrigger("trigger_power"), nullptr);
    EXPECT_GE(p.rooms.size(), 8u);

    // Numbered series run 1..N without gaps.
    for (auto [prefix, atLeast] : {std::pair{"spawn_", 6}, {"patrol_", 6}, {"cam_", 3}}) {
        auto series = p.NumberedMarkers(prefix);
        EXPECT_GE(series.size(), static_cast<size_t>(atLeast)) << prefix;
        for (size_t i = 0; i < series.size(); ++i) EXPECT_EQ(series[i]->name, prefix + std::to_string(i + 1));
    }

    Vec3 size = p.BoundsMax() - p.BoundsMin();
    EXPECT_GE(size.x, 40.f);
    EXPECT_LE(size.x, 60.f);
    EXPECT_GE(size.z, 40.f);
    EXPECT_LE(size.z, 60.f);
}

TEST_F(Level1PlanTest, DoorsStandInWallsBetweenTwoWalkableCells) {
    const LevelPlan& p = Plan();
    for (const DoorOpening& d : p.doors) {
        SCOPED_TRACE(d.name);
        bool alongZ = d.axis == DoorAxis::Z;
        // For a passage along Z, ac is 1 and ar is 0. A door at column 5, row 2 then needs walls
        // at columns 4 and 6 of its row, and, with the two steps swapped further down, walkable
        // cells at rows 1 and 3 of its column.
        int ac = alongZ ? 1 : 0, ar = alongZ ? 0 : 1; // step across the passage
        EXPECT_EQ(p.CellAt(d.column - ac, d.row - ar), CellKind::Wall);
        EXPECT_EQ(p.CellAt(d.column + ac, d.row + ar), CellKind::Wall);
        EXPECT_TRUE(p.IsWalkable(d.column - ar, d.row - ac));
        EXPECT_TRUE(p.IsWalkable(d.column + ar, d.row + ac));
        EXPECT_EQ(d.centre, p.CellCentre(d.column, d.row));
        EXPECT_GT(d.width, 0.8f);
        EXPECT_LE(d.width, p.cellSize);
        EXPECT_GT(d.height, 1.9f); // a standing player (1.8) passes
        EXPECT_FLOAT_EQ(d.boundsMin.y, p.floorY);
        EXPECT_FLOAT_EQ(d.boundsMax.y, p.floorY + d.height);
    }
}

TEST_F(Level1PlanTest, MarkersStandOnWalkableCellsAndWallMarkersOnTheirWall) {
    const LevelPlan& p = Plan();
    for (const LevelMarker& m : p.markers) {
        SCOPED_TRACE(m.name);
        EXPECT_TRUE(p.IsWalkable(m.column, m.row));
        EXPECT_GE(m.position.y, p.floorY);
        // The ceiling is asked for per cell because crawl cells have a lower one than the rest.
        EXPECT_LT(m.position.y, p.CeilingAt(m.column, m.row));
        EXPECT_GE(m.yaw, 0.f);
        EXPECT_LT(m.yaw, 360.f);
    }
    // Wall-mounted things sit on the cell edge, with solid wall right behind and room ahead.
    std::vector<const LevelMarker*> mounted = p.NumberedMarkers("cam_");
    mounted.push_back(p.FindMarker("switch_power"));
    for (const LevelMarker* m : mounted) {
        SCOPED_TRACE(m->name);
        Vec3 centre = p.CellCentre(m->column, m->row);
        Vec3 offset = m->position - centre;
        // Height is dropped so that offset is the level direction from the cell's centre to the
        // wall the marker hangs on.
        offset.y = 0.f;
        EXPECT_NEAR(glm::length(offset), p.cellSize * 0.5f, 1e-4f);
        // The marker sits on the edge, half a cell from the centre, so another 0.1 outwards lands
        // in the neighbouring cell, which must be the wall.
        Vec3 behind = m->position + glm::normalize(offset) * 0.1f;
        int c = 0, r = 0;
        // Fatal, because c and r hold no useful cell if the point is off the grid.
        ASSERT_TRUE(p.CellOf(behind, c, r));
        EXPECT_EQ(p.CellAt(c, r), CellKind::Wall);
        // Yaw 0 faces +Z and yaw 90 faces +X.
        Vec3 facing(std::sin(glm::radians(m->yaw)), 0.f, std::cos(glm::radians(m->yaw)));
        // The offset points into the wall, so a marker facing the room has a negative dot product.
        // The -0.1 limit asks for about 96 degrees between them, which also rejects one looking
        // along the wall.
        EXPECT_LT(glm::dot(facing, glm::normalize(offset)), -0.1f) << "faces into the wall";
        EXPECT_GT(m->position.y, p.floorY + 1.f);
    }
}

TEST_F(Level1PlanTest, EveryRoomAndCellIsReachableFromTheStart) {
    const LevelPlan& p = Plan();
    auto reached = WalkFromStart();
    for (const LevelRoom& room : p.rooms) {
        bool any = false;
        // One reached cell is enough for a room to count here. The loop over the grid below is
        // stricter and finds a closed-off pocket inside a room or outside them all.
        for (const auto& [cell, parent] : reached) any = any || room.ContainsCell(cell.first, cell.second);
        EXPECT_TRUE(any) << room.name;
    }
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c)
            if (p.IsWalkable(c, r)) {
                EXPECT_TRUE(reached.count({c, r})) << "cell " << c << "," << r;
            }
}

TEST_F(Level1PlanTest, WalkingFromTheStartToThePowerDoorEntersItsTriggerFirst) {
    const LevelPlan& p = Plan();
    const DoorOpening* door = p.FindDoor("door_power");
    const TriggerBox* trigger = p.FindTrigger("trigger_power");
    ASSERT_TRUE(door && trigger);
    auto from = WalkFromStart();
    std::pair cell{door->column, door->row};
    // Checked before the lookup below, because operator[] on a missing key would insert cell 0,0
    // and the test would go on with a false parent.
    ASSERT_TRUE(from.count(cell));
    // Walk the path back from the door: the cell just before the door lies in the trigger.
    std::pair before = from[cell];
    // The point is raised by 1 to test the trigger at body height rather than at the floor.
    EXPECT_TRUE(trigger->Contains(p.CellCentre(before.first, before.second) + Vec3(0.f, 1.f, 0.f)));
    EXPECT_FALSE(trigger->Contains(door->centre + Vec3(0.f, 1.f, 0.f))) << "the trigger should be in front of the door, not in it";
    EXPECT_GT(trigger->halfExtents.y * 2.f, 1.8f) << "a standing player's body must reach into it";
}

TEST_F(Level1PlanTest, HasACrawlSpaceOnlyACrouchingPlayerFits) {
    const LevelPlan& p = Plan();
    int crawlCells = 0;
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c)
            if (p.CellAt(c, r) == CellKind::Crawl) {
                ++crawlCells;
                // The gap must be over 1.0 and under 1.8, the height of a standing player.
                float clearance = p.CeilingAt(c, r) - p.floorY;
                EXPECT_GT(clearance, 1.0f);
                EXPECT_LT(clearance, 1.8f);
            }
    // Without this count a level with no crawl cells would pass, since the checks in the loop
    // would never run.
    EXPECT_GE(crawlCells, 3);
}

} // namespace
} // namespace dr::test
