#pragma once
// The autoplayer's state on the fixture level, and the frame it would take in from the fake view.
#include "app/bot/BotState.h"
#include "app/bot/Perception.h"
#include "tests/bot/FakeRunView.h"

namespace dr::test {

struct BotOnFixture {
    FakeRunView view;
    BotTuning tuning;
    bot::LevelState L{view.plan};

    BotOnFixture() {
        L.seen.seenCell = bot::FirstSeenCells(view.plan);
        L.look.done.assign(view.plan.rooms.size(), 0);
        L.doors.passable.assign(view.doors.size(), 1);
        L.doors.mayOpen.assign(view.doors.size(), 1);
    }
    // This frame as the bot takes it in.
    bot::Frame Frame() {
        bot::Frame f{view, tuning, L.plan, view.player, view.time, 1.f / 60.f, 100, view.player.position, -1, -1, view.enemies,
                     view.doors};
        f.cell = L.plan.CellOf(f.pos);
        f.room = L.plan.RoomOf(f.cell);
        return f;
    }
};

} // namespace dr::test
