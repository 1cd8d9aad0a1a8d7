// Getting away: cornered, the duct, a door leaf in the way; on the fixture level.
#include <gtest/gtest.h>

#include "app/bot/Flight.h"
#include "tests/bot/BotFixture.h"

namespace dr::test {
namespace {

using namespace bot;

// The player and the enemy's last known place, the door open.
BotOnFixture Chased(int col, int row, int enemyCol, int enemyRow, float enemySpeed = 3.5f) {
    BotOnFixture b;
    b.view.doors[0].open = true;
    b.view.Stand(col, row);
    b.L.seen.enemySeenAt = At(b.view.plan, enemyCol, enemyRow);
    b.L.seen.enemySeenTime = b.view.time;
    b.L.seen.enemySpeed = enemySpeed;
    return b;
}

TEST(BotFlightTest, CorneredIsARoomWithOneWayOutAndTheEnemyInIt) {
    struct Row {
        const char* name;
        int col, row, enemyCol, enemyRow;
        bool cornered;
    };
    const Row rows[] = {
        {"the west room (one door), the enemy in it", 1, 1, 3, 2, true},
        {"the west room, the enemy in the middle room", 1, 1, 6, 2, false},
        {"the middle room: the duct is no way out, so one door", 6, 1, 7, 3, true},
        {"the east room: no walkable way out but the duct", 12, 1, 13, 3, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b = Chased(row.col, row.row, row.enemyCol, row.enemyRow);
        EXPECT_EQ(Cornered(b.Frame(), b.L.seen), row.cornered);
    }
}

TEST(BotFlightTest, APocketIsTheFloorLeftOffTheEnemysWay) {
    BotOnFixture b = Chased(2, 2, 6, 2);
    // The enemy's way from the middle room into the west room's far corner shuts the room off.
    const std::vector<Vec3> theirs = b.view.FindPath(At(b.view.plan, 7, 2), At(b.view.plan, 1, 1), Gait::Walk, {1});
    ASSERT_GE(theirs.size(), 2u);
    EXPECT_LT(PocketSize(b.Frame(), theirs, b.L.plan.Index(1, 1)), b.tuning.flight.pocketCells);
    // Without an enemy's way to speak of, the whole floor is room enough.
    const std::vector<Vec3> none = {At(b.view.plan, 13, 3), At(b.view.plan, 13, 3)};
    EXPECT_GE(PocketSize(b.Frame(), none, b.L.plan.Index(1, 1)), b.tuning.flight.pocketCells);
}

TEST(BotFlightTest, ItRunsAwayFromTheEnemyNeverPastItOutOfItsSight) {
    struct Row {
        const char* name;
        int col, row, enemyCol, enemyRow;
        bool intoDuct;   // the way ends past the duct, in the east room
        bool west;       // ...or at the door or past it into the west room
    };
    const Row rows[] = {
        // The east room past the duct is a dead end: a corner of the middle room the enemy
        // cannot see from the door does better.
        {"the enemy through the door: a corner out of its sight", 7, 2, 3, 2, false, false},
        {"the enemy at the duct's mouth: out through the door", 5, 2, 7, 2, false, true},
        {"cornered in the middle room, the enemy between it and the door: the duct", 7, 1, 5, 2, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b = Chased(row.col, row.row, row.enemyCol, row.enemyRow);
        const Frame f = b.Frame();
        const std::vector<Vec3> way = ChooseRefuge(f, b.L.seen, {1}, false, Vec3(0.f));
        ASSERT_GE(way.size(), 2u);
        EXPECT_GE(PathClearance(way, b.L.seen.enemySeenAt), std::min(b.tuning.flight.passBy, Flat(f.pos, b.L.seen.enemySeenAt) * 0.8f))
            << "never nearer the enemy than that";
        EXPECT_FALSE(b.view.CanSee(b.L.seen.enemySeenAt, way.back() + Vec3(0.f, 1.f, 0.f), 0, 0.f)) << "out of its sight";
        EXPECT_EQ(way.back().x > 22.f, row.intoDuct) << way.back().x;
        EXPECT_EQ(way.back().x < 10.f, row.west) << way.back().x;
    }
}

TEST(BotFlightTest, CorneredItGoesRoundTheEnemyAndOut) {
    // In the west room's north-west corner with the enemy in its middle, a little to the
    // south-west: round its north-east side there is room.
    BotOnFixture b = Chased(1, 1, 2, 2);
    b.L.seen.enemySeenAt += Vec3(-0.4f, 0.f, -0.4f);
    const Frame f = b.Frame();
    ASSERT_TRUE(Cornered(f, b.L.seen));
    const std::vector<Vec3> round = RoundTheEnemy(f, b.L.seen, {1});

    ASSERT_GE(round.size(), 2u);
    EXPECT_LT(Flat(round.back(), At(b.view.plan, 4, 2)), 1.f) << "out at the door";
    EXPECT_GE(PathClearance(round, b.L.seen.enemySeenAt), b.tuning.flight.roundClearance);
}

TEST(BotFlightTest, ADoorLeafAcrossItsWaySendsItOutOfTheDoorsReach) {
    struct Row {
        const char* name;
        Vec3 leafFromDoor; // where the leaf's middle is, from the door's origin
        bool detour;
    };
    const Row rows[] = {
        {"the leaf swung open towards it", {-0.85f, 0.f, 0.f}, true},
        {"swung away from it", {0.85f, 0.f, 0.f}, false},
        {"a jamb", {0.1f, 0.f, 0.f}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        b.view.doors[0].kind = DoorKind::Automatic;
        b.view.doors[0].open = true;
        b.view.Stand(3, 2);
        b.view.leaf = LeafHit{b.view.doors[0].id, b.view.doors[0].position + row.leafFromDoor, Vec3(0.f, 0.f, 1.f)};
        const Frame f = b.Frame();
        const std::optional<LeafDetour> d = LeafInTheWay(f, Vec3(1.f, 0.f, 0.f), {1});
        ASSERT_EQ(d.has_value(), row.detour);
        if (!d) continue;
        EXPECT_EQ(d->door, b.view.doors[0].id);
        const Vec3 end = d->way.back();
        const Vec3 dp = b.view.doors[0].position;
        EXPECT_TRUE(std::abs(end.z - dp.z) >= b.tuning.doors.triggerAlong || std::abs(end.x - dp.x) >= b.tuning.doors.triggerOut)
            << "out of its triggers";
        // Waiting: done once the door has shut and it stands there, or after long enough.
        FlightState flight;
        flight.waitDoor = d->door;
        flight.waitSince = f.now;
        Way way;
        way.path = d->way;
        way.corner = way.path.size();
        EXPECT_FALSE(DoneWaiting(f, flight, way)) << "the door still open";
        b.view.doors[0].open = false;
        EXPECT_TRUE(DoneWaiting(b.Frame(), flight, way));
    }
}

// In the triggers of an automatic door that stays shut though nothing keeps it so (the key was
// used from inside them): after a moment it takes the way out of the door's reach, to walk in
// again. A door kept shut for a reason, one standing open, or a few steps off: it stays.
TEST(BotFlightTest, InsideAShutUsableDoorItStepsOutToWalkInAgain) {
    struct Row {
        const char* name;
        int col;                  // where it stands in row 2 (the door is at column 4)
        void (*door)(DoorView&);  // the door's state
        bool stepsOut;
    };
    const Row rows[] = {
        {"unlocked, shut, it inside", 3, [](DoorView&) {}, true},
        {"open", 3, [](DoorView& d) { d.open = true; }, false},
        {"locked", 3, [](DoorView& d) { d.locked = true; }, false},
        {"without power", 3, [](DoorView& d) { d.powered = false; }, false},
        {"out of its triggers", 1, [](DoorView&) {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        b.view.doors[0].kind = DoorKind::Automatic;
        row.door(b.view.doors[0]);
        b.view.Stand(row.col, 2);
        FlightState flight;
        EXPECT_FALSE(ShutWhileInside(b.Frame(), flight, {1})) << "not at once";
        b.view.time += b.tuning.doors.reenterAfter * 0.5;
        EXPECT_FALSE(ShutWhileInside(b.Frame(), flight, {1})) << "not before reenterAfter";
        b.view.time += b.tuning.doors.reenterAfter;
        const std::optional<LeafDetour> d = ShutWhileInside(b.Frame(), flight, {1});
        ASSERT_EQ(d.has_value(), row.stepsOut);
        if (!d) continue;
        const Vec3 end = d->way.back();
        const Vec3 dp = b.view.doors[0].position;
        EXPECT_TRUE(std::abs(end.z - dp.z) >= b.tuning.doors.triggerAlong || std::abs(end.x - dp.x) >= b.tuning.doors.triggerOut)
            << "out of its triggers";
        EXPECT_FALSE(ShutWhileInside(b.Frame(), flight, {1})) << "once for this stay";
    }
}

} // namespace
} // namespace dr::test
