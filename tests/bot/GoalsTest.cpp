// What the autoplayer goes for, on the fixture level.
#include <gtest/gtest.h>

#include "app/bot/Goals.h"
#include "tests/bot/BotFixture.h"

namespace dr::test {
namespace {

using namespace bot;

TEST(BotGoalsTest, ItGoesForWhatItKnowsOfAndWantsTheNearestFirst) {
    struct Row {
        const char* name;
        std::function<void(BotOnFixture&)> set;
        std::string goal;  // the thing it goes for ("" a place)
        bool exit;
        bool place;        // a cell it has not seen
        bool hiding;
    };
    const std::vector<Row> rows = {
        {"a picture it has seen, before the places it has not", [](BotOnFixture& b) {
             b.L.seen.knownPapers.push_back(b.view.AddPicture(7, 3).id);
         }, "Picture0", false, false, false},
        {"a picture lying there but not seen: it explores", [](BotOnFixture& b) { b.view.AddPicture(2, 1); }, "", false, true, false},
        {"a picture it gave up on is left for a while", [](BotOnFixture& b) {
             const ThingId id = b.view.AddPicture(7, 3).id;
             b.L.seen.knownPapers.push_back(id);
             b.L.way.ignoreUntil.emplace_back(id, b.view.time + 5.0);
         }, "", false, true, false},
        {"every picture found: the exit", [](BotOnFixture& b) { b.view.found = b.view.needed; }, "", true, false, false},
        {"the key of a locked door it does not hold", [](BotOnFixture& b) {
             b.view.found = b.view.needed;
             b.view.doors[0].kind = DoorKind::Automatic;
             b.view.doors[0].locked = true;
             b.view.doors[0].keyId = 4;
             ItemView key;
             key.id = 800;
             key.name = "Key";
             key.itemId = 4;
             key.position = At(b.view.plan, 7, 1);
             b.view.items.push_back(key);
         }, "Key", false, false, false},
        {"every way it wants passes where the enemy was just seen: it hides", [](BotOnFixture& b) {
             b.view.found = b.view.needed;
             b.L.seen.enemySeenAt = At(b.view.plan, 9, 2);
             b.L.seen.enemySeenTime = b.view.time - 1.0;
         }, "", false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        b.view.Stand(6, 2);
        b.view.doors[0].open = true;
        // It has taken in the room it stands in.
        for (int r = 1; r <= 3; ++r)
            for (int c = 5; c <= 7; ++c) b.L.seen.seenCell[size_t(b.L.plan.Index(c, r))] = 1;
        row.set(b);
        PlanGoal(b.Frame(), b.L);
        EXPECT_EQ(b.L.flight.hiding, row.hiding);
        EXPECT_EQ(b.L.way.goalName, row.goal);
        EXPECT_EQ(b.L.way.goalIsExit, row.exit);
        EXPECT_EQ(b.L.way.exploreCell >= 0, row.place);
        if (!row.hiding) EXPECT_GE(b.L.way.path.size(), 2u) << "a way there";
        EXPECT_GT(b.L.way.nextPlan, b.view.time) << "not again at once";
    }
}

TEST(BotGoalsTest, UnseenPlacesOfItsOwnRoomComeFirst) {
    BotOnFixture b;
    b.view.Stand(5, 2);
    b.view.doors[0].open = true;
    // Only one cell of the middle room left unseen, two steps off; a nearer one past the door.
    std::fill(b.L.seen.seenCell.begin(), b.L.seen.seenCell.end(), uint8_t(1));
    b.L.seen.seenCell[size_t(b.L.plan.Index(7, 2))] = 0;
    b.L.seen.seenCell[size_t(b.L.plan.Index(3, 2))] = 0;
    PlanGoal(b.Frame(), b.L);
    EXPECT_EQ(b.L.way.exploreCell, b.L.plan.Index(7, 2));
}

TEST(BotGoalsTest, EverythingSeenAndPicturesShortItGoesRoundAgain) {
    BotOnFixture b;
    b.view.Stand(5, 2);
    std::fill(b.L.seen.seenCell.begin(), b.L.seen.seenCell.end(), uint8_t(1));
    std::fill(b.L.look.done.begin(), b.L.look.done.end(), uint8_t(1));
    PlanGoal(b.Frame(), b.L);
    EXPECT_EQ(b.L.way.sweeps, 1);
    EXPECT_FALSE(b.L.seen.seenCell[size_t(b.L.plan.Index(1, 1))]) << "the far floor is to be looked at again";
    EXPECT_TRUE(b.L.seen.seenCell[size_t(b.L.plan.Index(5, 2))]) << "but not where it stands";
    EXPECT_FALSE(b.L.look.done[0]);
}

TEST(BotGoalsTest, WithNoWayToAnythingItWalksUpToTheShutDoor) {
    // In the west room, everything there seen, the door shut and not to be passed (no hand)
    // but not jammed: up to the door, which may open when it comes near.
    BotOnFixture b;
    b.view.Stand(1, 2);
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 3; ++col) b.L.seen.seenCell[size_t(b.L.plan.Index(col, row))] = 1;
    b.L.doors.passable = {0};
    b.L.doors.mayOpen = {1};
    PlanGoal(b.Frame(), b.L);
    ASSERT_GE(b.L.way.path.size(), 2u);
    EXPECT_NEAR(Flat(b.L.way.path.back(), b.view.doors[0].centre), b.tuning.doors.stopShort, 0.05f);
    EXPECT_FALSE(b.L.flight.hiding);
}

} // namespace
} // namespace dr::test
