// Walking its way: corners, the thing to use, looking round a room, crouching into the duct,
// running, and getting unstuck; on the fixture level.
#include <gtest/gtest.h>

#include "app/bot/Walking.h"
#include "tests/bot/BotFixture.h"

namespace dr::test {
namespace {

using namespace bot;

// Calls the steps of walking one at a time, each on a fixture whose state is set by hand.
// FollowWay makes an Intent from the way in L and LookRoundRoom can make it stand; CrouchAndRun
// turns an Intent into key presses, Steer into stick values, and CheckProgress watches whether the
// feet get anywhere. The view holds the world at one moment, while L carries what is remembered
// between calls, so tests that span time change the view and then ask for a new Frame.
TEST(BotWalkingTest, ItFollowsItsWayOrTurnsToWhatItUses) {
    struct Row {
        const char* name;
        std::function<void(BotOnFixture&)> set;
        Vec3 move;          // where the feet go (unit, or zero)
        ThingId use;        // what it aims at
    };
    const std::vector<Row> rows = {
        {"to the next corner, east", [](BotOnFixture&) {}, {1.f, 0.f, 0.f}, 0},
        {"the last corner reached: it stops", [](BotOnFixture& b) { b.L.way.path = {b.view.player.position, b.view.player.position}; },
         {0.f, 0.f, 0.f}, 0},
        {"its goal within reach: it stops and aims", [](BotOnFixture& b) { b.L.way.goal = 42; }, {0.f, 0.f, 0.f}, 42},
        {"a door to open first: it aims at the door", [](BotOnFixture& b) { b.L.doors.ahead = b.view.doors[0].id; }, {0.f, 0.f, 0.f}, 900},
        {"fleeing, it does not stop for its goal", [](BotOnFixture& b) { b.L.way.goal = 42; b.L.flight.fleeing = true; },
         {1.f, 0.f, 0.f}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        b.view.Stand(5, 2);
        // Corner 0 is where it stands and corner 1 is the one it walks to, two cells east. The
        // row's set runs after this, so it can replace the way: with both corners on the player
        // there is no distance left and the feet stop.
        b.L.way.path = {b.view.player.position, At(b.view.plan, 7, 2)};
        b.L.way.corner = 1;
        row.set(b);
        // The point one unit east is the same in each row. It stops nothing by itself, as the
        // first row shows: a goal or a door ahead is needed too, and fleeing overrides the goal.
        const Intent in = FollowWay(b.Frame(), b.L, b.view.player.position + Vec3(1.f, 0.f, 0.f));
        EXPECT_NEAR(glm::length(in.moveDir - row.move), 0.f, 1e-4f);
        EXPECT_EQ(in.useTarget, row.use);
    }
}

TEST(BotWalkingTest, ItLooksRoundOnceInARoomWithFloorUnseen) {
    BotOnFixture b;
    b.view.Stand(6, 2); // the middle room's middle
    Intent in;
    LookRoundRoom(b.Frame(), b.L, in);
    EXPECT_EQ(b.L.look.room, 1);
    EXPECT_EQ(b.L.activity, "look round");
    EXPECT_EQ(in.moveDir, Vec3(0.f)) << "it stands";
    // Turned once round: done with the room.
    b.L.look.turned = 360.f;
    LookRoundRoom(b.Frame(), b.L, in);
    EXPECT_EQ(b.L.look.room, -1);
    EXPECT_TRUE(b.L.look.done[1]);
    // Near the wall it walks on first: not a step inside yet.
    BotOnFixture c;
    // A corner cell of the same room. Room 1 must stay not done here, so that the look round is
    // put off until it is further in, not skipped.
    c.view.Stand(5, 1);
    LookRoundRoom(c.Frame(), c.L, in);
    EXPECT_EQ(c.L.look.room, -1);
    EXPECT_FALSE(c.L.look.done[1]);
}

TEST(BotWalkingTest, ItCrouchesBeforeTheDuctAndRunsOnlyWithBreath) {
    struct Row {
        const char* name;
        int col;           // where it stands on the middle row, walking east
        bool crouching, run, running;
        float stamina;
        std::vector<std::string> pressed;
    };
    // Crouch and Run are toggles: the same press goes down before the duct and up after it, or
    // starts and stops a run. A press must therefore come only when the present state differs from
    // the wanted one; a second Crouch inside the duct would ask it to stand up there.
    const Row rows[] = {
        {"the duct a step ahead: down", 7, false, false, false, 100.f, {"Crouch"}},
        {"in the duct already down: nothing", 9, true, false, false, 100.f, {}},
        {"out of the duct, still down: up", 12, true, false, false, 100.f, {"Crouch"}},
        {"fleeing with breath: run", 5, false, true, false, 100.f, {"Run"}},
        {"fleeing out of breath: no run", 5, false, true, false, 20.f, {}},
        {"no longer fleeing: stop running", 5, false, false, true, 100.f, {"Run"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        b.view.Stand(row.col, 2);
        b.view.player.crouching = row.crouching;
        b.view.player.running = row.running;
        b.view.player.stamina = row.stamina;
        // A straight way along the middle row to column 13, through the duct, so the column alone
        // decides whether the duct is ahead, around or behind.
        b.L.way.path = {b.view.player.position, At(b.view.plan, 13, 2)};
        std::vector<std::string> pressed;
        BotInput input([&](const InputEvent& e) {
            // Keeps presses alone, so that other kinds of event do not add entries to the list.
            if (e.kind == InputEvent::Kind::Press) pressed.push_back(e.name);
        });
        Intent in;
        in.run = row.run;
        CrouchAndRun(b.Frame(), b.L, in, input);
        EXPECT_EQ(pressed, row.pressed);
    }
}

TEST(BotWalkingTest, ASharpCornerIsTurnedBeforeItWalks) {
    struct Row {
        const char* name;
        float yawOff;   // the way's direction from where the body faces, degrees
        bool fleeing;
        float speed;    // of the feet
    };
    // The feet slow as the angle grows: full speed at 0 degrees, half at 30, none at 90. Fleeing
    // lifts this, and the 90 degree row keeps full speed.
    const Row rows[] = {{"straight on", 0.f, false, 1.f}, {"a bend", 30.f, false, 0.5f}, {"sharp", 90.f, false, 0.f},
                        {"sharp, fleeing: it walks sideways", 90.f, true, 1.f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        b.view.Stand(6, 2);
        b.L.flight.fleeing = row.fleeing;
        Intent in;
        // Yaw is measured from +z towards +x, so the sine goes to x and the cosine to z. Yaw 90
        // gives (1, 0, 0), east; an offset of 30 gives yaw 60, about (0.87, 0, 0.5).
        const float a = glm::radians(90.f - row.yawOff); // the body faces east: yaw 90
        in.moveDir = Vec3(std::sin(a), 0.f, std::cos(a));
        in.wantYaw = 90.f - row.yawOff;
        const Vec2 sticks = Steer(b.Frame(), b.L, in);
        EXPECT_NEAR(glm::length(sticks), row.speed, 1e-4f);
    }
}

TEST(BotWalkingTest, StuckItBacksOffAndInTheEndGivesUpItsGoal) {
    BotOnFixture b;
    b.view.Stand(6, 2);
    b.L.way.goal = 42;
    b.L.way.goalName = "Picture";
    Intent in;
    in.moveDir = Vec3(1.f, 0.f, 0.f);
    CheckProgress(b.Frame(), b.L, in); // the start
    // The position never changes while the clock passes the limit by 0.1 s each time, so each call
    // counts as one more failed try. The last of stuckGoalTries also drops the goal.
    for (int tries = 1; tries <= b.tuning.walking.stuckGoalTries; ++tries) {
        b.view.time += b.tuning.walking.stuckSeconds + 0.1;
        CheckProgress(b.Frame(), b.L, in);
        EXPECT_GT(b.L.progress.unstickUntil, b.view.time) << "backs off, try " << tries;
    }
    EXPECT_EQ(b.L.way.goal, 0u);
    // The dropped goal's id is kept with a time, without which planning could pick the same
    // unreachable thing again at once.
    ASSERT_EQ(b.L.way.ignoreUntil.size(), 1u);
    EXPECT_EQ(b.L.way.ignoreUntil[0].first, 42u);
    // Walking on, it is not stuck.
    BotOnFixture c;
    c.view.Stand(6, 2);
    CheckProgress(c.Frame(), c.L, in);
    c.view.time += 3.0;
    // One unit of movement between the two calls is what tells this case from the one above; the
    // wish to move is the same.
    c.view.player.position.x += 1.f;
    CheckProgress(c.Frame(), c.L, in);
    EXPECT_LT(c.L.progress.unstickUntil, c.view.time);
}

} // namespace
} // namespace dr::test
