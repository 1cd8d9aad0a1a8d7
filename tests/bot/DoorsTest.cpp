// Which doors the autoplayer plans through, which one it opens first, and the way up to a shut
// one, on the fixture level.
#include <gtest/gtest.h>

#include "app/bot/Doors.h"
#include "tests/bot/BotFixture.h"

namespace dr::test {
namespace {

using namespace bot;

// The last four columns are the expected answers. Passable and mayOpen part ways for a door that
// is shut for now: locked without the key, unpowered, or plain with no hand to press, it cannot be
// planned through yet still may open. Only a jammed door is neither. A door is ahead only when the
// bot itself has to act on it, so an automatic door that needs no key is not.
TEST(BotDoorsTest, WhatItCanPassAndWhichDoorItOpensFirst) {
    struct Row {
        const char* name;
        DoorKind kind;
        bool open, locked, jammed, powered, haveKey, hand;
        bool passable, mayOpen;
        bool ahead;      // it must open it first (walking east up to it from the west room)
        int aheadKey;
    };
    const Row rows[] = {
        {"a shut plain door, a hand to press with", DoorKind::Plain, false, false, false, true, false, true, true, true, true, -1},
        {"a shut plain door, no hand", DoorKind::Plain, false, false, false, true, false, false, false, true, false, -1},
        {"an open plain door", DoorKind::Plain, true, false, false, true, false, true, true, true, false, -1},
        {"an automatic door", DoorKind::Automatic, false, false, false, true, false, true, true, true, false, -1},
        {"locked, no key", DoorKind::Automatic, false, true, false, true, false, true, false, true, false, -1},
        {"locked, the key held", DoorKind::Automatic, false, true, false, true, true, true, true, true, true, 7},
        {"jammed", DoorKind::Automatic, false, false, true, true, false, true, false, false, false, -1},
        {"without power", DoorKind::Automatic, false, false, false, false, false, true, false, true, false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        DoorView& d = b.view.doors[0];
        d.kind = row.kind;
        d.open = row.open;
        d.locked = row.locked;
        d.jammed = row.jammed;
        d.powered = row.powered;
        // Every automatic row carries key id 7, yet aheadKey is 7 only in the row where the lock
        // is on and the key is held; elsewhere it must stay -1.
        d.keyId = row.kind == DoorKind::Automatic ? 7 : -1;
        if (row.haveKey) b.view.slots.push_back({7, true, {}});
        // The centre of column 3 is x 7 and the door's is x 9, so the half unit added next leaves
        // the player 1.5 units from the door.
        b.view.Stand(3, 2);
        b.view.player.position.x += 0.5f; // within reach of the door
        // On its way east through the door.
        b.L.way.path = {b.view.player.position, At(b.view.plan, 4, 2), At(b.view.plan, 6, 2)};
        // Corner 0 is where the player already stands, so the next one to walk to is the door's
        // own cell.
        b.L.way.corner = 1;
        bool changed = false;
        const DoorState s = UpdateDoors(b.Frame(), b.L.way, b.view.slots, row.hand, DoorState{}, changed);
        EXPECT_TRUE(changed) << "from nothing known";
        EXPECT_EQ(s.passable[0] != 0, row.passable);
        EXPECT_EQ(s.mayOpen[0] != 0, row.mayOpen);
        EXPECT_EQ(s.ahead == d.id, row.ahead);
        EXPECT_EQ(s.aheadKey, row.aheadKey);
        // Starts as true so that the check below passes only if UpdateDoors itself writes false
        // when handed its own last result.
        bool again = true;
        UpdateDoors(b.Frame(), b.L.way, b.view.slots, row.hand, s, again);
        EXPECT_FALSE(again) << "nothing changed since";
    }
}

TEST(BotDoorsTest, ADoorFarOffOrOffItsWayIsNotOpenedYet) {
    BotOnFixture b;
    b.view.Stand(1, 2); // 6 units from the door
    b.L.way.path = {b.view.player.position, At(b.view.plan, 4, 2), At(b.view.plan, 6, 2)};
    bool changed = false;
    // An ahead of 0 means no door; the fixture's door has id 900.
    EXPECT_EQ(UpdateDoors(b.Frame(), b.L.way, {}, true, {}, changed).ahead, 0u);
    b.view.Stand(3, 1);
    b.L.way.path = {b.view.player.position, At(b.view.plan, 3, 3)}; // along the room, not through the door
    // Here the door is near but the way runs down column 3 at x 7 and never enters column 4, so
    // nearness alone must not pick the door.
    EXPECT_EQ(UpdateDoors(b.Frame(), b.L.way, {}, true, {}, changed).ahead, 0u);
}

TEST(BotDoorsTest, TheWayUpToAShutDoorThatMayOpenStopsShortOfIt) {
    struct Row {
        const char* name;
        bool mayOpen;
        bool found;
    };
    for (const Row& row : {Row{"may open: up to it", true, true}, Row{"jammed: no way", false, false}}) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        b.view.Stand(1, 2);
        // The door is impassable in both rows, so an ordinary way to the middle room does not
        // exist; mayOpen alone decides whether there is a way up to the door.
        b.L.doors.passable = {0};
        b.L.doors.mayOpen = {uint8_t(row.mayOpen)};
        const std::vector<Vec3> way = WayToTheDoor(b.Frame(), b.L.doors, At(b.view.plan, 6, 2));
        // A way has at least its start and its end, so fewer than two points counts as none.
        EXPECT_EQ(way.size() >= 2, row.found);
        if (!row.found) continue;
        const Vec3 door = b.view.doors[0].centre;
        EXPECT_NEAR(Flat(way.back(), door), b.tuning.doors.stopShort, 0.05f) << "a step in front of the door";
        // The distance check alone would also accept a point equally far beyond the door.
        EXPECT_LT(way.back().x, door.x) << "on this side of it";
    }
}

// One door is taken through the cases in turn: the key counts as needed while a locked door asks
// for that id, the slots do not hold it and the door is not jammed.
TEST(BotDoorsTest, AKeyIsNeededForALockedDoorUntilItIsHeld) {
    std::vector<DoorView> doors(1);
    doors[0].kind = DoorKind::Automatic;
    doors[0].locked = true;
    doors[0].keyId = 3;
    EXPECT_TRUE(NeededKey(doors, {}, 3));
    EXPECT_FALSE(NeededKey(doors, {}, 4)) << "another door's";
    EXPECT_FALSE(NeededKey(doors, {{3, true, {}}}, 3)) << "held";
    doors[0].jammed = true;
    EXPECT_FALSE(NeededKey(doors, {}, 3)) << "a jammed door does not open with it";
}

} // namespace
} // namespace dr::test
