// The autoplayer on a plan of two floors: its cells are numbered floor by floor, a position finds
// its cell and room on the floor it stands on, and what takes an item to power a door (a fuse box)
// makes it fetch that item and drop it there.
#include <gtest/gtest.h>

#include "app/bot/Doors.h"
#include "app/bot/FloorPlan.h"
#include "app/bot/Perception.h"
#include "engine/level/LevelPlan.h"

namespace dr::test {
namespace {

using namespace bot;

// A ground floor (y 0) over a basement (y -4), joined by a stair at column 3 rising north.
const char* const kPlan =
    "floor ground: 0\n"
    "#######\n"
    "#s....#\n"
    "###=###\n"
    "###=###\n"
    "###=###\n"
    "#######\n"
    "#######\n"
    "floor basement: -4\n"
    "#######\n"
    "#######\n"
    "###=###\n"
    "###=###\n"
    "###=###\n"
    "#.....#\n"
    "#######\n"
    "legend:\n"
    "floor ground:\n"
    "mark s: player_start\n"
    "room hall: 1 1 5 1\n"
    "floor basement:\n"
    "room cellar: 1 5 5 5\n";

TEST(BotFloorsTest, CellsAndRoomsAreFloorByFloor) {
    LevelPlan plan;
    std::string error;
    ASSERT_TRUE(ParseLevelPlan(kPlan, "two.plan", plan, error)) << error;
    const FloorPlan fp(plan);
    ASSERT_EQ(fp.Floors(), 2);
    EXPECT_EQ(fp.CellCount(), 2 * 7 * 7);
    // The same column and row on each floor: two cells, each at its floor's height.
    const Vec3 above = plan.CellCentre(2, 5) + Vec3(0.f, 0.9f, 0.f);
    const Vec3 below = above + Vec3(0.f, -4.f, 0.f);
    const int top = fp.CellOf(above), bottom = fp.CellOf(below);
    EXPECT_EQ(top, fp.Index(0, 2, 5));
    EXPECT_EQ(bottom, fp.Index(1, 2, 5));
    EXPECT_EQ(fp.KindOf(top), CellKind::Wall);
    EXPECT_EQ(fp.KindOf(bottom), CellKind::Floor);
    EXPECT_FLOAT_EQ(fp.CellCentre(bottom).y, -4.f);
    EXPECT_FLOAT_EQ(fp.CellCentre(top).y, 0.f);
    EXPECT_EQ(fp.RoomOf(bottom), 1) << "the cellar, on the basement";
    EXPECT_EQ(fp.RoomOf(top), -1) << "the hall is on the ground floor, not over the cellar";
    EXPECT_EQ(fp.RoomOf(fp.CellOf(plan.CellCentre(2, 1) + Vec3(0.f, 0.9f, 0.f))), 0);
    // Every floor's floor cells start unseen; stairs and walls count as seen.
    const std::vector<uint8_t> seen = FirstSeenCells(plan);
    ASSERT_EQ(seen.size(), size_t(fp.CellCount()));
    EXPECT_EQ(seen[size_t(bottom)], 0);
    EXPECT_EQ(seen[size_t(top)], 1);
    EXPECT_EQ(seen[size_t(fp.Index(1, 3, 3))], 1) << "a stair cell";
}

TEST(BotFloorsTest, ItFetchesTheFuseOfADeadDoorsFuseBoxAndDropsItThere) {
    const ThingId box = 11, cabinet = 12;
    std::vector<UseView> uses = {{box, "FuseBox", Vec3(0.f), 1, false, true}, {cabinet, "Cabinet", Vec3(0.f), 2, false, false}};
    const std::vector<SlotView> none, fuse = {{1, true, {}}}, smallKey = {{2, true, {}}};
    EXPECT_TRUE(NeededForPower(uses, none, 1)) << "the fuse, not held yet";
    EXPECT_FALSE(NeededForPower(uses, fuse, 1)) << "held";
    EXPECT_FALSE(NeededForPower(uses, none, 2)) << "the cabinet powers nothing: its key is left";
    EXPECT_EQ(ItemForUse(uses, fuse, box), 1);
    EXPECT_EQ(ItemForUse(uses, none, box), -1) << "nothing to drop";
    EXPECT_EQ(ItemForUse(uses, smallKey, cabinet), -1);
    uses[0].used = true;
    EXPECT_FALSE(NeededForPower(uses, none, 1)) << "the fuse is in";
    EXPECT_EQ(ItemForUse(uses, fuse, box), -1);
}

} // namespace
} // namespace dr::test
