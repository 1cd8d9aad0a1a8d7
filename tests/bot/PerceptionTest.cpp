// What the autoplayer sees and hears, on the fixture level.
#include <gtest/gtest.h>

#include <cmath>

#include "app/bot/Perception.h"
#include "tests/bot/BotFixture.h"

namespace dr::test {
namespace {

using namespace bot;

TEST(BotPerceptionTest, AWalkingEnemyIsHeardFromItsSideAndLouderNearer) {
    // The player in the middle room's middle, facing east.
    struct Row {
        const char* name;
        Vec3 offset;   // the enemy from the player
        float speed;
        bool awake;
        bool heard;
        Side side;
        float loudness;
    };
    const Row rows[] = {
        {"ahead, walking", {2.f, 0.f, 0.f}, 1.5f, true, true, Side::Ahead, 0.75f},
        {"behind", {-4.f, 0.f, 0.f}, 1.5f, true, true, Side::Behind, 0.5f},
        {"on the right (south, facing east)", {0.f, 0.f, -6.f}, 3.f, true, true, Side::Right, 0.25f},
        {"on the left", {0.f, 0.f, 2.f}, 3.f, true, true, Side::Left, 0.75f},
        {"standing still", {2.f, 0.f, 0.f}, 0.f, true, false, Side::Ahead, 0.f},
        {"beyond its steps' reach", {8.5f, 0.f, 0.f}, 3.f, true, false, Side::Ahead, 0.f},
        {"not awake", {2.f, 0.f, 0.f}, 3.f, false, false, Side::Ahead, 0.f},
        {"on the floor below, under it", {2.f, -4.f, 0.f}, 3.f, true, false, Side::Ahead, 0.f},
        {"on the floor above", {0.f, 4.f, 2.f}, 3.f, true, false, Side::Ahead, 0.f},
        {"a step down a stair ahead", {2.f, -1.f, 0.f}, 3.f, true, true, Side::Ahead, 1.f - std::sqrt(5.f) / 8.f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        b.view.Stand(6, 2);
        EnemyView e;
        e.awake = row.awake;
        e.position = b.view.player.position + row.offset;
        e.velocity = Vec3(row.speed, 0.f, 0.f);
        const Heard h = Hear(b.view.player, e, b.tuning);
        EXPECT_EQ(h.heard, row.heard);
        if (!row.heard) continue;
        EXPECT_EQ(h.side, row.side);
        EXPECT_NEAR(h.loudness, row.loudness, 1e-4f);
    }
}

TEST(BotPerceptionTest, AnEnemyIsSeenInViewWithNothingBetweenAndSendsItAwayWhenNear) {
    struct Row {
        const char* name;
        int col, row;     // the enemy's cell; the player stands in the west room facing east
        Vec3 velocity;
        bool doorOpen;
        bool remembered;  // it now knows where the enemy is
        bool threat;
    };
    const Row rows[] = {
        {"ahead in the room", 3, 2, {}, false, true, true},
        {"through the open door", 6, 2, {}, true, true, true},
        {"far through the open door and the duct", 12, 2, {}, true, false, false},
        {"behind the shut door, standing", 6, 2, {}, false, false, false},
        {"behind the shut door, walking near: heard", 5, 2, {1.f, 0.f, 0.f}, false, true, false},
        {"behind it, right beside", 1, 2, {}, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotOnFixture b;
        b.view.Stand(2, 2);
        b.view.doors[0].open = row.doorOpen;
        b.view.AddEnemy(row.col, row.row, row.velocity);
        Frame f = b.Frame();
        WatchEnemies(f, b.L.seen);
        EXPECT_EQ(b.tuning.enemies.avoidMemory > f.now - b.L.seen.enemySeenTime, row.remembered);
        EXPECT_EQ(b.L.seen.threat, row.threat);
        if (row.remembered) EXPECT_EQ(b.L.seen.enemySeenAt, b.view.enemies[0].position);
    }
}

TEST(BotPerceptionTest, ItLearnsOfAPictureOnlyOnceItHasHadItInView) {
    BotOnFixture b;
    b.view.needed = 2;
    const ThingId inRoom = b.view.AddPicture(3, 1).id;    // in the west room, ahead
    const ThingId pastDoor = b.view.AddPicture(5, 2).id;  // behind the shut door
    b.view.Stand(1, 2);
    TakeInView(b.Frame(), b.L.seen);
    EXPECT_EQ(b.L.seen.knownPapers, std::vector<ThingId>{inRoom});
    EXPECT_TRUE(b.L.seen.seenCell[size_t(b.L.plan.Index(3, 2))]) << "the floor in view";
    EXPECT_FALSE(b.L.seen.seenCell[size_t(b.L.plan.Index(5, 2))]) << "nor what lies past the door";

    // Through the open door it sees the other; the first one taken is forgotten.
    b.view.doors[0].open = true;
    b.view.items[0].carried = true;
    b.view.time += 1.0;
    TakeInView(b.Frame(), b.L.seen);
    EXPECT_EQ(b.L.seen.knownPapers, std::vector<ThingId>{pastDoor});

    // Looking away, nothing new: facing west, the picture in the middle room stays unseen.
    BotOnFixture c;
    c.view.AddPicture(6, 2);
    c.view.doors[0].open = true;
    c.view.Stand(3, 2, Vec3(-1.f, 0.f, 0.f));
    TakeInView(c.Frame(), c.L.seen);
    EXPECT_TRUE(c.L.seen.knownPapers.empty());
}

} // namespace
} // namespace dr::test
