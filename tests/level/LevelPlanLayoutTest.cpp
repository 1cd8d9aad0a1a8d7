// Where plan cells, doors, markers, rooms, triggers and props land in the world: columns along +X,
// the first row at the north (+Z) edge, yaw 0 facing +Z.
#include "tests/level/LevelTestUtil.h"

#include <gtest/gtest.h>

namespace dr::test {
namespace {

// 7 columns x 5 rows of 1.5 units; floor at y = 1.
const char* kLayoutPlan =
    "cell: 1.5\nfloor: 1\nceiling: 2.8\ncrawl_ceiling: 1.1\ndoor_height: 2\n"
    "grid:\n"
    "#######\n"  // row 0 (north)
    "#n..,,#\n"  // row 1
    "##A####\n"  // row 2
    "#s.B.w#\n"  // row 3
    "#######\n"  // row 4 (south)
    "legend:\n"
    "door A: north_door width 1.2\n"
    "door B: east_door height 1.9\n"
    "mark s: player_start facing east\n"
    "mark n: lamp wall north height 2.5\n"
    "mark w: switch wall east height 1.2 facing 200\n"
    "room top: 1 1 5 1\n"
    "trigger hall: 1 3 2 3 height 2\n"
    "prop crate: Box 2 1 dx 0.5 dz -0.25 height 0.4 facing 30\n"
    "prop shelf: Shelf 4 3 wall south\n"
    "prop desk: Desk 1 3 wall west facing north\n"
    "prop cabinet: FilingCabinet 5 1 wall east\n";

class LevelPlanLayoutTest : public ::testing::Test {
protected:
    LevelPlan m_plan = ParseOrFail(kLayoutPlan, "layout.plan");
};

TEST_F(LevelPlanLayoutTest, CellsMapToWorldWithTheFirstRowNorth) {
    EXPECT_EQ(m_plan.columns, 7);
    EXPECT_EQ(m_plan.rows, 5);
    EXPECT_EQ(m_plan.CellCentre(0, 0), Vec3(0.75f, 1.f, 6.75f));
    EXPECT_EQ(m_plan.CellCentre(6, 4), Vec3(9.75f, 1.f, 0.75f));
    EXPECT_EQ(m_plan.BoundsMin(), Vec3(0.f, 1.f, 0.f));
    EXPECT_EQ(m_plan.BoundsMax(), Vec3(10.5f, 3.8f, 7.5f));
    int c = -1, r = -1;
    ASSERT_TRUE(m_plan.CellOf(Vec3(2.9f, 0.f, 5.9f), c, r));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(m_plan.CellOf(Vec3(-0.1f, 0.f, 1.f), c, r));
    EXPECT_FALSE(m_plan.CellOf(Vec3(1.f, 0.f, 7.6f), c, r));
    EXPECT_EQ(m_plan.CellAt(4, 1), CellKind::Crawl);
    EXPECT_EQ(m_plan.CellAt(-1, 0), CellKind::Outside);
    EXPECT_FLOAT_EQ(m_plan.CeilingAt(4, 1), 2.1f);
    EXPECT_FLOAT_EQ(m_plan.CeilingAt(1, 1), 3.8f);
    EXPECT_FLOAT_EQ(m_plan.CeilingAt(3, 3), 2.9f); // east_door's own lintel
}

TEST_F(LevelPlanLayoutTest, DoorsKnowTheirAxisSizeAndBounds) {
    const DoorOpening* north = m_plan.FindDoor("north_door");
    const DoorOpening* east = m_plan.FindDoor("east_door");
    ASSERT_TRUE(north && east);
    EXPECT_EQ(north->axis, DoorAxis::Z); // walls east and west: walked through along Z
    EXPECT_EQ(east->axis, DoorAxis::X);
    EXPECT_EQ(north->centre, m_plan.CellCentre(2, 2));
    EXPECT_FLOAT_EQ(north->width, 1.2f);
    EXPECT_FLOAT_EQ(north->height, 2.f);
    EXPECT_FLOAT_EQ(east->width, 1.5f);
    EXPECT_FLOAT_EQ(east->height, 1.9f);
    EXPECT_EQ(east->boundsMin, Vec3(4.5f, 1.f, 1.5f));
    EXPECT_EQ(east->boundsMax, Vec3(6.f, 2.9f, 3.f));
    EXPECT_EQ(north->key, 'A');
    ASSERT_EQ(m_plan.doors.size(), 2u);
    EXPECT_EQ(m_plan.doors[0].name, "north_door"); // grid order
}

TEST_F(LevelPlanLayoutTest, MarkersTakeHeightFacingAndWallSide) {
    const LevelMarker* start = m_plan.FindMarker("player_start");
    const LevelMarker* lamp = m_plan.FindMarker("lamp");
    const LevelMarker* sw = m_plan.FindMarker("switch");
    ASSERT_TRUE(start && lamp && sw);
    EXPECT_EQ(start->position, m_plan.CellCentre(1, 3));
    EXPECT_FLOAT_EQ(start->yaw, 90.f);
    // On the north edge of its cell, facing away from the wall (south).
    EXPECT_EQ(lamp->position, m_plan.CellCentre(1, 1) + Vec3(0.f, 2.5f, 0.75f));
    EXPECT_FLOAT_EQ(lamp->yaw, 180.f);
    // An explicit facing wins over the wall's.
    EXPECT_EQ(sw->position, m_plan.CellCentre(5, 3) + Vec3(0.75f, 1.2f, 0.f));
    EXPECT_FLOAT_EQ(sw->yaw, 200.f);
}

TEST_F(LevelPlanLayoutTest, RoomsAndTriggersCoverTheirCells) {
    const LevelRoom* top = m_plan.FindRoom("top");
    const TriggerBox* hall = m_plan.FindTrigger("hall");
    ASSERT_TRUE(top && hall);
    EXPECT_EQ(top->boundsMin, Vec3(1.5f, 1.f, 4.5f));
    EXPECT_EQ(top->boundsMax, Vec3(9.f, 3.8f, 6.f));
    EXPECT_TRUE(top->ContainsCell(5, 1));
    EXPECT_FALSE(top->ContainsCell(5, 2));
    EXPECT_EQ(hall->centre, Vec3(3.f, 2.f, 2.25f));
    EXPECT_EQ(hall->halfExtents, Vec3(1.5f, 1.f, 0.75f));
    EXPECT_TRUE(hall->Contains(m_plan.CellCentre(1, 3) + Vec3(0.f, 0.5f, 0.f)));
    EXPECT_FALSE(hall->Contains(m_plan.CellCentre(3, 3) + Vec3(0.f, 0.5f, 0.f)));
    EXPECT_EQ(m_plan.FindRoom("nothing"), nullptr);
}

TEST_F(LevelPlanLayoutTest, PropsStandInTheirCellMovedTurnedAndAgainstTheirWall) {
    ASSERT_EQ(m_plan.props.size(), 4u);
    EXPECT_EQ(m_plan.props[0].name, "crate"); // legend order
    const LevelProp* crate = m_plan.FindProp("crate");
    const LevelProp* shelf = m_plan.FindProp("shelf");
    const LevelProp* desk = m_plan.FindProp("desk");
    const LevelProp* cabinet = m_plan.FindProp("cabinet");
    ASSERT_TRUE(crate && shelf && desk && cabinet);
    EXPECT_EQ(m_plan.FindProp("nothing"), nullptr);

    // Free-standing: the cell's centre moved east and south, lifted, turned; the bounds do not
    // move it.
    EXPECT_EQ(crate->model, "models/Box.glb");
    EXPECT_EQ(crate->line, 20);
    EXPECT_EQ(crate->modelColumn, 13);
    EXPECT_EQ(crate->position, m_plan.CellCentre(2, 1) + Vec3(0.5f, 0.4f, -0.25f));
    EXPECT_FLOAT_EQ(crate->yaw, 30.f);
    EXPECT_EQ(crate->wall, Vec3(0.f));
    EXPECT_EQ(crate->PropPosition(Vec3(-0.3f, 0.f, -0.2f), Vec3(0.3f, 0.4f, 0.2f)), crate->position);

    // Against a wall, facing away from it: pushed until its back (0.2 behind the origin) is a
    // hair (0.01) off the wall's face; along the wall it keeps its place.
    struct Case {
        const char* name;
        const LevelProp* prop;
        float yaw;
        Vec3 boundsMin, boundsMax;
        Vec3 expected;
    };
    const Vec3 shelfCell = m_plan.CellCentre(4, 3), deskCell = m_plan.CellCentre(1, 3), cabinetCell = m_plan.CellCentre(5, 1);
    const Case cases[] = {
        // South face of row 3 at z 1.5; facing north (yaw 0) its back is local -Z.
        {"ShelfOnTheSouthWall", shelf, 0.f, {-0.45f, 0.f, -0.2f}, {0.45f, 1.8f, 0.15f}, {shelfCell.x, 1.f, 1.5f + 0.2f + 0.01f}},
        // West face at x 1.5; an explicit facing (north) wins, so its side (0.7) meets the wall.
        {"DeskSideOnTheWestWall", desk, 0.f, {-0.7f, 0.f, -0.35f}, {0.7f, 0.78f, 0.35f}, {1.5f + 0.7f + 0.01f, 1.f, deskCell.z}},
        // East face at x 9; facing west (270) its back, local -Z (0.31 deep), points east.
        {"CabinetTurnedOnTheEastWall", cabinet, 270.f, {-0.23f, 0.f, -0.31f}, {0.23f, 1.32f, 0.31f}, {9.f - 0.31f - 0.01f, 1.f, cabinetCell.z}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.prop->yaw, c.yaw);
        const Vec3 at = c.prop->PropPosition(c.boundsMin, c.boundsMax);
        EXPECT_NEAR(at.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(at.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(at.z, c.expected.z, 1e-4f);
    }
}

TEST(LevelPlanNumberedMarkersTest, OrdersByNumberAndSkipsOtherNames) {
    LevelPlan plan = ParseOrFail(
        "grid:\n#######\n#s1a2b#\n#######\nlegend:\nmark s: player_start\nmark 1: spawn_10\nmark a: spawn_2\n"
        "mark 2: spawn_x\nmark b: spawn_1\n");
    auto spawns = plan.NumberedMarkers("spawn_");
    ASSERT_EQ(spawns.size(), 3u);
    EXPECT_EQ(spawns[0]->name, "spawn_1");
    EXPECT_EQ(spawns[1]->name, "spawn_2");
    EXPECT_EQ(spawns[2]->name, "spawn_10");
}

} // namespace
} // namespace dr::test
